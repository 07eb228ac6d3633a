// Named mutexes across real processes: abandoned by a killed owner, timed waits, recursion depth,
// ownership per thread, exclusion between threads and processes, and the mutex's life time.
#include "platform/named_mutex.h"

#include "platform/shared_memory.h"

#include "testing/child_process.h"
#include "testing/system_home.h"

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace platform;
using testing_support::ChildProcess;
using testing_support::runChild;
using testing_support::SystemHomeTest;

namespace {

// Exit codes of the children for the wait results.
int codeOf(DWORD result) {
    switch (result) {
        case WAIT_OBJECT_0:
            return 0;
        case WAIT_ABANDONED:
            return 1;
        case WAIT_TIMEOUT:
            return 2;
        default:
            return 3;
    }
}

}  // namespace

// Waits args[1] ms for mutex args[0] and exits with codeOf(result).
CORVANE_TEST_CHILD(mutex_try) {
    HANDLE mutex = CreateMutex(args.at(0));
    if (mutex == NULL_HANDLE) return 4;
    printf("WAITING\n");
    fflush(stdout);
    return codeOf(WaitForSingleObject(mutex, static_cast<DWORD>(std::stoul(args.at(1)))));
}

// Creates mutex args[0] and exits with 0 when it was made afresh, 5 when it already existed.
CORVANE_TEST_CHILD(mutex_create) {
    HANDLE mutex = CreateMutex(args.at(0));
    if (mutex == NULL_HANDLE) return 4;
    return GetLastError() == ERROR_ALREADY_EXISTS ? 5 : 0;
}

// Takes mutex args[0], says READY and holds it until killed.
CORVANE_TEST_CHILD(mutex_holder) {
    HANDLE mutex = CreateMutex(args.at(0));
    if (mutex == NULL_HANDLE || WaitForSingleObject(mutex, INFINITE_WAIT) != WAIT_OBJECT_0)
        return 1;
    printf("READY\n");
    fflush(stdout);
    pause();
    return 0;
}

// Takes mutex args[0] and ends without releasing it.
CORVANE_TEST_CHILD(mutex_take_and_exit) {
    HANDLE mutex = CreateMutex(args.at(0));
    if (mutex == NULL_HANDLE || WaitForSingleObject(mutex, 10000) != WAIT_OBJECT_0) return 1;
    return 0;
}

// Adds 1 to the counter of block args[0] args[1] times, each under mutex args[0] + "Mutex".
CORVANE_TEST_CHILD(mutex_counter) {
    HANDLE mapping = OpenFileMapping(args.at(0));
    HANDLE mutex = CreateMutex(args.at(0) + "Mutex");
    auto* counter = mapping ? static_cast<volatile uint32_t*>(MapViewOfFile(mapping)) : nullptr;
    if (counter == nullptr || mutex == NULL_HANDLE) return 1;
    int rounds = std::stoi(args.at(1));
    for (int i = 0; i < rounds; ++i) {
        if (WaitForSingleObject(mutex, 20000) != WAIT_OBJECT_0) return 2;
        *counter = *counter + 1;
        if (!ReleaseMutex(mutex)) return 3;
    }
    return 0;
}

class NamedMutexTest : public SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        m_mutex = CreateMutex("Corvane_Net_Mutex");
        ASSERT_NE(m_mutex, NULL_HANDLE);
    }
    void TearDown() override {
        CloseHandle(m_mutex);
        SystemHomeTest::TearDown();
    }
    HANDLE m_mutex = NULL_HANDLE;
};

TEST_F(NamedMutexTest, KilledOwnerLeavesItAbandonedForTheNextWaiter) {
    ChildProcess holder = ChildProcess::start("mutex_holder", {"Corvane_Net_Mutex"});
    ASSERT_TRUE(holder.waitForLine("READY", std::chrono::seconds(30))) << holder.output();
    EXPECT_EQ(WaitForSingleObject(m_mutex, 0), WAIT_TIMEOUT);

    // A process already waiting when the owner dies is the one that takes it, as abandoned.
    ChildProcess waiter = ChildProcess::start("mutex_try", {"Corvane_Net_Mutex", "60000"});
    ASSERT_TRUE(waiter.waitForLine("WAITING", std::chrono::seconds(30)));
    holder.kill(SIGKILL);
    EXPECT_EQ(waiter.wait(std::chrono::seconds(60)), codeOf(WAIT_ABANDONED)) << waiter.output();

    // The waiter in turn ended holding it: abandoned again, then normal once released.
    EXPECT_EQ(WaitForSingleObject(m_mutex, 10000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(m_mutex));
    EXPECT_EQ(runChild("mutex_try", {"Corvane_Net_Mutex", "0"}).first, codeOf(WAIT_OBJECT_0));
}

TEST_F(NamedMutexTest, AProcessThatExitsHoldingItLeavesItAbandoned) {
    EXPECT_EQ(runChild("mutex_take_and_exit", {"Corvane_Net_Mutex"}).first, 0);
    EXPECT_EQ(WaitForSingleObject(m_mutex, 10000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(m_mutex));
}

TEST_F(NamedMutexTest, AThreadThatEndsHoldingItLeavesItAbandoned) {
    std::thread([&] { EXPECT_EQ(WaitForSingleObject(m_mutex, 0), WAIT_OBJECT_0); }).join();
    EXPECT_EQ(WaitForSingleObject(m_mutex, 10000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(m_mutex));
    EXPECT_FALSE(ReleaseMutex(m_mutex)) << "abandoned depth does not carry over";
    EXPECT_EQ(runChild("mutex_try", {"Corvane_Net_Mutex", "0"}).first, codeOf(WAIT_OBJECT_0));
}

// A thread remembers the last mutex it used; that must neither outlive a close nor let an owned
// mutex go when the thread moves on to another one.
TEST_F(NamedMutexTest, AHandleClosedByAnotherThreadIsRefusedAndAnOwnedMutexStays) {
    HANDLE kept = CreateMutex("KeptAcross");
    ASSERT_NE(kept, NULL_HANDLE);
    std::promise<void> taken, closed;
    std::thread owner([&, done = closed.get_future()]() mutable {
        EXPECT_EQ(WaitForSingleObject(kept, INFINITE_WAIT), WAIT_OBJECT_0);
        taken.set_value();
        done.wait();
        EXPECT_EQ(WaitForSingleObject(kept, 0), WAIT_FAILED) << "closed handle refused";
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        // Moving on to another mutex gives up the remembered one, which is still owned.
        EXPECT_EQ(WaitForSingleObject(m_mutex, 0), WAIT_OBJECT_0);
        EXPECT_TRUE(ReleaseMutex(m_mutex));
        EXPECT_EQ(runChild("mutex_try", {"KeptAcross", "0"}).first, codeOf(WAIT_TIMEOUT));
        HANDLE again = CreateMutex("KeptAcross");
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
        EXPECT_TRUE(ReleaseMutex(again));
        EXPECT_TRUE(CloseHandle(again));
    });
    taken.get_future().wait();
    EXPECT_TRUE(CloseHandle(kept));
    closed.set_value();
    owner.join();
    EXPECT_EQ(runChild("mutex_try", {"KeptAcross", "0"}).first, codeOf(WAIT_OBJECT_0));
    // With every handle closed and nothing owned, the mutex is made afresh.
    HANDLE fresh = CreateMutex("KeptAcross");
    ASSERT_NE(fresh, NULL_HANDLE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(CloseHandle(fresh));
}

TEST_F(NamedMutexTest, ALastHandleClosedByAnotherThreadGivesUpTheNameAtOnce) {
    HANDLE used = CreateMutex("UsedElsewhere");
    ASSERT_NE(used, NULL_HANDLE);
    std::promise<void> turned, closed;
    // This thread takes and releases the mutex, so it remembers the handle, and then stays alive
    // without another mutex call while the main thread closes the handle.
    std::thread user([&, done = closed.get_future()]() mutable {
        EXPECT_EQ(WaitForSingleObject(used, INFINITE_WAIT), WAIT_OBJECT_0);
        EXPECT_TRUE(ReleaseMutex(used));
        turned.set_value();
        done.wait();
        EXPECT_EQ(WaitForSingleObject(used, 0), WAIT_FAILED) << "closed handle refused";
    });
    turned.get_future().wait();
    EXPECT_TRUE(CloseHandle(used));
    EXPECT_EQ(runChild("mutex_create", {"UsedElsewhere"}).first, 0)
        << "another process found the closed mutex still there";
    HANDLE fresh = CreateMutex("UsedElsewhere");
    ASSERT_NE(fresh, NULL_HANDLE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    closed.set_value();
    user.join();
    // The fresh mutex is a mutex of its own, shared with other processes as usual.
    ASSERT_EQ(WaitForSingleObject(fresh, 0), WAIT_OBJECT_0);
    EXPECT_EQ(runChild("mutex_try", {"UsedElsewhere", "0"}).first, codeOf(WAIT_TIMEOUT));
    EXPECT_TRUE(ReleaseMutex(fresh));
    EXPECT_TRUE(CloseHandle(fresh));
}

class TimedWaitTest : public NamedMutexTest, public ::testing::WithParamInterface<DWORD> {};

TEST_P(TimedWaitTest, WaitOnAHeldMutexTimesOutAfterItsTime) {
    const DWORD milliseconds = GetParam();
    ChildProcess holder = ChildProcess::start("mutex_holder", {"Corvane_Net_Mutex"});
    ASSERT_TRUE(holder.waitForLine("READY", std::chrono::seconds(30))) << holder.output();

    auto waited = std::async(std::launch::async, [&] {
        auto start = std::chrono::steady_clock::now();
        DWORD result = WaitForSingleObject(m_mutex, milliseconds);
        return std::make_pair(result, std::chrono::steady_clock::now() - start);
    });
    ASSERT_EQ(waited.wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "the wait did not return";
    auto [result, elapsed] = waited.get();
    EXPECT_EQ(result, WAIT_TIMEOUT);
    EXPECT_GE(elapsed, std::chrono::milliseconds(milliseconds)) << "returned early";
}

INSTANTIATE_TEST_SUITE_P(Times, TimedWaitTest, ::testing::Values(0u, 1u, 250u, 1200u));

TEST_F(NamedMutexTest, EveryTakeNeedsItsReleaseBeforeOthersGetIt) {
    constexpr int kDepth = 3;
    for (int i = 0; i < kDepth; ++i) ASSERT_EQ(WaitForSingleObject(m_mutex, 0), WAIT_OBJECT_0);
    for (int i = 0; i < kDepth; ++i) {
        EXPECT_EQ(runChild("mutex_try", {"Corvane_Net_Mutex", "0"}).first, codeOf(WAIT_TIMEOUT))
            << "taken by another process with " << kDepth - i << " takes left";
        EXPECT_TRUE(ReleaseMutex(m_mutex));
    }
    EXPECT_FALSE(ReleaseMutex(m_mutex)) << "released more often than taken";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    EXPECT_EQ(runChild("mutex_try", {"Corvane_Net_Mutex", "0"}).first, codeOf(WAIT_OBJECT_0));
}

TEST_F(NamedMutexTest, OwnershipBelongsToTheTakingThread) {
    ASSERT_EQ(WaitForSingleObject(m_mutex, 0), WAIT_OBJECT_0);
    std::thread([&] {
        EXPECT_FALSE(ReleaseMutex(m_mutex));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
        EXPECT_EQ(WaitForSingleObject(m_mutex, 50), WAIT_TIMEOUT);
    }).join();
    EXPECT_TRUE(ReleaseMutex(m_mutex));
}

TEST_F(NamedMutexTest, HandlesOfOneNameShareTheMutex) {
    HANDLE second = CreateMutex("Corvane_Net_Mutex");
    ASSERT_NE(second, NULL_HANDLE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_NE(second, m_mutex);
    ASSERT_EQ(WaitForSingleObject(m_mutex, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0) << "recursive through either handle";
    EXPECT_TRUE(ReleaseMutex(second));
    EXPECT_TRUE(ReleaseMutex(second));
    EXPECT_FALSE(ReleaseMutex(m_mutex));
    CloseHandle(second);
}

TEST_F(NamedMutexTest, ThreadsAndProcessesTakeTurns) {
    constexpr int kRounds = 2000;
    constexpr int kThreads = 3;
    HANDLE mapping = CreateFileMapping("Counted", sizeof(uint32_t));
    HANDLE mutex = CreateMutex("CountedMutex");
    ASSERT_NE(mapping, NULL_HANDLE);
    ASSERT_NE(mutex, NULL_HANDLE);
    auto* counter = static_cast<volatile uint32_t*>(MapViewOfFile(mapping));
    ASSERT_NE(counter, nullptr);

    std::vector<ChildProcess> children;
    for (int i = 0; i < 2; ++i) {
        children.push_back(
            ChildProcess::start("mutex_counter", {"Counted", std::to_string(kRounds)}));
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                ASSERT_EQ(WaitForSingleObject(mutex, 20000), WAIT_OBJECT_0);
                *counter = *counter + 1;
                ASSERT_TRUE(ReleaseMutex(mutex));
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (auto& child : children)
        EXPECT_EQ(child.wait(std::chrono::seconds(120)), 0) << child.output();
    EXPECT_EQ(*counter, static_cast<uint32_t>((kThreads + 2) * kRounds));
    UnmapViewOfFile(const_cast<uint32_t*>(counter));
    CloseHandle(mapping);
    CloseHandle(mutex);
}

TEST_F(NamedMutexTest, AMutexWhoseHoldersAllEndedIsMadeAfresh) {
    // Its only holder was killed while owning it: with no handle left the mutex is gone, so the
    // next one made under that name is new and free, not abandoned.
    ChildProcess holder = ChildProcess::start("mutex_holder", {"Lonely"});
    ASSERT_TRUE(holder.waitForLine("READY", std::chrono::seconds(30))) << holder.output();
    holder.kill(SIGKILL);
    HANDLE mutex = CreateMutex("Lonely");
    ASSERT_NE(mutex, NULL_HANDLE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(CloseHandle(mutex));

    mutex = CreateMutex("Lonely");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "closed by its last holder";
    CloseHandle(mutex);
}

TEST_F(NamedMutexTest, ClosingTheHandleOfAnOwnedMutexKeepsItOwned) {
    HANDLE mutex = CreateMutex("Kept");
    ASSERT_NE(mutex, NULL_HANDLE);
    ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(mutex));
    EXPECT_EQ(runChild("mutex_try", {"Kept", "0"}).first, codeOf(WAIT_TIMEOUT));

    // The owner can still reach it by name and give it up.
    mutex = CreateMutex("Kept");
    ASSERT_NE(mutex, NULL_HANDLE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(runChild("mutex_try", {"Kept", "0"}).first, codeOf(WAIT_OBJECT_0));
    EXPECT_TRUE(CloseHandle(mutex));
}
