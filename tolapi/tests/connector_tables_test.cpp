// Published tables across processes: Looks in other processes reopen a republished table once,
// ChangedProgram reaches every other Look of the same Show and never its sender, and a table whose
// replacement cannot be made stays valid for every reader.
#include "connector_test_support.h"

#include "tolapi/safe_master_lock.h"

#include "platform/shared_memory.h"

#include "testing/child_process.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace tolapi;
using namespace tolapi_test;
using platform::DWORD;
using testing_support::ChildProcess;

namespace {

// Compares what the readers of a table see before and after its Show or one of its Looks replaces
// it. Looks run either beside the Show or in child processes; a child is driven by posted window
// messages and answers in printed lines that the parent waits for. A child prints its slot number
// once it has entered, and the parent turns that number into a window handle through the shared
// master before it can post anything. Children end when their Show goes away, so a test drops the
// Show before it waits for exit codes.
constexpr DWORD kNodeTableId = 0x10002;
constexpr DWORD kSymbolTableId = 0x10004;
constexpr platform::UINT kAttachReport = platform::WM_USER + 2;  // wParam round
constexpr platform::UINT kChangeOthers = platform::WM_USER + 3;  // wParam value
constexpr platform::UINT kPing = platform::WM_USER + 4;          // wParam round

// A Look in a child process that reports what it reads and what it is told.
class ReportingLook : public CConnector {
public:
    platform::LRESULT WindowProc(platform::UINT message, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override {
        switch (message) {
            // The reply reads round, result, reopened, marker, size, so "ATTACH 2 0 1 2 400" is a
            // good second attach that reopened the table. The round keeps replies apart, since
            // output accumulates and two rounds may expect the same values.
            case kAttachReport: {
                bool reopened = false;
                int result = AttachProgram(reopened);
                // Both stay 0 when the attach fails, so the reply still has all its fields.
                DWORD marker = 0, size = 0;
                if (result == 0) {
                    size = GetBlock()->GetMemSize();
                    if (size >= 4) std::memcpy(&marker, GetBlock()->MemAccess(), 4);
                    // Owed only after a successful attach, which keeps a level of the master lock
                    // until this call. It comes before the print so that the lock is not held
                    // during output.
                    DetachProgram();
                }
                say("ATTACH " + std::to_string(wParam) + " " + std::to_string(result) + " " +
                    std::to_string(reopened) + " " + std::to_string(marker) + " " +
                    std::to_string(size));
                return 0;
            }
            case kChangeOthers:
                ChangedProgram(static_cast<platform::LONG>(wParam));
                return 0;
            case kPing:
                say("PONG " + std::to_string(wParam));
                return 0;
            default:
                return CConnector::WindowProc(message, wParam, lParam);
        }
    }
    void OnChangedProgram(platform::UINT wParam, platform::LONG lParam) override {
        say("CHANGED " + std::to_string(wParam) + " " + std::to_string(lParam));
    }
    // The quit message makes pumpUntil return in the child's main routine, which then exits with
    // 0.
    void OnClosedConnector() override { platform::PostQuitMessage(0); }
};

// args[0]: the id of the Show whose table this Look reads.
CORVANE_TEST_CHILD(table_look) {
    // Declared before the Look so that it is destroyed after it; the Look is given its address.
    CWYRMaster master;
    if (master.Open() != 0) return 2;
    ReportingLook look;
    if (look.Init(&master, 0, 0x40000, EConnector_Kind::Look) != 0) return 3;
    // Folds a four-digit error into 100 to 199 so that it fits an exit code and stays clear of 2
    // and 3: 9344 becomes 144.
    if (int entered = look.Entrance(static_cast<DWORD>(std::stoul(args.at(0)))))
        return 100 + entered % 100;
    // Printed before READY, because the parent searches the output for the slot as soon as READY
    // has arrived.
    say("SLOT " + std::to_string(look.GetSlotNo()));
    say("READY");
    // The condition is never true, so the wait ends with the quit message or at the time limit.
    pumpUntil([] { return false; }, 60s);  // until the Show closes the link
    return 0;
}

class TableTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        ASSERT_EQ(m_master.Open(), 0u);
    }

    // Leaves the table with `marker` in its first four bytes, so `size` must be at least 4. The
    // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<CConnector> makeShow(DWORD id, DWORD size, DWORD marker) {
        auto show = std::make_unique<CConnector>();
        EXPECT_EQ(show->Init(&m_master, 0, id, EConnector_Kind::Show), 0);
        EXPECT_EQ(show->CreateProgram(size), 0);
        std::memcpy(show->GetBlock()->MemAccess(), &marker, 4);
        return show;
    }

    struct Reader {
        ChildProcess process;
        platform::HWND window = 0;
        DWORD slot = 0;
    };

    // Returns once the child has entered the Show, so a message posted to the window afterwards
    // reaches a Look that is already linked.
    Reader startLook(DWORD showId) {
        Reader reader{ChildProcess::start("table_look", {std::to_string(showId)})};
        EXPECT_TRUE(reader.process.waitForLine("READY", 30s)) << reader.process.output();
        const std::string& out = reader.process.output();
        size_t at = out.find("SLOT ");
        // Skips the five characters of "SLOT "; stoul stops at the line end, so "SLOT 12" followed
        // by READY gives 12.
        if (at != std::string::npos)
            reader.slot = static_cast<DWORD>(std::stoul(out.substr(at + 5)));
        // The lock covers both the search and the read of the window, so the slot cannot change
        // hands in between under that lock. A slot that is not found leaves the window 0, which
        // the check below reports.
        m_master.ComLock();
        if (CConnectorContents* slot = m_master.FindSlot(reader.slot)) reader.window = slot->window;
        m_master.ComUnlock();
        EXPECT_NE(reader.window, 0u);
        return reader;
    }

    static void expectCleanEnd(Reader& reader) {
        // Any other exit code names the step that failed in the child: 2 for the master, 3 for
        // Init, 100 and up for Entrance.
        EXPECT_EQ(reader.process.wait(30s), 0) << reader.process.output();
    }

    // Shows and Looks are locals of the test bodies, so they are gone before this master, whose
    // address they were given.
    CWYRMaster m_master;
};

TEST_F(TableTest, LooksInOtherProcessesReopenALargerRepublishedTableOnce) {
    auto show = makeShow(kSymbolTableId, 100, 1);
    std::vector<Reader> readers;
    readers.push_back(startLook(kSymbolTableId));
    readers.push_back(startLook(kSymbolTableId));
    struct Round {
        DWORD newSize;  // 0: leave the table as it is
        const char* expected;
    };
    // Expected values are result, reopened, marker and size. Only round 2 replaces the table, so
    // only there is reopened 1; rounds 3 and 4 show that one replacement causes one reopening, not
    // one at each attach.
    const Round rounds[] = {
        {0, "0 0 1 100"}, {400, "0 1 2 400"}, {0, "0 0 2 400"}, {0, "0 0 2 400"}};
    DWORD round = 0;
    for (const Round& r : rounds) {
        ++round;
        if (r.newSize != 0) {
            ASSERT_EQ(show->NewProgram(r.newSize), 0);
            // NewProgram carries the old first bytes over, so without this write the marker would
            // still be 1. A reader that reports 2 has therefore read the new block.
            DWORD marker = 2;
            std::memcpy(show->GetBlock()->MemAccess(), &marker, 4);
        }
        for (Reader& reader : readers) {
            ASSERT_TRUE(platform::PostMessage(reader.window, kAttachReport, round, 0));
            std::string line = "ATTACH " + std::to_string(round) + " " + r.expected;
            EXPECT_TRUE(reader.process.waitForLine(line, 30s)) << line << "\n"
                                                               << reader.process.output();
        }
    }
    show.reset();  // ShowEnd closes every Look's link; they end
    for (Reader& reader : readers) expectCleanEnd(reader);
}

TEST_F(TableTest, ChangedProgramReachesEveryOtherLookOfThePartnerAndNeverItsSender) {
    auto nodes = makeShow(kNodeTableId, 64, 1);
    auto symbols = makeShow(kSymbolTableId, 64, 1);
    std::vector<Reader> nodeLooks;
    for (int i = 0; i < 3; ++i) nodeLooks.push_back(startLook(kNodeTableId));
    // Linked to a different Show, to prove that the notice stays within the sender's own Show.
    Reader symbolLook = startLook(kSymbolTableId);

    ASSERT_TRUE(platform::PostMessage(nodeLooks[0].window, kChangeOthers, 77, 0));
    // The receiver sees the sender's slot as wParam and the posted value as lParam.
    std::string changed = "CHANGED " + std::to_string(nodeLooks[0].slot) + " 77";
    EXPECT_TRUE(nodeLooks[1].process.waitForLine(changed, 30s)) << nodeLooks[1].process.output();
    EXPECT_TRUE(nodeLooks[2].process.waitForLine(changed, 30s)) << nodeLooks[2].process.output();
    // A post the sender made to itself, or one to a Look of another Show, would be handled before
    // this ping, which is posted later.
    for (Reader* quiet : {&nodeLooks[0], &symbolLook}) {
        ASSERT_TRUE(platform::PostMessage(quiet->window, kPing, 1, 0));
        ASSERT_TRUE(quiet->process.waitForLine("PONG 1", 30s));
        EXPECT_EQ(quiet->process.output().find("CHANGED"), std::string::npos)
            << quiet->process.output();
    }
    nodes.reset();
    symbols.reset();
    for (Reader& reader : nodeLooks) expectCleanEnd(reader);
    expectCleanEnd(symbolLook);
}

// How a table is replaced: by its Show, or grown by a Look.
enum class Replace { CreateProgram, NewProgram, SpradProgram };

// Runs one body for each way of replacing a table, so all three are held to the same behaviour on
// failure.
class TableReplaceTest : public TableTest, public ::testing::WithParamInterface<Replace> {};

TEST_P(TableReplaceTest, FailedReplacementLeavesTheTableValidAndTheGenerationAsItWas) {
    auto show = makeShow(kSymbolTableId, 64, 5);
    CConnector look;
    ASSERT_EQ(look.Init(&m_master, 0, 0x40000, EConnector_Kind::Look), 0);
    ASSERT_EQ(look.Entrance(kSymbolTableId), 0);
    // Taken before the first attempt, since both the blocked name and the later checks are counted
    // from it.
    platform::WORD generation = show->GetConnector()->generation;
    // Something still holds a block under the next generation's name: the new block cannot be made.
    platform::HANDLE squatter =
        platform::CreateFileMapping(ConnectorBlockName(show->GetConnectorId(), generation + 1), 16);
    // The handle has to stay open through the attempt; it is what keeps the name occupied.
    ASSERT_NE(squatter, platform::NULL_HANDLE);

    int result = 0;
    switch (GetParam()) {
        case Replace::CreateProgram:
            result = show->CreateProgram(256);
            break;
        case Replace::NewProgram:
            result = show->NewProgram(256);
            break;
        case Replace::SpradProgram:
            result = look.SpradProgram(256);
            break;
    }
    EXPECT_EQ(result, 9342);
    // An advanced generation would send readers to a block that was never made for this table.
    EXPECT_EQ(show->GetConnector()->generation, generation);
    ASSERT_NE(show->GetBlock(), nullptr);
    EXPECT_EQ(show->GetBlock()->GetState(), 0u);
    // Starts as true so that the check below passes only if AttachProgram writes false.
    bool reopened = true;
    ASSERT_EQ(look.AttachProgram(reopened), 0);
    EXPECT_FALSE(reopened);
    DWORD marker = 0;
    std::memcpy(&marker, look.GetBlock()->MemAccess(), 4);
    // Marker 5 and size 64 are the values from before the attempt, so the reader still has the old
    // contents.
    EXPECT_EQ(marker, 5u);
    EXPECT_EQ(look.GetBlock()->GetMemSize(), 64u);
    // Gives back the lock level taken by the attach before another connector replaces the table.
    look.DetachProgram();
    // Frees the name. Because the generation did not move, the retry asks for this same name
    // again.
    platform::CloseHandle(squatter);

    // Once the name is free, the same replacement works and every reader follows it.
    switch (GetParam()) {
        case Replace::CreateProgram:
            result = show->CreateProgram(256);
            break;
        case Replace::NewProgram:
            result = show->NewProgram(256);
            break;
        case Replace::SpradProgram:
            result = look.SpradProgram(256);
            break;
    }
    ASSERT_EQ(result, 0);
    // Two attempts advance the generation by one: the failed attempt left no gap.
    EXPECT_EQ(show->GetConnector()->generation, generation + 1);
    // A Look that enters only now has no earlier block to fall back on, so its size of 256 comes
    // from the new one.
    CConnector second;
    ASSERT_EQ(second.Init(&m_master, 0, 0x40000, EConnector_Kind::Look), 0);
    ASSERT_EQ(second.Entrance(kSymbolTableId), 0);
    EXPECT_EQ(second.GetBlock()->GetMemSize(), 256u);
}

INSTANTIATE_TEST_SUITE_P(Ways, TableReplaceTest,
                         ::testing::Values(Replace::CreateProgram, Replace::NewProgram,
                                           Replace::SpradProgram));

TEST_F(TableTest, NewProgramWithASmallerSizeKeepsTheFirstBytes) {
    auto show = makeShow(kSymbolTableId, 64, 0);
    auto* bytes = static_cast<unsigned char*>(show->GetBlock()->MemAccess());
    // Values run from 1 to 64, so no byte is zero and a new block that was merely cleared would
    // fail the comparison.
    for (int i = 0; i < 64; ++i) bytes[i] = static_cast<unsigned char>(i + 1);
    ASSERT_EQ(show->NewProgram(16), 0);
    ASSERT_EQ(show->GetBlock()->GetMemSize(), 16u);
    // The pointer is fetched again because the earlier one belongs to the block that was replaced.
    auto* kept = static_cast<unsigned char*>(show->GetBlock()->MemAccess());
    for (int i = 0; i < 16; ++i) EXPECT_EQ(kept[i], i + 1);
}

TEST_F(TableTest, GrownTableIsFoundByTheShowAndByEveryOtherLook) {
    auto show = makeShow(kSymbolTableId, 32, 9);
    CConnector grower, reader;
    ASSERT_EQ(grower.Init(&m_master, 0, 0x40000, EConnector_Kind::Look), 0);
    ASSERT_EQ(reader.Init(&m_master, 0, 0x50000, EConnector_Kind::Look), 0);
    ASSERT_EQ(grower.Entrance(kSymbolTableId), 0);
    ASSERT_EQ(reader.Entrance(kSymbolTableId), 0);
    // The reader entered at 32 bytes and is not told of the growth; it has to find the new block
    // at its next attach.
    ASSERT_EQ(grower.SpradProgram(128), 0);
    bool reopened = false;
    ASSERT_EQ(reader.AttachProgram(reopened), 0);
    EXPECT_TRUE(reopened);
    EXPECT_EQ(reader.GetBlock()->GetMemSize(), 128u);
    DWORD marker = 0;
    std::memcpy(&marker, reader.GetBlock()->MemAccess(), 4);
    // Growing from 32 to 128 bytes carries the old contents over, so the marker written by the
    // Show is still there.
    EXPECT_EQ(marker, 9u);
    EXPECT_EQ(reader.GetMasterLockCount(), 1) << "an attach keeps one level until the detach";
    reader.DetachProgram();
    EXPECT_EQ(reader.GetMasterLockCount(), 0);
    // The growth was done by a Look, so the Show takes up the new block with this call before its
    // size is read.
    ASSERT_EQ(show->RefrashProgram(), 0);
    EXPECT_EQ(show->GetBlock()->GetMemSize(), 128u);
}

TEST_F(TableTest, EntranceRefusesMissingClosedAndWrongKind) {
    CConnector look, pitcher;
    ASSERT_EQ(look.Init(&m_master, 0, 0x40000, EConnector_Kind::Look), 0);
    ASSERT_EQ(pitcher.Init(&m_master, 0, 0x40000, EConnector_Kind::Pitcher), 0);
    EXPECT_EQ(look.Entrance(kSymbolTableId), 9344);
    // No such Show exists yet, but the answer is 9332 and not 9344: the kind is checked before the
    // table is looked for.
    EXPECT_EQ(pitcher.Entrance(kSymbolTableId), 9332);
    auto show = makeShow(kSymbolTableId, 32, 1);
    {
        // The flag lives in the shared slot, so it is set under the master lock. The braces
        // release the lock before the next Entrance.
        CSafeMasterLock lock(show.get());
        show->GetConnector()->flags |= kSlotClosed;
    }
    // A closed Show has its own code, apart from the 9344 of a missing one.
    EXPECT_EQ(look.Entrance(kSymbolTableId), 9345);
    bool reopened = false;
    EXPECT_EQ(pitcher.AttachProgram(reopened), 9332);
    // A refused attach keeps no lock level, so no detach is owed after it.
    EXPECT_EQ(pitcher.GetMasterLockCount(), 0);
    EXPECT_EQ(look.Init(&m_master, 0, 0x40000, EConnector_Kind::Look), 9332) << "Init twice";
}

}  // namespace
