// The shared log across processes: four writer processes at once while a fifth follows the log
// as its viewer; no entry lost or torn, the ring wrapping, the file kept in step. Also the
// process-wide log functions.
#include "tolapi/environment.h"
#include "tolapi/shared_log.h"
#include "tolapi/system_log.h"

#include "log_test_support.h"
#include "testing/child_process.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tolapi;
using log_test::Entry;
using log_test::FileLog;
using log_test::parseEntry;
using log_test::readEntries;

// Runs several processes against one shared log ring and checks that entries arrive whole and in
// order. Writer children log numbered entries while a viewer child copies the ring and checks each
// copy. The parent adds the end entry once the writers have exited, then compares the ring with
// the viewer's last copy and with the log file. The later tests use the process-wide log, which is
// made on first use or by an init call and is ended at exit or by LogSystemTem.
constexpr int kWriters = 4;
constexpr int kEntriesPerWriter = 300;
constexpr int kCharacters = 40;
const std::string kEnd = "END";

// Per writer the entries present must be a run of consecutive numbers ending at the writer's
// last one (the ring only ever drops its oldest); `complete` asks for every entry.
std::string checkEntries(const std::vector<Entry>& entries, bool torn, bool complete,
                         bool requireEnds) {
    // An empty string means no fault; otherwise the text names the first one found. Torn entries
    // come first because their text cannot be parsed reliably.
    if (torn) return "a torn entry";
    std::map<int, std::vector<int>> seen;
    for (const Entry& e : entries) {
        // The end entry comes from the parent and carries no writer number.
        if (e.text == kEnd) continue;
        int writer = -1, seq = -1;
        if (!parseEntry(e.text, writer, seq)) return "bad entry '" + e.text + "'";
        seen[writer].push_back(seq);
    }
    // Writers interleave freely in the ring, so order is checked per writer. The numbers 5, 6, 8
    // give "jumps from 6 to 8", while a run starting at 200 passes because older entries may have
    // been dropped. A list here holds at least one number, so front and back are valid.
    for (const auto& [writer, seqs] : seen) {
        for (size_t i = 1; i < seqs.size(); ++i) {
            if (seqs[i] != seqs[i - 1] + 1) {
                return "writer " + std::to_string(writer) + " jumps from " +
                       std::to_string(seqs[i - 1]) + " to " + std::to_string(seqs[i]);
            }
        }
        if (requireEnds && seqs.back() != kEntriesPerWriter - 1)
            return "writer " + std::to_string(writer) + " lost its last";
        if (complete && (seqs.front() != 0 || seqs.size() != kEntriesPerWriter)) {
            return "writer " + std::to_string(writer) + " has " + std::to_string(seqs.size());
        }
    }
    // A writer with no entry at all is missing from the map, so the loop above cannot notice it.
    // In a small ring that is allowed, since the others may have pushed it out.
    if (complete && seen.size() != kWriters) return "writers missing";
    return {};
}

// Joins the texts with line ends so that copies held by different processes can be compared as
// plain text.
std::string digest(const std::vector<Entry>& entries) {
    std::string all;
    for (const Entry& e : entries) all += e.text + "\n";
    return all;
}

CORVANE_TEST_CHILD(log_writer) {
    const int writer = std::stoi(args.at(0));
    FileLog log;
    log.LinkCommon(std::stoi(args.at(1)), kCharacters, true, 63, nullptr);
    for (int seq = 0; seq < kEntriesPerWriter; ++seq) {
        // Writers 0 to 3 use the kinds 1, 2, 4 and 8. All of these lie within the level mask 63,
        // so no entry is filtered out.
        log.RegistLog(static_cast<platform::BYTE>(1 << (writer % 6)),
                      log_test::entryText(writer, seq).c_str(), nullptr);
    }
    return 0;
}

// Follows the log until it sees the end entry, checking its copy after every step; prints the
// copy's digest at the end.
CORVANE_TEST_CHILD(log_viewer) {
    const bool complete = args.at(1) == "complete";
    FileLog shared;
    shared.LinkCommon(std::stoi(args.at(0)), kCharacters, true, 63, nullptr);
    FileLog viewer;
    if (!viewer.SyncStart(&shared, 4242, false)) return 2;
    // Printed after the sync has started, because the parent holds back the writers until it reads
    // this line. The flush is needed as output to a pipe is buffered.
    std::printf("READY\n");
    std::fflush(stdout);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int syncs = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        // False means that nothing has changed since the last copy, so there is nothing new to
        // check.
        if (!viewer.SyncLog()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // polling the changed flag
            continue;
        }
        ++syncs;
        bool torn = false;
        const std::vector<Entry> entries = readEntries(viewer.GetImage(), torn);
        // The parent logs the end entry after the writers have exited, so once it is last no
        // further entry can follow.
        const bool ended = !entries.empty() && entries.back().text == kEnd;
        // While writers are still running their last entries are naturally absent, so completeness
        // and last numbers are demanded just for the final copy.
        const std::string fault = checkEntries(entries, torn, complete && ended, ended);
        if (!fault.empty()) {
            std::printf("FAULT %s\n", fault.c_str());
            return 3;
        }
        if (ended) {
            std::printf("SYNCS %d\nDIGEST\n%s", syncs, digest(entries).c_str());
            return 0;
        }
    }
    // The end entry did not appear in time; this code differs from 2 for a refused sync and 3 for
    // a fault in a copy.
    return 4;
}

struct RingCase {
    const char* name;
    int lines;
    bool complete;  // the ring holds every entry
};

class SharedLogProcessTest : public testing_support::SystemHomeTest,
                             public ::testing::WithParamInterface<RingCase> {};

TEST_P(SharedLogProcessTest, FourWritersAndAViewerLoseAndTearNothing) {
    const RingCase& c = GetParam();
    FileLog parent;  // holds the block for the whole test
    parent.LinkCommon(c.lines, kCharacters, true, 63, nullptr);
    using testing_support::ChildProcess;
    // The viewer must be attached before the first writer starts, so that it follows the log while
    // it is being filled.
    ChildProcess viewer = ChildProcess::start(
        "log_viewer", {std::to_string(c.lines), c.complete ? "complete" : "wrap"});
    ASSERT_TRUE(viewer.waitForLine("READY", std::chrono::seconds(30))) << viewer.output();
    std::vector<ChildProcess> writers;
    // Started in one loop and awaited in another, so that the four overlap. Waiting inside this
    // loop would run them one after the other.
    for (int w = 0; w < kWriters; ++w)
        writers.push_back(
            ChildProcess::start("log_writer", {std::to_string(w), std::to_string(c.lines)}));
    for (ChildProcess& w : writers) EXPECT_EQ(w.wait(std::chrono::seconds(120)), 0) << w.output();
    // This must come after the waits: a writer still running could log behind the end entry, and
    // the viewer stops when it sees that entry last.
    parent.RegistLog(1, kEnd.c_str(), nullptr);
    EXPECT_EQ(viewer.wait(std::chrono::seconds(120)), 0) << viewer.output();

    // The lock is held while the ring and the file are both read, so they show the same moment.
    parent.Lock();
    bool torn = false;
    const std::vector<Entry> ring = readEntries(parent.GetImage(), torn);
    EXPECT_EQ(checkEntries(ring, torn, c.complete, true), "");
    if (!c.complete) {
        // Full but for the few records a dropped entry freed: the ring has wrapped.
        EXPECT_GT(parent.GetImage()->m_count + 3, static_cast<platform::DWORD>(c.lines));
    }
    // The viewer's last copy is the ring.
    const std::string& out = viewer.output();
    const size_t at = out.find("DIGEST\n");
    ASSERT_NE(at, std::string::npos) << out;
    // "DIGEST" and its line end take 7 characters; the digest is the rest of the output.
    EXPECT_EQ(out.substr(at + 7), digest(ring));

    // The file written record by record by all processes holds the same ring.
    std::ifstream in(log_test::logFilePath(), std::ios::binary);
    std::vector<platform::BYTE> file((std::istreambuf_iterator<char>(in)), {});
    std::vector<platform::BYTE> image(parent.GetImage()->CommonImageSize());
    auto* copy = reinterpret_cast<CLogImage*>(image.data());
    // The empty image needs the ring's own line and character counts, because a file of other
    // sizes is not loaded.
    copy->CommonImageInit(c.lines, kCharacters, true, 63);
    parent.Unlock();
    ASSERT_TRUE(LoadLogFileBytes(copy, image.size(), file.data(), file.size()));
    bool fileTorn = false;
    EXPECT_EQ(digest(readEntries(copy, fileTorn)), digest(ring));
    EXPECT_FALSE(fileTorn);
}

// Four writers log 1200 entries, far more than 64 lines can hold. With the end entry, 4000 lines
// leave about three records for each of the 1201.
INSTANTIATE_TEST_SUITE_P(Rings, SharedLogProcessTest,
                         ::testing::Values(RingCase{"wrapping", 64, false},
                                           RingCase{"roomy", 4000, true}),
                         [](const ::testing::TestParamInfo<RingCase>& suite) {
                             // The name becomes part of the test's name, so it may hold just
                             // letters, digits and underscores.
                             return std::string(suite.param.name);
                         });

// A process that writes through the process-wide log and simply returns: the library ends the
// log at exit, before the platform's tables, and the entry stays in the shared ring.
CORVANE_TEST_CHILD(output_and_exit) {
    OutputLog(1, "written before exit", nullptr);
    return GetLogSystemCtrl() != nullptr ? 0 : 1;
}

// A log block that cannot be made ends the process with 9330 (114 in the low 8 bits).
CORVANE_TEST_CHILD(log_block_refused) {
    FileLog log;
    log.LinkCommon(kDefaultLogLines, kDefaultLogCharacters, false, kDefaultLogLevel,
                   "no/such/name");
    // Reached if LinkCommon returns, so exit code 0 would tell the parent that the refusal did not
    // end the process.
    return 0;
}

class SharedLogFatalTest : public testing_support::SystemHomeTest {};

TEST_F(SharedLogFatalTest, BlockThatCannotBeMadeEndsTheProcess) {
    const auto [code, output] = testing_support::runChild("log_block_refused");
    EXPECT_EQ(code, 9330 & 0xFF) << output;
    EXPECT_NE(output.find("Insufficient Resources."), std::string::npos) << output;
}

class SystemLogTest : public testing_support::SystemHomeTest {
protected:
    // The log belongs to the process, not to the fixture, so it has to end here or the next test
    // would start with this one's log. Ending it twice must be harmless, as one test already does
    // it itself.
    void TearDown() override {
        LogSystemTem();
        SystemHomeTest::TearDown();
    }
};

TEST_F(SystemLogTest, InitTakesTheEnvironmentsParameters) {
    CEnvironment env;
    env.SetLogParameter(25, 50, true, 0x0F);
    EXPECT_EQ(GetLogSystemCtrl(), nullptr);
    LogSystemInit(&env, nullptr);
    CLog* log = GetLogSystemCtrl();
    ASSERT_NE(log, nullptr);
    int count = 0, characters = 0;
    log->GetNowSize(count, characters);
    EXPECT_EQ(characters, 50);
    EXPECT_EQ(log->GetLogLevel(), 0x0F);
    EXPECT_TRUE(log->IsLogSave());
    EXPECT_EQ(log->GetLogFileName(), env.GetCorvaneDir() + "System.log");
    LogSystemInit(&env, "other");
    EXPECT_EQ(GetLogSystemCtrl(), log) << "a second init keeps the log";

    // 0x10 shares no bit with the mask 0x0F and is dropped, while 0x01 passes. The two text
    // arguments become one entry.
    OutputLog(0x10, "masked", nullptr);
    OutputLog(0x01, "kept ", "and more");
    EXPECT_EQ(log->GetHaveCount(), 1);
    EXPECT_STREQ(log->GetOldLog(1)->Text(), "kept and more");
    OutputLogClear();
    EXPECT_EQ(log->GetHaveCount(), 0);
    LogSystemTem();
    EXPECT_EQ(GetLogSystemCtrl(), nullptr);
}

TEST_F(SystemLogTest, ProcessEndsItsLogCleanlyAtExit) {
    // Holding the block open keeps it alive between the children; otherwise it could vanish with
    // each child and the entries would not add up to three.
    FileLog holder;
    holder.LinkCommon(kDefaultLogLines, kDefaultLogCharacters, false, kDefaultLogLevel, nullptr);
    for (int i = 0; i < 3; ++i) {
        const auto [code, output] = testing_support::runChild("output_and_exit");
        EXPECT_EQ(code, 0) << output;
    }
    EXPECT_EQ(holder.GetHaveCount(), 3);
    EXPECT_STREQ(holder.GetOldLog(3)->Text(), "written before exit");
}

TEST_F(SystemLogTest, OutputLogMakesTheLogWithDefaults) {
    OutputLog(1, "first words", nullptr);
    CLog* log = GetLogSystemCtrl();
    ASSERT_NE(log, nullptr);
    int count = 0, characters = 0;
    log->GetNowSize(count, characters);
    // The count is the number of records held, here the one just written, and not the size of the
    // ring.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(characters, 200);
    EXPECT_EQ(log->GetLogLevel(), 63);
    EXPECT_FALSE(log->IsLogSave());
}

TEST_F(SystemLogTest, ThreadsOfOneProcessShareTheLog) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // No log exists yet, so the threads may also meet in its creation by the first OutputLog.
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i) OutputLog(1, log_test::entryText(t, i).c_str(), nullptr);
        });
    }
    for (std::thread& t : threads) t.join();
    CLog* log = GetLogSystemCtrl();
    ASSERT_NE(log, nullptr);
    log->Lock();
    bool torn = false;
    const std::vector<Entry> entries = readEntries(log->GetImage(), torn);
    log->Unlock();
    EXPECT_FALSE(torn);
    std::map<int, int> next;
    for (const Entry& e : entries) {
        int writer = -1, seq = -1;
        ASSERT_TRUE(parseEntry(e.text, writer, seq)) << e.text;
        // A thread's first entry found may have any number, since older ones can have left the
        // ring. From there on the numbers must rise by one, and the last must be 99, which leaves
        // 100 as the next.
        if (next.count(writer) != 0) {
            EXPECT_EQ(seq, next[writer]);
        }
        next[writer] = seq + 1;
    }
    for (const auto& [writer, n] : next) EXPECT_EQ(n, 100) << writer;
}

}  // namespace
