// The workbook output's counting, overflow and CSV-copy steps: no data (327), an overflow in
// new-book and append mode (one CSV copy with the new data, or the lines appended), the book flows
// asked only when the data fit, the copy after a temporary book at the held book's name, and no
// flag of an earlier output carried into the next.
#include "actions/csv/workbook_output.h"

#include "tol_easy_double.h"

#include "testing/system_home.h"

#include "file_text.h"
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace actions::csv {
namespace {

namespace fs = std::filesystem;

using actions::testing::fileText;

class RecordingFlows : public WorkbookFlows {
public:
    std::vector<std::string> calls;
    std::function<void(CsvActionState&)> during;
    void WriteNewBook(CsvActionState& state) override {
        calls.push_back("new");
        if (during) during(state);
    }
    void AppendToBook(CsvActionState& state) override {
        calls.push_back("append");
        if (during) during(state);
    }
};

class WorkbookOutputTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        setenv("CORVANE_LANGUAGE", "en", 1);
        auto& p = state.Parameter;
        p.SaveFolder = home().string();
        p.FileNameTemplate = "out";
        p.DataKindText = "Logging data";
        p.ItemNamesUsed = kOptionOn;
        p.DataWritePattern = 2;
        p.StartCell = "A1";
        p.EndCell = "E3";  // three records fit
        p.XlsForm = kCheckOn;
        p.CsvForm = kCheckOn;
        p.NewBook = kOptionOn;
        state.TempCsvPath = (home() / "15_093012_ZL00007.$$$").string();
        state.LogTag = "TolCsv:Out:";
    }
    void TearDown() override {
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    void data(int lines) {
        std::ofstream out(state.TempCsvPath, std::ios::binary);
        for (int i = 0; i < lines; ++i) out << i << ",a,b\r\n";
    }
    std::string lines(int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += std::to_string(i) + ",a,b\r\n";
        return text;
    }

    testing::TolEasyDouble easy;
    CsvActionState state{easy};
    RecordingFlows flows;
};

TEST_F(WorkbookOutputTest, AnOverflowInNewBookModeLeavesOneCsvCopyWithTheNewData) {
    std::ofstream(home() / "out.csv") << "old\r\n";
    data(4);  // four records, three rows
    OutputWorkbook(state, flows);
    EXPECT_TRUE(flows.calls.empty()) << "no book is opened";
    EXPECT_EQ(easy.linesAt(kLogError), std::vector<std::string>{"This data requires more than one sheet."});
    EXPECT_EQ(fileText(home() / "out.csv"), lines(4));
    EXPECT_FALSE(fs::exists(state.TempCsvPath));

    // Append mode adds the lines; without the CSV form the data are dropped.
    state.Parameter.NewBook = 0;
    state.Parameter.AppendBook = kOptionOn;
    data(4);
    OutputWorkbook(state, flows);
    EXPECT_EQ(fileText(home() / "out.csv"), lines(4) + lines(4));
    state.Parameter.CsvForm = 0;
    data(4);
    OutputWorkbook(state, flows);
    EXPECT_EQ(fileText(home() / "out.csv"), lines(4) + lines(4));
    EXPECT_FALSE(fs::exists(state.TempCsvPath));
}

TEST_F(WorkbookOutputTest, NoDataIsReportedAndTheCopyIsStillMade) {
    state.Parameter.DataKindText = "Alarm history data";
    state.Parameter.ItemNamesUsed = 0;
    data(3);  // three header lines only
    OutputWorkbook(state, flows);
    EXPECT_TRUE(flows.calls.empty());
    EXPECT_EQ(easy.linesAt(kLogNotice), std::vector<std::string>{"There is no data to support."});
    EXPECT_EQ(fileText(home() / "out.csv"), lines(3));

    // An empty file: CountCsvData's line at level 4, no book.
    easy.log.clear();
    data(0);
    OutputWorkbook(state, flows);
    EXPECT_EQ(easy.linesAt(kLogError), std::vector<std::string>{"There is no data to support."});
    EXPECT_TRUE(flows.calls.empty());
}

TEST_F(WorkbookOutputTest, TheFlowsRunWhenTheDataFitAndTheCopyFollowsTheMode) {
    data(3);
    OutputWorkbook(state, flows);
    EXPECT_EQ(flows.calls, std::vector<std::string>{"new"});
    EXPECT_EQ(fileText(home() / "out.csv"), lines(3));
    // Append mode: the book flow, then the lines added to the existing copy.
    state.Parameter.NewBook = 0;
    state.Parameter.AppendBook = kOptionOn;
    data(2);
    OutputWorkbook(state, flows);
    EXPECT_EQ(flows.calls, (std::vector<std::string>{"new", "append"}));
    EXPECT_EQ(fileText(home() / "out.csv"), lines(3) + lines(2));
    EXPECT_TRUE(easy.log.empty());
}

TEST_F(WorkbookOutputTest, AfterATemporaryBookTheCopyTakesTheHeldBooksNameOnlyInThatOutput) {
    data(3);
    flows.during = [](CsvActionState& s) {
        // The book was held open: a temporary book was written under the time-stamp name.
        s.TempBookUsed = kOptionOn;
        s.HeldBookName = "out";
        s.ExpandedFileName = "20261217093012";
    };
    OutputWorkbook(state, flows);
    EXPECT_EQ(fileText(home() / "out.csv"), lines(3));
    EXPECT_FALSE(fs::exists(home() / "20261217093012.csv"));
    EXPECT_EQ(state.TempBookUsed, 0);

    // A flag left set by an earlier output never sends this one's copy elsewhere.
    state.TempBookUsed = kOptionOn;
    state.HeldBookName = "stale";
    state.ExpandedFileName = "";
    flows.during = nullptr;
    data(1);
    OutputWorkbook(state, flows);
    EXPECT_FALSE(fs::exists(home() / "stale.csv"));
    EXPECT_EQ(fileText(home() / "out.csv"), lines(1));
}

}  // namespace
}  // namespace actions::csv
