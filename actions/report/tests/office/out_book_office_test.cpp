// The output book's lifecycle against a real office, with the sheet commands as a double: new and
// continued books, the never-delete rules, an unopenable template, a killed office between two
// texts, "#Close" without an office, groups and read-only books through the executor.
#include "office_sheet_parts.h"

#include "report/routines.h"

#include "tolapi/system_log.h"

#include <sys/stat.h>
#include <unistd.h>

namespace report_office_test {
namespace {

// One report action's book and application.
struct Action {
    CExcelApp excel;
    OfficeSheetParts parts;
    COutBook book{excel, &parts};
    Action(const std::string& folder, const std::string& pattern, const std::string& templ) {
        book.Init(folder, pattern, templ, folder);
    }
    ~Action() { book.DeleteObject(); }
};

class OutBookOfficeTest : public ReportOfficeTest {
protected:
    void SetUp() override {
        ReportOfficeTest::SetUp();
        std::filesystem::create_directories(dir() / "out");
        m_template = file("Day.xlt");
    }
    std::string out(const std::string& name) const { return (dir() / "out" / name).string(); }
    void makeDayTemplate(CExcelApp& excel) {
        makeTemplate(excel, m_template, {"Day1", "Day2", "Day3"});
    }
    std::string m_template;
};

TEST_F(OutBookOfficeTest, NewBooksAreMadeFromTheTemplateAndNeverReplaceABook) {
    {
        Action action((dir() / "out").string(), "Rep%n", m_template);
        makeDayTemplate(action.excel);

        // No remembered book: "#Show" makes book 1 from the template, holding only the Action
        // Report sheet, saved at once under the pattern's name (".xls" added).
        EXPECT_EQ(action.book.Cmd_ActionGo("#Show", "Node1"), 0);
        EXPECT_EQ(action.book.WriteActionNodeName(), "Node1");
        EXPECT_EQ(action.book.OutBookPath(), out("Rep1.xls"));
        EXPECT_TRUE(std::filesystem::exists(out("Rep1.xls")));
        EXPECT_EQ(sheetNames(action.book.OutBook()), std::vector<std::string>{kActionReportSheetName});
        EXPECT_FALSE(action.excel.IsLocked()) << "handed back after the text";
        EXPECT_EQ(readFile(out("Rep%n.xls.INI")), "LastBookName=Rep1.xls\r\nLastBookNo=1\r\n");

        // "#Copy Sheet" writes into book 1; "#New Book" saves and closes it and makes book 2.
        EXPECT_EQ(action.book.Cmd_ActionGo("#Copy Sheet S1,#New Book", ""), 0);
        EXPECT_EQ(action.book.OutBookPath(), out("Rep2.xls"));

        // A file already at book 3's place is kept: the number moves on to book 4.
        std::filesystem::copy_file(out("Rep1.xls"), out("Rep3.xls"));
        const std::string third = readFile(out("Rep3.xls"));
        EXPECT_EQ(action.book.Cmd_ActionGo("#New Book", ""), 0);
        EXPECT_EQ(action.book.OutBookPath(), out("Rep4.xls"));
        EXPECT_TRUE(readFile(out("Rep3.xls")) == third) << "book 3 was replaced";
        EXPECT_EQ(readFile(out("Rep%n.xls.INI")), "LastBookName=Rep4.xls\r\nLastBookNo=4\r\n");
    }
    // Book 1 kept what "#Copy Sheet" wrote before it was closed.
    {
        Action reader((dir() / "out").string(), "Rep%n", m_template);
        reader.excel.ForkExcel();
        const DispatchPtr first = reader.excel.OpenWorkbook(out("Rep1.xls"));
        const DispatchPtr sheet = xl::getObject(first, "Worksheets", {Variant(kActionReportSheetName)});
        EXPECT_EQ(cellText(sheet, "B1"), "S1");
    }

    // A pattern without "%n" names the same book twice a day: the second "#New Book" fails with
    // 9844 and the first book stays as it was.
    {
        Action daily((dir() / "out").string(), "Daily.xls", m_template);
        EXPECT_EQ(daily.book.Cmd_ActionGo("#New Book", ""), 0);
        EXPECT_EQ(daily.book.Cmd_ActionGo("#Copy Sheet S2", ""), 0);
        EXPECT_EQ(daily.book.Cmd_ActionGo("#New Book", ""), kBookNotSaved);
        EXPECT_FALSE(daily.book.OutBook()) << "no book is held after the failure";
        // The first book is still there with what was written into it.
        const DispatchPtr kept = daily.excel.OpenWorkbook(out("Daily.xls"));
        EXPECT_EQ(cellText(xl::getObject(kept, "Worksheets", {Variant(kActionReportSheetName)}), "B1"),
                  "S2");
        EXPECT_EQ(logWith("Unable to save Output Book.").size(), 1u);
    }
}

TEST_F(OutBookOfficeTest, ContinuesTheRememberedBookAndSurvivesAKilledOffice) {
    Action action((dir() / "out").string(), "Book%n.xls", m_template);
    makeDayTemplate(action.excel);
    ASSERT_EQ(action.book.Cmd_ActionGo("#New Book,#Copy Sheet first", ""), 0);
    ASSERT_EQ(action.book.OutBookPath(), out("Book1.xls"));

    // The office goes away between two texts: the book is forgotten unsaved, a new office starts
    // and the book is reopened from its file, which holds the last save.
    const std::vector<int> before = officePids();
    killOffices();
    EXPECT_EQ(action.book.Cmd_ActionGo("#Show", ""), 0);
    EXPECT_EQ(officePids().size(), 1u);
    EXPECT_NE(officePids(), before);
    EXPECT_EQ(action.book.OutBookPath(), out("Book1.xls"));
    EXPECT_EQ(cellText(action.book.ActionReportSheet(), "B1"), "first");

    // "#Close" saves and ends the office; "#Close" again with no office starts nothing.
    EXPECT_EQ(action.book.Cmd_ActionGo("#Copy Sheet second,#Close", ""), 0);
    for (int i = 0; i < 100 && !officePids().empty(); ++i) usleep(50 * 1000);
    EXPECT_TRUE(officePids().empty());
    EXPECT_EQ(action.book.Cmd_ActionGo("#Close", ""), 0);
    EXPECT_TRUE(officePids().empty());

    // A restarted action continues book 1 from the state file.
    Action restarted((dir() / "out").string(), "Book%n.xls", m_template);
    EXPECT_EQ(restarted.book.Cmd_ActionGo("#Show", ""), 0);
    EXPECT_EQ(restarted.book.OutBookPath(), out("Book1.xls"));
    EXPECT_EQ(cellText(restarted.book.ActionReportSheet(), "B1"), "second");
    restarted.book.DeleteObject();

    // A remembered book whose Action Report sheet is broken is kept; the next number is made.
    {
        Action fixer((dir() / "out").string(), "Book%n.xls", m_template);
        fixer.excel.ForkExcel();
        const DispatchPtr book = fixer.excel.OpenWorkbook(out("Book1.xls"));
        setCell(xl::getObject(book, "Worksheets", {Variant(kActionReportSheetName)}), "A1", "broken");
        xl::call(book, "Save");
    }
    const std::string broken = readFile(out("Book1.xls"));
    Action again((dir() / "out").string(), "Book%n.xls", m_template);
    EXPECT_EQ(again.book.Cmd_ActionGo("#Show", ""), 0);
    EXPECT_EQ(again.book.OutBookPath(), out("Book2.xls"));
    EXPECT_TRUE(readFile(out("Book1.xls")) == broken) << "the broken book was replaced";
}

TEST_F(OutBookOfficeTest, TemplateGroupsAndReadOnlyBooksThroughTheExecutor) {
    // A template that cannot be opened: 9842 on every command that needs it.
    {
        Action missing((dir() / "out").string(), "M%n", file("NoSuch.xlt"));
        for (const char* text : {"#New Book", "#Show", "G1"})
            EXPECT_EQ(missing.book.Cmd_ActionGo(text, ""), kTemplateNotOpened) << text;
        EXPECT_FALSE(std::filesystem::exists(out("M1.xls")));
    }

    Action action((dir() / "out").string(), "G%n", m_template);
    makeDayTemplate(action.excel);
    action.parts.areas = {{"G1", 0}, {"g1", 70000}, {"G1", 0}, {"G2", 0}};

    // The second area of G1 fails with a node's code 70000: that is the result, the third is
    // not run. A group without areas: 9852.
    EXPECT_EQ(action.book.Cmd_ActionGo("G1 p", ""), 70000);
    EXPECT_EQ(action.parts.calls,
              (std::vector<std::string>{"Selectors.Init", "Area 1|p", "Area 2|p"}));
    EXPECT_EQ(action.book.Cmd_ActionGo("G9", ""), kGroupNotFound);
    action.parts.calls.clear();
    EXPECT_EQ(action.book.Cmd_ActionGo("G2 x", ""), 0);
    EXPECT_EQ(action.parts.calls, std::vector<std::string>{"Area 4|x"}) << "areas stay loaded";

    // A book whose file lost its write bit: a text that wrote nothing drops the save failure, one
    // that wrote reports 9844 and logs it.
    ASSERT_EQ(action.book.Cmd_ActionGo("#New Book", ""), 0);
    const std::string path = action.book.OutBookPath();
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    tolapi::OutputLogClear();
    EXPECT_EQ(action.book.Cmd_ActionGo("#Print Book", ""), 0);
    EXPECT_TRUE(logWith("Unable to save Output Book.").empty());
    EXPECT_EQ(action.book.Cmd_ActionGo("#Copy Sheet X", ""), kBookNotSaved);
    EXPECT_EQ(logWith("Unable to save Output Book.").size(), 1u);
    ::chmod(path.c_str(), 0644);
}

}  // namespace
}  // namespace report_office_test
