// The action object's decisions with the TolEasy double and scripted seams: init and delete,
// ReadAction's sizes, a trigger's steps and log lines, and the settings sheet's page loop.
#include "actions/csv/csv_action.h"

#include "actions/csv/csv_texts.h"
#include "platform/message_box_recorder.h"
#include "testing/system_home.h"
#include "tol_easy_double.h"

#include "automation/safe_array.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

namespace actions::csv {
namespace {

using actions::testing::arrayOf;
using actions::testing::TolEasyDouble;
using automation::Variant;
namespace fs = std::filesystem;

// Drives CsvAction without a node, a spreadsheet program or real settings pages. TolEasyDouble
// records log lines and handles, wire swaps the fetch and the workbook write for recorders, and a
// fixed clock keeps file names predictable. A typical trigger test packs a record with
// parameterText, hands it to Parameter, calls WriteAction with the file number in element 0, and
// then compares outPuts, workbooks and the log. The sheet tests feed ScriptedPages a list of steps
// and compare the order of the page calls.
constexpr LocalTime kInstant{2024, 5, 7, 9, 30, 5};

// One call of the fetch seam. The tag is copied at the moment of the call, so a test with two
// actions can tell which of them made it.
struct OutPutCall {
    std::string node;
    std::string target;
    std::string tag;
};

class CsvActionTest : public testing_support::SystemHomeTest {
protected:
    CsvActionTest() : action(easy) {}

    void SetUp() override {
        SystemHomeTest::SetUp();
        // The fixed year is what turns the template "OUT%Y" into "OUT_2024" in the expected paths.
        action.state().clock = [] { return kInstant; };
        wire(action);
    }

    // Records the fetches and workbook writes of an action instead of reaching a node.
    void wire(CsvAction& a) {
        a.setDataOutPut([this](CsvAction& self, const std::string& node, std::string& target) {
            // Comparing addresses tells the two kinds of fetch apart. For a workbook the action
            // passes its own TempCsvPath, and the stub has to choose a path and create the file.
            // For CSV only, target already holds the output path and no file is made.
            if (&target == &self.state().TempCsvPath) {
                target = (home() / "temp.$$$").string();
                std::ofstream(target) << "1,2\r\n";
            }
            outPuts.push_back({node, target, self.state().LogTag});
            return fetchResult;
        });
        a.setOutputWorkbook([this](CsvAction&) { ++workbooks; });
    }

    // Takes the record by value because MakeParameter may write into it; the caller's copy stays
    // as it was and can be changed and packed again.
    std::string parameterText(CsvActionParameter p) { return MakeParameter(easy, p); }

    // The smallest record that makes a trigger fetch: pattern 1, because pattern 0 merely shows a
    // message box, and the CSV form without the workbook form.
    CsvActionParameter csvOnly(const std::string& folder) {
        CsvActionParameter p;
        p.DataWritePattern = 1;
        p.CsvForm = 1;
        p.SaveFolder = folder;
        p.FileNameTemplate = "OUT%Y";
        p.ZeroFill = 1;
        return p;
    }

    // Reduces the log to its levels, so a test can check the order of start, error and end lines
    // without their texts.
    std::vector<uint8_t> levels() const {
        std::vector<uint8_t> result;
        for (const auto& line : easy.log) result.push_back(line.level);
        return result;
    }

    // Declared before action, which is constructed with it: members are built in this order and
    // destroyed in reverse.
    TolEasyDouble easy;
    CsvAction action;
    std::vector<OutPutCall> outPuts;
    // What the fetch stub returns; a test sets it to a non-zero value to play a failed read.
    int32_t fetchResult = 0;
    int workbooks = 0;
};

// The name "Daily" becomes the tag "TolCsv:Daily:". The success line already carries it, so the
// tag has to be set before that line is logged.
TEST_F(CsvActionTest, InitActionMakesTheHandleAndTheTag) {
    EXPECT_EQ(action.InitAction(77, "Daily"), kInitHandleMade);
    EXPECT_EQ(action.state().LogTag, "TolCsv:Daily:");
    EXPECT_NE(action.serverHandle(), 0u);
    EXPECT_EQ(action.state().ServerHandle, action.serverHandle());
    ASSERT_EQ(easy.log.size(), 1u);
    EXPECT_EQ(easy.log[0].level, kLogInformation);
    EXPECT_EQ(easy.log[0].text, "Init Action success!");
    EXPECT_EQ(easy.log[0].tag, "TolCsv:Daily:");
}

TEST_F(CsvActionTest, InitActionWithoutAHandleReportsOneAndStaysUsable) {
    // Makes the double hand out 0, which the action takes as no handle. The trigger further down
    // must still fetch.
    easy.nextHandle = 0;
    EXPECT_EQ(action.InitAction(0, "A"), kInitNoHandle);
    EXPECT_EQ(easy.linesAt(kLogError), std::vector<std::string>{"Can't create Tollan handle."});
    action.Parameter(parameterText(csvOnly(home().string())));
    EXPECT_EQ(action.WriteAction("PLC1", 3, arrayOf({Variant(int16_t{1})}), 1), 0);
    EXPECT_EQ(outPuts.size(), 1u);
}

TEST_F(CsvActionTest, DeleteActionDeletesTheHandleOnce) {
    action.InitAction(0, "A");
    // Saved first, because DeleteAction sets the handle back to 0. The second delete therefore has
    // no handle to remove, but still logs its end line and returns 0.
    const uint32_t handle = action.serverHandle();
    easy.log.clear();
    EXPECT_EQ(action.DeleteAction(), 0);
    EXPECT_EQ(action.DeleteAction(), 0);
    EXPECT_EQ(easy.deletedHandles, std::vector<uint32_t>{handle});
    EXPECT_EQ(easy.linesAt(kLogInformation),
              (std::vector<std::string>{"Delete Tollan Handle", "Delete Action End", "Delete Action End"}));
    EXPECT_EQ(action.serverHandle(), 0u);
}

// The array has one element more than asked for: a count of 3 gives 100, 101, 102 and an empty
// one, and a count of 0 gives just the empty one.
TEST_F(CsvActionTest, ReadActionHandsOutCountPlusOneElements) {
    Variant out;
    int32_t result = -1;
    ASSERT_EQ(action.ReadAction("N", 2, out, 3, result), automation::S_OK);
    EXPECT_EQ(result, 0);
    ASSERT_TRUE(out.isArray());
    const auto& elements = out.asArray()->elements();
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_EQ(elements[0], Variant(int16_t{100}));
    EXPECT_EQ(elements[2], Variant(int16_t{102}));
    EXPECT_TRUE(elements[3].isEmpty());

    ASSERT_EQ(action.ReadAction("N", 2, out, 0, result), automation::S_OK);
    ASSERT_EQ(out.asArray()->size(), 1u);
    EXPECT_TRUE(out.asArray()->elements()[0].isEmpty());

    // Values start at 100 and rise with the index, so the last one at the largest count is 32767,
    // the top of int16_t. One more would not fit, hence the overflow result for kMaxReadCount + 1.
    ASSERT_EQ(action.ReadAction("N", 2, out, kMaxReadCount, result), automation::S_OK);
    EXPECT_EQ(out.asArray()->elements()[kMaxReadCount - 1], Variant(int16_t{32767}));
    EXPECT_EQ(action.ReadAction("N", 2, out, -1, result), automation::DISP_E_OVERFLOW);
    EXPECT_EQ(action.ReadAction("N", 2, out, kMaxReadCount + 1, result), automation::DISP_E_OVERFLOW);
}

TEST_F(CsvActionTest, DefaultAppKindIsTwo) {
    EXPECT_EQ(action.DefaultAppKind(), 2);
}

// An empty parameter text leaves the pattern at 0. Such a trigger logs its start but no end line,
// and it leaves ExpandedFileName alone, whereas a full trigger empties it.
TEST_F(CsvActionTest, PatternZeroShowsParameterSetWithoutAnEndLine) {
    platform::MessageBoxRecorder boxes;
    action.InitAction(0, "A");
    action.state().ExpandedFileName = "kept";
    action.Parameter("");
    easy.log.clear();
    EXPECT_EQ(action.WriteAction("PLC1", 3, arrayOf({Variant(int16_t{7})}), 1), 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, csvTexts().text(kTextParameterSet));
    EXPECT_EQ(boxes.shown()[0].flags, platform::MB_OK);
    EXPECT_EQ(levels(), std::vector<uint8_t>{kLogStart});
    EXPECT_TRUE(outPuts.empty());
    EXPECT_EQ(action.state().ExpandedFileName, "kept");
}

// Kind 2 keeps the low 16 bits as an unsigned number: -1 becomes 65535, and -65536, whose low 16
// bits are all zero, becomes 0. Kind 3 keeps the sign, so -1 stays -1. A numeric text such as "12"
// is converted.
TEST_F(CsvActionTest, TheFileNumberOfKindTwoIsUnsigned) {
    action.Parameter(parameterText(csvOnly(home().string())));
    const struct {
        int16_t appKind;
        Variant element;
        int32_t fileNo;
    } cases[] = {{2, Variant(int16_t{-1}), 65535}, {3, Variant(int16_t{-1}), -1},
                 {2, Variant(int32_t{7}), 7},      {3, Variant("12"), 12},
                 {2, Variant(int32_t{-65536}), 0}};
    for (const auto& c : cases) {
        action.WriteAction("PLC1", c.appKind, arrayOf({c.element}), 1);
        EXPECT_EQ(action.state().PanelFileNo, c.fileNo) << c.appKind;
    }
}

// A text that is no number gives error 13 and an empty array gives error 9. Both stop the trigger
// before the fetch, but unlike pattern 0 they still write the end line.
TEST_F(CsvActionTest, ATextOrMissingElementZeroLogsErrNoAndEnds) {
    action.InitAction(0, "A");
    action.Parameter(parameterText(csvOnly(home().string())));
    easy.log.clear();
    action.WriteAction("PLC1", 3, arrayOf({Variant("abc")}), 1);
    action.WriteAction("PLC1", 3, arrayOf({}), 0);
    EXPECT_EQ(easy.linesAt(kLogError),
              (std::vector<std::string>{"ErrNo = 13 : Type mismatch", "ErrNo = 9 : Subscript out of range"}));
    EXPECT_EQ(levels(), (std::vector<uint8_t>{kLogStart, kLogError, kLogEnd, kLogStart, kLogError, kLogEnd}));
    EXPECT_TRUE(outPuts.empty());
}

// With no workbook wanted, the fetch gets the final path at once and no temporary file is
// involved. The expanded name is emptied by the end of the trigger.
TEST_F(CsvActionTest, CsvOnlyFetchesStraightIntoTheOutputAndEndsTheTrigger) {
    action.InitAction(0, "A");
    action.Parameter(parameterText(csvOnly(home().string())));
    easy.log.clear();
    EXPECT_EQ(action.WriteAction("PLC1", 3, arrayOf({Variant(int16_t{7})}), 1), 0);
    ASSERT_EQ(outPuts.size(), 1u);
    EXPECT_EQ(outPuts[0].node, "PLC1");
    EXPECT_EQ(outPuts[0].target, home().string() + "/OUT_2024.CSV");
    EXPECT_EQ(workbooks, 0);
    EXPECT_EQ(easy.log.back().text, "Write Action End");
    EXPECT_EQ(levels(), (std::vector<uint8_t>{kLogStart, kLogEnd}));
    EXPECT_EQ(action.state().ExpandedFileName, "");
}

TEST_F(CsvActionTest, ThePathLengthLimitIs256WithDotCsv) {
    action.InitAction(0, "A");
    CsvActionParameter p = csvOnly("/" + std::string(249, 'f'));  // with "/": 251 characters
    p.FileNameTemplate = "n";                                       // 252, with ".csv" 256
    action.Parameter(parameterText(p));
    action.WriteAction("PLC1", 3, arrayOf({Variant(int16_t{1})}), 1);
    EXPECT_EQ(outPuts.size(), 1u);

    // One character more makes 257 with the extension, which is refused. The limit also holds for
    // ".xls", and the fetch count stays at the 1 from the trigger above.
    p.FileNameTemplate = "nn";
    p.XlsForm = 1;
    p.CsvForm = 0;
    action.Parameter(parameterText(p));
    easy.log.clear();
    action.WriteAction("PLC1", 3, arrayOf({Variant(int16_t{1})}), 1);
    EXPECT_EQ(outPuts.size(), 1u);  // nothing read
    EXPECT_EQ(easy.linesAt(kLogError),
              std::vector<std::string>{p.SaveFolder + "/nn.xls : " + csvTexts().text(kTextFileNameTooLong)});
    EXPECT_EQ(levels(), (std::vector<uint8_t>{kLogStart, kLogError, kLogEnd}));
}

// Three triggers on one action: the book alone, the book with CSV, and a failed fetch. Each result
// builds on the counts before it.
TEST_F(CsvActionTest, WorkbookOutputWritesTheBookAndDropsTheIntermediateFileUnlessCsvToo) {
    CsvActionParameter p = csvOnly(home().string());
    p.XlsForm = 1;
    p.CsvForm = 0;
    action.Parameter(parameterText(p));
    action.WriteAction("PLC1", 3, arrayOf({Variant(int16_t{1})}), 1);
    EXPECT_EQ(workbooks, 1);
    EXPECT_FALSE(fs::exists(home() / "temp.$$$"));

    p.CsvForm = 1;
    action.Parameter(parameterText(p));
    action.WriteAction("PLC1", 3, arrayOf({Variant(int16_t{1})}), 1);
    EXPECT_EQ(workbooks, 2);
    // The stubbed workbook step does not touch the file, so finding it here shows that WriteAction
    // itself leaves it in place when the CSV form is on.
    EXPECT_TRUE(fs::exists(home() / "temp.$$$"));

    fetchResult = 326;
    action.WriteAction("PLC1", 3, arrayOf({Variant(int16_t{1})}), 1);
    EXPECT_EQ(workbooks, 2);  // no book without the data
}

TEST_F(CsvActionTest, WithoutASpreadsheetProgramTheTriggerLogs324) {
    // Only the fetch is replaced on this action, so its own workbook step runs, unlike in the
    // tests that go through wire.
    CsvAction bare(easy);
    bare.state().clock = [] { return kInstant; };
    bare.setDataOutPut([this](CsvAction&, const std::string&, std::string& target) {
        target = (home() / "t.$$$").string();
        // Binary mode writes the line ends as they stand; a text stream on Windows would add a
        // second carriage return to each.
        std::ofstream(target, std::ios::binary) << "1,2\r\n3,4\r\n";
        return 0;
    });
    CsvActionParameter p = csvOnly(home().string());
    p.XlsForm = 1;
    p.CsvForm = 0;
    p.ItemNamesUsed = kOptionOn;
    p.StartCell = "A1";
    p.EndCell = "C10";
    bare.Parameter(parameterText(p));
    bare.WriteAction("PLC1", 3, arrayOf({Variant(int16_t{1})}), 1);
    ASSERT_EQ(easy.linesAt(kLogError).size(), 1u);
    EXPECT_EQ(easy.linesAt(kLogError)[0], csvTexts().text(kTextNoSpreadsheet));
    EXPECT_FALSE(fs::exists(home() / "t.$$$")) << "without the CSV form the data are dropped";
}

// The triggers alternate first, second, first. The third must go back to folder "a", which fails
// if the second action's settings had replaced the first's in some shared place. Both actions use
// the same TolEasyDouble and the same recorders.
TEST_F(CsvActionTest, TwoActionsOnOneThreadKeepTheirOwnFoldersAndTags) {
    CsvAction second(easy);
    second.state().clock = [] { return kInstant; };
    wire(second);
    fs::create_directories(home() / "a");
    fs::create_directories(home() / "b");
    action.Parameter(parameterText(csvOnly((home() / "a").string())));
    action.InitAction(0, "First");
    second.Parameter(parameterText(csvOnly((home() / "b").string())));
    second.InitAction(0, "Second");

    action.WriteAction("PLC1", 3, arrayOf({Variant(int16_t{1})}), 1);
    second.WriteAction("PLC2", 3, arrayOf({Variant(int16_t{2})}), 1);
    action.WriteAction("PLC3", 3, arrayOf({Variant(int16_t{3})}), 1);
    ASSERT_EQ(outPuts.size(), 3u);
    EXPECT_EQ(outPuts[0].target, (home() / "a" / "OUT_2024.CSV").string());
    EXPECT_EQ(outPuts[0].tag, "TolCsv:First:");
    EXPECT_EQ(outPuts[1].target, (home() / "b" / "OUT_2024.CSV").string());
    EXPECT_EQ(outPuts[1].tag, "TolCsv:Second:");
    EXPECT_EQ(outPuts[2].target, (home() / "a" / "OUT_2024.CSV").string());
    EXPECT_EQ(outPuts[2].node, "PLC3");

    second.DeleteAction();
    EXPECT_NE(action.state().ServerHandle, 0u);  // the other's handle is untouched
}

// Pages that play a script: each show sets the next SheetStep from the list (or leaves it when
// the entry is -99, a page closed another way).
class ScriptedPages : public SettingsPages {
public:
    // Taken from the front, one entry for each page shown, so the list must match the number of
    // shows exactly or the walk stops short.
    std::deque<int16_t> steps;
    std::vector<std::string> calls;
    bool giveUpOnLoad = false;

    void loadFirstPage(CsvActionState& state) override {
        calls.push_back("loadFirst");
        // Set to 0 while loading, this is how a page tells the sheet to give up before anything is
        // shown.
        if (giveUpOnLoad) state.FolderDialogOK = 0;
    }
    void loadSecondPage(CsvActionState&) override { calls.push_back("loadSecond"); }
    void unloadPages() override { calls.push_back("unload"); }
    void refreshSecondPage(CsvActionState&) override { calls.push_back("refresh"); }
    void showFirstPage(CsvActionState& state) override { show("first", state); }
    void showSecondPage(CsvActionState& state) override {
        // Changing the record here lets a test see that accepting the sheet packs what the page
        // left behind, not the text handed in.
        state.Parameter.DataWritePattern = 2;  // the page works on the record
        show("second", state);
    }

private:
    void show(const char* page, CsvActionState& state) {
        calls.push_back(page);
        // Leaves only this function, not the test, and SheetStep keeps its value. A script
        // therefore has to end with a step that closes the sheet, or the page loop would not end.
        ASSERT_FALSE(steps.empty());
        const int16_t step = steps.front();
        steps.pop_front();
        if (step != -99) state.SheetStep = step;
    }
};

// A -99 leaves SheetStep as it was, so the same page is shown again. The walk is first, second,
// first, first again, second, second again, accepted. The second page is refreshed before each
// show, the first page is not.
TEST_F(CsvActionTest, TheSheetWalksNextBackAndOkAndWritesTheRecord) {
    ScriptedPages pages;
    pages.steps = {kStepSecondPage, kStepFirstPage, -99, kStepSecondPage, -99, kStepAccepted};
    std::string out;
    const std::string in = parameterText(csvOnly("/out"));
    EXPECT_EQ(action.ParameterSheet(in, out, pages), kSheetAccepted);
    EXPECT_EQ(pages.calls, (std::vector<std::string>{"loadFirst", "loadSecond", "first", "refresh",
                                                     "second", "first", "first", "refresh",
                                                     "second", "refresh", "second"}));
    CsvActionParameter back;
    ParseParameter(easy, out, back);
    // The text handed in held pattern 1, so the 2 can only come from the second page, while the
    // folder passes through unchanged.
    EXPECT_EQ(back.DataWritePattern, 2);
    EXPECT_EQ(back.SaveFolder, "/out");
    EXPECT_EQ(action.state().ParameterString, out);
}

// The "x" set beforehand must give way to the empty text handed in. With an empty text the first
// call is an unload, where a filled one begins with loading the first page.
TEST_F(CsvActionTest, TheSheetCancelledReturnsTheTextHandedIn) {
    ScriptedPages pages;
    pages.steps = {kStepSecondPage, kStepFirstPage, kStepCancelled};
    std::string out = "x";
    EXPECT_EQ(action.ParameterSheet("", out, pages), kSheetCancelled);
    EXPECT_EQ(out, "");
    EXPECT_EQ(pages.calls.front(), "unload");
    EXPECT_EQ(pages.calls.back(), "first");
}

// After the first page gives up, not even the second page is loaded, and the caller gets its own
// text back with the cancelled result.
TEST_F(CsvActionTest, GivingUpWhileTheFirstPageLoadsShowsNothing) {
    ScriptedPages pages;
    pages.giveUpOnLoad = true;
    std::string out;
    const std::string in = parameterText(csvOnly("/out"));
    EXPECT_EQ(action.ParameterSheet(in, out, pages), kSheetCancelled);
    EXPECT_EQ(out, in);
    EXPECT_EQ(pages.calls, std::vector<std::string>{"loadFirst"});
}

}  // namespace
}  // namespace actions::csv
