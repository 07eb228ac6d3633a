// The installed library's fetch exports, bound by name as its callers bind them.
#include <gtest/gtest.h>

#include <dlfcn.h>

TEST(TolPrPnlExportsTest, FetchExportsBindByName) {
    void* library = ::dlopen(TOLPRPNL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    for (const char* name :
         {"easy_ReadFile", "easy_ReadFinalFile", "easy_ReadBackupData", "easy_CaptuerScreen"})
        EXPECT_NE(::dlsym(library, name), nullptr) << name;
    // The library's own helpers stay hidden.
    EXPECT_EQ(::dlsym(library, "_ZN12report_panel18MakeUniqueTempFileEPcmPKc"), nullptr);
    ::dlclose(library);
}
