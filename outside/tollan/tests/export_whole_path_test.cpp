// The CSV export of a database sampled through TOLLAN.EXE, the real engine and the node program:
// TolEasy's own time bar and linked handle, every record a row holding the values stored in it
// (not the node's current ones), the header rows, CR LF line ends; an export while the engine
// keeps polling takes the records of the range it found at its start.
#include "engine_plant_fixture.h"

#include "chartkit/common_helpers.h"
#include "chartkit/db_exporter.h"
#include "chartkit/field_property.h"

#include "platform/message_box_recorder.h"

#include <sstream>

namespace tollan_test {
namespace {

using namespace chartkit;

class QuietProgress : public IExportProgress {
public:
    void Start(DWORD t) override { total = t; }
    void SetStatus(platform::UINT) override {}
    void SetProgress(DWORD) override {}
    bool IsCancelled() const override { return false; }
    void End() override {}
    void ShowHost(bool) override {}
    bool ChooseFile(std::string&) override { return false; }
    DWORD total = 0;
};

class ExportWholePathTest : public EnginePlantTest {
protected:
    // Samples until the database holds `records` records; polling goes on.
    uint32_t sampled(uint32_t records) {
        const uint32_t db = open();
        EXPECT_EQ(handFields(db), 0u) << m_server.output();
        EXPECT_EQ(control(db, 1).answerCode, 0u);
        EXPECT_TRUE(pumpUntil([&] { return recordCount(db) >= records; }, 20s));
        return db;
    }
    // The export of D100 and D101 with TolEasy's calls: its result and the file's lines.
    DWORD runExport(std::vector<std::string>& lines, DWORD& total) {
        platform::MessageBoxRecorder boxes;
        CGDBTable table;
        addFields(table);
        for (DWORD i = 0; i < table.GetFieldCount(); ++i)
            table.GetField(i)->AddFieldProprety(kPropStatus, DWORD{0});
        SExportRequest request;
        request.fileName = (home() / "line.csv").string();
        request.databasePath = settingsPath();
        std::unique_ptr<IExportCalls> calls = EasyExportCalls();
        QuietProgress progress;
        CDBExporter exporter(request, table, *calls, progress);
        const DWORD result = exporter.Run();
        exporter.Release();
        for (const auto& box : boxes.shown()) ADD_FAILURE() << box.text;
        total = progress.total;
        std::ifstream in(request.fileName, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string line;
        while (std::getline(text, line)) {
            EXPECT_TRUE(!line.empty() && line.back() == '\r') << line;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return result;
    }
    // What record `index` holds, read through the database, as its CSV row.
    std::string storedRow(uint32_t db, const tolapi::CDevSpecification& counter, uint32_t index) {
        const Answer value = readRecord(db, counter, kPositionByIndex, index);
        EXPECT_EQ(value.answerCode, 0u);
        const auto time = static_cast<int64_t>(control(db, 8, 0, index).u32(kQueryTime));
        return FormatDateTime(time) + "," + std::to_string(value.u16(92)) + "," +
               std::to_string(kConstant);
    }
};

TEST_F(ExportWholePathTest, EveryRecordIsARowOfItsStoredValues) {
    const uint32_t db = sampled(4);
    ASSERT_EQ(control(db, 2).answerCode, 0u);
    ASSERT_TRUE(pumpUntil([&] { return stateOf(db) == 0; }, 10s));
    const uint32_t records = recordCount(db);
    const tolapi::CDevSpecification counter = resolve("D100");
    std::vector<std::string> expected;
    for (uint32_t i = 0; i < records; ++i) expected.push_back(storedRow(db, counter, i));
    // The counter moved on between the records: a read of the node would repeat one value.
    ASSERT_NE(expected.front().substr(20), expected.back().substr(20));

    std::vector<std::string> lines;
    DWORD total = 0;
    ASSERT_EQ(runExport(lines, total), kExportDone);
    EXPECT_EQ(total, records);
    ASSERT_EQ(lines.size(), 7u + records);
    EXPECT_EQ(lines[0], "Node,PRESS1,PRESS1");
    EXPECT_EQ(lines[1], "Device,D100,D101");
    for (uint32_t i = 0; i < records; ++i) EXPECT_EQ(lines[7 + i], expected[i]) << i;
    EXPECT_EQ(stopServer(), 0);
}

TEST_F(ExportWholePathTest, WhilePollingTheRangeFoundAtTheStartIsExported) {
    const uint32_t db = sampled(3);
    std::vector<std::string> lines;
    DWORD total = 0;
    ASSERT_EQ(runExport(lines, total), kExportDone);
    ASSERT_GE(total, 3u);
    ASSERT_EQ(lines.size(), 7u + total);
    // Polling stopped, the first `total` records are what the file holds, in order.
    ASSERT_EQ(control(db, 2).answerCode, 0u);
    ASSERT_TRUE(pumpUntil([&] { return stateOf(db) == 0; }, 10s));
    ASSERT_GE(recordCount(db), total);
    const tolapi::CDevSpecification counter = resolve("D100");
    for (uint32_t i = 0; i < total; ++i) EXPECT_EQ(lines[7 + i], storedRow(db, counter, i)) << i;
    EXPECT_EQ(stopServer(), 0);
}

}  // namespace
}  // namespace tollan_test
