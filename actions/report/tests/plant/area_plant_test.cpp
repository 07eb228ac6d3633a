// Areas on the plant: the node program's devices and memory card reached through TOLLAN.EXE, the
// node reader over the installed TolEasy and the node files fetched by the installed command
// panel library, written by the areas into a real output book. The card files of PRESS1 are this
// suite's own (LOG, TREND, ALARM and FILE CSV files and logged data in the backup memory).
#include "area_book_double.h"
#include "../doubles/recording_easy.h"

#include "plant_fixture.h"
#include "temp_folder.h"

#include "report/action_content.h"
#include "report/csv_file_access.h"
#include "report/easy_functions.h"
#include "report/error_model.h"
#include "report/excel_app.h"
#include "report/node_file_fetch.h"
#include "report/node_reader.h"
#include "report/out_book.h"
#include "report/routines.h"
#include "report/selectors.h"

#include "spreadsheet/excel_application.h"
#include "toleasy/toleasy.h"
#include "tolapi/system_log.h"

#include "automation/class_registry.h"
#include "automation/safe_array.h"
#include "platform/system_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace report_office_test {
namespace {

namespace fs = std::filesystem;
using Props = std::map<std::string, std::string>;
using Texts = std::vector<std::string>;

constexpr const char* kLog21 =
    "No.,Date,Time,D100,D101\r\n1,04/07/01,08:00:00,5,6\r\n2,04/07/01,08:00:10,7,8\r\n"
    "3,04/07/01,08:00:20,9,10\r\n";
constexpr const char* kTrend21 = "D100,1,85/12/31,10:00:00,5\r\nD101,2,04/07/01,10:00:10,=1+1\r\n";
constexpr const char* kAlarm21 =
    "Alarm block\r\nNode,PRESS1\r\nNo.,Date,Time,Alarm No.,State\r\n1,04/07/01,09:00:00,17,ON\r\n";
constexpr const char* kAlarm22 = "Alarm block\r\nNode,PRESS1\r\n";
constexpr const char* kFile21 = "a,b,c,d\r\ne,f\r\n";

Props csv(const std::string& group, int type, int number, const Props& more = {}) {
    Props p = {{"GroupName", group}, {"WriteDataType", std::to_string(type)},
               {"FileNumberApoint", "3"}, {"FileNumber", std::to_string(number)},
               {"NodeName", "PRESS1"}};
    for (const auto& [k, v] : more) p[k] = v;
    return p;
}

class AreaPlantTest : public toleasy_test::PlantTest {
protected:
    static void SetUpTestSuite() {
        addPlantFileForTest("log21.csv", kLog21);
        addPlantFileForTest("trend21.csv", kTrend21);
        addPlantFileForTest("alarm21.csv", kAlarm21);
        addPlantFileForTest("alarm22.csv", kAlarm22);
        addPlantFileForTest("file21.csv", kFile21);
        addNodeLinesForTest("PRESS1",
                            "card-file = LOG/ZL00021.CSV file log21.csv\n"
                            "card-time = LOG/ZL00021.CSV 2026-03-01 12:00:00\n"
                            "card-file = TREND/ZT00021.CSV file trend21.csv\n"
                            "card-file = ALARM/ZA00021.CSV file alarm21.csv\n"
                            "card-file = ALARM/ZA00022.CSV file alarm22.csv\n"
                            "card-file = FILE/ZR00021.CSV file file21.csv\n"
                            "logged-data = logging 3\n");
        PlantTest::SetUpTestSuite();
        // The action's own view of the install folder: TolEasy and the panel library by path.
        fs::create_symlink(REPORT_TOLEASY_LIBRARY, platform::installDir() / report::kEasyLibraryFile);
        fs::create_symlink(REPORT_PANEL_LIBRARY, platform::installDir() / "TolPrPnl.dll");
        ASSERT_EQ(automation::registerServerLibrary(spreadsheet::spreadsheetLibraryPath()),
                  automation::S_OK);
        ASSERT_EQ(automation::registerServerLibrary(REPORT_RANGESELECT_MODULE), automation::S_OK);
    }

    void SetUp() override {
        PlantTest::SetUp();
        report::resetEasyLibraryForTest();
        report::ResetThreadStateForTest();
        tolapi::OutputLogClear();
    }
    void TearDown() override {
        m_selectors.reset();
        if (m_excel) m_excel->ShutDownExcel();
        m_excel.reset();
        m_temp.reset();
        if (m_panel != nullptr) platform::FreeLibrary(m_panel);
        report::setCommandClockForTest({});
        report::ResetThreadStateForTest();
    }

    std::string file(const std::string& name) const {
        return (home() / ::testing::UnitTest::GetInstance()->current_test_info()->name() / name)
            .string();
    }

    // A template of the areas, opened in an office of the action's own beside a new output book;
    // fetched files go into a private temporary folder from here on.
    void open(const std::vector<std::string>& sheets, const std::vector<AreaSpec>& areas) {
        fs::create_directories(fs::path(file("x")).parent_path());
        const std::string path = file("template.xls");
        makeAreaTemplate(path, sheets, areas);
        m_excel = std::make_unique<report::CExcelApp>();
        m_excel->ForkExcel();
        m_template = m_excel->OpenWorkbook(path);
        m_out = xl::objectOf(xl::call(m_excel->workbooks(), "Add"));
        m_book = std::make_unique<AreaBookDouble>(m_template, m_out);
        m_temp = std::make_unique<ScopedTempFolder>(fs::path(file("tmp")));
        m_fetch = std::make_unique<report::PanelFileFetch>(m_panel);
        m_selectors = std::make_unique<report::CSelectors>(
            report::AreaServices{m_book.get(), &m_reader, m_fetch.get()});
        m_book->selectors = m_selectors.get();
        m_selectors->Init(m_template);
    }

    int32_t run(const std::string& group) { return runGroup(*m_selectors, group); }
    DispatchPtr sheet(const std::string& name) { return m_book->requireSheet(name); }
    static Variant value(const DispatchPtr& s, int32_t r, int32_t c) { return cellValue(s, r, c); }
    static std::string text(const DispatchPtr& s, int32_t r, int32_t c) { return cellText(s, r, c); }
    Texts row(const DispatchPtr& s, int32_t r, int32_t from, int32_t to) {
        Texts out;
        for (int32_t c = from; c <= to; ++c) out.push_back(text(s, r, c));
        return out;
    }
    size_t fetchedFilesLeft() const {
        size_t n = 0;
        for (const std::string& name : m_temp->names())
            if (name.rfind("TLAct_", 0) == 0) ++n;
        return n;
    }

    report::CTL m_reader;
    platform::HMODULE m_panel = nullptr;
    std::unique_ptr<report::CExcelApp> m_excel;
    DispatchPtr m_template;
    DispatchPtr m_out;
    std::unique_ptr<AreaBookDouble> m_book;
    std::unique_ptr<ScopedTempFolder> m_temp;
    std::unique_ptr<report::PanelFileFetch> m_fetch;
    std::unique_ptr<report::CSelectors> m_selectors;
};

TEST_F(AreaPlantTest, NodeReaderReadsEveryKindFromTheNodeProgram) {
    // Values written through TolEasy in each kind's binary form, read back by the node reader.
    const uint16_t bits[] = {0b101};
    ASSERT_EQ(WriteDeviceBit("PRESS1", "M10", bits, 3), 0);
    const uint16_t words[] = {1, 32767, 0xFFFF, 255, static_cast<uint16_t>(-5)};
    ASSERT_EQ(WriteDevice16("PRESS1", "D300", words, 5), 0);
    const uint32_t longs[] = {0xFFFFFFFEu, 0x1A2Bu};
    ASSERT_EQ(WriteDevice32("PRESS1", "D320", longs, 2), 0);
    const float real = 1.5f;
    ASSERT_EQ(WriteDevice("PRESS1", "D330", &real, 1, 10), 0);
    const int16_t bcd16 = 1234;
    ASSERT_EQ(WriteDevice("PRESS1", "D340", &bcd16, 1, 5), 0);
    const int32_t bcd32 = 12345678;
    ASSERT_EQ(WriteDevice("PRESS1", "D342", &bcd32, 1, 9), 0);
    const double twoAndAHalf = 2.5;
    ASSERT_EQ(WriteDevice("PRESS1", "D344", &twoAndAHalf, 1, 11), 0);
    ASSERT_EQ(WriteDevice("PRESS1", "D350", "ABCD", 4, 12), 0);

    struct Case {
        const char* device;
        uint16_t count;
        uint16_t kind;
        std::vector<Variant> expected;
    };
    const std::vector<Case> cases = {
        {"M10", 3, 1, {int16_t(1), int16_t(0), int16_t(1)}},
        {"D300", 3, 3, {int32_t(1), int32_t(32767), int32_t(65535)}},
        {"D302", 2, 2, {int16_t(-1), int16_t(255)}},
        {"D303", 1, 4, {Variant("FF")}},
        {"D304", 1, 4, {Variant("FFFB")}},
        {"D320", 2, 7, {4294967294.0, 6699.0}},
        {"D320", 2, 8, {Variant("FFFFFFFE"), Variant("1A2B")}},
        {"D320", 1, 6, {int32_t(-2)}},
        {"D330", 1, 10, {1.5}},
        {"D340", 1, 5, {int16_t(1234)}},
        {"D342", 1, 9, {int32_t(12345678)}},
        {"D344", 1, 11, {2.5}},
    };
    for (const Case& c : cases) {
        std::string node = "PRESS1";
        const Variant result = m_reader.ReadDevice(node, c.device, c.count, c.kind);
        ASSERT_TRUE(result.isArray()) << c.device << " kind " << c.kind;
        EXPECT_EQ(result.asArray()->elements(), c.expected) << c.device << " kind " << c.kind;
    }
    // Kind 12 is one text, handed on as TolEasy gives it.
    std::string node = "PRESS1";
    const Variant text = m_reader.ReadDevice(node, "D350", 4, 12);
    EXPECT_EQ(text.type(), automation::VarType::Text);
    EXPECT_EQ(text.asText(), "ABCD");
    const Variant clock = m_reader.ReadKXTime(node);
    EXPECT_EQ(clock.type(), automation::VarType::Date);

    // A node the project does not hold: TolEasy's code, raised as itself.
    uint16_t ignored[1];
    const int32_t unknownNode = ReadDevice16("NOPE", "D300", ignored, 1);
    ASSERT_NE(unknownNode, 0);
    node = "NOPE";
    try {
        m_reader.ReadDevice(node, "D300", 1, 3);
        ADD_FAILURE() << "an unknown node must fail";
    } catch (const report::ReportError& e) {
        EXPECT_EQ(e.number(), unknownNode);
    }
    m_reader.DeleteObject();
    EXPECT_EQ(m_reader.LastResult(), 0) << "the handle was released";
}

TEST_F(AreaPlantTest, CsvAreasWriteTheNodesCardFiles) {
    const uint16_t fileNumber[] = {21};
    ASSERT_EQ(WriteDevice16("PRESS1", "D200", fileNumber, 1), 0);
    open({"Log", "Newest", "ByDevice", "Backup", "Trend", "Alarm", "Alarm9", "Ragged", "Missing"},
         {
             {"Log", "B2:F6", csv("Log", 4, 21, {{"ItemNameUse", "1"}, {"GroupInOrder", "1"}})},
             {"Newest", "B2:F9",
              csv("Newest", 4, 0, {{"FileNumberApoint", "1"}, {"GroupInOrder", "2"}})},
             {"ByDevice", "B2:F9",
              csv("ByDevice", 4, 0,
                  {{"FileNumberApoint", "2"}, {"DeviceName", "D200"}, {"DeviceType", "3"},
                   {"GroupInOrder", "3"}})},
             {"Backup", "B2:F9",
              csv("Backup", 4, 0, {{"FileNumberApoint", "0"}, {"ItemNameUse", "1"},
                                   {"GroupInOrder", "4"}})},
             {"Trend", "B2:E9", csv("Trend", 5, 21, {{"GroupInOrder", "5"}})},
             {"Alarm", "B2:D4", csv("Alarm", 7, 21, {{"GroupInOrder", "6"}})},
             {"Alarm9", "B2:F9", csv("Alarm9", 7, 22, {{"GroupInOrder", "7"}})},
             {"Ragged", "B2:F9", csv("Ragged", 10, 21, {{"ItemNameUse", "1"}, {"GroupInOrder", "8"}})},
             {"Missing", "B2:F9", csv("Missing", 4, 99, {{"GroupInOrder", "9"}})},
         });

    // LOG with item names, appending: header and three lines, then one more line and a new copy
    // with the header again.
    EXPECT_EQ(run("Log"), 0);
    EXPECT_EQ(run("Log"), 0);
    const DispatchPtr log1 = sheet("Log_1"), log2 = sheet("Log_2");
    EXPECT_EQ(row(log1, 2, 2, 6), (Texts{"No.", "Date", "Time", "D100", "D101"}));
    EXPECT_EQ(text(log1, 3, 2), "1");
    EXPECT_EQ(value(log1, 3, 3).asDouble(), automation::makeDate(2004, 7, 1))
        << "04/07/01 is written as 2004/07/01";
    EXPECT_EQ(text(log1, 5, 2), "3");
    EXPECT_EQ(text(log1, 6, 2), "1");
    EXPECT_EQ(row(log2, 2, 2, 3), (Texts{"No.", "Date"}));
    EXPECT_EQ(text(log2, 3, 2), "2");
    EXPECT_EQ(text(log2, 4, 2), "3");

    // The newest LOG file, and the file number read from a device: both ZL00021.
    EXPECT_EQ(run("Newest"), 0);
    EXPECT_EQ(run("ByDevice"), 0);
    for (const char* name : {"Newest_1", "ByDevice_1"}) {
        EXPECT_EQ(text(sheet(name), 2, 2), "1") << name << ": item names off keep the header out";
        EXPECT_EQ(text(sheet(name), 4, 6), "10") << name;
    }

    // Logged data of the backup memory (file number mode 0).
    EXPECT_EQ(run("Backup"), 0);
    const DispatchPtr backup = sheet("Backup_1");
    EXPECT_EQ(row(backup, 2, 2, 6), (Texts{"No.", "Date", "Time", "D100", "D101"}));
    EXPECT_NE(text(backup, 5, 2), "");
    EXPECT_EQ(text(backup, 6, 2), "");

    // TREND without item names: the first field goes; years gain their century.
    EXPECT_EQ(run("Trend"), 0);
    const DispatchPtr trend = sheet("Trend_1");
    EXPECT_EQ(text(trend, 2, 2), "1");
    EXPECT_EQ(value(trend, 2, 3).asDouble(), automation::makeDate(1985, 12, 31));
    EXPECT_EQ(value(trend, 3, 5).type(), automation::VarType::Text);
    EXPECT_EQ(value(trend, 3, 5).asText(), "=1+1") << "a node's field is never a formula";

    // ALARM: three header lines and one line do not fit in three rows; a file of two lines
    // has a damaged header.
    EXPECT_EQ(run("Alarm"), report::kAreaTooSmall);
    EXPECT_EQ(run("Alarm9"), report::kCsvHeaderCorrupted);

    // A ragged file is written whole.
    EXPECT_EQ(run("Ragged"), 0);
    const DispatchPtr ragged = sheet("Ragged_1");
    EXPECT_EQ(row(ragged, 2, 2, 5), (Texts{"a", "b", "c", "d"}));
    EXPECT_EQ(row(ragged, 3, 2, 5), (Texts{"e", "f", "", ""}));

    // No such card file: the node's answer, nothing written.
    EXPECT_NE(run("Missing"), 0);
    EXPECT_EQ(text(sheet("Missing_1"), 2, 2), "");

    EXPECT_EQ(fetchedFilesLeft(), 0u) << "fetched files are deleted after success and failure";
}

}  // namespace
}  // namespace report_office_test

namespace report_office_test {
namespace {

// The module as the installer lays it out and the server drives it: created by its ProgID from the
// registered library, given its parameter text, initialised, written a command text naming a group
// of device areas, deleted; the book it saved holds the node's values.
TEST_F(AreaPlantTest, TheRegisteredModuleFillsABookWithTheNodesValues) {
    const fs::path content = platform::installDir() / "Content/TolExRpt";
    fs::create_directories(content);
    fs::copy_file(REPORT_ACTION_REPORT_BOOK, content / report::kActionReportBookFile,
                  fs::copy_options::overwrite_existing);
    ASSERT_EQ(automation::registerServerLibrary(REPORT_MODULE_LIBRARY), automation::S_OK);
    fs::create_directories(file("out"));
    const std::string templ = file("template.xls");
    makeAreaTemplate(templ, {"Data%n"},
                     {{"Data%n", "B2:D3",
                       {{"GroupName", "GROUP1"}, {"WriteDataType", "0"}, {"DeviceName", "D100"},
                        {"DeviceNumber", "3"}, {"DeviceType", "2"}, {"NodeName", "PRESS1"},
                        {"GroupInOrder", "1"}}}});
    const uint16_t words[] = {11, 22, 33};
    ASSERT_EQ(WriteDevice16("PRESS1", "D100", words, 3), 0);

    DispatchPtr action;
    ASSERT_EQ(automation::createObject(report::kActionProgId, &action), automation::S_OK);
    const uint32_t builder = report::easy::ToCSVStart();
    for (const std::string& f : {templ, file("out"), std::string("Out.xls"), std::string("0"),
                                 std::string("Act")})
        report::easy::StrToCSV(builder, f);
    std::string parameter;
    ASSERT_EQ(report::easy::ToCSVEnd(builder, &parameter), 0);
    ASSERT_EQ(automation::putProperty(action.get(), "Parameter", Variant(parameter)),
              automation::S_OK);
    Variant result;
    ASSERT_EQ(automation::callMethod(action.get(), "InitAction", {Variant(int32_t(0)), Variant("Act")},
                                     &result),
              automation::S_OK);
    ASSERT_EQ(automation::callMethod(action.get(), "WriteAction",
                                     {Variant("PRESS1"), Variant(int16_t(12)),
                                      Variant("#Copy Book,GROUP1"), Variant(int16_t(0))},
                                     &result),
              automation::S_OK);
    int32_t code = -1;
    result.toI4(&code);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(automation::callMethod(action.get(), "DeleteAction", {}), automation::S_OK);
    action.reset();
    // The action's office has ended with it.
    int offices = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (cmdline.find("soffice") != std::string::npos &&
            cmdline.find(home().string()) != std::string::npos)
            ++offices;
    }
    EXPECT_EQ(offices, 0);

    // Read back by an office of the test's own.
    spreadsheet::Application checker = spreadsheet::Application::create();
    spreadsheet::Workbook book = checker.openWorkbook(file("out") + "/Out.xls").value();
    spreadsheet::Worksheet data = book.worksheet("Data1").value();
    Texts values;
    for (int32_t c = 2; c <= 4; ++c) {
        const spreadsheet::CellValue v = data.cells(2, c).value().value().value().values.at(0);
        values.push_back(std::to_string(static_cast<int>(v.number)));
    }
    EXPECT_EQ(values, (Texts{"11", "22", "33"}));
    spreadsheet::Worksheet report = book.worksheet("Action Report").value();
    const spreadsheet::CellValue copies = report.cells(5, 3).value().value().value().values.at(0);
    EXPECT_EQ(copies.number, 1);
    book.close(false);
    checker.quit();
}

}  // namespace
}  // namespace report_office_test
