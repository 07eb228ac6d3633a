// The report action as a loaded project runs it: the module installed under "Content", an action of
// the project using it with its parameter text, TOLLAN.EXE making the action's driver
// (`ITollanAttachment`: `Parameter`, `InitAction`) when the project loads, and command texts written
// to the action's device through TolEasy as a panel sends them. The module lives in the server's
// process with an office of its own; the node program's words land in the book it saves.
#include "area_book_double.h"

#include "plant_fixture.h"

#include "report/action_content.h"
#include "report/easy_functions.h"
#include "report/out_book.h"

#include "spreadsheet/application.h"
#include "spreadsheet/excel_application.h"
#include "toleasy/toleasy.h"
#include "tolapi/system_log.h"

#include "automation/class_registry.h"
#include "platform/system_home.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

namespace report_office_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

constexpr const char* kAction = "Rep";
// Sheets besides the area's, so that copying every template sheet takes a while.
constexpr int kFillerSheets = 40;

fs::path outFolder(const fs::path& home) { return home / "out"; }
fs::path templatePath(const fs::path& home) { return home / "template.xls"; }

// The pids of the offices started for this suite's system home.
std::vector<pid_t> officesOf(const fs::path& home) {
    std::vector<pid_t> pids;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        const std::string cmdline((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        if (cmdline.find("soffice.bin") != std::string::npos &&
            cmdline.find(home.string()) != std::string::npos)
            pids.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return pids;
}

class ReportProjectTest : public toleasy_test::PlantTest {
protected:
    static void SetUpTestSuite() {
        // What the installer lays out beside the module and the classes it creates.
        addInstallStepForTest([] {
            const fs::path install = platform::installDir();
            fs::create_directories(install / "Content/TolExRpt");
            fs::copy_file(REPORT_ACTION_REPORT_BOOK,
                          install / "Content/TolExRpt" / report::kActionReportBookFile);
            fs::create_symlink(REPORT_TOLEASY_LIBRARY, install / report::kEasyLibraryFile);
            fs::create_symlink(REPORT_PANEL_LIBRARY, install / "TolPrPnl.dll");
            ASSERT_EQ(automation::registerServerLibrary(spreadsheet::spreadsheetLibraryPath()),
                      automation::S_OK);
            ASSERT_EQ(automation::registerServerLibrary(REPORT_RANGESELECT_MODULE),
                      automation::S_OK);
        });
        // Template, output folder, book name, write method 0, settings sheet name.
        addActionForTest({kAction, report::kActionProgId, REPORT_MODULE_LIBRARY,
                          [](const fs::path& home) {
                              return templatePath(home).string() + "," +
                                     outFolder(home).string() + ",Out.xls,0," + kAction;
                          }});
        PlantTest::SetUpTestSuite();
        if (HasFatalFailure()) return;
        fs::create_directories(outFolder(home()));
        // Data%n with a device area of three words over B2:D3 (a row per run), and filler sheets.
        std::vector<std::string> sheets{"Data%n"};
        for (int i = 1; i <= kFillerSheets; ++i) sheets.push_back("Fill" + std::to_string(i));
        makeAreaTemplate(templatePath(home()).string(), sheets,
                         {{"Data%n", "B2:D3",
                           {{"GroupName", "GROUP1"}, {"WriteDataType", "0"}, {"DeviceName", "D100"},
                            {"DeviceNumber", "3"}, {"DeviceType", "2"}, {"NodeName", "PRESS1"},
                            {"GroupInOrder", "1"}}}},
                         [](spreadsheet::Workbook& book) {
                             spreadsheet::CellBlock block(50, 20);
                             for (size_t i = 0; i < block.values.size(); ++i)
                                 block.values[i] = spreadsheet::CellValue::fromNumber(double(i));
                             for (int i = 1; i <= kFillerSheets; ++i)
                                 book.worksheet("Fill" + std::to_string(i))
                                     .value()
                                     .range("A2:T51")
                                     .value()
                                     .setValue(block);
                         });
    }

    void SetUp() override {
        PlantTest::SetUp();
        m_handle = CreateTollanHandle();
        ASSERT_NE(m_handle, 0u);
    }
    void TearDown() override {
        if (m_handle != 0) DeleteTollanHandle(m_handle);
        // The server's and the module's log lines tell why a text failed.
        if (HasFailure()) {
            tolapi::OutputLog(64, "report.project: ", "end of test");
            tolapi::CLog* log = tolapi::GetLogSystemCtrl();
            log->Lock();
            for (int n = 1; n <= log->GetHaveCount(); ++n)
                if (const tolapi::CLogRecord* record = log->GetOldLog(n)) std::cerr << record->Text() << "\n";
            log->Unlock();
        }
    }

    // A command text written to the action's device as the command panel sends it: the module's
    // WriteAction result comes back as the write's code.
    int32_t send(const std::string& text) {
        char me[32] = {};
        EXPECT_EQ(EasyGetMyIPAdr(me, sizeof me), 0);
        return WriteDeviceStrDM(m_handle, me, kAction, text.c_str(),
                                static_cast<uint32_t>(text.size()));
    }
    void words(uint16_t a, uint16_t b, uint16_t c) {
        const uint16_t values[] = {a, b, c};
        ASSERT_EQ(WriteDevice16("PRESS1", "D100", values, 3), 0);
    }

    // What the saved book holds, read by an office of the test's own: its sheet names and the
    // numbers in B..D of rows 2 and 3 of Data1.
    struct SavedBook {
        Texts sheets;
        Texts row2, row3;
    };
    static SavedBook saved() {
        SavedBook out;
        spreadsheet::Application checker = spreadsheet::Application::create();
        spreadsheet::Workbook book =
            checker.openWorkbook((outFolder(home()) / "Out.xls").string()).value();
        for (int32_t i = 1; i <= book.worksheetCount().value(); ++i)
            out.sheets.push_back(book.worksheet(i).value().name().value());
        spreadsheet::Worksheet data = book.worksheet("Data1").value();
        for (int32_t c = 2; c <= 4; ++c) {
            for (auto [row, values] : {std::pair{2, &out.row2}, std::pair{3, &out.row3}}) {
                const spreadsheet::CellValue v =
                    data.cells(row, c).value().value().value().values.at(0);
                values->push_back(v.kind == spreadsheet::CellValue::Kind::Number
                                      ? std::to_string(static_cast<int>(v.number))
                                      : v.text);
            }
        }
        book.close(false);
        checker.quit();
        return out;
    }

    uint32_t m_handle = 0;
};

// One test: the steps build on the book the action keeps between texts.
TEST_F(ReportProjectTest, TextsWrittenToTheActionFillItsBookAndAKilledOfficeIsReplaced) {
    // The first text starts the action's office and makes Out.xls of every template sheet (Data1,
    // the fillers, Action Report), the node's words in the first row of Data1's area.
    words(11, 22, 33);
    ASSERT_EQ(send("#Copy Book,GROUP1"), 0);
    ASSERT_EQ(officesOf(home()).size(), 1u);
    const pid_t first = officesOf(home()).front();

    // The office killed while every template sheet is being copied: that text fails; the book
    // saved by the first text is what remains.
    std::atomic<bool> killed{false};
    std::thread killer([&] {
        std::this_thread::sleep_for(500ms);
        killed = ::kill(first, SIGKILL) == 0;
    });
    const auto start = std::chrono::steady_clock::now();
    const int32_t copyResult = send("#Copy Sheets");
    const auto took = std::chrono::steady_clock::now() - start;
    killer.join();
    ASSERT_TRUE(killed);
    EXPECT_NE(copyResult, 0) << "the copies ended within "
                             << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                             << " ms, before the office was killed";
    // The failing step's own code, never a later step's "object not set" on the forgotten book.
    EXPECT_NE(copyResult, 91);
    // The book's name is fixed and taken: a new book cannot be made in the new office.
    EXPECT_EQ(send("#Copy Book,GROUP1"), report::kBookNotSaved);

    // The next text starts a new office and continues the saved book: the area's second row of
    // Data1 (the killed text's copies, Data2 among them, were never saved).
    words(44, 55, 66);
    EXPECT_EQ(send("GROUP1"), 0);
    const std::vector<pid_t> now = officesOf(home());
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now.front(), first);
    // "#Close" saves the book and ends the action's office.
    EXPECT_EQ(send("#Close"), 0);
    EXPECT_TRUE(officesOf(home()).empty());
    const SavedBook book = saved();
    EXPECT_EQ(book.row2, (Texts{"11", "22", "33"}));
    EXPECT_EQ(book.row3, (Texts{"44", "55", "66"}));
    Texts sheets{"Data1"};
    for (int i = 1; i <= kFillerSheets; ++i) sheets.push_back("Fill" + std::to_string(i));
    sheets.push_back("Action Report");
    EXPECT_EQ(book.sheets, sheets);
}

}  // namespace
}  // namespace report_office_test
