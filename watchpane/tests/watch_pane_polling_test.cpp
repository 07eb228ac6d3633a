// The monitor's polling with a fake clock and reader: chunks, pauses and cycles, string and bit
// runs, build failures, stop and restart during a read, errors, answers longer than asked, and
// the close that waits for the read in flight.
#include "watch_pane_fixture.h"

#include "watchpane/create_watch_pane.h"

#include "tolapi/pitcher_requests.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace watchpane;
using namespace watchpane_test;

namespace {

// Drives the pane by hand: a test answers each read and fires each timer itself, so nothing
// depends on real time or threads. open() already queues a first read before BuildGrid has set the
// visible run, which is why many tests finish that cycle before they look at the one that matters.
class PollingTest : public WatchPaneFixture {
protected:
    // Answers every read with words (or the bytes a string read asks for) and fires the wait
    // timers until the cycle timer runs; each answer takes `msPerRead` of the fake clock.
    void finishCycle(DWORD msPerRead = 0) {
        // The bound turns a cycle that never ends into a failure instead of a hang. A failed
        // ASSERT here leaves only this helper, and the calling test goes on.
        for (int guard = 0; guard < 20; ++guard) {
            ASSERT_EQ(m_pane->PollStateValue(), kPollReading);
            // The clock moves before the answer, because the pane works out the delay to the next
            // cycle while handling the last answer.
            m_site.now += msPerRead;
            const tolapi::CDevSpecification& read = lastRead();
            // The unit of count depends on packUnit. At 0 it counts bits, sent in whole 16-bit
            // words: 20 bits give (20 + 15) / 16 = 2 words, 4 bytes. At 2 it counts double words,
            // otherwise words. The size is worked out before answering, since the answer may queue
            // another read.
            const int bytes = read.packUnit == 0 ? (read.count + 15) / 16 * 2
                                                 : read.count * (read.packUnit == 2 ? 4 : 2);
            // 0x31 is a printable character, so string monitors keep it unchanged.
            answer(std::vector<BYTE>(static_cast<size_t>(bytes), 0x31));
            if (m_pane->PollStateValue() == kPollWaitCycle) return;
            if (m_pane->PollStateValue() == kPollReading) continue;  // no pause between chunks
            ASSERT_EQ(m_pane->PollStateValue(), kPollWaitChunk);
            fire(kWaitTimer);
        }
        FAIL() << "the cycle did not end";
    }
    // Offset of a read's first device from D0 / DL0.
    static int address(const tolapi::CDevSpecification& spec) { return spec.device.address; }
};

TEST_F(PollingTest, SixHundredWordsAreReadAs255And255And90WithThePauseAndThenTheCycle) {
    open("LINE1!D0", tolapi::AppKindUnsigned16, 1000, 50);
    ASSERT_EQ(m_pane->ParseError(), 0);
    ASSERT_EQ(m_reader.reads.size(), 1u) << "polling starts when the dialog opens";
    m_pane->BuildGrid(31, 119);  // 30 lines of 20 cells
    ASSERT_EQ(m_pane->VisibleEnd(), 600);
    // Finishes the cycle begun by open(), whose first read was queued before the grid had 600
    // devices. The cycle after it is the first to start with the full run.
    finishCycle();
    fire(kCycleTimer);

    m_site.started.clear();
    // The cycle timer has already queued the first chunk, so the cycle begins at the last recorded
    // read, not after it.
    const size_t first = m_reader.reads.size() - 1;
    finishCycle(100);
    ASSERT_EQ(m_reader.reads.size() - first, 3u);
    const int expected[3][2] = {{0, 255}, {255, 255}, {510, 90}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(address(m_reader.reads[first + i]), expected[i][0]) << i;
        EXPECT_EQ(m_reader.reads[first + i].count, expected[i][1]) << i;
        EXPECT_EQ(m_reader.reads[first + i].samplingTime, 0u);
        EXPECT_EQ(m_reader.reads[first + i].lifeTime, 0u);
    }
    // The pause between chunks, then the rest of the polling time after the cycle's start.
    const std::vector<TimerStart> pauses = {{kWaitTimer, 50}, {kWaitTimer, 50}, {kCycleTimer, 700}};
    EXPECT_EQ(m_site.started, pauses);
    // The visible end is exclusive: 599 is the last device read, and 600 stays untouched.
    EXPECT_EQ(m_pane->Status(599), kStatusWord);
    EXPECT_EQ(m_pane->Status(600), kStatusNotRead);

    // A cycle that took longer than the polling time starts the next one at once.
    m_site.now += 5;
    fire(kCycleTimer);
    // Measured from one cycle's start to the next: 300 ms of reads plus the 5 ms added above.
    EXPECT_EQ(m_pane->LastCycleTime(), 305u);
    EXPECT_EQ(m_pane->StatusText(), "Polling Time / 305ms");
    m_site.started.clear();
    // Three reads of 600 ms make 1800, more than the polling time of 1000, so the delay is held at
    // 0 and does not go below it.
    finishCycle(600);
    EXPECT_EQ(m_site.started.back(), (TimerStart{kCycleTimer, 0}));
}

TEST_F(PollingTest, TwoByteStringMonitorReads127DevicesThenFromCharacter254) {
    open("LINE1!D0", tolapi::AppKindString);
    ASSERT_EQ(m_pane->StringByteSize(), 2);
    // Cells are 2 wide plus a gap, 100 * 3 - 1 = 299. Ten lines would hold 2000 characters, so the
    // limit of 1024 applies.
    m_pane->BuildGrid(11, 299);  // 100 cells of 2 characters per line
    ASSERT_EQ(m_pane->VisibleEnd(), 1024) << "at most the devices that can be shown";
    finishCycle();
    fire(kCycleTimer);

    ASSERT_EQ(m_pane->PollStateValue(), kPollReading);
    const tolapi::CDevSpecification read = lastRead();
    EXPECT_EQ(read.device.address, 0);
    // A chunk may not split a device: 127 * 2 = 254 is the largest even number of characters
    // within 255.
    EXPECT_EQ(read.count, 127) << "whole 16-bit devices";
    EXPECT_EQ(read.kindPack(), 257);
    std::vector<BYTE> text(254, 'x');
    text[0] = 'H';
    text[1] = 0;     // below 32: stored as 31
    text[2] = '\n';  // likewise
    answer(text);
    EXPECT_EQ(m_pane->ByteValue(0), 'H');
    EXPECT_EQ(m_pane->ByteValue(1), 31);
    EXPECT_EQ(m_pane->ByteValue(2), 31);
    EXPECT_EQ(m_pane->Status(253), kStatusString);
    // The index counts characters while the read addresses devices, so the next chunk starts at
    // device 254 / 2 = 127.
    EXPECT_EQ(m_pane->PollIndex(), 254);
    fire(kWaitTimer);
    EXPECT_EQ(lastRead().device.address, 127) << "the next chunk starts at character 254";
    // The chunk was read with kind pack 257, that is 0x0101, not the one from the text. If it were
    // not put back, the command line would keep the reading kind.
    EXPECT_EQ(m_pane->CmdLine()->GetKindPack(), 0x0501) << "the text's kind pack is put back";
}

TEST_F(PollingTest, FourByteStringMonitorReadsWholeDoubleWords) {
    open("LINE1!DL0", tolapi::AppKindString);
    ASSERT_EQ(m_pane->StringByteSize(), 4);
    m_pane->BuildGrid(11, 299);
    finishCycle();
    fire(kCycleTimer);
    // 514 is 0x0202, double words both for the kind and for the unit of the read.
    EXPECT_EQ(lastRead().kindPack(), 514);
    // 63 * 4 = 252 is the most whole double words that fit in 255 characters, and 252 / 4 = 63 is
    // where the next chunk starts.
    EXPECT_EQ(lastRead().count, 63);
    answer(std::vector<BYTE>(252, 'b'));
    EXPECT_EQ(m_pane->PollIndex(), 252);
    fire(kWaitTimer);
    EXPECT_EQ(lastRead().device.address, 63) << "the next chunk starts at character 252";
}

TEST_F(PollingTest, ABuildFailureBeyondTheRangeRestartsAtZeroAndOneAtZeroStops) {
    open("LINE1!D0", tolapi::AppKindUnsigned16);
    m_pane->BuildGrid(31, 119);
    finishCycle();
    fire(kCycleTimer);
    answer(words(255));  // the chunk at 0; the next one is at 255
    ASSERT_EQ(m_pane->PollStateValue(), kPollWaitChunk);

    // The device's range shrinks under the monitor: 300 devices left from D9700.
    ASSERT_EQ(m_pane->CmdLine()->SplitCmdLine(nullptr, "LINE1!D9700", 3, 0), 0);
    fire(kWaitTimer);
    ASSERT_EQ(m_pane->PollStateValue(), kPollReading);
    EXPECT_EQ(lastRead().device.address, 9700) << "restarted from offset 0";
    EXPECT_EQ(m_pane->PollIndex(), 0);

    answer(words(255));
    ASSERT_EQ(m_pane->PollStateValue(), kPollWaitChunk);
    // With 10 devices left, the chunk at 255 fails and so does the one at 0. Another restart would
    // fail in the same way, so polling stops there and does not retry for ever.
    ASSERT_EQ(m_pane->CmdLine()->SplitCmdLine(nullptr, "LINE1!D9990", 3, 0), 0);  // 10 left
    const size_t reads = m_reader.reads.size();
    fire(kWaitTimer);
    EXPECT_EQ(m_reader.reads.size(), reads) << "nothing is read";
    EXPECT_EQ(m_pane->PollStateValue(), kPollIdle);
    EXPECT_TRUE(m_site.running.empty());
}

TEST_F(PollingTest, StopDuringAReadWaitsForItsAnswerAndRestartReadsAfterThePause) {
    open("LINE1!D0", tolapi::AppKindUnsigned16, 1000, 40);
    m_pane->BuildGrid(6, 119);
    ASSERT_EQ(m_pane->PollStateValue(), kPollReading);
    // A read in flight is not taken back. The stop is only noted, and its answer brings the state
    // to idle without starting a timer.
    m_pane->PollingStop();
    EXPECT_EQ(m_pane->PollStateValue(), kPollStopAsked);
    answer(words(1));
    EXPECT_EQ(m_pane->PollStateValue(), kPollIdle);
    EXPECT_TRUE(m_site.running.empty());

    m_pane->PollingStart();
    ASSERT_EQ(m_pane->PollStateValue(), kPollReading);
    const size_t reads = m_reader.reads.size();
    m_pane->PollingStop();
    // The start turns the noted stop into a restart and does not queue a read, because the earlier
    // one is still out.
    m_pane->PollingStart();
    EXPECT_EQ(m_pane->PollStateValue(), kPollRestartAsked);
    EXPECT_EQ(m_reader.reads.size(), reads) << "one read in flight at most";
    answer(words(100));
    // The late answer does not lead straight to the next read: the division time of 40 ms is kept
    // first.
    EXPECT_EQ(m_pane->PollStateValue(), kPollWaitChunk);
    EXPECT_EQ(m_site.running.at(kWaitTimer), 40u);
    fire(kWaitTimer);
    EXPECT_EQ(m_pane->PollStateValue(), kPollReading);
    EXPECT_EQ(m_reader.reads.size(), reads + 1);
}

TEST_F(PollingTest, WithNoPauseTheNextChunkIsQueuedAtOnce) {
    open("LINE1!D0", tolapi::AppKindUnsigned16, 1000, 0);
    m_pane->BuildGrid(31, 119);
    finishCycle();
    fire(kCycleTimer);
    m_site.started.clear();
    // With a division time of 0 the next read is queued while this answer is being handled, so the
    // state never passes through kPollWaitChunk.
    answer(words(255));
    EXPECT_EQ(m_pane->PollStateValue(), kPollReading);
    EXPECT_EQ(lastRead().device.address, 255);
    EXPECT_TRUE(m_site.started.empty()) << "no timer between the chunks";
}

TEST_F(PollingTest, ARefusedReadLeavesPollingIdle) {
    // Set before open(), since opening queues the first read. No timer is left running after the
    // refusal, so the pane does not retry by itself.
    m_reader.refuse = 9366;
    open("LINE1!D0", tolapi::AppKindUnsigned16);
    EXPECT_EQ(m_pane->PollStateValue(), kPollIdle);
    EXPECT_TRUE(m_site.running.empty());
}

TEST_F(PollingTest, ADeviceErrorMarksTheChunkAndEndsTheCycleAtOnce) {
    open("LINE1!D0", tolapi::AppKindSigned16);
    m_pane->BuildGrid(31, 119);
    finishCycle();
    fire(kCycleTimer);
    // The second argument is the server's error and the third the device's. This is a device
    // error: the server still answers, so polling goes on.
    answer({}, 0, 9506);
    EXPECT_EQ(m_pane->LastError(), 9506u);
    EXPECT_EQ(m_pane->Status(0), kStatusError);
    // The failed chunk covers 0 to 254. Device 255 keeps its value from the previous cycle.
    EXPECT_EQ(m_pane->Status(254), kStatusError);
    EXPECT_EQ(m_pane->Status(255), kStatusWord) << "outside the chunk";
    EXPECT_EQ(m_pane->PollStateValue(), kPollWaitCycle);
    // The remaining chunks of this cycle are given up, and a new cycle is due at once without
    // waiting out the polling time.
    EXPECT_EQ(m_site.running.at(kCycleTimer), 0u);
    EXPECT_EQ(m_pane->CellText(0, 6), "  ####");
    // rfind with position 0 can match only at the start, so this tests that the text begins with
    // the prefix.
    EXPECT_EQ(m_pane->StatusText().rfind("Error : ", 0), 0u) << m_pane->StatusText();
    EXPECT_NE(m_pane->StatusText().find("9506"), std::string::npos) << m_pane->StatusText();

    // Read again, the values return and the status line shows the cycle.
    fire(kCycleTimer);
    answer(words(255, 7, 0));
    EXPECT_EQ(m_pane->Status(0), kStatusWord);
    // A signed kind shows its plus sign, right-aligned in the 6 columns asked for.
    EXPECT_EQ(m_pane->CellText(0, 6), "    +7");
    EXPECT_EQ(m_pane->LastError(), 0u);
}

TEST_F(PollingTest, AServerErrorStopsPolling) {
    open("LINE1!D0", tolapi::AppKindSigned16);
    // Given as a server error, the failure ends polling without starting a timer, unlike a device
    // error, which leads to a new cycle.
    answer({}, 9346, 0);
    EXPECT_EQ(m_pane->LastError(), 9346u);
    EXPECT_EQ(m_pane->PollStateValue(), kPollIdle);
    EXPECT_TRUE(m_site.running.empty());
}

TEST_F(PollingTest, TwentyBitsAreUnpackedFromTwoWordsLowestFirst) {
    open("LINE1!M0", tolapi::AppKindBit);
    // Bit cells are 3 wide with a gap: 20 * 4 - 1 = 79.
    m_pane->BuildGrid(2, 79);  // one line of 20 cells
    ASSERT_EQ(m_pane->VisibleEnd(), 20);
    finishCycle();
    fire(kCycleTimer);
    // For bits the count is in bits, although the answer comes as two whole words.
    ASSERT_EQ(lastRead().count, 20);
    answer({0xC3, 0xA5, 0x0F, 0x00});
    // 0xC3 is 1100 0011, which read from the lowest bit gives 1 1 0 0 0 0 1 1. 0xA5 gives 1 0 1 0
    // 0 1 0 1, and the low half of 0x0F gives the last four ones. The 12 bits left over in the
    // second word are dropped, so device 20 stays unread.
    const int expected[20] = {1, 1, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 1, 1};
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(m_pane->WordValue(i), expected[i]) << i;
        EXPECT_EQ(m_pane->Status(i), kStatusBit) << i;
    }
    EXPECT_EQ(m_pane->Status(20), kStatusNotRead);
    EXPECT_EQ(m_pane->CellText(0, 3), "  1");
    EXPECT_EQ(m_pane->CellText(2, 3), "  0");
}

TEST_F(PollingTest, AnAnswerLongerThanTheChunkIsCutToTheChunk) {
    open("LINE1!D0", tolapi::AppKindUnsigned16);
    m_pane->BuildGrid(6, 119);  // 100 devices
    finishCycle();
    fire(kCycleTimer);
    ASSERT_EQ(lastRead().count, 100);
    // Calls DataSet directly while the read is open: 2000 bytes hold 1000 words, but only the 100
    // asked for are stored, and the return value counts those taken.
    const int taken = m_pane->DataSet(words(1000, 9, 0).data(), 2000);
    EXPECT_EQ(taken, 100);
    EXPECT_EQ(m_pane->Status(100), kStatusNotRead);
    EXPECT_EQ(m_pane->WordValue(100), 0);
    EXPECT_EQ(m_pane->WordValue(99), 9);
}

TEST_F(PollingTest, AnswersOfAnyLengthStayInsideTheChunkForEveryKind) {
    const std::vector<BYTE> flood(70000, 0xA5);
    for (WORD kind = 1; kind <= 12; ++kind) {
        open(kind == tolapi::AppKindBit ? "LINE1!M0" : "LINE1!D0", kind);
        m_pane->BuildGrid(60, 119);
        // The bottom of the range is where an overrun would leave the arrays soonest. The grid is
        // built once so that there is a page to scroll by, and again so that the visible run
        // follows the scroll.
        m_pane->OnVScroll(CWatchPane::kBottom, 0);  // the last devices that can be shown
        m_pane->BuildGrid(60, 119);
        // Ends the read from open(). The stop then clears what would follow, so the direct call to
        // the cycle timer starts a new cycle at the first visible device.
        answer(words(1));
        m_pane->PollingStop();
        m_pane->OnTimerPollingCycle();  // a cycle from firstVisible
        ASSERT_EQ(m_pane->PollStateValue(), kPollReading) << "kind " << kind;
        EXPECT_EQ(m_pane->PollIndex(), m_pane->FirstVisible());
        const int from = m_pane->PollIndex();
        const int chunk = m_pane->ChunkCount();
        // Covers an empty answer, lengths of 1 and 3 bytes that end in the middle of a device, the
        // largest 16-bit length, and one that does not fit in 16 bits.
        for (DWORD length : {0u, 1u, 3u, 65535u, 70000u}) {
            const int taken = m_pane->DataSet(flood.data(), length);
            EXPECT_LE(taken, chunk) << "kind " << kind << " length " << length;
            EXPECT_LE(from + taken, static_cast<int>(kStatusBytes));
        }
        // The first entry after the chunk must still be unread after all five answers.
        EXPECT_EQ(m_pane->Status(from + chunk), kStatusNotRead) << "kind " << kind;
        // Each kind gets a pane of its own. The pointer is cleared, so nothing reaches the ended
        // pane before the next open().
        m_pane->Destroyed();
        m_pane = nullptr;
    }
}

TEST_F(PollingTest, AnUnchangedChunkCausesNoRepaint) {
    open("LINE1!D0", tolapi::AppKindUnsigned16);
    m_pane->BuildGrid(6, 119);
    finishCycle();
    fire(kCycleTimer);
    answer(words(100, 3, 0));
    fire(kCycleTimer);
    // Taken after the cycle timer has fired, so the comparison below covers the answer alone.
    const int before = m_site.invalidations;
    answer(words(100, 3, 0));
    EXPECT_EQ(m_site.invalidations, before);
    fire(kCycleTimer);
    answer(words(100, 4, 0));
    EXPECT_GT(m_site.invalidations, before);
}

TEST_F(PollingTest, ACloseWaitsForTheReadInFlightBeforeTheOwnerIsTold) {
    open("LINE1!D0", tolapi::AppKindUnsigned16);
    ASSERT_EQ(m_pane->PollStateValue(), kPollReading);
    int pumps = 0;
    // Stands in for the message loop that runs while the close waits. Returning true keeps the
    // wait going, and the answer arrives only on the second round.
    m_site.onPump = [&] {
        EXPECT_TRUE(m_site.told.empty()) << "the owner is told after the answer";
        ++pumps;
        if (pumps == 1) {
            // A close from inside the wait must return at once. Running the whole sequence again
            // would tell the owner twice, and the single message checked below rules that out.
            m_pane->DestroyWindow();  // a second close meanwhile does nothing
            return true;
        }
        answer(words(1));
        return true;
    };
    m_pane->DestroyWindow();
    forget();
    EXPECT_EQ(pumps, 2);
    EXPECT_EQ(m_site.told, std::vector<UINT>{WM_MONITOR_CLOSED});
    EXPECT_TRUE(m_site.destroyed);
}

TEST_F(PollingTest, AQuitMessageEndsTheWaitOfAClose) {
    open("LINE1!D0", tolapi::AppKindUnsigned16);
    // False stands for a quit message. The read is still unanswered, yet the wait ends after one
    // round and the owner is told all the same.
    m_site.onPump = [] { return false; };
    m_pane->DestroyWindow();
    forget();
    EXPECT_EQ(m_site.pumped, 1);
    EXPECT_EQ(m_site.told, std::vector<UINT>{WM_MONITOR_CLOSED});
}

TEST_F(PollingTest, TheServerGoingAwayStopsPollingAndAsksForTheClose) {
    open("LINE1!D0", tolapi::AppKindUnsigned16);
    // Drops the read in flight and posts a close without closing directly. Because the state is
    // idle by then, OnClose finds nothing to wait for and does not pump.
    m_pane->OnServerClosed();
    EXPECT_EQ(m_pane->PollStateValue(), kPollIdle) << "no answer comes from a closed server";
    EXPECT_EQ(m_site.closesPosted, 1);
    m_pane->OnClose();
    forget();
    EXPECT_EQ(m_site.pumped, 0);
    EXPECT_EQ(m_site.told, std::vector<UINT>{WM_MONITOR_CLOSED});
}

TEST_F(PollingTest, MaxDevicesAndSymbolTypeFollowTheCommandLine) {
    tolapi::DEVADRSTR d300{};
    // The controller symbol needs D300 as device code and address, so both are taken from the
    // parser and not written out here.
    ASSERT_TRUE(m_wyrCtrl->GetPitcher()->StrToDevAdr("D300", &d300, 16, 3));
    char device[32];
    std::snprintf(device, sizeof device, "~DEV#%04x%04x", d300.devCode, d300.address);
    const tolapi::CSymbol symbol = wyr_test::makeSymbol(wyr_test::kNodes[0].ip, "CTRL", device, 3);
    ASSERT_EQ(m_wyrCtrl->AddSymbol(&symbol), 0);

    struct Case {
        const char* text;
        WORD kind;
        int maxDevices;
        SYMBOL_TYPE type;
    };
    // D ends before D10000, so D9900 leaves 100 words or 50 double words, and D9990 as text leaves
    // 10 devices of 2 characters. A controller symbol is held to 255 words, which makes 255 / 2 =
    // 127 double words. Elsewhere the limit is 1024.
    const Case cases[] = {
        {"LINE1!D0", 3, 1024, SYMBOL_DEVICE},
        {"LINE1!D9900", 3, 100, SYMBOL_DEVICE},
        {"LINE1!D9900", 7, 50, SYMBOL_DEVICE},
        {"LINE1!D9990", 12, 20, SYMBOL_DEVICE},
        {"LINE1!Q5", 7, 1024, SYMBOL_INTERNAL},  // an area of 32-bit words
        {"LINE1!CTRL", 3, 255, SYMBOL_CONTROLLER},
        {"LINE1!CTRL", 7, 127, SYMBOL_CONTROLLER},
    };
    for (const Case& c : cases) {
        open(c.text, c.kind);
        EXPECT_EQ(m_pane->ParseError(), 0) << c.text;
        EXPECT_EQ(m_pane->GetMaxDeviceCount(), c.maxDevices) << c.text << " kind " << c.kind;
        EXPECT_EQ(m_pane->SymbolType(), c.type) << c.text;
        m_pane->Destroyed();
        m_pane = nullptr;
    }
}

TEST_F(PollingTest, ACommandLineThatDoesNotParseShowsItsErrorAndPollsNothing) {
    open("NOSUCH!D0", tolapi::AppKindUnsigned16);
    EXPECT_EQ(m_pane->ParseError(), 9451);
    EXPECT_EQ(m_pane->LastError(), 9451u);
    EXPECT_TRUE(m_reader.reads.empty());
    EXPECT_EQ(m_pane->PollStateValue(), kPollIdle);
    // Corrected and entered, it polls.
    m_pane->OnOK("LINE1!D10", false);
    EXPECT_EQ(m_pane->ParseError(), 0);
    ASSERT_EQ(m_reader.reads.size(), 1u);
    EXPECT_EQ(lastRead().device.address, 10);
}

TEST_F(PollingTest, AKindChangeClearsTheValuesAndReadsAgainInTheNewKind) {
    open("LINE1!D0", tolapi::AppKindUnsigned16);
    m_pane->BuildGrid(6, 119);
    finishCycle();
    EXPECT_EQ(m_pane->Status(0), kStatusWord);
    // The cycle has ended, so no read is in flight and the new kind can be read at once. The old
    // values are cleared because they were stored as 16-bit words.
    m_pane->KindChange({kSize32, kFormatHex}, "LINE1!D0");
    EXPECT_EQ(m_pane->ShownKind(), tolapi::AppKindHex32);
    EXPECT_EQ(m_pane->CurrentKind(), tolapi::AppKindHex32);
    EXPECT_EQ(m_pane->Status(0), kStatusNotRead);
    ASSERT_EQ(m_pane->PollStateValue(), kPollReading);
    EXPECT_EQ(lastRead().kindPack(), 0x0201) << "two words per device";
    // The count is still in 16-bit words, so 2 means a single 32-bit device.
    EXPECT_EQ(lastRead().count, 2);
    const size_t reads = m_reader.reads.size();
    m_pane->KindChange({kSize32, kFormatHex}, "LINE1!D0");  // the same kind: nothing happens
    EXPECT_EQ(m_reader.reads.size(), reads);
}

TEST_F(PollingTest, CreateWatchPaneTakesTheSymbolTypeSixthAndGivesItToTheConstructorLast) {
    CWatchPane* pane = CreateWatchPane(0, m_wyrCtrl.get(), "LINE1!D0", tolapi::AppKindHex16,
                                       WM_MONITOR_CLOSED, SYMBOL_INTERNAL, 700, 30, 2);
    ASSERT_NE(pane, nullptr);
    // The type is the one passed in, although D0 parses as SYMBOL_DEVICE once a pane is opened:
    // creating the pane does not check the line.
    EXPECT_EQ(pane->SymbolType(), SYMBOL_INTERNAL);
    EXPECT_EQ(pane->PollingTime(), 700u);
    EXPECT_EQ(pane->DivisionTime(), 30u);
    // Stored one higher than given, so 2 places become 3.
    EXPECT_EQ(pane->DecimalPlacesPlusOne(), 3);
    EXPECT_EQ(pane->CurrentKind(), tolapi::AppKindHex16);
    EXPECT_EQ(pane->CloseMessage(), WM_MONITOR_CLOSED);
    EXPECT_EQ(pane->IntegerPlaces(), 7);
    EXPECT_EQ(pane->GetMaxDeviceCount(), 1024);
    // This pane was created without open(), so the test owns it and deletes it directly.
    delete pane;
}

TEST_F(PollingTest, PollingTimeOkStoresTheValuesAndChecksTheLineAgain) {
    open("LINE1!D0", tolapi::AppKindDouble, 1000, 50);
    // Takes the place of the modal dialog. Its fields are text: polling time, integer places and
    // decimal places. The pane takes them over after the handler returns IDOK.
    m_site.onPollingTime = [](CPollingTimeDlg& d) {
        d.OnInitDialog();
        EXPECT_EQ(d.controls().decimalPlaces, "5");
        d.controls() = {"250", "4", "2"};
        EXPECT_TRUE(d.OnOK());
        return platform::IDOK;
    };
    // True asks for the polling time dialog before the line is checked. The text itself is
    // unchanged, so the kind must come through as it was.
    m_pane->OnOK(m_pane->CmdText(), true);
    EXPECT_EQ(m_pane->PollingTime(), 250u);
    EXPECT_EQ(m_pane->IntegerPlaces(), 4);
    EXPECT_EQ(m_pane->DecimalPlacesPlusOne(), 3);
    EXPECT_EQ(m_pane->ShownKind(), tolapi::AppKindDouble);
    std::vector<BYTE> archive;
    m_pane->Serialize(archive, true);
    ASSERT_EQ(archive.size(), 8u);
    // The polling time starts at byte 0, and 250 fits in its low byte. Byte 4 holds the decimal
    // places in their stored form, one higher than the 2 entered.
    EXPECT_EQ(archive[0], 250);
    EXPECT_EQ(archive[4], 3);
}

}  // namespace
