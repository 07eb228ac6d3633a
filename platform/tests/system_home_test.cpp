// Places derived from the system home.
#include "platform/system_home.h"

#include "platform/registry.h"

#include "testing/system_home.h"

#include <sys/stat.h>

using testing_support::SystemHomeTest;

// Checks where the folders derived from the system home lie, with the fixture's home as the
// expected root. The install folder gets the closest look: a "Dir" value in the registry replaces
// the default under the home, and the registry lies under the home too, so another home also means
// another value. Each step changes one source and asks again at once, so an outdated kept answer
// would show.
class SystemHomePathsTest : public SystemHomeTest {};

TEST_F(SystemHomePathsTest, FoldersHangOffTheHome) {
    EXPECT_EQ(platform::systemHome(), home());
    EXPECT_EQ(platform::installDir(), home() / "install");
    EXPECT_EQ(platform::registryDir(), home() / "registry");
    auto run = platform::runDir();
    EXPECT_EQ(run, home() / "run");
    struct stat st {};
    // stat fails on a missing path, so this also proves that the folder exists once runDir has
    // returned; the mode check below depends on it.
    ASSERT_EQ(stat(run.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SystemHomePathsTest, TwoHomesGetDifferentSharedMemoryFolders) {
    auto first = platform::sharedMemoryDir();
    // Takes effect on construction, so it must come after the first read and before the second.
    testing_support::ScopedSystemHome other;
    auto second = platform::sharedMemoryDir();
    EXPECT_NE(first, second);
    EXPECT_TRUE(std::filesystem::is_directory(first));
    EXPECT_TRUE(std::filesystem::is_directory(second));
}

// The install folder is kept between calls; every change it depends on must show at the next call,
// however soon: a new "Dir", one of the same length, its removal, a removed hive, another home.
TEST_F(SystemHomePathsTest, TheInstallFolderFollowsEveryChangeOfItsSource) {
    using namespace platform;
    const std::string key = "Software\\VANTARO\\Corvane_Net\\Environment";
    EXPECT_EQ(platform::installDir(), home() / "install");
    ASSERT_EQ(platform::regWriteString(HKEY_CURRENT_USER, key, "Dir", "/opt/first/"), ERROR_SUCCESS);
    // The value was written with a trailing slash and comes back without it; the two spellings
    // would not compare equal.
    EXPECT_EQ(platform::installDir(), "/opt/first");
    EXPECT_EQ(platform::installDir(), "/opt/first");
    // This value has 11 characters, like the one before it, so a check of the length alone would
    // miss the change.
    ASSERT_EQ(platform::regWriteString(HKEY_CURRENT_USER, key, "Dir", "/opt/other/"), ERROR_SUCCESS);
    EXPECT_EQ(platform::installDir(), "/opt/other");
    ASSERT_EQ(platform::regWriteString(HKEY_CURRENT_USER, key, "Dir", "/opt/thing/"), ERROR_SUCCESS);
    EXPECT_EQ(platform::installDir(), "/opt/thing");
    {
        testing_support::ScopedSystemHome other;
        EXPECT_EQ(platform::installDir(), other.path() / "install");
    }
    // The end of the block destroyed the second home, so the first one applies again, along with
    // its own "Dir".
    EXPECT_EQ(platform::installDir(), "/opt/thing");
    HKEY environment = 0;
    ASSERT_EQ(platform::RegOpenKeyEx(HKEY_CURRENT_USER, key, &environment), ERROR_SUCCESS);
    ASSERT_EQ(platform::RegDeleteValue(environment, "Dir"), ERROR_SUCCESS);
    platform::RegCloseKey(environment);
    EXPECT_EQ(platform::installDir(), home() / "install");
    ASSERT_EQ(platform::regWriteString(HKEY_CURRENT_USER, key, "Dir", "/opt/again/"), ERROR_SUCCESS);
    EXPECT_EQ(platform::installDir(), "/opt/again");
    // Removes the stored registry from disk without any registry call, so the change can be
    // noticed only from the files themselves.
    std::filesystem::remove_all(platform::registryDir());
    EXPECT_EQ(platform::installDir(), home() / "install");
}
