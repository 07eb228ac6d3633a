// Library start-up: link objects made once per initialisation export, and the easy-access image
// shared between processes (created zero-filled, its database test, the names). Each case runs
// in child processes, since the library keeps this state for the whole process.
#include "tolapi/library_startup.h"

#include "tolapi/comemory.h"
#include "tolapi/error_texts.h"

#include "testing/child_process.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using namespace tolapi;
using testing_support::ChildProcess;

#define CHILD_CHECK(condition)                                        \
    do {                                                              \
        if (!(condition)) {                                           \
            std::printf("FAILED %s line %d\n", #condition, __LINE__); \
            return 1;                                                 \
        }                                                             \
    } while (0)

CORVANE_TEST_CHILD(link_objects) {
    CHILD_CHECK(LinkedModuleCount() == 1);  // made when the library loaded
    CHILD_CHECK(TolApiInitFromTolEasy() == 0);
    CHILD_CHECK(TolApiInitFromTolEasy() == 0);
    CHILD_CHECK(LinkedModuleCount() == 2);
    CHILD_CHECK(TolApiInitFromOPC() == 0);
    CHILD_CHECK(LinkedModuleCount() == 3);
    CHILD_CHECK(TolApiInitFromOPC() == 0);
    CHILD_CHECK(TolApiInitFromTolEasy() == 0);
    CHILD_CHECK(LinkedModuleCount() == 3);
    const char* text = FindLinkedText(9330);
    CHILD_CHECK(text != nullptr && std::strcmp(text, tolapiStrings().find(9330)) == 0);
    CHILD_CHECK(FindLinkedText(1) == nullptr);
    return 0;
}

// The first holder of a system: a zero-filled block; then the database test over a table of
// words; leaves a state and a name for the next process.
CORVANE_TEST_CHILD(easy_first) {
    {
        CTLEasyCommonAccess access;
        CHILD_CHECK(access.m_pData != nullptr);
        const auto* bytes = reinterpret_cast<const unsigned char*>(access.m_pData);
        for (size_t i = 0; i < kTLEasyCommonImageSize; ++i) CHILD_CHECK(bytes[i] == 0);
        CHILD_CHECK(access.m_pData->nameCount == 0);
        CHILD_CHECK(!access.IsDBAccess());
        const struct {
            platform::DWORD id, state;
            bool active;
        } cases[] = {{5, 2, true}, {0xFFFFFFFF, 2, false}, {5, 4, false}, {0, 1, false},
                     {5, 1, true}, {5, 3, true},           {5, 0, false}, {0xFFFFFFFE, 3, true}};
        for (const auto& c : cases) {
            access.m_pData->dbId = c.id;
            access.m_pData->dbState = c.state;
            CHILD_CHECK(access.IsDBAccess() == c.active);
        }
        access.m_pData->dbId = 5;
        access.m_pData->dbState = 2;
        access.m_pData->nameCount = 1;
        std::strncpy(access.m_pData->names[0], "Sheet1", kProviderSheetNameSize - 1);
    }
    {
        CTLEasyCommonAccess again;  // the block stays open: this one only locks it
        CHILD_CHECK(again.m_pData != nullptr && again.IsDBAccess());
        CTLEasyCommonAccess nested;  // the same thread may take the recursive lock again
        CHILD_CHECK(nested.m_pData == again.m_pData);
    }
    std::printf("READY\n");
    std::fflush(stdout);
    // Stay until the parent holds the block too, or it would vanish with this process.
    const std::filesystem::path go = std::filesystem::path(std::getenv("CORVANE_HOME")) / "release";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(go)) {
        if (std::chrono::steady_clock::now() > deadline) return 2;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // polling for the file
    }
    return 0;
}

CORVANE_TEST_CHILD(easy_second) {
    CTLEasyCommonAccess access;
    CHILD_CHECK(access.m_pData != nullptr);
    CHILD_CHECK(access.IsDBAccess());
    CHILD_CHECK(access.m_pData->nameCount == 1);
    CHILD_CHECK(std::strcmp(access.m_pData->names[0], "Sheet1") == 0);
    return 0;
}

class LibraryStartupTest : public testing_support::SystemHomeTest {};

TEST_F(LibraryStartupTest, EachInitExportMakesOneLinkOnce) {
    const auto [code, output] = testing_support::runChild("link_objects");
    EXPECT_EQ(code, 0) << output;
}

TEST_F(LibraryStartupTest, EasyImageIsCreatedZeroFilledAndShared) {
    ChildProcess first = ChildProcess::start("easy_first");
    ASSERT_TRUE(first.waitForLine("READY", std::chrono::seconds(30))) << first.output();
    CComemory holder;
    ASSERT_EQ(holder.ComMemOpen(false, kTLEasyCommonImageName, 0, false), kComMemOpened);
    EXPECT_EQ(holder.GetMemSize(), kTLEasyCommonImageSize);
    std::ofstream(home() / "release").put('x');
    EXPECT_EQ(first.wait(std::chrono::seconds(30)), 0) << first.output();
    const auto [code, output] = testing_support::runChild("easy_second");
    EXPECT_EQ(code, 0) << output;
}

}  // namespace
