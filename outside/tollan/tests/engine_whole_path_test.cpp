// The whole path of a sampling database: the node program with value generators, TOLLAN.EXE with
// the real engine and a loaded project, and a client that hands over a field table (266), polls
// (267) and reads the records back by index and time (kind 5 and TL items with a database).
#include "server_fixture.h"

#include "chartkit/gathering_property.h"
#include "chartkit/gdb_field.h"
#include "chartkit/permancence_stream.h"
#include "chartkit/binary_permancence.h"
#include "chartkit/edit_history.h"

#include "planbase/base_project.h"
#include "planbase/npj_records.h"
#include "planbase/npj_tables.h"

#include "tolapi/ball_command.h"
#include "tolapi/cmd_line.h"
#include "tolapi/wyr_ctrl.h"

#include "platform/system_home.h"
#include "platform/window.h"

#include <fstream>
#include <sstream>

namespace tollan_test {
namespace {

namespace fs = std::filesystem;

// The information block's fields in kind 267's status block (from offset 48).
constexpr uint32_t kStatusState = 48 + 16;
constexpr uint32_t kQueryTime = 48 + 301;
constexpr uint32_t kQueryFile = 48 + 309;
constexpr uint32_t kQueryIndex = 48 + 313;
constexpr uint32_t kPositionByIndex = 2;
constexpr uint32_t kPositionTestSample = 3;
constexpr uint16_t kWordData = 2;  // the fields' data type: one 16-bit word

constexpr uint16_t kCounterStart = 100;
constexpr uint16_t kConstant = 4321;

class EngineWholePathTest : public TollanServerTest {
protected:
    EngineWholePathTest() { m_withChildren = false; }

    void SetUp() override {
        TollanServerTest::SetUp();
        fs::copy_file(TOLLAN_REAL_ENGINE, platform::installDir() / "libdbengine.so");
        // PRESS1 counts up once a second on D100 and holds a constant on D101.
        std::stringstream plant;
        plant << std::ifstream(plantPath()).rdbuf();
        std::string text = plant.str();
        const std::string head = "[node PRESS1]\n";
        text.insert(text.find(head) + head.size(),
                    "generator = D100 counter start=100 step=1 period-ms=1000\n"
                    "generator = D101 constant value=4321\n");
        std::ofstream(plantPath()) << text;
        chartkit::CGatheringProperty settings;
        settings.SetGatheringMethod(chartkit::kGatheringAlways);
        settings.GetAlwaysGatheringInterval()->SetGatheringInterval(1);
        settings.GetAlwaysGatheringInterval()->SetCacheUse(0);
        ASSERT_EQ(settings.SavePermancenc(settingsPath().c_str()), 0u);
        startNodes();
        startServer();
        ASSERT_EQ(loadProject(makeProject()).answerCode, 0u);
        m_client = std::make_unique<tolapi::CWyrCtrl>();
        ASSERT_EQ(m_client->Init(0, 0x20000), 0);
    }
    void TearDown() override {
        m_client.reset();
        TollanServerTest::TearDown();
    }

    std::string settingsPath() const { return (home() / "line.#DB").string(); }

    std::string makeProject() {
        const std::string path = (home() / "plant.npj").string();
        std::string message;
        EXPECT_EQ(planbase::createBaseProject(path, &message), 0) << message;
        NpjTableHandle handle = nullptr;
        EXPECT_TRUE(CDBNodePropertyWriteOpen(&handle, path.c_str()));
        for (auto [name, ip, type] :
             {std::tuple{"PRESS1", kPressIp, 16}, std::tuple{"RELAY2", kRelayIp, 77}}) {
            planbase::CNodePropertyDB row;
            row.My = name;
            row.IPAdr = static_cast<planbase::LONG>(ip);
            row.PLCType = type;
            EXPECT_TRUE(CDBNodePropertyRecordWrite(handle, &row));
        }
        EXPECT_TRUE(CDBNodePropertyClose(handle));
        return path;
    }

    // The access of a device as a client (and the engine) resolves it through the server.
    tolapi::CDevSpecification resolve(const char* device) {
        tolapi::CCmdLine line(m_client->GetPitcher());
        EXPECT_EQ(line.SplitCmdLine("PRESS1", device, kWordData, 0), 0);
        EXPECT_EQ(line.MakeDevSpecification(0, 1), 0);
        const tolapi::CDevSpecification* made = line.GetDevSpecification();
        return made != nullptr ? *made : tolapi::CDevSpecification{};
    }

    // Opens the database for the client's `window` (its notices come as message kNotice).
    static constexpr uint32_t kNotice = 0x0624;
    uint32_t open(platform::HWND window = 0) {
        BallBytes ball(263, 24 + 278, 278);
        const std::string path = settingsPath();
        ball.raw(32, path.c_str(), path.size() + 1).u32(293, static_cast<uint32_t>(window));
        ball.u32(297, kNotice);
        const Answer opened = throwBall(ball);
        EXPECT_EQ(opened.answerCode, 0u) << m_server.output();
        return opened.u32(32);
    }
    Answer control(uint32_t db, uint32_t code, uint32_t file = 0, uint32_t index = 0) {
        BallBytes ball(267, 24 + 357, 357);
        ball.u32(32, db).u32(36, code).u32(kQueryFile, file).u32(kQueryIndex, index);
        return throwBall(ball);
    }
    // Hands the field table (D100 and D101 of PRESS1) to the database.
    uint32_t handFields(uint32_t db) {
        chartkit::CGDBTable table;
        for (const char* device : {"D100", "D101"}) {
            chartkit::CGDBField* field = nullptr;
            EXPECT_EQ(table.AddField(chartkit::kFieldTypeItem, field), 0u);
            field->AddFieldProprety(0x0200, device);
            field->AddFieldProprety(0x0300, "PRESS1");
            field->AddFieldProprety(0x0400, device);
            field->AddFieldProprety(0x0500, kWordData);
            field->AddFieldProprety(0x0A00, uint16_t{1});
            field->AddFieldProprety(0x0F00, uint32_t{0});
        }
        chartkit::CPermancenceMemory stream(true);
        {
            chartkit::CBinaryPermancence archive(&stream);
            EXPECT_EQ(table.OnPermancence(&archive, 0, nullptr), 0u);
        }
        platform::DWORD length = 0;
        platform::BYTE* data = nullptr;
        stream.GetData(&length, &data);
        BallBytes ball(266, 24 + 24 + 24 + length, 24 + 24 + length);
        ball.u32(32, db).u32(44, 24 + length);
        ball.u32(48 + 16, 0).u32(48 + 20, length).raw(48 + 24, data, length);
        return throwBall(ball).answerCode;
    }
    // A record's value of one word by (file, index) through kind 5 with the database.
    Answer readRecord(uint32_t db, const tolapi::CDevSpecification& spec, uint32_t mode,
                      uint32_t index) {
        BallBytes ball(5, 24 + 68 + 2, 68);
        ball.u32(32, db).u32(36, mode).u32(48, 0).u32(52, index);
        ball.raw(56, &spec, sizeof spec);
        return throwBall(ball);
    }
    uint32_t stateOf(uint32_t db) { return control(db, 9).u32(48); }
    uint32_t recordCount(uint32_t db) { return control(db, 6, 0).u32(kQueryIndex); }

    std::unique_ptr<tolapi::CWyrCtrl> m_client;
};

TEST_F(EngineWholePathTest, RecordsHoldTheGeneratorValuesAtTheirStamps) {
    const uint32_t db = open();
    ASSERT_EQ(handFields(db), 0u) << m_server.output();
    ASSERT_EQ(control(db, 1).answerCode, 0u);
    ASSERT_TRUE(pumpUntil([&] { return recordCount(db) >= 4; }, 20s));
    ASSERT_EQ(control(db, 2).answerCode, 0u);
    const uint32_t records = recordCount(db);

    const tolapi::CDevSpecification counter = resolve("D100");
    const tolapi::CDevSpecification constant = resolve("D101");
    // The node holds the constant (the generator runs).
    ASSERT_EQ(readDevices(constant).u16(92), kConstant);
    std::vector<int32_t> times;
    std::vector<int32_t> values;
    for (uint32_t i = 0; i < records; ++i) {
        SCOPED_TRACE(i);
        const Answer at = control(db, 8, 0, i);
        ASSERT_EQ(at.answerCode, 0u);
        times.push_back(static_cast<int32_t>(at.u32(kQueryTime)));
        const Answer value = readRecord(db, counter, kPositionByIndex, i);
        ASSERT_EQ(value.answerCode, 0u);
        values.push_back(value.u16(92));
        const Answer fixed = readRecord(db, constant, kPositionByIndex, i);
        ASSERT_EQ(fixed.answerCode, 0u);
        EXPECT_EQ(fixed.u16(92), kConstant);
    }
    // The counter went up one a second: between two records by as much as their stamps differ
    // (a read may fall either side of the node's tick).
    for (size_t i = 1; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(times[i], times[i - 1]);
        EXPECT_GE(values[i], kCounterStart);
        EXPECT_LE(std::abs((values[i] - values[0]) - (times[i] - times[0])), 1);
    }

    // TL items read and write the records through the database.
    BallBytes reg(258, 24 + 64 + 12, 64 + 12);
    reg.u32(32, 2).raw(36, &counter, 32).raw(68, &constant, 32);
    const Answer registered = throwBall(reg);
    ASSERT_EQ(m_pitcher->GetBlock()->GetState(), 0u);
    tolapi::CTLItemHandle handles[2];
    std::memcpy(handles, registered.ball.data() + 36, sizeof handles);

    BallBytes write(261, 24 + 40 + 16 + 4 + 2, 40 + 16 + 4 + 2);
    write.u32(36, db).u32(40, kPositionByIndex).u32(52, 0).u32(56, 0);
    write.u32(60, 1).raw(64, &handles[1], 16).u32(80, 2).u16(84, 1111);
    const Answer written = throwBall(write);
    ASSERT_EQ(m_pitcher->GetBlock()->GetState(), 0u);
    EXPECT_EQ(written.u32(64), 0u);

    const uint32_t readSize = 16 * 2 + 40 + 8 * 2;
    BallBytes read(260, 24 + readSize, 16 * 2 + 40);
    read.u32(32, db).u32(36, kPositionByIndex).u32(48, 0).u32(52, 0);
    read.u32(56, 2).raw(64, handles, sizeof handles);
    const Answer items = throwBall(read);
    ASSERT_EQ(m_pitcher->GetBlock()->GetState(), 0u);
    ASSERT_EQ(items.u32(56), 2u);
    EXPECT_EQ(items.u32(60), 0u);
    EXPECT_EQ(items.u32(64), 0u);
    EXPECT_EQ(items.u32(68), 2u);
    EXPECT_EQ(items.u16(72), values[0]);
    EXPECT_EQ(items.u32(74), 2u);
    EXPECT_EQ(items.u16(78), 1111);
    EXPECT_EQ(stopServer(), 0);
}

TEST_F(EngineWholePathTest, OneTimeAndTestPolling) {
    const uint32_t db = open();
    ASSERT_EQ(handFields(db), 0u);
    // One-time polling stores one record and stops by itself.
    ASSERT_EQ(control(db, 3).answerCode, 0u);
    ASSERT_TRUE(pumpUntil([&] { return recordCount(db) == 1 && stateOf(db) == 0; }, 20s));
    // Test polling samples once into the test sample, not into the files.
    ASSERT_EQ(control(db, 4).answerCode, 0u);
    ASSERT_TRUE(pumpUntil([&] { return stateOf(db) == 0; }, 20s));
    const Answer sample = readRecord(db, resolve("D101"), kPositionTestSample, 0);
    ASSERT_EQ(sample.answerCode, 0u);
    EXPECT_EQ(sample.u16(92), kConstant);
    EXPECT_EQ(recordCount(db), 1u);
    EXPECT_EQ(stopServer(), 0);
}

TEST_F(EngineWholePathTest, AHandedOverHistoryRemovesItsRecordsAndTellsTheClients) {
    std::vector<platform::WPARAM> notices;
    const platform::HWND client = platform::CreateWindow(
        0, [&](platform::HWND h, platform::UINT m, platform::WPARAM w, platform::LPARAM l) {
            if (m == kNotice) notices.push_back(w);
            return platform::DefWindowProc(h, m, w, l);
        });
    const uint32_t db = open(client);
    ASSERT_EQ(handFields(db), 0u);
    ASSERT_EQ(control(db, 1).answerCode, 0u);
    ASSERT_TRUE(pumpUntil([&] { return recordCount(db) >= 3; }, 20s));
    ASSERT_EQ(control(db, 2).answerCode, 0u);
    const uint32_t before = recordCount(db);
    const uint32_t secondTime = control(db, 8, 0, 1).u32(kQueryTime);
    const uint32_t thirdTime = control(db, 8, 0, 2).u32(kQueryTime);

    // The data edit's history: the second record deleted.
    const std::string history = (home() / "edits.bin").string();
    {
        chartkit::CDBEditHistory edits;
        ASSERT_TRUE(edits.CreateHistoryFile(nullptr));
        chartkit::SDB_HISTORY_DEL_RECORD deleted{16, 0, 1, 0};
        edits.AddHistoryDelRecord(&deleted);
        edits.SaveFile(history.c_str());
    }
    const auto length = static_cast<uint32_t>(history.size() + 1);
    BallBytes ball(266, 24 + 24 + 24 + length, 24 + 24 + length);
    ball.u32(32, db).u32(44, 24 + length);
    ball.u32(48 + 16, 3).u32(48 + 20, length).raw(48 + 24, history.c_str(), length);
    ASSERT_EQ(throwBall(ball).answerCode, 0u) << m_server.output();

    EXPECT_EQ(recordCount(db), before - 1);
    // The third record moved up into the second place.
    EXPECT_NE(secondTime, thirdTime);
    EXPECT_EQ(control(db, 8, 0, 1).u32(kQueryTime), thirdTime);
    EXPECT_TRUE(pumpUntil([&] {
        return std::find(notices.begin(), notices.end(), platform::WPARAM{0x100000}) !=
               notices.end();
    }, 10s));
    EXPECT_EQ(stopServer(), 0);
    platform::DestroyWindow(client);
}

}  // namespace
}  // namespace tollan_test
