// Shared blocks and the master image: ComMemOpen's cases, block sizes, the master image made once
// for racing processes, its version check, a half-made image whose creator is gone, the free-slot
// search and the fatal paths 9330 and 9331 (seen through the message-box recorder).
#include "tolapi/master_image.h"
#include "tolapi/comemory.h"

#include "connector_test_support.h"

#include "platform/message_box_recorder.h"
#include "platform/named_mutex.h"
#include "platform/shared_memory.h"
#include "platform/window.h"

#include "testing/child_process.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace tolapi;
using namespace tolapi_test;
using platform::DWORD;
using testing_support::ChildProcess;

namespace {

// Opens the master image and reports what it found: "OPEN <result> <version> <slots>".
CORVANE_TEST_CHILD(master_opener) {
    CWYRMaster master;
    DWORD result = master.Open();
    CWYRMemImage* image = master.GetImage();
    // A failed Open leaves no image, so zeros are printed in place of version and slot count; the
    // version test looks for exactly that, "OPEN 9333 0 0".
    say("OPEN " + std::to_string(result) + " " + std::to_string(image ? image->version : 0) + " " +
        std::to_string(image ? image->slotCount : 0));
    return 0;
}

// Takes the master lock and holds it until killed.
CORVANE_TEST_CHILD(master_lock_holder) {
    CWYRMaster master;
    if (master.Open() != 0) return 2;
    master.ComLock();
    // Said only once the lock is held, so a parent that has read the line can count on the lock
    // being taken.
    say("READY");
    pause();
    return 0;
}

// Creates the master image as a creator that dies half way would leave it: takes its mutex,
// makes the zero-filled block, and holds both until killed.
CORVANE_TEST_CHILD(half_made_creator) {
    // The mutex is named after the block with "Mutex" added, the same name an opener of the image
    // waits for.
    platform::HANDLE mutex = platform::CreateMutex(std::string(kMasterImageName) + "Mutex");
    if (platform::WaitForSingleObject(mutex, 10000) != platform::WAIT_OBJECT_0) return 2;
    // The block has its full size, overhead included, so an opener does not turn it away as too
    // small. It is left as zeros, and so never looks finished.
    if (platform::CreateFileMapping(kMasterImageName, kMasterImageSize + kBlockOverhead) ==
        platform::NULL_HANDLE)
        return 3;
    say("READY");
    pause();
    return 0;
}

class SharedBlockTest : public testing_support::SystemHomeTest {};

TEST_F(SharedBlockTest, BlockOfHundredBytesReportsTotalSize112) {
    CComemory block;
    ASSERT_EQ(block.ComMemOpen(false, "Corvane_Net_Test", 100, false), kComMemCreated);
    EXPECT_EQ(block.GetMemSize(), 100u);
    // The head lies 8 bytes in front of the address MemAccess returns. Its total counts 12 bytes
    // of overhead: 100 + 12 is 112.
    auto* head =
        static_cast<CComemoryHead*>(static_cast<void*>(static_cast<char*>(block.MemAccess()) - 8));
    EXPECT_EQ(head->totalSize, 112u);
    EXPECT_EQ(head->state, 0u);
    block.DoInvalid();
    EXPECT_EQ(head->state, kBlockInvalid);
}

TEST_F(SharedBlockTest, OpenCasesLeaveNoLockOnFailure) {
    CComemory existing;
    // Kept open through the whole loop, so the "There" cases always meet an existing block.
    ASSERT_EQ(existing.ComMemOpen(false, "Corvane_Net_There", 64, false), kComMemCreated);
    struct Case {
        const char* name;
        DWORD size;
        bool mustCreate;
        int expected;
    };
    const Case cases[] = {
        {"Corvane_Net_There", 64, true, kComMemFailed},    // mustCreate on an existing block
        {"Corvane_Net_Missing", 0, false, kComMemFailed},  // size 0: existing only
        {"Corvane_Net_There", 0, false, kComMemOpened},
        {"Corvane_Net_There", 64, false, kComMemOpened},
        {"../Corvane_Net_Escape", 64, false, kComMemFailed},  // not a block name
    };
    for (const Case& c : cases) {
        for (bool lock : {false, true}) {
            CComemory block;
            EXPECT_EQ(block.ComMemOpen(lock, c.name, c.size, c.mustCreate), c.expected)
                << c.name << " " << c.size;
            // A lock may remain only when the open succeeded and a lock was asked for; a failed
            // open must give back what it took on the way.
            bool held = c.expected != kComMemFailed && lock;
            EXPECT_EQ(block.GetComLockCount(), held ? 1 : 0) << c.name;
            if (c.expected == kComMemOpened) {
                // The size is that of the existing block, even when 0 was passed.
                EXPECT_EQ(block.GetMemSize(), 64u);
            }
            if (!platform::isValidObjectName(c.name)) continue;
            // Another thread finds the mutex taken exactly when the open kept its lock.
            platform::DWORD probe = 0;
            // The probe needs a thread of its own: the mutex is recursive, so this thread would be
            // granted it again even while it is held.
            std::thread([&] {
                platform::HANDLE mutex = platform::CreateMutex(std::string(c.name) + "Mutex");
                probe = platform::WaitForSingleObject(mutex, 0);
                // Given back at once, or the mutex would be left abandoned when the thread ends
                // and spoil the next case.
                if (probe == platform::WAIT_OBJECT_0) platform::ReleaseMutex(mutex);
                platform::CloseHandle(mutex);
            }).join();
            EXPECT_EQ(probe, held ? platform::WAIT_TIMEOUT : platform::WAIT_OBJECT_0)
                << c.name << " lock " << lock;
        }
    }
}

TEST_F(SharedBlockTest, SizeFieldLargerThanTheBlockIsBoundByTheRealSize) {
    CComemory block;
    ASSERT_EQ(block.ComMemOpen(false, "Corvane_Net_Lying", 40, false), kComMemCreated);
    // Overwrites the total in the shared head with a size far beyond the block, which a reader
    // must not believe.
    static_cast<CComemoryHead*>(static_cast<void*>(static_cast<char*>(block.MemAccess()) - 8))
        ->totalSize = 0x7FFFFFFF;
    CComemory reader;
    ASSERT_EQ(reader.ComMemOpen(false, "Corvane_Net_Lying", 0, false), kComMemOpened);
    // The limit is the real size of the mapping less the 12 bytes of overhead, whatever the head
    // claims.
    EXPECT_LE(reader.GetMemSize(),
              platform::GetFileMappingSize(platform::OpenFileMapping("Corvane_Net_Lying")) - 12);
}

// Threads of one process locking the same block object in turn (as each thread's connector locks
// the process's one master): every level taken is given back, so the block is free at the end and
// no thread waits for a lock that nobody holds any more.
TEST_F(SharedBlockTest, ThreadsLockingOneBlockInTurnLeaveItFree) {
    // With two seconds in place of the normal limit, a lock that was never given back soon shows
    // up as a recorded exit code.
    CComemory::setLockTimeoutForTest(2000);
    platform::MessageBoxRecorder recorder;
    CComemory block;
    ASSERT_EQ(block.ComMemOpen(false, "Corvane_Net_Threads", 64, false), kComMemCreated);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&block] {
            for (int i = 0; i < 20000; ++i) {
                // A negative result means the lock was not granted, so the thread leaves without
                // unlocking.
                if (block.ComLock() < 0) return;
                // A second level on top of the first. Both unlocks are needed before another
                // thread can get in, which exercises the count as well as the mutex.
                block.ComLock();
                block.ComUnlock();
                block.ComUnlock();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // The timeout is static and shared by all blocks, so it is put back for the tests that follow.
    CComemory::setLockTimeoutForTest(kComLockTimeoutMs);
    EXPECT_TRUE(recorder.exitCodes().empty()) << "a lock was left taken";
    EXPECT_EQ(block.GetComLockCount(), 0);
    platform::DWORD probe = 0;
    std::thread([&] {
        platform::HANDLE mutex = platform::CreateMutex("Corvane_Net_ThreadsMutex");
        probe = platform::WaitForSingleObject(mutex, 0);
        if (probe == platform::WAIT_OBJECT_0) platform::ReleaseMutex(mutex);
        platform::CloseHandle(mutex);
    }).join();
    EXPECT_EQ(probe, platform::WAIT_OBJECT_0);
}

class MasterImageTest : public testing_support::SystemHomeTest {
protected:
    // Runs even when an ASSERT ends a test early, so a shortened timeout cannot reach the next
    // test.
    void TearDown() override {
        CComemory::setLockTimeoutForTest(kComLockTimeoutMs);
        SystemHomeTest::TearDown();
    }
};

TEST_F(MasterImageTest, CreatorSetsVersionSlotCountAndCursor) {
    CWYRMaster master;
    ASSERT_EQ(master.Open(), 0u);
    CWYRMemImage* image = master.GetImage();
    EXPECT_EQ(image->version, 4100);
    EXPECT_EQ(image->slotCount, 2000u);
    // The search for a free slot begins at 16; the slots below are given only to connectors that
    // ask for them by a fixed id.
    EXPECT_EQ(image->nextFree, 16u);
    EXPECT_EQ(image->slotsInUse, 0u);
}

TEST_F(MasterImageTest, ProcessesStartingTogetherAllFindAFinishedImage) {
    std::vector<ChildProcess> openers;
    // All six are started before the first is waited for, so that they race to create the image.
    // One of them makes it; the others must not report it before version and slot count are set.
    for (int i = 0; i < 6; ++i) openers.push_back(ChildProcess::start("master_opener"));
    for (auto& opener : openers) {
        ASSERT_EQ(opener.wait(60s), 0) << opener.output();
        EXPECT_NE(opener.output().find("OPEN 0 4100 2000"), std::string::npos) << opener.output();
    }
}

TEST_F(MasterImageTest, OlderImageVersionGives9333AndAttachesNothing) {
    CWYRMaster first;
    ASSERT_EQ(first.Open(), 0u);
    // The first master stays open, so the child meets this altered image and does not create a new
    // one.
    first.GetImage()->version = 4099;
    auto [code, output] = testing_support::runChild("master_opener");
    EXPECT_EQ(code, 0);
    EXPECT_NE(output.find("OPEN 9333 0 0"), std::string::npos) << output;
}

TEST_F(MasterImageTest, HalfMadeImageWhoseCreatorDiedEndsTheWaitWith9346) {
    ChildProcess creator = ChildProcess::start("half_made_creator");
    ASSERT_TRUE(creator.waitForLine("READY", 30s)) << creator.output();
    // Hold the block and the mutex, so they outlive the creator as they would for any other user.
    platform::HANDLE block = platform::OpenFileMapping(kMasterImageName);
    platform::HANDLE mutex = platform::CreateMutex(std::string(kMasterImageName) + "Mutex");
    ASSERT_NE(block, platform::NULL_HANDLE);
    // Killed only after the parent has its own handles, or the block would disappear with the
    // creator and Open would simply make a new image.
    creator.kill();
    CWYRMaster master;
    EXPECT_EQ(master.Open(), 9346u);
    EXPECT_FALSE(master.IsOpen());
    platform::CloseHandle(block);
    platform::CloseHandle(mutex);
}

TEST_F(MasterImageTest, HalfMadeImageThatIsNeverFinishedEndsTheWaitWith9346) {
    CComemory foreign;  // a creator that made the block and then stopped without dying
    // Made without a lock and never filled in, so the next opener can get the mutex but finds no
    // version. The wait then has to end by the timeout, not by the death of the creator.
    ASSERT_EQ(foreign.ComMemOpen(false, kMasterImageName, kMasterImageSize, true), kComMemCreated);
    CComemory::setLockTimeoutForTest(300);
    CWYRMaster master;
    EXPECT_EQ(master.Open(), 9346u);
}

TEST_F(MasterImageTest, ImageThatCannotBeOpenedShows9330AndTakesTheFatalPath) {
    // A block of the image's name too small to be one.
    platform::HANDLE squatter = platform::CreateFileMapping(kMasterImageName, 100);
    ASSERT_NE(squatter, platform::NULL_HANDLE);
    // Has to exist before Open: it records the message and the exit code, and the test can go on
    // after the fatal path.
    platform::MessageBoxRecorder recorder;
    CWYRMaster master;
    EXPECT_EQ(master.Open(), 9330u);
    EXPECT_FALSE(master.IsOpen());
    ASSERT_EQ(recorder.exitCodes(), std::vector<int>{9330});
    ASSERT_EQ(recorder.shown().size(), 1u);
    EXPECT_EQ(recorder.shown()[0].text, "Insufficient Resources.\nProgram will be terminated.");
    EXPECT_NE(recorder.shown()[0].flags & platform::MB_TOPMOST, 0u);
    platform::CloseHandle(squatter);
}

TEST_F(MasterImageTest, LockHeldElsewhereShows9331AndTakesTheFatalPath) {
    ChildProcess holder = ChildProcess::start("master_lock_holder");
    ASSERT_TRUE(holder.waitForLine("READY", 30s)) << holder.output();
    CComemory::setLockTimeoutForTest(200);
    platform::MessageBoxRecorder recorder;
    CWYRMaster master;
    master.Open();  // its own lock fails first
    ASSERT_FALSE(recorder.exitCodes().empty());
    // Only the first entry is checked: the recorder lets Open carry on after the failed lock, so
    // more entries may follow.
    EXPECT_EQ(recorder.exitCodes()[0], 9331);
    EXPECT_EQ(recorder.shown()[0].text,
              "System Resources are deadlocked.\nProgram will be terminated.");
    EXPECT_EQ(master.GetComLockCount(), 0) << "a lock that was not granted is not counted";
}

// A window of this process: slots registered with it belong to a live owner.
platform::HWND liveWindow() {
    // Slots whose owner is gone may be reclaimed during a registration, so the slot tests need a
    // window that really exists.
    return platform::CreateWindow(0, {});
}

TEST_F(MasterImageTest, FreeSlotSearchWrapsTo16AndNeverHandsOutFixedSlots) {
    CWYRMaster master;
    ASSERT_EQ(master.Open(), 0u);
    const platform::HWND window = liveWindow();
    ASSERT_NE(window, 0u);
    // Puts the cursor on the last slot, so the first registration takes 1999 and the next one has
    // to wrap.
    master.GetImage()->nextFree = 1999;
    DWORD id = 0, slot = 0;
    ASSERT_EQ(master.RegisterConnector(0x30000, window, &id, &slot), 0u);
    EXPECT_EQ(slot, 1999u);
    // The id is the requested one plus the slot number: 0x30000 + 1999 (0x7CF).
    EXPECT_EQ(id, 0x307CFu);
    ASSERT_EQ(master.RegisterConnector(0x30000, window, &id, &slot), 0u);
    EXPECT_EQ(slot, 16u);
    std::vector<bool> taken(2000, false);
    taken[1999] = taken[16] = true;
    // 2000 slots less the 16 fixed ones and the two already taken leave 1982. Each must be new and
    // not below 16.
    for (int i = 0; i < 2000 - 16 - 2; ++i) {
        ASSERT_EQ(master.RegisterConnector(0x30000, window, &id, &slot), 0u);
        ASSERT_GE(slot, 16u);
        ASSERT_FALSE(taken[slot]);
        taken[slot] = true;
    }
    EXPECT_EQ(master.RegisterConnector(0x30000, window, &id, &slot), 9341u)
        << "every free slot is taken";
    // 2000 - 16: the failed registration above has not been counted.
    EXPECT_EQ(master.GetImage()->slotsInUse, 1984u);
    platform::DestroyWindow(window);
}

TEST_F(MasterImageTest, FixedSlotsAreGivenOnceAndOnlyBelowTheSlotCount) {
    CWYRMaster master;
    ASSERT_EQ(master.Open(), 0u);
    const platform::HWND window = liveWindow();
    DWORD id = 0, slot = 0;
    ASSERT_EQ(master.RegisterConnector(kServerCatcherId, window, &id, &slot), 0u);
    EXPECT_EQ(slot, 1u);
    EXPECT_EQ(id, kServerCatcherId);
    EXPECT_EQ(master.RegisterConnector(kServerCatcherId, window, &id, &slot), 9343u);
    // The low word 0x7D0 is 2000, one past the last slot number 1999.
    EXPECT_EQ(master.RegisterConnector(0x107D0, window, &id, &slot), 9341u);
    // With 16 slots there are only fixed ones, so the search has nothing to go through and must
    // report this like a full table.
    master.GetImage()->slotCount = 16;
    EXPECT_EQ(master.RegisterConnector(0x30000, window, &id, &slot), 9341u) << "fewer than 17 slots";
    platform::DestroyWindow(window);
}

CORVANE_TEST_CHILD(register_and_die) {
    CWYRMaster master;
    if (master.Open() != 0) return 1;
    const platform::HWND window = platform::CreateWindow(0, {});
    DWORD id = 0, slot = 0;
    // Held around all registrations, so no other process can take a slot in between.
    master.ComLock();
    const DWORD fixed = master.RegisterConnector(kServerCatcherId, window, &id, &slot);
    for (int i = 0; i < 2000 - 16; ++i)
        if (master.RegisterConnector(0x30000, window, &id, &slot) != 0) break;
    master.ComUnlock();
    // The result of the fixed registration is part of the line. The parent waits for "READY 0", so
    // a failure there does not pass as ready.
    std::printf("READY %u\n", fixed);
    std::fflush(stdout);
    for (;;) pause();
}

TEST_F(MasterImageTest, SlotsOfAProcessThatDiedAreFreeAgainFixedOnesToo) {
    CWYRMaster master;
    ASSERT_EQ(master.Open(), 0u);
    auto owner = ChildProcess::start("register_and_die");
    ASSERT_TRUE(owner.waitForLine("READY 0", 30s)) << owner.output();
    const platform::HWND window = liveWindow();
    DWORD id = 0, slot = 0;
    EXPECT_EQ(master.RegisterConnector(kServerCatcherId, window, &id, &slot), 9343u)
        << "the owner lives";
    EXPECT_EQ(master.RegisterConnector(0x30000, window, &id, &slot), 9341u) << "all taken";
    // SIGKILL leaves the child no chance to unregister, so its slots stay marked as taken by a
    // window that no longer exists.
    owner.kill(SIGKILL);

    ASSERT_EQ(master.RegisterConnector(kServerCatcherId, window, &id, &slot), 0u);
    EXPECT_EQ(slot, 1u);
    ASSERT_EQ(master.RegisterConnector(0x30000, window, &id, &slot), 0u);
    EXPECT_GE(slot, kFirstFreeSlot);
    // The child held 1984 free slots and one fixed slot. Taking over two of them neither adds to
    // the count nor lowers it, so it stays 1985.
    EXPECT_EQ(master.GetImage()->slotsInUse, 2000u - 16 + 1) << "a reclaimed slot stays counted";
    // The rest is freed at once, as a server does on its pass.
    EXPECT_EQ(master.ReclaimDeadSlots(), 2000u - 16 - 1);
    EXPECT_EQ(master.GetImage()->slotsInUse, 2u);
    platform::DestroyWindow(window);
}

TEST_F(MasterImageTest, EveryNewBlockAdvancesGenerationAndSequenceWhichSkips0And65535) {
    CWYRMaster master;
    ASSERT_EQ(master.Open(), 0u);
    DWORD id = 0, slotNo = 0;
    ASSERT_EQ(master.RegisterConnector(0x30000, 1, &id, &slotNo), 0u);
    CConnectorContents* slot = master.FindSlot(slotNo);
    // Both counters start just before their end. The sequence goes 65534, then past 65535 and 0 to
    // 1; the generation uses its whole range and goes 0xFFFF, 0, 1.
    slot->sequence = 65533;
    slot->generation = 0xFFFE;
    std::vector<std::pair<platform::WORD, platform::WORD>> seen;
    for (int i = 0; i < 3; ++i) {
        CComemory block;
        ASSERT_EQ(master.CreateBlock(slot, 32, kSlotPublished, block), 0u);
        // The generation is part of the block name, so each new block of a slot gets a name
        // different from the one before.
        EXPECT_EQ(block.GetName(), ConnectorBlockName(id, slot->generation));
        seen.emplace_back(slot->generation, slot->sequence);
    }
    std::vector<std::pair<platform::WORD, platform::WORD>> expected = {
        {0xFFFF, 65534}, {0, 1}, {1, 2}};
    EXPECT_EQ(seen, expected);
    // Id and generation are written in lower-case hex without leading zeros.
    EXPECT_EQ(ConnectorBlockName(0x3001A, 0xAB), "Corvane_Net_3001a_ab");
    EXPECT_NE(slot->flags & kSlotPublished, 0);
}

}  // namespace
