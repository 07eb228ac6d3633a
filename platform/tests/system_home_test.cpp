// Places derived from the system home.
#include "platform/system_home.h"

#include "testing/system_home.h"

#include <sys/stat.h>

using testing_support::SystemHomeTest;

class SystemHomePathsTest : public SystemHomeTest {};

TEST_F(SystemHomePathsTest, FoldersHangOffTheHome) {
    EXPECT_EQ(platform::systemHome(), home());
    EXPECT_EQ(platform::installDir(), home() / "install");
    EXPECT_EQ(platform::registryDir(), home() / "registry");
    auto run = platform::runDir();
    EXPECT_EQ(run, home() / "run");
    struct stat st {};
    ASSERT_EQ(stat(run.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SystemHomePathsTest, TwoHomesGetDifferentSharedMemoryFolders) {
    auto first = platform::sharedMemoryDir();
    testing_support::ScopedSystemHome other;
    auto second = platform::sharedMemoryDir();
    EXPECT_NE(first, second);
    EXPECT_TRUE(std::filesystem::is_directory(first));
    EXPECT_TRUE(std::filesystem::is_directory(second));
}
