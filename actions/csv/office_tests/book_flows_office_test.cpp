// The book flows with the real spreadsheet program, as a trigger runs them: every output starts
// its own office through "Excel.Application" and quits it; the books are then read back by a
// checking office of the test. One system home and one checking office for the program.
#include "actions/csv/book_flows.h"
#include "actions/csv/csv_texts.h"
#include "actions/csv/workbook_output.h"

#include "shared_office.h"
#include "tol_easy_double.h"

#include "automation/class_registry.h"
#include "spreadsheet/application.h"
#include "spreadsheet/excel_application.h"
#include "spreadsheet/range.h"
#include "spreadsheet/workbook.h"
#include "spreadsheet/worksheet.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <memory>
#include <regex>

#include <sys/resource.h>

namespace actions::csv {
namespace {

namespace fs = std::filesystem;
using spreadsheet::CellValue;

// Handed to OfficeWorkbookFlows in output() as its source of an application, so the output under
// test works in an office apart from g_shared->checker, which makes the books beforehand and reads
// them back afterwards.
automation::DispatchPtr createSpreadsheet() {
    automation::DispatchPtr app;
    automation::createObject(spreadsheet::kExcelApplicationProgId, &app);
    return app;
}

// What a book holds, read back by the checking office.
struct BookContents {
    // The vectors run in parallel: entry i of each one belongs to worksheet i + 1 of the book.
    std::vector<std::string> sheets;
    std::vector<bool> visible;
    // G1 comes last so that a test can compare all but the last value with kData and look at
    // back() alone. It lies outside the output range A1:E10, so it tells whether a sheet is blank
    // or came from an older one.
    std::vector<std::vector<CellValue>> cells;  // per sheet: A1, B1, C1, A2, B2, C2, G1
    std::vector<CellValue> e10;                 // per sheet: E10, inside the range, past the data
};

// Returns a value, so it cannot use the ASSERT macros. A book that does not open records a failure
// and gives empty vectors, which is why callers assert the number of sheets before they index into
// them.
BookContents readBook(const std::string& path) {
    BookContents contents;
    auto book = g_shared->checker.openWorkbook(path);
    EXPECT_TRUE(book.ok()) << path << ": " << book.status().message;
    if (!book.ok()) return contents;
    const int32_t count = book.value().worksheetCount().value();
    for (int32_t i = 1; i <= count; ++i) {
        auto sheet = book.value().worksheet(i).value();
        contents.sheets.push_back(sheet.name().value());
        contents.visible.push_back(sheet.visible().value());
        std::vector<CellValue> cells;
        // The block's six values come row by row, A1 to C1 and then A2 to C2, which is the order
        // of kData.
        const auto block = sheet.range("A1:C2").value().value().value();
        cells = block.values;
        cells.push_back(sheet.range("G1").value().value().value().values[0]);
        contents.cells.push_back(cells);
        contents.e10.push_back(sheet.range("E10").value().value().value().values[0]);
    }
    // The checking office lives on from test to test. A book it still held would reach the next
    // output read-only, as the held-book cases show.
    book.value().close(false);
    return contents;
}

CellValue num(double v) { return CellValue::fromNumber(v); }
CellValue txt(const char* t) { return CellValue::fromText(t); }
// The two records of output() as numbers, row by row. It serves for A1:C2 and, where a time stamp
// takes column A, for B1:D2.
const std::vector<CellValue> kData = {num(1), num(2), num(3), num(4), num(5), num(6)};

class BookFlowsOfficeTest : public ::testing::Test {
protected:
    // Sets the case of a new book without a template, saved as XLS and CSV. Each test changes only
    // the parameters it is about, and must do so before it calls output().
    void SetUp() override {
        setenv("CORVANE_LANGUAGE", "en", 1);
        easy.plainCsvLines = true;  // TolEasy splits the node's lines at commas
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Each test has its own folder. For the held-book cases the name holds a slash, test name
        // then case name, so the folder is nested and create_directories has to make both levels.
        m_dir = g_shared->home->path() / "books" / info->name();
        fs::create_directories(m_dir);
        auto& p = state.Parameter;
        p.SaveFolder = m_dir.string();
        p.FileNameTemplate = "out";
        p.DataKindText = "Logging data";
        p.ItemNamesUsed = kOptionOn;
        p.DataWritePattern = 2;  // one row per record
        p.StartCell = "A1";
        // Five columns by ten rows, larger than the data of three columns by two rows. That leaves
        // E10 as a cell inside the range that no data reach, to show whether the range was
        // cleared.
        p.EndCell = "E10";
        p.XlsForm = kCheckOn;
        p.CsvForm = kCheckOn;
        p.NewBook = kOptionOn;
        p.TemplateFolder = m_dir.string();
        p.TemplateFile = "#";
        state.LogTag = "TolCsv:Out:";
    }
    void TearDown() override {
        unsetenv("CORVANE_LANGUAGE");
        // The overload with an error code keeps a folder that cannot be removed from throwing out
        // of the teardown.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // One trigger's output of two records "1,2,3" and "4,5,6".
    void output() {
        state.TempCsvPath = (m_dir / "15_093012_ZL00007.$$$").string();
        // The stream is a temporary, closed at the end of this statement, so the whole file is on
        // disk before OutputWorkbook reads it. Binary mode keeps each CR LF as written.
        std::ofstream(state.TempCsvPath, std::ios::binary) << "1,2,3\r\n4,5,6\r\n";
        // The state outlives one output and some tests call this twice, so the name left by the
        // previous output is cleared.
        state.ExpandedFileName.clear();
        OfficeWorkbookFlows flows(&createSpreadsheet);
        OutputWorkbook(state, flows);
        EXPECT_FALSE(state.ExcelApplication) << "the output's office is left running";
        EXPECT_FALSE(fs::exists(state.TempCsvPath));
    }

    // A book made by the checking office: sheets by name, hidden ones marked, G1 with the
    // sheet's name, A1 and E10 (inside the output range) with "stale".
    void makeBook(const std::string& path, const std::vector<std::pair<std::string, bool>>& sheets) {
        // A new book starts with one sheet, so the loop below adds one fewer than the list holds:
        // five names need four additions.
        auto book = g_shared->checker.addWorkbook().value();
        auto first = book.worksheet(1).value();
        spreadsheet::Worksheet last = first;
        // Each sheet goes after the one added before it, so the book's order is the order of the
        // list.
        for (size_t i = 1; i < sheets.size(); ++i) last = book.addWorksheetAfter(last).value();
        for (size_t i = 0; i < sheets.size(); ++i) {
            auto sheet = book.worksheet(static_cast<int32_t>(i + 1)).value();
            // A failed ASSERT leaves only this helper, not the test that called it; the test then
            // goes on with the book missing or half made.
            ASSERT_TRUE(sheet.setName(sheets[i].first).ok());
            ASSERT_TRUE(sheet.range("G1").value().setValue(txt(sheets[i].first.c_str())).ok());
            ASSERT_TRUE(sheet.range("A1").value().setValue(txt("stale")).ok());
            ASSERT_TRUE(sheet.range("E10").value().setValue(txt("stale")).ok());
        }
        // Hiding waits until every sheet exists and is filled. A spreadsheet book must keep at
        // least one visible sheet, so the list needs at least one entry marked true.
        for (size_t i = 0; i < sheets.size(); ++i) {
            if (sheets[i].second) continue;
            auto hidden = book.worksheet(static_cast<int32_t>(i + 1)).value().setVisible(false);
            ASSERT_TRUE(hidden.ok()) << hidden.message;
        }
        ASSERT_TRUE(book.saveAs(path).ok());
        book.close(false);
    }

    std::string xls() const { return (m_dir / "out.xls").string(); }
    // Compares whole lines, so the expected text must hold the full path and ending. It searches
    // what the double has gathered at that level, not only the lines of the last output.
    bool logged(uint8_t level, const std::string& line) const {
        const auto lines = easy.linesAt(level);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // Must stay declared before state, which is built with a reference to it: members are made in
    // this order and destroyed in reverse.
    testing::TolEasyDouble easy;
    CsvActionState state{easy};
    fs::path m_dir;
};

TEST_F(BookFlowsOfficeTest, ANewBookReplacesTheTargetOnlyWithTheDataSaved) {
    makeBook(xls(), {{"Old", true}});
    output();
    const BookContents book = readBook(xls());
    ASSERT_EQ(book.sheets.size(), 1u);
    // The end is moved back by one to leave out G1, which the next line checks by itself.
    EXPECT_EQ(std::vector<CellValue>(book.cells[0].begin(), book.cells[0].end() - 1), kData);
    EXPECT_EQ(book.cells[0].back(), CellValue::empty()) << "the old book's cell survived";
    EXPECT_TRUE(logged(kLogInformation, xls() + ",New"));
    // The message after << is evaluated only when the expectation fails, that is when there is a
    // first line to show, so index 0 is never read from an empty list.
    EXPECT_TRUE(easy.linesAt(kLogError).empty()) << easy.linesAt(kLogError)[0];
    EXPECT_FALSE(fs::exists(m_dir / "out~new.xls"));
    std::ifstream copy(m_dir / "out.csv", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), "1,2,3\r\n4,5,6\r\n");
}

TEST_F(BookFlowsOfficeTest, TheTimeStampIsADateCellBesideTheData) {
    state.Parameter.DataWritePattern = 1;  // rows wrapped: the stamp at A1, the data from B1
    state.Parameter.TimeStampUsed = kOptionOn;
    state.Parameter.CsvForm = 0;
    output();
    EXPECT_TRUE(easy.linesAt(kLogError).empty()) << easy.linesAt(kLogError)[0];
    auto book = g_shared->checker.openWorkbook(xls());
    ASSERT_TRUE(book.ok()) << book.status().message;
    auto sheet = book.value().worksheet(1).value();
    const CellValue stamp = sheet.range("A1").value().value().value().values[0];
    EXPECT_TRUE(stamp.kind == CellValue::Kind::Date || stamp.kind == CellValue::Kind::Number);
    // An automation date of this day: days since 1899-12-30.
    const double today = static_cast<double>(std::time(nullptr)) / 86400.0 + 25569.0;
    // 25569 is the number of days from 1899-12-30 to 1970-01-01; noon on 1970-01-02 would give
    // 25570.5. The clock here is in UTC and the stamp may be in local time, so one day of
    // tolerance takes up the time zone.
    EXPECT_NEAR(stamp.number, today, 1.0);
    std::string format = sheet.range("A1").value().numberFormat().value();
    // Format codes can come back in either case, so YYYY and yyyy must both pass.
    std::transform(format.begin(), format.end(), format.begin(), ::tolower);
    EXPECT_NE(format.find("yyyy"), std::string::npos) << format;
    const auto data = sheet.range("B1:D2").value().value().value().values;
    EXPECT_EQ(data, kData);
    book.value().close(false);
}

TEST_F(BookFlowsOfficeTest, AppendMakesTheBookThenAddsABlankSheetEachTime) {
    state.Parameter.NewBook = 0;
    state.Parameter.AppendBook = kOptionOn;
    state.Parameter.CsvForm = 0;
    output();
    EXPECT_TRUE(logged(kLogInformation, xls() + ",New"));
    // The first output had no book to append to and made one; this one finds it and adds a sheet.
    output();
    EXPECT_TRUE(logged(kLogInformation, xls() + ",ADD"));
    const BookContents book = readBook(xls());
    ASSERT_EQ(book.sheets.size(), 2u);
    EXPECT_NE(book.sheets[0], book.sheets[1]);
    for (const auto& cells : book.cells)
        EXPECT_EQ(std::vector<CellValue>(cells.begin(), cells.end() - 1), kData);
    EXPECT_FALSE(fs::exists(m_dir / "out.csv")) << "no CSV copy without the CSV form";
}

TEST_F(BookFlowsOfficeTest, AMissingTemplateGivesABlankBook) {
    state.Parameter.UseTemplate = kOptionOn;
    state.Parameter.TemplateFile = "missing.xlt";
    output();
    // A missing template is reported as a notice and does not stop the output.
    EXPECT_TRUE(logged(kLogNotice, csvTexts().text(kTextNoTemplateFile)));
    const BookContents book = readBook(xls());
    ASSERT_EQ(book.sheets.size(), 1u);
    EXPECT_EQ(book.cells[0].back(), CellValue::empty());
    EXPECT_EQ(std::vector<CellValue>(book.cells[0].begin(), book.cells[0].end() - 1), kData);
}

TEST_F(BookFlowsOfficeTest, ATemplateWithHiddenLeadingSheetsGivesItsFirstVisibleSheetCleared) {
    state.Parameter.UseTemplate = kOptionOn;
    state.Parameter.TemplateFile = "form.xlt";
    makeBook((m_dir / "form.xlt").string(), {{"Hidden1", false},
                                             {"Hidden2", false},
                                             {"Form", true},
                                             {"After1", true},
                                             {"After2", true}});
    output();
    EXPECT_TRUE(easy.linesAt(kLogError).empty()) << easy.linesAt(kLogError)[0];
    const BookContents book = readBook(xls());
    // Of the five sheets only the third is left: the hidden ones before it and the visible ones
    // after it are both gone.
    ASSERT_EQ(book.sheets, std::vector<std::string>{"Form"});
    EXPECT_TRUE(book.visible[0]);
    EXPECT_EQ(book.cells[0].back(), txt("Form")) << "the template's cell outside the range stays";
    EXPECT_EQ(book.e10[0], CellValue::empty()) << "the range is cleared";
    EXPECT_EQ(std::vector<CellValue>(book.cells[0].begin(), book.cells[0].end() - 1), kData);
}

TEST_F(BookFlowsOfficeTest, AppendWithATemplateCopiesItsFirstVisibleSheetAndLeavesTheTemplate) {
    state.Parameter.NewBook = 0;
    state.Parameter.AppendBook = kOptionOn;
    state.Parameter.UseTemplate = kOptionOn;
    state.Parameter.TemplateFile = "form.xlt";
    const fs::path templ = m_dir / "form.xlt";
    makeBook(templ.string(), {{"Hidden1", false}, {"Form", true}, {"Other", true}});
    makeBook(xls(), {{"Data", true}});
    const auto readAll = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Taken after the template is made and before the output. Equal bytes show that the file was
    // not even saved again, which equal sheets alone would not prove.
    const std::string templateBytes = readAll(templ);
    output();
    EXPECT_TRUE(easy.linesAt(kLogError).empty()) << easy.linesAt(kLogError)[0];
    EXPECT_TRUE(logged(kLogInformation, xls() + ",ADD"));
    const BookContents book = readBook(xls());
    ASSERT_EQ(book.sheets.size(), 2u);
    EXPECT_EQ(book.sheets[0], "Data");
    EXPECT_NE(book.sheets[1], "Form") << "the copy is named like a fresh sheet of the book";
    EXPECT_EQ(book.visible, (std::vector<bool>{true, true}));
    EXPECT_EQ(book.cells[1].back(), txt("Form")) << "the copy is of the first visible sheet";
    EXPECT_EQ(book.e10[1], CellValue::empty());
    EXPECT_EQ(std::vector<CellValue>(book.cells[1].begin(), book.cells[1].end() - 1), kData);
    EXPECT_EQ(book.cells[0][0], txt("stale")) << "only the new sheet is written";
    EXPECT_EQ(readAll(templ), templateBytes) << "the template file was changed";
    const BookContents unchanged = readBook(templ.string());
    EXPECT_EQ(unchanged.sheets, (std::vector<std::string>{"Hidden1", "Form", "Other"}));
    EXPECT_EQ(unchanged.visible, (std::vector<bool>{false, true, true}));
}

TEST_F(BookFlowsOfficeTest, AppendWithAMissingTemplateCopiesTheBaseSheetOrTheHiddenLastOne) {
    state.Parameter.NewBook = 0;
    state.Parameter.AppendBook = kOptionOn;
    state.Parameter.UseTemplate = kOptionOn;
    state.Parameter.TemplateFile = "gone.xlt";
    // The mixed case shows that the name is matched without regard to case. The sheet is put first
    // so that G1 tells a copy of it from a copy of the last sheet, "Data".
    makeBook(xls(), {{"bAsE", true}, {"Data", true}});
    output();
    EXPECT_TRUE(logged(kLogNotice, csvTexts().text(kTextNoTemplateFile)));
    EXPECT_TRUE(logged(kLogInformation, xls() + ",ADD"));
    BookContents book = readBook(xls());
    ASSERT_EQ(book.sheets.size(), 3u);
    EXPECT_EQ(book.cells[2].back(), txt("bAsE")) << "the copy is of the BASE sheet";
    EXPECT_EQ(std::vector<CellValue>(book.cells[2].begin(), book.cells[2].end() - 1), kData);
    EXPECT_EQ(book.cells[1][0], txt("stale")) << "only the new sheet is written";

    // Second half: no sheet has the base name now, so the last one is copied although it is
    // hidden, and the copy itself must be visible.
    fs::remove(xls());
    makeBook(xls(), {{"First", true}, {"Last", false}});
    output();
    book = readBook(xls());
    ASSERT_EQ(book.sheets.size(), 3u);
    EXPECT_EQ(book.visible, (std::vector<bool>{true, false, true})) << "the hidden last sheet stays hidden";
    EXPECT_EQ(book.cells[2].back(), txt("Last"));
    EXPECT_EQ(std::vector<CellValue>(book.cells[2].begin(), book.cells[2].end() - 1), kData);
}

// A target book held open by another office: {new, append} x {"Do not save data", "Use Temporary
// Book"} x {XLS, XLS + CSV}. The checking office holds the book; the output's office gets it
// read-only. A CSV copy "9,9,9" lies beside the book before the output.
struct HeldCase {
    const char* name;
    bool append;
    bool skip;     // "Do not save data"; else "Use Temporary Book"
    bool csvForm;  // XLS + CSV; else XLS alone
    // What the CSV copy must hold afterwards: the old "9,9,9" alone, the two new records alone, or
    // the old line followed by the new records.
    enum Copy { Untouched, Replaced, Appended } copy;
};

class HeldBookOfficeTest : public BookFlowsOfficeTest,
                           public ::testing::WithParamInterface<HeldCase> {};

TEST_P(HeldBookOfficeTest, TheHeldBookIsLeftAndTheDataGoWhereTheModeSays) {
    const HeldCase c = GetParam();
    auto& p = state.Parameter;
    p.NewBook = c.append ? 0 : kOptionOn;
    p.AppendBook = c.append ? kOptionOn : 0;
    p.SkipWhenOpen = c.skip ? kOptionOn : 0;
    p.TemporaryWhenOpen = c.skip ? 0 : kOptionOn;
    p.CsvForm = c.csvForm ? kCheckOn : 0;
    makeBook(xls(), {{"Held", true}});
    const fs::path copy = m_dir / "out.csv";
    std::ofstream(copy, std::ios::binary) << "9,9,9\r\n";
    {
        auto held = g_shared->checker.openWorkbook(xls());
        ASSERT_TRUE(held.ok()) << held.status().message;
        // The checking office must have the book for writing, otherwise the output would not meet
        // a book held by another office.
        ASSERT_FALSE(held.value().readOnly().value());
        output();
        // Closed only after the output has run, and before readBook opens the same file again
        // below.
        held.value().close(false);
    }

    const uint32_t text = c.skip ? kTextBookOpenSkipped : kTextBookOpenTemporary;
    EXPECT_TRUE(logged(kLogNotice, xls() + " " + csvTexts().text(text)));
    EXPECT_TRUE(easy.linesAt(kLogError).empty()) << easy.linesAt(kLogError)[0];
    const BookContents held = readBook(xls());
    EXPECT_EQ(held.sheets, std::vector<std::string>{"Held"});
    ASSERT_FALSE(held.cells.empty());
    EXPECT_EQ(held.cells[0][0], txt("stale")) << "the held book was written";

    // The temporary book: named by the time stamp, in the save folder, with the data.
    std::vector<fs::path> others;
    // Takes in everything in the folder but the book and its CSV copy, so a leftover working file
    // would fail the test as well as an unexpected book.
    for (const auto& entry : fs::directory_iterator(m_dir))
        if (entry.path() != xls() && entry.path() != copy) others.push_back(entry.path());
    if (c.skip) {
        EXPECT_TRUE(others.empty()) << others[0];
    } else {
        ASSERT_EQ(others.size(), 1u) << "one temporary book and nothing else";
        const fs::path temp = others[0];
        EXPECT_EQ(temp.extension(), ".xls");
        // "%Y%M%D%h%m%s": year, month, day and hour each after a "_", then minute and second.
        const std::string stem = temp.stem().string();
        // The last group allows one or two digits each for hour, minute and second: 9:05:07
        // without padding gives 957, and 14:25:36 gives 142536.
        EXPECT_TRUE(std::regex_match(stem, std::regex(R"(\d{4}_\d{1,2}_\d{1,2}_\d{3,6})"))) << stem;
        EXPECT_TRUE(logged(kLogInformation, temp.string() + ",New"));
        const BookContents book = readBook(temp.string());
        ASSERT_EQ(book.sheets.size(), 1u);
        EXPECT_EQ(std::vector<CellValue>(book.cells[0].begin(), book.cells[0].end() - 1), kData);
    }

    std::ifstream in(copy, std::ios::binary);
    const std::string copied(std::istreambuf_iterator<char>(in), {});
    const std::string data = "1,2,3\r\n4,5,6\r\n";
    switch (c.copy) {
        case HeldCase::Untouched:
            EXPECT_EQ(copied, "9,9,9\r\n");
            break;
        case HeldCase::Replaced:
            EXPECT_EQ(copied, data);
            break;
        case HeldCase::Appended:
            EXPECT_EQ(copied, "9,9,9\r\n" + data);
            break;
    }
}

// All eight combinations. Skipping concerns the book alone: with the CSV form on, the copy still
// gets the data, replaced in new mode and extended in append mode. The case names become part of
// the test names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Matrix, HeldBookOfficeTest,
    ::testing::Values(HeldCase{"NewSkipXls", false, true, false, HeldCase::Untouched},
                      HeldCase{"NewSkipXlsCsv", false, true, true, HeldCase::Replaced},
                      HeldCase{"NewTemporaryXls", false, false, false, HeldCase::Untouched},
                      HeldCase{"NewTemporaryXlsCsv", false, false, true, HeldCase::Replaced},
                      HeldCase{"AppendSkipXls", true, true, false, HeldCase::Untouched},
                      HeldCase{"AppendSkipXlsCsv", true, true, true, HeldCase::Appended},
                      // The temporary book's data reach the held book's CSV copy either way.
                      HeldCase{"AppendTemporaryXls", true, false, false, HeldCase::Appended},
                      HeldCase{"AppendTemporaryXlsCsv", true, false, true, HeldCase::Appended}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace actions::csv
