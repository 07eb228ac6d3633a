// Callers bind TolEasy by name: every function the public header declares is exported from
// "TolEasy.DLL" with C linkage, so looking its plain name up in the loaded library finds it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

std::vector<std::string> declaredExports() {
    std::ifstream header(std::string(CORVANE_SOURCE_DIR) +
                         "/outside/toleasy/include/toleasy/toleasy.h");
    const std::string text((std::istreambuf_iterator<char>(header)),
                           std::istreambuf_iterator<char>());
    const std::regex declaration(R"(TOLEASY_API[^;(\n]*?\b([A-Za-z_][A-Za-z0-9_]*)\s*\()");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), declaration);
         it != std::sregex_iterator(); ++it)
        names.push_back((*it)[1]);
    return names;
}

TEST(Exports, EveryDeclaredFunctionIsFoundByItsPlainName) {
    const std::vector<std::string> names = declaredExports();
    ASSERT_GT(names.size(), 100u) << "the header's declarations were not found";
    void* library = ::dlopen(TOLEASY_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    for (const std::string& name : names)
        EXPECT_NE(::dlsym(library, name.c_str()), nullptr) << name << " is not exported by name";
    EXPECT_EQ(::dlsym(library, "copyText"), nullptr) << "helpers stay hidden";
    ::dlclose(library);
}

}  // namespace
