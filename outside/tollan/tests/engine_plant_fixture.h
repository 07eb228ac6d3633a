// The plant of the whole-path tests: the node program with value generators (PRESS1's D100
// counts up once a second from 100, D101 holds 4321), TOLLAN.EXE with the real engine and a
// loaded project, a client, and the balls that open a database, hand it a field table, control
// its polling and read its records.
#pragma once

#include "server_fixture.h"

#include "chartkit/binary_permancence.h"
#include "chartkit/gathering_property.h"
#include "chartkit/gdb_field.h"
#include "chartkit/permancence_stream.h"

#include "nodes/read_log.h"

#include "planbase/npj_records.h"

#include "tolapi/ball_command.h"
#include "tolapi/cmd_line.h"
#include "tolapi/wyr_ctrl.h"
#include "toleasy/toleasy.h"

#include "platform/system_home.h"

#include <fstream>
#include <sstream>

namespace tollan_test {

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

class EnginePlantTest : public TollanServerTest {
protected:
    EnginePlantTest() { m_withChildren = false; }

    void SetUp() override {
        // An earlier test's TolEasy client would still name that test's server; it ends before
        // this test's system comes up, so its end touches nothing of this one.
        EasyTerm();
        TollanServerTest::SetUp();
        std::filesystem::copy_file(TOLLAN_REAL_ENGINE, platform::installDir() / "libdbengine.so");
        // PRESS1 counts up once a second on D100 and holds a constant on D101.
        std::stringstream plant;
        plant << std::ifstream(plantPath()).rdbuf();
        std::string text = plant.str();
        const std::string head = "[node PRESS1]\n";
        text.insert(text.find(head) + head.size(),
                    "generator = D100 counter start=100 step=1 period-ms=1000\n"
                    "generator = D101 constant value=4321\n");
        std::ofstream(plantPath()) << text << m_morePlant;
        chartkit::CGatheringProperty settings;
        settings.SetGatheringMethod(chartkit::kGatheringAlways);
        settings.GetAlwaysGatheringInterval()->SetGatheringInterval(1);
        settings.GetAlwaysGatheringInterval()->SetCacheUse(0);
        adjustSettings(settings);
        ASSERT_EQ(settings.SavePermancenc(settingsPath().c_str()), 0u);
        m_moreNodeArguments = {"--read-log", readLogPath().string()};
        startNodes();
        startServer();
        ASSERT_EQ(loadProject(makeProject()).answerCode, 0u);
        m_client = std::make_unique<tolapi::CWyrCtrl>();
        ASSERT_EQ(m_client->Init(0, 0x20000), 0);
    }
    void TearDown() override {
        m_client.reset();
        // TolEasy's client is the process's and stays attached to this test's server: the next
        // test's TolEasy calls would go to a server that has gone (9347).
        EasyTerm();
        TollanServerTest::TearDown();
    }

    std::string settingsPath() const { return (home() / "line.#DB").string(); }
    // The node program's log of the reads it answered: what a node reported at what time.
    std::filesystem::path readLogPath() const { return home() / "reads.log"; }

    std::string makeProject() { return makeTwoNodeProject({.sheets = m_sheets}); }
    // What a derived fixture changes before the server starts: nodes added to the plant file,
    // the project's provide sheets, the database's settings (always, every second, by default).
    std::string m_morePlant;
    std::vector<planbase::CSyncScheduleDB> m_sheets;
    virtual void adjustSettings(chartkit::CGatheringProperty&) {}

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
    static void addFields(chartkit::CGDBTable& table) {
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
    }
    uint32_t handFields(uint32_t db) {
        chartkit::CGDBTable table;
        addFields(table);
        return handTable(db, table);
    }
    // Hands `table` to the database as its field table (kind 266): the answer code.
    uint32_t handTable(uint32_t db, chartkit::CGDBTable& table) {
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

}  // namespace tollan_test
