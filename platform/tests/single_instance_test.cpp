// The single-instance lock: one holder per system home, refused to a second process, freed when
// the holder is killed, and names that could leave the run folder refused.
#include "platform/single_instance.h"

#include "platform/system_home.h"

#include "testing/child_process.h"
#include "testing/system_home.h"

#include <chrono>
#include <iostream>

#include <unistd.h>

using platform::SingleInstanceLock;
using testing_support::ChildProcess;
using testing_support::SystemHomeTest;

namespace {

// Tries the lock; prints HELD and keeps it until killed, or prints REFUSED and exits with 1.
CORVANE_TEST_CHILD(take_instance_lock) {
    SingleInstanceLock lock;
    if (!lock.acquire(args.at(0))) {
        std::cout << "REFUSED" << std::endl;
        return 1;
    }
    std::cout << "HELD" << std::endl;
    for (;;) ::pause();
}

class SingleInstanceTest : public SystemHomeTest {};

TEST_F(SingleInstanceTest, HolderRefusesASecondProcessUntilItIsKilled) {
    ChildProcess holder = ChildProcess::start("take_instance_lock", {"Quillon"});
    ASSERT_TRUE(holder.waitForLine("HELD", std::chrono::seconds(60))) << holder.output();

    auto [code, output] = testing_support::runChild("take_instance_lock", {"Quillon"});
    EXPECT_EQ(code, 1) << output;
    SingleInstanceLock mine;
    EXPECT_FALSE(mine.acquire("Quillon"));
    // Another name is another lock.
    SingleInstanceLock other;
    EXPECT_TRUE(other.acquire("TOLLAN"));

    holder.kill();  // SIGKILL: no chance to clean up, the kernel frees the lock
    EXPECT_TRUE(mine.acquire("Quillon"));
    EXPECT_TRUE(mine.held());
    EXPECT_TRUE(std::filesystem::exists(platform::runDir() / "Quillon.lock"));

    auto [secondCode, secondOutput] = testing_support::runChild("take_instance_lock", {"Quillon"});
    EXPECT_EQ(secondCode, 1) << secondOutput;
    mine.release();
    EXPECT_FALSE(mine.held());
    SingleInstanceLock again;
    EXPECT_TRUE(again.acquire("Quillon"));
}

TEST_F(SingleInstanceTest, TwoObjectsInOneProcessAlsoExcludeEachOther) {
    SingleInstanceLock first;
    SingleInstanceLock second;
    ASSERT_TRUE(first.acquire("Editor"));
    EXPECT_TRUE(first.acquire("Editor"));  // already held by this object
    EXPECT_FALSE(second.acquire("Editor"));
}

TEST_F(SingleInstanceTest, NamesThatAreNotPlainFileNamesAreRefused) {
    for (const char* name : {"", ".", "..", "../escape", "a/b", "/tmp/x"}) {
        SingleInstanceLock lock;
        EXPECT_FALSE(lock.acquire(name)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(home() / "escape.lock"));
}

}  // namespace
