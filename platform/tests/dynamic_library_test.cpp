// LoadLibrary, GetProcAddress and FreeLibrary over a small test plug-in, and the loader's texts.
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace platform;

namespace {

using AddFunction = int32_t (*)(int32_t, int32_t);
using CallsFunction = int32_t (*)();

TEST(DynamicLibrary, LoadsAModuleAndCallsItsFunction) {
    HMODULE module = LoadLibrary(PLATFORM_TEST_MODULE_PATH);
    ASSERT_NE(module, nullptr) << lastLoaderError();
    // A successful load must leave the text empty, so that the words of an earlier failure cannot
    // be taken for this call's.
    EXPECT_EQ(lastLoaderError(), "");
    auto add = reinterpret_cast<AddFunction>(GetProcAddress(module, "testModuleAdd"));
    ASSERT_NE(add, nullptr) << lastLoaderError();
    auto calls = reinterpret_cast<CallsFunction>(GetProcAddress(module, "testModuleCalls"));
    ASSERT_NE(calls, nullptr);
    // The count is compared with a starting value, not with zero, so calls the module counted
    // earlier in this process do not matter. The two adds below must raise it by exactly 2.
    int32_t before = calls();
    EXPECT_EQ(add(40, 2), 42);
    EXPECT_EQ(add(-5, 3), -2);
    EXPECT_EQ(calls(), before + 2);
    EXPECT_EQ(FreeLibrary(module), TRUE_VALUE);
}

TEST(DynamicLibrary, LoadingTwiceCountsUsesUntilTheLastFree) {
    HMODULE first = LoadLibrary(PLATFORM_TEST_MODULE_PATH);
    HMODULE second = LoadLibrary(PLATFORM_TEST_MODULE_PATH);
    ASSERT_NE(first, nullptr);
    // Both loads give the same handle, yet each is a use of its own and needs its own FreeLibrary.
    EXPECT_EQ(first, second);
    auto add = reinterpret_cast<AddFunction>(GetProcAddress(first, "testModuleAdd"));
    ASSERT_NE(add, nullptr);
    // Leaves a count of at least 1 in the module's state, which is looked for again after the
    // first free.
    add(1, 1);
    EXPECT_EQ(FreeLibrary(first), TRUE_VALUE);
    // Still loaded through the second use: its state is still there.
    auto calls = reinterpret_cast<CallsFunction>(GetProcAddress(second, "testModuleCalls"));
    ASSERT_NE(calls, nullptr);
    EXPECT_GE(calls(), 1);
    EXPECT_EQ(FreeLibrary(second), TRUE_VALUE);
}

TEST(DynamicLibrary, MissingLibraryAndSymbolGiveTheLoadersText) {
    EXPECT_EQ(LoadLibrary("/nonexistent/folder/libmissing.so"), nullptr);
    // Copied at once, because a later loader call can change the text.
    std::string text = lastLoaderError();
    EXPECT_NE(text.find("libmissing.so"), std::string::npos) << text;
    EXPECT_NE(text.find("No such file or directory"), std::string::npos) << text;

    HMODULE module = LoadLibrary(PLATFORM_TEST_MODULE_PATH);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetProcAddress(module, "noSuchSymbol"), nullptr);
    EXPECT_NE(lastLoaderError().find("noSuchSymbol"), std::string::npos) << lastLoaderError();
    // A good lookup clears the text.
    EXPECT_NE(GetProcAddress(module, "testModuleAdd"), nullptr);
    EXPECT_EQ(lastLoaderError(), "");
    EXPECT_EQ(FreeLibrary(module), TRUE_VALUE);
}

TEST(DynamicLibrary, EmptyArgumentsFailWithoutTouchingTheLoader) {
    EXPECT_EQ(LoadLibrary(""), nullptr);
    EXPECT_FALSE(lastLoaderError().empty());
    // A null module has to be refused up front: dlsym on Linux takes a null handle as the default
    // search scope, so a lookup could find a symbol in some other loaded library.
    EXPECT_EQ(GetProcAddress(nullptr, "testModuleAdd"), nullptr);
    EXPECT_FALSE(lastLoaderError().empty());
    EXPECT_EQ(FreeLibrary(nullptr), FALSE_VALUE);
}

TEST(DynamicLibrary, AFileThatIsNotALibraryIsRefusedWithAText) {
    // This file exists and can be read on Linux, so the refusal comes from its content and not
    // from a missing path.
    EXPECT_EQ(LoadLibrary("/proc/self/status"), nullptr);
    EXPECT_FALSE(lastLoaderError().empty());
}

}  // namespace
