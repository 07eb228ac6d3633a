// Callers bind TolNet by name: every function is exported under its own name with C linkage, and
// nothing of ours besides.
#include "tolnet/tolnet.h"

#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace outside::tolnet::test {
namespace {

const char* const kExports[] = {
    "CreateMtoMSocket",      "SetMtoMEventCallBack", "FreeMtoMSoket",       "FreeMtoMSocket",
    "MtoMSetPortNum",        "OpenDorERID",          "CloseMtoM",           "MtoMGetLastError",
    "MtoMDLE_Communication", "MtoMDLE_List",         "MtoMDLE_Password",    "MtoMDLE_FileWrite",
    "MtoMDLE_Reset",         "MtoMDLE_FileRead",     "MtoMDLE_Support",     "MtoMDLE_CF_JPEGSave",
    "MtoMDLE_FileReadCard",  "MtoM_SetInsideIPAdr",  "MtoM_GetInsideIPAdr",
};

TEST(TolNetExports, EveryFunctionIsBoundByItsName) {
    platform::HMODULE library = platform::LoadLibrary(TOLNET_LIBRARY_PATH);
    ASSERT_NE(library, platform::HMODULE{}) << TOLNET_LIBRARY_PATH;
    for (const char* name : kExports)
        EXPECT_NE(platform::GetProcAddress(library, name), nullptr) << name;
    // A socket made through the bound function is the one the linked functions know.
    using Create = MtoMSocket* (*)(uint32_t);
    using Free = uint32_t (*)(MtoMSocket*);
    auto create = reinterpret_cast<Create>(platform::GetProcAddress(library, "CreateMtoMSocket"));
    auto free = reinterpret_cast<Free>(platform::GetProcAddress(library, "FreeMtoMSoket"));
    ASSERT_TRUE(create && free);
    MtoMSocket* socket = create(2);
    ASSERT_NE(socket, nullptr);
    EXPECT_EQ(socket->magic, kMtoMSocketMagic);
    EXPECT_EQ(socket->kind, 2u);
    EXPECT_EQ(free(socket), kMtoMResultOk);
    platform::FreeLibrary(library);
}

TEST(TolNetExports, NothingElseIsExported) {
    const std::string command = std::string("nm -D --defined-only '") + TOLNET_LIBRARY_PATH + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    ASSERT_TRUE(pipe);
    std::set<std::string> exported, ours;
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get())) {
        char address[64], kind[8], name[400];
        if (std::sscanf(line, "%63s %7s %399s", address, kind, name) != 3) continue;
        if (name[0] != '_') exported.insert(name);
        // C++ names of our own namespaces (the standard library's instances may show).
        if (std::string(name).find("7outside") != std::string::npos ||
            std::string(name).find("8platform") != std::string::npos)
            ours.insert(name);
    }
    EXPECT_EQ(exported, std::set<std::string>(std::begin(kExports), std::end(kExports)));
    EXPECT_TRUE(ours.empty()) << *ours.begin();
}

}  // namespace
}  // namespace outside::tolnet::test
