// Backup-memory transfers against a catcher process that serves a node's backup memory: reads of
// every data type into a file in every mode, restores of 1, 2 and 24 blocks, the refusals, a node
// that stops answering part-way, a full disk, and the old target file kept on every failure.
#include "transfer_test_fixture.h"

#include "tolapi/connector.h"

#include "platform/window.h"

#include "testing/child_process.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <sys/resource.h>

using namespace tolapi;
using namespace transfer_test;
using pitcher_test::FakeOwner;
using pitcher_test::pumpFor;
using namespace std::chrono_literals;

namespace fs = std::filesystem;

// Runs the catcher in a process of its own, while the tests call BackupDataRead and
// BackupDataWrite on the pitcher in theirs. A call returns 0 once the transfer is accepted or a
// code when it is refused; an accepted transfer later records a Finish, where ballResult tells
// whether it could be sent and answerCode how the node's side ended. The tests compare these codes
// with the lines the catcher printed and with the bytes on disk. The target file must change only
// when a read succeeds as a whole, so most failure tests first fill it with known old content.
CORVANE_TEST_CHILD(transfer_catcher) {
    return runTransferCatcher(args);
}

namespace {

// A file that cannot be opened gives an empty vector, so comparing with content that is not empty
// also proves that the file exists.
std::vector<BYTE> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

// The stream closes on return, so the bytes are flushed before a transfer opens the same path.
void writeFile(const fs::path& path, const std::vector<BYTE>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// 300 bytes, a length no transfer here has, so kept, replaced and appended content differ in size
// as well as in value.
std::vector<BYTE> oldContent() {
    return std::vector<BYTE>(300, 0x5C);
}

// The names in a folder, to see that no temporary file stays behind.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    // A directory iterator gives its entries in no fixed order; sorting lets the result be
    // compared with a written list.
    std::sort(names.begin(), names.end());
    return names;
}

class BackupTransferTest : public TransferTest {
protected:
    void SetUp() override {
        TransferTest::SetUp();
        // The variable must be set by now, since a path cannot be built from a null pointer. The
        // base SetUp therefore runs first.
        m_folder = fs::path(std::getenv("CORVANE_HOME")) / "backups";
        fs::create_directories(m_folder);
        // Only the name is fixed here. A test that needs an old file writes it itself.
        m_target = m_folder / "node1.bin";
    }
    fs::path m_folder;
    fs::path m_target;
};

// Reads type 1 with the data server's answers in another process: run in a child whose file size
// is limited, so that the disk is "full" after `limit` bytes.
CORVANE_TEST_CHILD(limited_backup_reader) {
    // The arguments are the target path, the append flag and the limit in bytes. Each setup step
    // that fails has its own exit code, 2 to 5, so the parent can tell which one it was.
    if (args.size() != 3) return 2;
    FakeOwner owner;
    owner.nodes["N1"] = kNodeIp;
    if (owner.master.Open() != 0) return 3;
    auto pitcher = std::make_unique<TransferPitcher>(&owner);
    if (pitcher->InitBall() != 0) return 4;
    std::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails with EFBIG instead
    const rlim_t limit = std::stoul(args[2]);
    // Soft and hard limit are both lowered, and they hold for the whole process, which is why this
    // runs in a child. They are set after the setup, so its steps are not limited.
    rlimit fileSize{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0) return 5;
    // The last argument asks for a mode that waits for the end: the finishes are printed right
    // after the call, with no message loop in between.
    const int sent = pitcher->BackupDataRead(args[0].c_str(), "N1", 1, std::stoi(args[1]), 1);
    std::printf("RESULT %d\n", sent);
    for (const Finish& finish : pitcher->finishes)
        std::printf("FINISH %u %u\n", finish.ballResult, finish.answerCode);
    std::fflush(stdout);
    return 0;
}

// ---- reads ----

struct TypeCase {
    // The caller's number for the kind of memory. The item code beside it is what the catcher must
    // see in the request for that number.
    int type;
    WORD itemCode;
};

class BackupReadTypeTest : public BackupTransferTest,
                           public ::testing::WithParamInterface<TypeCase> {};

TEST_P(BackupReadTypeTest, CopiesTheTypesMemoryIntoTheFileBlockByBlock) {
    const TypeCase c = GetParam();
    // 10000 bytes make blocks of 4096, 4096 and 1808, so the last one is only partly filled.
    start({10000});
    writeFile(m_target, oldContent());
    ASSERT_EQ(m_pitcher->BackupDataRead(m_target.c_str(), "N1", c.type, 0, kThrowPumpAll), 0);
    const Finish finish = finished();
    EXPECT_EQ(finish.ballResult, 0u);
    EXPECT_EQ(finish.answerCode, 0u);
    EXPECT_FALSE(m_pitcher->IsBackupFileOpen());
    EXPECT_EQ(readFile(m_target), memoryBytes(10000, c.itemCode));
    // Three blocks, numbered 0 to 2, each a request of 32 bytes asking for at most 4096.
    char ip[16];
    std::snprintf(ip, sizeof(ip), "%08x", kNodeIp);
    const std::string item = " " + std::to_string(c.itemCode) + " " + ip + " 32 4096";
    EXPECT_EQ(lines("READ "),
              (std::vector<std::string>{"READ 0" + item, "READ 1" + item, "READ 2" + item}));
    EXPECT_EQ(namesIn(m_folder), (std::vector<std::string>{"node1.bin"}));
}

INSTANTIATE_TEST_SUITE_P(Types, BackupReadTypeTest,
                         ::testing::Values(TypeCase{1, 338}, TypeCase{2, 332}, TypeCase{3, 84},
                                           TypeCase{4, 83}, TypeCase{5, 65}, TypeCase{6, 321},
                                           TypeCase{7, 577}));

class BackupReadModeTest : public BackupTransferTest, public ::testing::WithParamInterface<int> {};

TEST_P(BackupReadModeTest, FinishesOnceAfterTheLastBlockInEveryMode) {
    const int mode = GetParam();
    // 8193 bytes are two full blocks and a single byte, the smallest last block there can be. It
    // still costs a third request.
    start({4096 * 2 + 1});
    ASSERT_EQ(m_pitcher->BackupDataRead(m_target.c_str(), "N1", 1, 0, mode), 0);
    if (mode == kThrowPumpAll || mode == kThrowPumpOwn) {
        // A blocking mode returns only after the last block.
        ASSERT_EQ(m_pitcher->finishes.size(), 1u);
    }
    const Finish finish = finished();
    EXPECT_EQ(finish.answerCode, 0u);
    EXPECT_EQ(readFile(m_target), memoryBytes(4096 * 2 + 1, 338));
    EXPECT_EQ(lines("READ ").size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Modes, BackupReadModeTest, ::testing::Values(0, 1, 2, 4));

TEST_F(BackupTransferTest, AppendAddsToTheEndAndWithoutAppendTheFileIsReplaced) {
    start({5000});
    writeFile(m_target, oldContent());
    // Appending runs first and leaves 300 + 5000 bytes. The second read must then leave exactly
    // 5000, dropping both the old content and what was appended.
    ASSERT_EQ(m_pitcher->BackupDataRead(m_target.c_str(), "N1", 2, 1, kThrowPumpAll), 0);
    std::vector<BYTE> expected = oldContent();
    const std::vector<BYTE> memory = memoryBytes(5000, 332);
    expected.insert(expected.end(), memory.begin(), memory.end());
    EXPECT_EQ(readFile(m_target), expected);

    ASSERT_EQ(m_pitcher->BackupDataRead(m_target.c_str(), "N1", 2, 0, kThrowPumpAll), 0);
    EXPECT_EQ(readFile(m_target), memory);
    ASSERT_EQ(m_pitcher->finishes.size(), 2u);
}

TEST_F(BackupTransferTest, ANodeThatStopsAnsweringLeavesTheOldFileUntouched) {
    // The memory holds four blocks and the catcher stops after two, so the read breaks off with
    // half of the data already received.
    start({4096 * 4, 2});
    for (int append : {0, 1}) {
        SCOPED_TRACE(append);
        // The fixture keeps the finishes of earlier rounds; without clearing them, the check could
        // look at the previous round's result.
        m_pitcher->finishes.clear();
        writeFile(m_target, oldContent());
        ASSERT_EQ(m_pitcher->BackupDataRead(m_target.c_str(), "N1", 1, append, kThrowPumpAll), 0);
        const Finish finish = finished();
        // The request itself went out, so ballResult stays 0 and the failure shows only in
        // answerCode.
        EXPECT_EQ(finish.ballResult, 0u);
        EXPECT_EQ(finish.answerCode, 9506u);
        EXPECT_EQ(readFile(m_target), oldContent());
        EXPECT_EQ(namesIn(m_folder), (std::vector<std::string>{"node1.bin"}));
        EXPECT_FALSE(m_pitcher->IsBackupFileOpen());
    }
    // A new target that the failed read would have made does not stay behind either.
    m_pitcher->finishes.clear();
    const fs::path fresh = m_folder / "fresh.bin";
    ASSERT_EQ(m_pitcher->BackupDataRead(fresh.c_str(), "N1", 1, 1, kThrowPumpAll), 0);
    EXPECT_EQ(finished().answerCode, 9506u);
    EXPECT_FALSE(fs::exists(fresh));
}

TEST_F(BackupTransferTest, ABlockLongerThanTheLargestBlockIsAServerErrorAndKeepsTheOldFile) {
    CatcherSettings settings;
    settings.oversize = true;
    start(settings);
    writeFile(m_target, oldContent());
    ASSERT_EQ(m_pitcher->BackupDataRead(m_target.c_str(), "N1", 1, 0, kThrowPumpAll), 0);
    EXPECT_EQ(finished().answerCode, 9332u);
    EXPECT_EQ(readFile(m_target), oldContent());
    // The oversized first block ends the read: no request for a second block follows.
    EXPECT_EQ(lines("READ ").size(), 1u);
}

TEST_F(BackupTransferTest, AFullDiskEndsIn9355AfterTheLastBlockAndKeepsTheOldFile) {
    // Three blocks against a limit of 6000 bytes: the first fits, even behind the 300 old bytes
    // (4396), and the second crosses the limit in both rounds.
    start({4096 * 3}, false);
    for (int append : {0, 1}) {
        SCOPED_TRACE(append);
        writeFile(m_target, oldContent());
        // One catcher serves both rounds and its lines add up, so the requests of a round are
        // counted from here: 0 before the first, 3 before the second.
        const size_t before = lines("READ ").size();
        auto [code, output] = testing_support::runChild(
            "limited_backup_reader", {m_target.string(), std::to_string(append), "6000"});
        ASSERT_EQ(code, 0) << output;
        EXPECT_NE(output.find("RESULT 0\n"), std::string::npos) << output;
        EXPECT_NE(output.find("FINISH 0 9355\n"), std::string::npos) << output;
        // The read goes on asking until the server reports the last block.
        EXPECT_EQ(lines("READ ").size(), before + 3);
        EXPECT_EQ(readFile(m_target), oldContent());
        EXPECT_EQ(namesIn(m_folder), (std::vector<std::string>{"node1.bin"}));
    }
}

TEST_F(BackupTransferTest, ReadsAreRefusedBeforeAnythingIsSent) {
    start();
    writeFile(m_target, oldContent());
    struct Case {
        const char* node;
        int type;
        std::string path;
        DWORD access;
        int expected;
    };
    const std::vector<Case> cases = {
        {"N1", 1, m_target.string(), 0, 9368},   // no read right
        {"N9", 1, m_target.string(), 15, 9357},  // unknown node
        {"N1", 0, m_target.string(), 15, 9354},  // type below 1
        {"N1", 8, m_target.string(), 15, 9354},  // type above 7
        {"N1", 1, (m_folder / "no/such/dir.bin").string(), 15, 9356},
        {"N1", 1, m_folder.string(), 15, 9356},  // a folder, not a file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Cases that are about something else use level 15, so that a missing right cannot be what
        // refuses them.
        m_owner.accessLevel = c.access;
        EXPECT_EQ(m_pitcher->BackupDataRead(c.path.c_str(), c.node, c.type, 0, kThrowPumpAll),
                  c.expected);
        EXPECT_FALSE(m_pitcher->IsBackupFileOpen());
    }
    // A refusal is told by the return value alone: the catcher saw no request and no Finish was
    // recorded.
    EXPECT_TRUE(lines("KIND").empty());
    EXPECT_TRUE(m_pitcher->finishes.empty());
    EXPECT_EQ(readFile(m_target), oldContent());
}

TEST_F(BackupTransferTest, ASecondReadWhileTheFirstRunsIsRefusedAndLeavesItsFileAlone) {
    start({5000});
    // Mode 0 returns before the transfer is done, and no loop runs before the next calls, so the
    // first read is still under way when they are made.
    ASSERT_EQ(m_pitcher->BackupDataRead(m_target.c_str(), "N1", 1, 0, 0), 0);
    const fs::path other = m_folder / "other.bin";
    EXPECT_EQ(m_pitcher->BackupDataRead(other.c_str(), "N1", 1, 0, 0), 9366);
    // A write is refused as well, so a pitcher runs one transfer at a time whatever its direction.
    EXPECT_EQ(m_pitcher->BackupDataWrite(m_target.c_str(), "N1", 1, 0), 9366);
    EXPECT_EQ(finished().answerCode, 0u);
    EXPECT_EQ(readFile(m_target), memoryBytes(5000, 338));
    // The refusal comes before the second target is created, and the first read still completes
    // into its own file.
    EXPECT_FALSE(fs::exists(other));
}

TEST_F(BackupTransferTest, AQueuedReadThatCannotBeSentFinishesWithTheCodeAndClosesItsFile) {
    start();
    writeFile(m_target, oldContent());
    // The right is checked here and again when the loop sends the request. The call is accepted at
    // level 15 or whatever the fixture grants, and the level is taken away before the second
    // check.
    ASSERT_EQ(m_pitcher->BackupDataRead(m_target.c_str(), "N1", 1, 0, 0), 0);
    m_owner.accessLevel = 0;  // logged off before the loop sends it
    const Finish finish = finished();
    EXPECT_EQ(finish.kind, BallBackupDataRead);
    // The code is in ballResult because the request never went out; the same code is the direct
    // return value when the right is missing at the call.
    EXPECT_EQ(finish.ballResult, 9368u);
    EXPECT_FALSE(m_pitcher->IsBackupFileOpen());
    EXPECT_EQ(readFile(m_target), oldContent());
    EXPECT_EQ(namesIn(m_folder), (std::vector<std::string>{"node1.bin"}));
}

// ---- writes ----

struct WriteCase {
    DWORD fileBytes;
    // The head size is the block's bytes plus 24 and the request size the bytes plus 36: 904 bytes
    // give 928 and 940. An empty list means that only the number of blocks and the last line are
    // checked.
    std::vector<std::string> blocks;  // "WRITE block more bytes total headSize requestSize item"
};

class BackupWriteTest : public BackupTransferTest,
                        public ::testing::WithParamInterface<std::tuple<WriteCase, int>> {};

TEST_P(BackupWriteTest, SendsTheFileInBlocksOfAtMost4096Bytes) {
    const auto& [c, mode] = GetParam();
    start();
    const std::vector<BYTE> content = memoryBytes(c.fileBytes, 82);
    writeFile(m_target, content);
    ASSERT_EQ(m_pitcher->BackupDataWrite(m_target.c_str(), "N1", 1, mode), 0);
    const Finish finish = finished();
    EXPECT_EQ(finish.kind, BallBackupDataWrite);
    EXPECT_EQ(finish.ballResult, 0u);
    EXPECT_EQ(finish.answerCode, 0u);
    EXPECT_FALSE(m_pitcher->IsBackupFileOpen());
    const std::vector<std::string> sent = lines("WRITE");
    if (c.blocks.empty()) {
        // Rounds up to whole blocks. 98304 is exactly 24 * 4096, so there is no extra block, and
        // the last one is number 23, full, with its "more" field 0.
        EXPECT_EQ(sent.size(), c.fileBytes / 4096 + (c.fileBytes % 4096 != 0 ? 1 : 0));
        EXPECT_EQ(sent.back().rfind("WRITE 23 0 4096 98304 ", 0), 0u) << sent.back();
    } else {
        EXPECT_EQ(sent, c.blocks);
    }
    // The pitcher's finish and the catcher's output come from two processes, so the restored file
    // is read only after the catcher has reported it, with up to 10 seconds to do so.
    ASSERT_TRUE(pumpFor([&] { return !lines("RESTORED").empty(); }, 10s));
    EXPECT_EQ(readFile(restoredPath()), content);
}

// Each of the three file sizes runs in each of the four modes, twelve tests in all.
INSTANTIATE_TEST_SUITE_P(
    Files, BackupWriteTest,
    ::testing::Combine(::testing::Values(WriteCase{5000,
                                                   {"WRITE 0 1 4096 5000 4120 4132 82",
                                                    "WRITE 1 0 904 5000 928 940 82"}},
                                         WriteCase{100, {"WRITE 0 0 100 100 124 136 82"}},
                                         WriteCase{98304, {}}),
                       ::testing::Values(0, 1, 2, 4)));

TEST_F(BackupTransferTest, WritesAreRefusedBeforeAnythingIsSent) {
    start();
    // One byte more than 24 * 4096, the smallest size that needs a 25th block.
    writeFile(m_target, std::vector<BYTE>(98305, 1));
    const fs::path small = m_folder / "small.bin";
    writeFile(small, std::vector<BYTE>(10, 1));
    struct Case {
        fs::path path;
        const char* node;
        int type;
        DWORD access;
        int expected;
    };
    const std::vector<Case> cases = {
        {small, "N1", 1, 2, 9369},  // a read-only user writes nothing to a node
        {small, "N1", 1, 0, 9369},
        {small, "N9", 1, 15, 9357},
        {small, "N1", 2, 15, 9354},  // only type 1 is written back
        {m_folder / "missing.bin", "N1", 1, 15, 9356},
        {m_target, "N1", 1, 15, 9359},  // 98305 bytes: more than 24 blocks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        m_owner.accessLevel = c.access;
        // The other refusals are returned at once in both modes. Only the size limit depends on
        // the mode: waiting returns 9359, while queueing returns 0 and reports it in the Finish.
        for (int wait : {1, 0}) {
            const int result = m_pitcher->BackupDataWrite(c.path.c_str(), c.node, c.type, wait);
            if (c.expected == 9359 && wait == 0) {
                // Queued: the size is checked when the loop sends it.
                EXPECT_EQ(result, 0);
                EXPECT_EQ(finished().ballResult, 9359u);
                // Removes the one expected Finish, so that the check after the loop can demand
                // that no other case left one.
                m_pitcher->finishes.clear();
            } else {
                EXPECT_EQ(result, c.expected);
            }
            EXPECT_FALSE(m_pitcher->IsBackupFileOpen());
        }
    }
    EXPECT_TRUE(lines("KIND").empty()) << m_catcher.output();
    EXPECT_TRUE(m_pitcher->finishes.empty());
}

TEST_F(BackupTransferTest, ARestoreThatTheNodeStopsTakingFinishesWithItsCode) {
    // The file makes three blocks, 4096, 4096 and 808 bytes, and the catcher stops after taking
    // one, so the restore is cut off in the middle.
    start({10000, 1});
    writeFile(m_target, memoryBytes(9000, 82));
    ASSERT_EQ(m_pitcher->BackupDataWrite(m_target.c_str(), "N1", 1, kThrowPumpAll), 0);
    const Finish finish = finished();
    EXPECT_EQ(finish.answerCode, 9506u);
    EXPECT_EQ(lines("WRITE").size(), 1u);
    EXPECT_EQ(lines("STOPPED"), (std::vector<std::string>{"STOPPED 1"}));
    EXPECT_FALSE(m_pitcher->IsBackupFileOpen());
}

}  // namespace
