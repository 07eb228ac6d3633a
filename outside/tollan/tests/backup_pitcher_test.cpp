// A client pitcher's backup-memory transfers against TOLLAN.EXE and the node program: a file
// restored into a node's backup memory and read back, a file larger than the node's memory
// refused by the server, and a read-only user who writes nothing.
#include "server_fixture.h"

#include "tolapi/pitcher_requests.h"
#include "tolapi/wyr_ctrl_link.h"

#include <fstream>

namespace tollan_test {
namespace {

namespace fs = std::filesystem;

// The least of a client handle that a pitcher needs: the master, an id, the access level and the
// plant's node names.
class PlantOwner : public tolapi::WyrCtrlLink {
public:
    // The master is held by raw pointer, so it must outlive this owner; here it is the fixture's
    // own `m_master`.
    explicit PlantOwner(tolapi::CWYRMaster* master) : m_master(master) {}
    // 15 sets the four lowest right bits, so a check for one of them passes. The read-only case
    // lowers this field during the test, and the next check sees the new value at once.
    platform::DWORD accessLevel = 15;

    tolapi::CWYRMaster* GetWyrMaster() override { return m_master; }
    platform::HWND GetOwnerWindow() override { return 0; }
    platform::DWORD GetApplicationId() override { return 0x50000; }
    platform::DWORD GetFirstServerValue() override { return 0; }
    // Returns the masked bits rather than 0 or 1, so callers may only test for nonzero: level 15
    // asked for bit 4 gives 4, level 2 asked for bit 4 gives 0.
    int CheckAccessRight(platform::DWORD bit) override {
        return static_cast<int>(accessLevel & bit);
    }
    bool S1DevCheck(tolapi::DEVADRSTR, char*) override { return false; }
    int DevToS1Symbol(char*, platform::DWORD, tolapi::DEVADRSTR) override { return 9455; }
    int DevToQMRSymbol(char*, platform::DWORD, tolapi::DEVADRSTR, platform::WORD) override {
        return 9455;
    }
    // Only PRESS1 resolves. For another name both outputs stay as the caller left them, so they
    // may be read only after a 0.
    int GetIPAdr(const char* node, platform::DWORD* ip, platform::DWORD* type) override {
        // The null test has to come first, because building a `std::string` from a null pointer is
        // undefined.
        if (node == nullptr || std::string(node) != "PRESS1") return 9353;
        *ip = kPressIp;
        *type = 16;
        return 0;
    }
    tolapi::CLookCncPlc* GetLookPlc() override { return nullptr; }
    tolapi::CLookCncDev* GetLookDev() override { return nullptr; }
    void OnLoadNetworkProjectFinish(platform::DWORD, platform::DWORD, platform::DWORD) override {}
    void InformsSomeoneLoadNPJ(platform::DWORD) override {}
    void OnServerStoped() override {}
    void OnSomeoneLoadNPJ(platform::DWORD) override {}
    bool IsInitialised() override { return true; }
    void ClearInitialised() override {}

private:
    tolapi::CWYRMaster* m_master;
};

// Keeps each finish callback as a pair instead of passing it on, so a test can check how often a
// transfer finished as well as with what result.
class FinishPitcher : public tolapi::CPitcCncSvr {
public:
    using CPitcCncSvr::CPitcCncSvr;
    // In each pair the first number is the ball's own result and the second the answer code. A
    // refusal by the server can therefore be {0, nonzero}, and only {0, 0} is success.
    std::vector<std::pair<platform::DWORD, platform::DWORD>> reads;
    std::vector<std::pair<platform::DWORD, platform::DWORD>> writes;
    void OnBackupDataReadFinish(platform::DWORD ballResult, platform::DWORD answerCode) override {
        reads.emplace_back(ballResult, answerCode);
    }
    void OnBackupDataWriteFinish(platform::DWORD ballResult, platform::DWORD answerCode) override {
        writes.emplace_back(ballResult, answerCode);
    }
};

// Runs `beforeSecondBlock` when the first block of a read has been answered.
class InterruptedPitcher : public FinishPitcher {
public:
    using FinishPitcher::FinishPitcher;
    // Empty unless a test sets it, in which case reads run as in the base class.
    std::function<void()> beforeSecondBlock;
    void OnBackupDataReadRelay(platform::DWORD ballResult, platform::DWORD answerCode,
                               tolapi::CBackupDataReadResponse* block) override {
        // Blocks count from 0, so the hook runs at the first one only. It runs before the base
        // class handles the block, which lets a test change the plant before the transfer goes on.
        if (beforeSecondBlock && block != nullptr && block->BlockNo == 0) beforeSecondBlock();
        CPitcCncSvr::OnBackupDataReadRelay(ballResult, answerCode, block);
    }
};

// A file that cannot be opened gives an empty result, just as an empty file does.
Bytes fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void putFile(const fs::path& path, const Bytes& bytes) {
    // The stream is a temporary that closes at the end of the statement, so the whole file is
    // written before a transfer opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

class BackupPitcherTest : public TollanServerTest {
protected:
    void SetUp() override {
        TollanServerTest::SetUp();
        // The client takes a pointer to the owner, so the owner is made first and stays alive
        // until after the client is gone.
        m_owner = std::make_unique<PlantOwner>(&m_master);
        m_client = std::make_unique<InterruptedPitcher>(m_owner.get());
        ASSERT_EQ(m_client->InitBall(), 0);
    }
    void TearDown() override {
        // The client goes first, while the master and the server it is connected to are still
        // there.
        m_client.reset();
        TollanServerTest::TearDown();
    }
    std::unique_ptr<PlantOwner> m_owner;
    std::unique_ptr<InterruptedPitcher> m_client;
};

TEST_F(BackupPitcherTest, ARestoredFileReadsBackFromTheNodesBackupMemory) {
    Bytes content(6000);
    // The values wrap at 256 (7, 20, 33, ... 254, 11), so lost or shifted bytes show up in the
    // comparison, which a constant fill would hide.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 13 + 7);
    const fs::path source = home() / "restore.bin";
    putFile(source, content);
    // The return value and the finish callback are separate results: 0 here does not yet mean that
    // the server accepted the file, so the recorded pair is checked too.
    ASSERT_EQ(m_client->BackupDataWrite(source.c_str(), "PRESS1", 1, tolapi::kThrowPumpAll), 0);
    ASSERT_EQ(m_client->writes.size(), 1u);
    EXPECT_EQ(m_client->writes[0], std::make_pair(0u, 0u));

    const fs::path target = home() / "backup.bin";
    ASSERT_EQ(m_client->BackupDataRead(target.c_str(), "PRESS1", 1, 0, tolapi::kThrowPumpAll), 0);
    ASSERT_EQ(m_client->reads.size(), 1u);
    EXPECT_EQ(m_client->reads.back(), std::make_pair(0u, 0u));
    EXPECT_EQ(fileBytes(target), content);
}

// The plant gives PRESS1 500 rows of logging data (several 4096-byte blocks) and 3 of alarm
// history; kinds 2-7 read the node's CSV text of that kind, never the raw backup memory.
TEST_F(BackupPitcherTest, ReadsOfTheLoggedKindsGiveTheNodesCsvTextOfThatKind) {
    const auto read = [&](int type, int append, const fs::path& target) {
        // The list grows over all the reads of the test, so each read is measured against the
        // count before it.
        const size_t before = m_client->reads.size();
        EXPECT_EQ(m_client->BackupDataRead(target.c_str(), "PRESS1", type, append,
                                           tolapi::kThrowPumpAll),
                  0);
        EXPECT_EQ(m_client->reads.size(), before + 1);
        // Without this guard a callback that never came would make `back()` read an empty vector.
        if (m_client->reads.size() == before + 1) {
            EXPECT_EQ(m_client->reads.back(), std::make_pair(0u, 0u));
        }
        const Bytes bytes = fileBytes(target);
        return std::string(bytes.begin(), bytes.end());
    };
    const auto lines = [](const std::string& text) {
        size_t n = 0;
        for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
            ++n;
        return n;
    };
    const std::string logging = read(2, 0, home() / "logging.csv");
    EXPECT_GT(logging.size(), 3u * 4096);
    // `rfind` with position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(logging.rfind("No.,Date,Time,D100,D101\r\n1,2026/12/01,08:00:00,", 0), 0u);
    // One heading line and 500 rows, each ended by CR LF, the last one included.
    EXPECT_EQ(lines(logging), 501u);
    // Row 500 lies 499 steps of 10 seconds after 08:00:00, which is 4990 seconds or 1:23:10. The
    // leading line break ties the match to the start of a row.
    EXPECT_NE(logging.find("\r\n500,2026/12/01,09:23:10,2499,"), std::string::npos);

    const std::string alarms = read(6, 0, home() / "alarms.csv");
    EXPECT_EQ(alarms.rfind("Alarm history\r\nNode,PRESS1\r\nNo.,Date,Time,Alarm No.,State\r\n", 0),
              0u);
    // Three heading lines and three alarm rows.
    EXPECT_EQ(lines(alarms), 6u);
    // Appending adds the text again; a kind without data gives an empty file.
    EXPECT_EQ(read(6, 1, home() / "alarms.csv"), alarms + alarms);
    EXPECT_EQ(read(3, 0, home() / "trend.csv"), "");
}

TEST_F(BackupPitcherTest,
       TheServerRefusesAFileLargerThanTheNodesMemoryAndAReadOnlyUserWritesNothing) {
    const fs::path source = home() / "large.bin";
    putFile(source, Bytes(7000, 1));
    ASSERT_EQ(m_client->BackupDataWrite(source.c_str(), "PRESS1", 1, tolapi::kThrowPumpAll), 0);
    ASSERT_EQ(m_client->writes.size(), 1u);
    EXPECT_EQ(m_client->writes[0].second, 9359u);
    // A refused transfer must also let go of the local file it had opened.
    EXPECT_FALSE(m_client->IsBackupFileOpen());

    m_owner->accessLevel = 2;
    // The same oversized file now gives 9369 as the return value instead of 9359 in a callback:
    // the right is checked before the server judges the size, and no finish is reported.
    EXPECT_EQ(m_client->BackupDataWrite(source.c_str(), "PRESS1", 1, tolapi::kThrowPumpAll), 9369);
    EXPECT_EQ(m_client->writes.size(), 1u);
}

TEST_F(BackupPitcherTest, ANodeThatStopsHalfWayLeavesTheOldFileUntouched) {
    const fs::path target = home() / "kept.bin";
    const Bytes old(300, 0x5C);
    putFile(target, old);
    // Killing the nodes once the first block is in makes the read fail with part of the data
    // already received.
    m_client->beforeSecondBlock = [&] { m_nodes.kill(); };
    // The call still returns 0; the failure arrives only through the finish callback.
    ASSERT_EQ(m_client->BackupDataRead(target.c_str(), "PRESS1", 1, 0, tolapi::kThrowPumpAll), 0);
    ASSERT_EQ(m_client->reads.size(), 1u);
    EXPECT_EQ(m_client->reads[0].first, 0u);
    EXPECT_NE(m_client->reads[0].second, 0u);  // the server's node error
    EXPECT_EQ(fileBytes(target), old);
    EXPECT_FALSE(m_client->IsBackupFileOpen());
    // Counts the names that begin with "kept.bin", so a leftover with a suffix added would raise
    // the count above the one target file.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(home()))
        files += entry.path().filename().string().rfind("kept.bin", 0) == 0 ? 1 : 0;
    EXPECT_EQ(files, 1u) << "no temporary file stays behind";
}

}  // namespace
}  // namespace tollan_test
