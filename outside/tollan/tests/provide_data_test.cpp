// A database that samples when a provide sheet's data reaches the PC: the node program sends the
// data of a sheet to TOLLAN.EXE (a node's write to the PC that names the sheet), the server tells
// the engine, and the database stores one sample of the node's devices; data of another sheet
// or a plain write take none.
#include "engine_plant_fixture.h"

#include "nodes/node_client.h"
#include "nodes/plant_file.h"

#include "tolapi/device_access_record.h"

namespace tollan_test {
namespace {

constexpr char kPcAddress[] = "10.1.0.3";
constexpr uint16_t kSheetId = 7;
constexpr char kSheetName[] = "LineDone";

class ProvideDataTest : public EnginePlantTest {
protected:
    ProvideDataTest() {
        m_morePlant = "\n[node PC3]\naddress = 10.1.0.3\nport = 0\ntype = 255\n";
        planbase::CSyncScheduleDB sheet;
        sheet.SyncScheduleID = kSheetId;
        sheet.SheetName = kSheetName;
        sheet.PorivdNodeName = "PRESS1";
        sheet.ProvidIPAdr = static_cast<planbase::LONG>(kPressIp);
        m_sheets.push_back(sheet);
        planbase::CSyncScheduleDB other = sheet;
        other.SyncScheduleID = kSheetId + 1;
        other.SheetName = "Other";
        m_sheets.push_back(other);
    }
    // Method 4 on the sheet, without windows before or after it: one sample per arrival.
    void adjustSettings(chartkit::CGatheringProperty& settings) override {
        settings.SetGatheringMethod(chartkit::kGatheringOnProvide);
        chartkit::CGatheringOnRecvProvideProperty* provide = settings.GetProvideProperty();
        provide->SetProvideName(kSheetName);
        provide->SetIntroPriorityTime(0);
        provide->SetBackPriorityTime(0);
        provide->SetPollingInterval(1);
        provide->SetCacheUse(0);
    }

    // PRESS1 hands `data` to the PC's first action device as the data of `sheet` (0: a plain
    // write); the node's status and the PC's answer.
    outside::nodes::NodeStatus provide(uint16_t sheet, uint32_t& answer) {
        outside::nodes::NodeDirectory directory;
        std::string error;
        EXPECT_TRUE(directory.loadPortMap(portMapPath(), error)) << error;
        outside::nodes::NodeClient press;
        EXPECT_EQ(press.connect(directory, "10.1.0.1"), outside::nodes::NodeStatus::Ok);
        const DEVADRSTR action{tolapi::kActionDevCode, 0xF000};
        return press.provideToPc(kPcAddress, action, "#lot 12", sheet, answer);
    }

    // The record count stays `count` for a while (no sample taken by the engine meanwhile).
    bool stays(uint32_t db, uint32_t count) {
        return !pumpUntil([&] { return recordCount(db) != count; }, 1500ms);
    }
};

TEST_F(ProvideDataTest, ASheetsArrivalTakesOneSampleOfTheNode) {
    const uint32_t db = open();
    ASSERT_EQ(handFields(db), 0u) << m_server.output();
    ASSERT_EQ(control(db, 1).answerCode, 0u);
    EXPECT_TRUE(stays(db, 0)) << "a sample was taken with no sheet arrived";

    // A plain write and another sheet's data reach the PC but take no sample.
    uint32_t answer = 0;
    ASSERT_EQ(provide(0, answer), outside::nodes::NodeStatus::Ok);
    ASSERT_EQ(provide(kSheetId + 1, answer), outside::nodes::NodeStatus::Ok);
    EXPECT_TRUE(stays(db, 0));

    ASSERT_EQ(provide(kSheetId, answer), outside::nodes::NodeStatus::Ok);
    ASSERT_TRUE(pumpUntil([&] { return recordCount(db) == 1; }, 10s)) << m_server.output();
    EXPECT_TRUE(stays(db, 1)) << "one arrival, one sample";
    // The sample holds the node's values.
    const Answer fixed = readRecord(db, resolve("D101"), kPositionByIndex, 0);
    ASSERT_EQ(fixed.answerCode, 0u);
    EXPECT_EQ(fixed.u16(92), kConstant);
    const Answer counted = readRecord(db, resolve("D100"), kPositionByIndex, 0);
    ASSERT_EQ(counted.answerCode, 0u);
    EXPECT_GE(counted.u16(92), kCounterStart);

    // The next arrival (a second later: one sample per second at most) takes the next sample.
    pumpUntil([] { return false; }, 1100ms);
    ASSERT_EQ(provide(kSheetId, answer), outside::nodes::NodeStatus::Ok);
    EXPECT_TRUE(pumpUntil([&] { return recordCount(db) == 2; }, 10s));
    ASSERT_EQ(control(db, 2).answerCode, 0u);
}

}  // namespace
}  // namespace tollan_test
