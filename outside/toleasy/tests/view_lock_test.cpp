// The view-control lock across processes: held with a depth by one process, refused to others,
// released only by its owner, and free again once its owner has been killed. Every party is a
// child process, so each sees the easy-access image of the test's own system home.
#include "toleasy/toleasy.h"

#include "testing/child_process.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Waits until the test makes the file `name` in the system home.
bool awaitStep(const std::string& name) {
    const fs::path step = fs::path(std::getenv("CORVANE_HOME")) / name;
    for (int i = 0; i < 2000; ++i) {
        if (fs::exists(step)) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// Locks twice, then unlocks one level at each step the test gives, saying what it did.
CORVANE_TEST_CHILD(view_lock_owner) {
    std::cout << "LOCK " << EasyLockTallyScopeControl() << " " << EasyLockTallyScopeControl()
              << std::endl;
    if (!awaitStep("step1")) return 1;
    std::cout << "UNLOCK " << EasyUnlockTallyScopeControl() << std::endl;
    if (!awaitStep("step2")) return 1;
    std::cout << "UNLOCK " << EasyUnlockTallyScopeControl() << " AGAIN "
              << EasyUnlockTallyScopeControl() << std::endl;
    ::pause();
    return 0;
}

// Takes the lock, says so, and waits to be killed.
CORVANE_TEST_CHILD(view_lock_holder) {
    std::cout << "LOCK " << EasyLockTallyScopeControl() << std::endl;
    ::pause();
    return 0;
}

// Keeps the easy-access image open (a block nobody holds would vanish with its holder anyway).
CORVANE_TEST_CHILD(view_lock_keeper) {
    std::cout << "KEEPING " << EasyIsLockedTallyScopeControl() << std::endl;
    ::pause();
    return 0;
}

// What another process sees and gets: the state, a lock, an unlock (and, when it got the lock,
// its own unlock).
CORVANE_TEST_CHILD(view_lock_prober) {
    const int32_t seen = EasyIsLockedTallyScopeControl();
    const int32_t locked = EasyLockTallyScopeControl();
    const int32_t unlocked = EasyUnlockTallyScopeControl();
    std::cout << "IS " << seen << " LOCK " << locked << " UNLOCK " << unlocked << std::endl;
    return 0;
}

class ViewLockTest : public testing_support::SystemHomeTest {
protected:
    std::string probe() {
        auto prober = testing_support::ChildProcess::start("view_lock_prober");
        prober.wait(20s);
        const std::string out = prober.output();
        return out.substr(0, out.find('\n'));
    }
    void step(const char* name) { std::ofstream(home() / name) << "go"; }
};

TEST_F(ViewLockTest, OwnerNestsAndOnlyTheOwnerUnlocks) {
    EXPECT_EQ(probe(), "IS 0 LOCK 0 UNLOCK 0") << "free at first";
    auto owner = testing_support::ChildProcess::start("view_lock_owner");
    ASSERT_TRUE(owner.waitForLine("LOCK 0 0", 20s)) << owner.output();
    EXPECT_EQ(probe(), "IS 1 LOCK 9583 UNLOCK 9406");
    step("step1");
    ASSERT_TRUE(owner.waitForLine("UNLOCK 0", 20s)) << owner.output();
    EXPECT_EQ(probe(), "IS 1 LOCK 9583 UNLOCK 9406") << "one level is still held";
    step("step2");
    ASSERT_TRUE(owner.waitForLine("UNLOCK 0 AGAIN 9406", 20s)) << owner.output();
    EXPECT_EQ(probe(), "IS 0 LOCK 0 UNLOCK 0");
}

TEST_F(ViewLockTest, LockOfAKilledProcessIsFree) {
    auto keeper = testing_support::ChildProcess::start("view_lock_keeper");
    ASSERT_TRUE(keeper.waitForLine("KEEPING 0", 20s)) << keeper.output();
    auto holder = testing_support::ChildProcess::start("view_lock_holder");
    ASSERT_TRUE(holder.waitForLine("LOCK 0", 20s)) << holder.output();
    EXPECT_EQ(probe(), "IS 1 LOCK 9583 UNLOCK 9406");
    holder.kill();
    holder.wait(10s);
    EXPECT_EQ(probe(), "IS 0 LOCK 0 UNLOCK 0");
}

}  // namespace
