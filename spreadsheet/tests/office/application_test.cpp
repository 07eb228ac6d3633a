// The application: printing to PDF, macros with arguments, pictures, a killed office noticed and a
// new one started, the switches.
#include "office_fixture.h"

#include "spreadsheet/area_carrier.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <csignal>

namespace spreadsheet_test {
namespace {

using spreadsheet::Application;
using spreadsheet::CellValue;
using spreadsheet::ErrorCode;
using spreadsheet::Workbook;
using spreadsheet::Worksheet;

class ApplicationTest : public OfficeTest {};

TEST_F(ApplicationTest, PrintsOneSheetToPdfWhenTheSettingNamesAFolder) {
    Workbook book = newBook();
    Worksheet first = VALUE(book.worksheet(1));
    ASSERT_OK(VALUE(first.cells(1, 1)).setValue(CellValue::fromText("printed")));
    Worksheet second = VALUE(book.addWorksheet());
    ASSERT_OK(second.setName("Other"));
    ASSERT_OK(VALUE(second.cells(1, 1)).setValue(CellValue::fromText("other")));
    const std::string folder = file("pdf");
    setenv("CORVANE_PRINT_TO_PDF", folder.c_str(), 1);
    const auto status = first.printOut(1, true);
    const auto again = first.printOut(1, true);
    unsetenv("CORVANE_PRINT_TO_PDF");
    ASSERT_OK(status);
    ASSERT_OK(again);
    std::vector<std::string> pdfs;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        pdfs.push_back(entry.path().string());
    ASSERT_EQ(pdfs.size(), 2u);  // a second print does not overwrite the first
    for (const auto& pdf : pdfs) {
        const std::string bytes = readFile(pdf);
        EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
        // One sheet: one page.
        size_t pages = 0;
        for (size_t at = bytes.find("/Type/Page"); at != std::string::npos;
             at = bytes.find("/Type/Page", at + 1))
            if (bytes.compare(at, 11, "/Type/Pages") != 0) ++pages;
        EXPECT_EQ(pages, 1u) << pdf;
    }
    EXPECT_EQ(first.printOut(0, true).code, ErrorCode::InvalidArgument);
}

TEST_F(ApplicationTest, RunsABasicMacroWithAnArgument) {
    Workbook book = newBook();
    ASSERT_OK(book.addBasicModuleForTest(
        "Module1",
        "Function Stamp(text As String) As String\n"
        "  ThisComponent.Sheets(0).getCellByPosition(1, 1).setString(\"got \" & text)\n"
        "  Stamp = \"done \" & text\n"
        "End Function\n"
        "Sub NoArgs\n"
        "  ThisComponent.Sheets(0).getCellByPosition(0, 0).setValue(42)\n"
        "End Sub\n"));
    const std::string path = file("macros.ods");
    ASSERT_OK(book.saveAs(path));
    ASSERT_OK(book.close(false));
    Workbook again = VALUE(app().openWorkbook(path));
    ASSERT_OK(again.activate());
    auto result = VALUE(app().run("Stamp", {CellValue::fromText("param")}));
    EXPECT_EQ(result, CellValue::fromText("done param"));
    Worksheet sheet = VALUE(again.worksheet(1));
    EXPECT_EQ(CELL(VALUE(VALUE(sheet.cells(2, 2)).value()), 0, 0),
              CellValue::fromText("got param"));
    // A book name before "!" and a module name are accepted.
    EXPECT_TRUE(app().run("macros.ods!Module1.NoArgs").ok());
    EXPECT_EQ(CELL(VALUE(VALUE(sheet.cells(1, 1)).value()), 0, 0), CellValue::fromNumber(42));
    EXPECT_EQ(app().run("Missing").status().code, ErrorCode::NotFound);
    // Names that are no plain identifiers never reach a script address.
    EXPECT_EQ(app().run("Stamp?language=Python").status().code, ErrorCode::NotFound);
    // A shape's click macro, without the book part.
    const std::string jpeg = file("button.jpg");
    writeJpeg(jpeg);
    auto button = VALUE(sheet.insertPicture(jpeg));
    ASSERT_OK(button.setOnAction("macros.ods!NoArgs"));
    EXPECT_EQ(VALUE(button.onAction()), "Module1.NoArgs");
    EXPECT_EQ(button.setOnAction("Nothing").code, ErrorCode::NotFound);
}

TEST_F(ApplicationTest, PicturesArePlacedListedAndDeleted) {
    Workbook book = newBook();
    Worksheet sheet = VALUE(book.worksheet(1));
    const std::string jpeg = file("p.jpg");
    writeJpeg(jpeg);
    ASSERT_OK(VALUE(sheet.cells(3, 3)).select());
    auto picture = VALUE(sheet.insertPicture(jpeg));
    // Placed at the selected cell in its own proportions (16 x 8 pixels).
    EXPECT_NEAR(VALUE(picture.left()), VALUE(VALUE(sheet.cells(3, 3)).left()), 0.5);
    EXPECT_NEAR(VALUE(picture.top()), VALUE(VALUE(sheet.cells(3, 3)).top()), 0.5);
    EXPECT_NEAR(VALUE(picture.width()) / VALUE(picture.height()), 2.0, 0.05);
    EXPECT_EQ(VALUE(picture.kind()), spreadsheet::ShapeKind::Picture);
    EXPECT_EQ(picture.progId().status().code, ErrorCode::NotFound);
    auto second = VALUE(sheet.insertPicture(jpeg));
    ASSERT_OK(second.setLeft(300));
    EXPECT_EQ(VALUE(VALUE(second.topLeftCell()).column()),
              VALUE(VALUE(sheet.cells(1, 1)).column()) +
                  static_cast<int32_t>(300 / VALUE(VALUE(sheet.cells(1, 1)).width())));
    auto area = VALUE(sheet.range("F10:G12"));
    ASSERT_TRUE(spreadsheet::addActionArea(sheet, area, "RangeSelectInfo2", "x").ok());
    EXPECT_EQ(VALUE(sheet.pictureCount()), 2);
    EXPECT_EQ(VALUE(sheet.shapeCount()), 3);
    ASSERT_OK(VALUE(sheet.picture(1)).remove());
    EXPECT_EQ(VALUE(sheet.pictureCount()), 1);
    EXPECT_EQ(sheet.insertPicture(file("missing.jpg")).status().code, ErrorCode::NotFound);
    // Hiding and showing keeps a shape where it was.
    auto left = VALUE(second.left());
    ASSERT_OK(second.setVisible(false));
    EXPECT_FALSE(VALUE(second.visible()));
    ASSERT_OK(second.setVisible(true));
    EXPECT_TRUE(VALUE(second.visible()));
    EXPECT_NEAR(VALUE(second.left()), left, 0.5);
    // A name taken by another shape cannot carry a new action area.
    EXPECT_EQ(spreadsheet::addActionArea(sheet, area, "RangeSelectInfo2", "y").status().code,
              ErrorCode::InvalidArgument);
}

// The value of `name` in the environment process `pid` started with; empty when it has none.
std::string environmentValue(int pid, const std::string& name) {
    const std::string environment = readFile("/proc/" + std::to_string(pid) + "/environ");
    const std::string key = name + "=";
    for (size_t start = 0; start < environment.size();) {
        const size_t end = std::min(environment.find('\0', start), environment.size());
        if (environment.compare(start, key.size(), key) == 0)
            return environment.substr(start + key.size(), end - start - key.size());
        start = end + 1;
    }
    return {};
}

TEST_F(ApplicationTest, AKilledOfficeIsNoticedAndANewOneStarts) {
    std::filesystem::path tempDir;
    {
        Application own = Application::create();
        EXPECT_FALSE(own.running());
        Workbook book = VALUE(own.addWorkbook());
        ASSERT_TRUE(own.running());
        ASSERT_GT(own.officePidForTest(), 0);
        // The office keeps its temporary files in a folder of its own, not in the shared /tmp.
        tempDir = environmentValue(own.officePidForTest(), "TMPDIR");
        ASSERT_FALSE(tempDir.empty());
        EXPECT_TRUE(std::filesystem::is_directory(tempDir)) << tempDir;
        EXPECT_NE(tempDir.parent_path(), std::filesystem::path("/tmp")) << tempDir;
        ::kill(own.officePidForTest(), SIGKILL);  // the user's office crashed or was ended
        // The next call notices: no hang, a clean error, the book's application is gone.
        EXPECT_EQ(book.name().status().code, ErrorCode::OfficeGone);
        EXPECT_FALSE(book.applicationAlive());
        EXPECT_FALSE(own.running());
        EXPECT_EQ(own.workbookCount().status().code, ErrorCode::OfficeGone);
        ASSERT_OK(own.quit());
    }
    // What the killed office left in its temporary folder went with the application.
    EXPECT_FALSE(std::filesystem::exists(tempDir)) << tempDir;
    // A new application starts a new office.
    Application next = Application::create();
    Workbook fresh = VALUE(next.addWorkbook());
    EXPECT_TRUE(VALUE(fresh.worksheetCount()) >= 1);
    ASSERT_OK(next.quit());
    EXPECT_FALSE(next.running());
    EXPECT_EQ(fresh.name().status().code, ErrorCode::ObjectGone);
}

// True once the process `pid` has no address space left (its command line reads empty): what a
// program looking at the process table sees of a process that was killed.
bool memoryReleased(int pid) {
    return readFile("/proc/" + std::to_string(pid) + "/cmdline").empty();
}

TEST_F(ApplicationTest, AKilledOfficeIsSeenGoneOnceItsMemoryIsReleased) {
    // A killed office exits for a while (its threads end, its memory and files are let go)
    // before it becomes a zombie; a program that saw it go must not find it running in between.
    for (int round = 0; round < 2; ++round) {
        Application own = Application::create();
        Workbook book = VALUE(own.addWorkbook());
        const int pid = own.officePidForTest();
        ASSERT_GT(pid, 0);
        ::kill(pid, SIGKILL);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!memoryReleased(pid) && std::chrono::steady_clock::now() < deadline) {
        }
        ASSERT_TRUE(memoryReleased(pid));
        EXPECT_FALSE(own.running()) << "round " << round;
        EXPECT_EQ(own.workbookCount().status().code, ErrorCode::OfficeGone) << "round " << round;
        ASSERT_OK(own.quit());
    }
}

TEST_F(ApplicationTest, ACallIntoAHungOfficeEndsItInsteadOfBlocking) {
    Application own = Application::create();
    Workbook book = VALUE(own.addWorkbook());
    const int pid = own.officePidForTest();
    ASSERT_GT(pid, 0);
    own.setCallTimeoutForTest(1500);
    EXPECT_TRUE(stopProcess(pid));  // the office stops answering
    EXPECT_EQ(book.worksheetCount().status().code, ErrorCode::OfficeGone);
    EXPECT_FALSE(own.running());
    ::kill(pid, SIGKILL);  // in case the watchdog did not end it
    ASSERT_OK(own.quit());
}

TEST_F(ApplicationTest, SwitchesKeepTheirValuesAndBlankBooksTheirSheetCount) {
    ASSERT_OK(app().setScreenUpdating(false));
    ASSERT_OK(app().setDisplayAlerts(false));
    ASSERT_OK(app().setInteractive(false));
    Workbook locked = newBook();
    ASSERT_OK(VALUE(locked.worksheet(1)).cells(1, 1).value().setValue(CellValue::fromNumber(1)));
    EXPECT_FALSE(VALUE(app().screenUpdating()));
    EXPECT_FALSE(VALUE(app().displayAlerts()));
    EXPECT_FALSE(VALUE(app().interactive()));
    ASSERT_OK(app().setInteractive(true));
    ASSERT_OK(app().setDisplayAlerts(true));
    ASSERT_OK(app().setScreenUpdating(true));
    EXPECT_TRUE(VALUE(app().screenUpdating()));
    EXPECT_FALSE(VALUE(app().visible()));
    ASSERT_OK(app().setSheetsInNewWorkbook(3));
    Workbook three = newBook();
    EXPECT_EQ(VALUE(three.worksheetCount()), 3);
    ASSERT_OK(app().setSheetsInNewWorkbook(1));
    EXPECT_EQ(app().setSheetsInNewWorkbook(0).code, ErrorCode::InvalidArgument);
}

}  // namespace
}  // namespace spreadsheet_test
