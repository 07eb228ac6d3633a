// The command executor's order and result rules, over a recording book whose commands fail on
// request: stop at the first failure, one log line, the save rules, 1021's own code, 9841.
#include "report_fixture.h"

#include "report/command_executor.h"

#include <map>

namespace {

using report_test::ReportTest;
using namespace report;

// Replays command texts through RunCommandText against a book that writes down calls instead of
// driving a spreadsheet, then compares the call list, the return value and the log. An override
// turns its arguments into one line for run, which records the line before looking up a planned
// failure, so a command that throws still appears in the list. Tests must fill failures before the
// run starts. Expected lists are mostly built by with(), which appends the closing calls.
class RecordingBook : public IBookCommands {
public:
    std::vector<std::string> calls;
    // Keys are the first word of the recorded line, not the method name: "Group" fails
    // Cmd_GoGroup, and "Run" fails both forms of run.
    std::map<std::string, ReportError> failures;  // command name → the error it throws

    void Cmd_GoGroup(const std::string& g, const std::string& p) override { run("Group " + g + "|" + p); }
    void Cmd_NewOutBook() override { run("NewOutBook"); }
    void Cmd_CopySheets() override { run("CopySheets"); }
    void Cmd_CopySheet(const std::string& s) override { run("CopySheet " + s); }
    void Cmd_PrintBook() override { run("PrintBook"); }
    void Cmd_PrintSheet(const std::string& s) override { run("PrintSheet " + s); }
    void Cmd_Run(const std::string& m) override { run("Run " + m); }
    void Cmd_RunWithParam(const std::string& m, const std::string& p) override { run("Run " + m + "|" + p); }
    void Cmd_Show() override { run("Show"); }
    void Cmd_Hide() override { run("Hide"); }
    void Cmd_CloseExcel() override { run("CloseExcel"); }
    void Save() override { run("Save"); }
    void CloseTemplateBook() override { run("CloseTemplateBook"); }
    void UnlockedExcel() override { run("UnlockedExcel"); }

private:
    void run(const std::string& call) {
        calls.push_back(call);
        // Without a blank, find gives npos and substr takes the whole text: "Save" stays "Save",
        // while "CopySheet Missing" becomes "CopySheet".
        const std::string name = call.substr(0, call.find(' '));
        // The entry stays in the map, so a later call of the same name would fail again.
        if (auto it = failures.find(name); it != failures.end()) throw it->second;
    }
};

// Vector comparison includes the order, so a save made after the template book is closed fails the
// tests.
const std::vector<std::string> kEnd = {"Save", "CloseTemplateBook", "UnlockedExcel"};

std::vector<std::string> with(std::vector<std::string> items, const std::vector<std::string>& end = kEnd) {
    items.insert(items.end(), end.begin(), end.end());
    return items;
}

TEST_F(ReportTest, RunsEveryItemThenSavesAndHandsBack) {
    RecordingBook book;
    // One item can make several calls: "#Copy Book" gives NewOutBook and CopySheets. "G1 a b" is
    // split at its first blank, giving "G1" and "a b".
    EXPECT_EQ(RunCommandText(book, "#Copy Book,G1 a b,#Print Sheet S1,#Run M x y,#Hide,#Close"), 0);
    EXPECT_EQ(book.calls, with({"NewOutBook", "CopySheets", "Group G1|a b", "PrintSheet S1",
                                "Run M|x y", "Hide", "CloseExcel"}));
    EXPECT_TRUE(logEntries().empty());
}

TEST_F(ReportTest, EmptyTextStillSaves) {
    for (const char* text : {"", " , ,"}) {
        RecordingBook book;
        EXPECT_EQ(RunCommandText(book, text), 0);
        EXPECT_EQ(book.calls, kEnd);
    }
}

TEST_F(ReportTest, StopsAtAnUnknownItemAndLogsIt) {
    SetCurrentActionName("Daily");
    RecordingBook book;
    EXPECT_EQ(RunCommandText(book, "#Show,#Nonsense,#Hide"), kUnknownCommand);
    // "#Hide" is missing because the run ended at the unknown item, yet the closing calls still
    // happen.
    EXPECT_EQ(book.calls, with({"Show"}));
    const auto lines = logEntries();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("(#Nonsense)"), std::string::npos) << lines[0].text;
    EXPECT_EQ(lines[0].level, kLogError);
    // The failure reaches the caller through the return value; no pending error may be left for
    // later code to pick up.
    EXPECT_EQ(GetPendingError().number, 0);
}

TEST_F(ReportTest, CopyBookWithoutANewBookCopiesNothing) {
    RecordingBook book;
    book.failures.emplace("NewOutBook", ReportError(9860, "too long"));
    EXPECT_EQ(RunCommandText(book, "#Copy Book,#Show"), 9860);
    EXPECT_EQ(book.calls, with({"NewOutBook"}));
}

TEST_F(ReportTest, SaveFailuresCountOnlyAfterWritingCommands) {
    struct Case {
        const char* text;
        int32_t saveError;
        int32_t result;
        size_t logLines;
    } cases[] = {
        {"#Print Book", kBookNotSaved, 0, 0},        // nothing written: the 9844 is dropped
        {"#Copy Sheet S1", kBookNotSaved, kBookNotSaved, 1},
        {"#Print Book", 9843, 9843, 1},              // other save errors always count
        {"#Copy Sheet Missing,#Show", kBookNotSaved, 9845, 1},  // after a failed item: dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // All cases share one fixture, so without this the log count would include lines of
        // earlier cases.
        tolapi::OutputLogClear();
        RecordingBook book;
        book.failures.emplace("Save", ReportError(c.saveError, "save"));
        // In this row both the item and the save fail: the item's 9845 is returned, and the single
        // log line shows that the save error adds none.
        if (std::string(c.text).find("Missing") != std::string::npos)
            book.failures.emplace("CopySheet", ReportError(9845, "no sheet"));
        EXPECT_EQ(RunCommandText(book, c.text), c.result);
        EXPECT_EQ(logEntries().size(), c.logLines);
        // The hand-back must come last even though Save threw.
        EXPECT_EQ(book.calls.back(), "UnlockedExcel");
    }
}

TEST_F(ReportTest, NoSaveWhenTheSpreadsheetProgramDidNotStart) {
    RecordingBook book;
    book.failures.emplace("Show", ReportError(kExcelNotStarted, "no office"));
    EXPECT_EQ(RunCommandText(book, "#Show"), kExcelNotStarted);
    EXPECT_EQ(book.calls, (std::vector<std::string>{"Show", "CloseTemplateBook", "UnlockedExcel"}));
}

TEST_F(ReportTest, NodeErrorsReturnTheNodesOwnCode) {
    RecordingBook book;
    // The error's text carries the real code: "70000" comes back as the number 70000 rather than
    // as kUnitReturnedError.
    book.failures.emplace("Group", ReportError(kUnitReturnedError, "70000"));
    EXPECT_EQ(RunCommandText(book, "G1,G2"), 70000);
    EXPECT_EQ(book.calls, with({"Group G1|"}));
}

TEST_F(ReportTest, EachItemGetsItsOwnCommandTime) {
    int seconds = 0;
    // The clock moves on one second per reading, so the two items get different times just when it
    // is read again for the second one.
    setCommandClockForTest([&] {
        platform::SYSTEMTIME t{};
        t.wYear = 2024;
        t.wMonth = 1;
        t.wDay = 1;
        t.wSecond = static_cast<platform::WORD>(++seconds);
        return t;
    });
    struct StampingBook : RecordingBook {
        void Cmd_Show() override { calls.push_back("Show at " + ExpandFileName("%s", 0)); }
    } book;
    RunCommandText(book, "#Show,#Show");
    ASSERT_GE(book.calls.size(), 2u);
    EXPECT_NE(book.calls[0], book.calls[1]);
}

}  // namespace
