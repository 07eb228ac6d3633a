// The whole path of a sampling database: the node program with value generators, TOLLAN.EXE with
// the real engine and a loaded project, and a client that hands over a field table (266), polls
// (267) and reads the records back by index and time (kind 5 and TL items with a database).
#include "engine_plant_fixture.h"

#include "chartkit/edit_history.h"

#include "platform/window.h"

namespace tollan_test {
namespace {

namespace fs = std::filesystem;

using EngineWholePathTest = EnginePlantTest;

// How long after its scheduled second a sample's read may be answered on a busy machine.
constexpr int64_t kReadLatenessMs = 6000;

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
    // Each record holds the counter of a read the node answered, in the records' order, at or
    // after the record's second and soon after it: how soon depends on the machine's load, so the
    // node's own log of its answers is the reference, not the counter's pace.
    const std::vector<outside::nodes::ReadLogLine> reads =
        outside::nodes::readReadLogFile(readLogPath());
    size_t next = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        if (i > 0) EXPECT_GE(times[i], times[i - 1]);
        EXPECT_GE(values[i], kCounterStart);
        const int64_t from = int64_t{times[i]} * 1000;
        bool found = false;
        for (size_t r = next; r < reads.size() && reads[r].unixMs < from + kReadLatenessMs; ++r) {
            const outside::nodes::ReadLogLine& read = reads[r];
            if (read.node != "PRESS1" || read.unit != 1 || read.unixMs < from ||
                read.address > 100 || read.address + read.values.size() <= 100)
                continue;
            if (read.values[100 - read.address] == static_cast<uint32_t>(values[i])) {
                found = true;
                next = r + 1;
                break;
            }
        }
        EXPECT_TRUE(found) << "no read of D100 gave " << values[i] << " after " << from;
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
