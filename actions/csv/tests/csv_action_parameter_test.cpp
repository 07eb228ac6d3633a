// The parameter text keeps 33 values in a fixed order and kind: round trips, the "#" of value 13,
// and probes of where values stand, through the double and through the real TolEasy library.
#include "actions/csv/csv_action_parameter.h"

#include "tol_easy_double.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace actions::csv {
namespace {

// Checks that MakeParameter and ParseParameter agree with each other and with the expected order
// of values. sampleRecord supplies a filled record, MakeParameter packs it through a TolEasyApi,
// and either ParseParameter or fieldsOf takes the text apart again. The fixture chooses the
// library from the test parameter, so each test body runs once per library and must not rely on
// anything only the double offers.
CsvActionParameter sampleRecord() {
    CsvActionParameter p;
    // The paired options hold opposite values, -1 and 0, here and below, so swapping the two
    // halves of a pair breaks the comparison.
    p.FromSram = -1;
    p.FromCard = 0;
    p.DataKindText = "Trend data";
    p.SaveDrive = "/";
    // The comma and the quotes would split or cut this value if packing did not escape them, so
    // the round trip covers quoting too.
    p.SaveFolder = "/data/out, \"quoted\"";
    p.FileNameTemplate = "%NODE_%Y%M%D";
    p.NewBook = 0;
    p.AppendBook = -1;
    p.NoTemplate = 0;
    p.UseTemplate = -1;
    p.TemplateDrive = "/";
    p.TemplateFolder = "/data/templates";
    p.TemplateFile = "book.xls";
    p.SkipWhenOpen = -1;
    p.TemporaryWhenOpen = 0;
    p.DataWritePattern = 3;
    p.UseAllCells = 0;
    p.UseDesignatedRange = -1;
    p.StartCell = "B3";
    p.EndCell = "D9";
    // The numbers match the cell texts: B3 is row 3, column 2, and D9 is row 9, column 4.
    p.StartRow = 3;
    p.StartColumn = 2;
    p.EndRow = 9;
    p.EndColumn = 4;
    p.ShowExcel = 0;
    p.HideExcel = -1;
    p.TimeStampUsed = -1;
    p.TimeStampNotUsed = 0;
    p.ItemNamesUsed = 0;
    p.ItemNamesNotUsed = -1;
    p.XlsForm = 1;
    p.CsvForm = 1;
    p.ZeroFill = 1;
    return p;
}

// Every value of a packed text as its text, in order.
std::vector<std::string> fieldsOf(TolEasyApi& easy, const std::string& packed) {
    std::vector<std::string> fields;
    const uint32_t reader = easy.CSVToStart(packed);
    // The first non-zero result ends the loop, and the field of that call is not kept. The reader
    // is closed afterwards in any case.
    for (;;) {
        std::string field;
        if (easy.CSVToStr(reader, field) != 0) break;
        fields.push_back(field);
    }
    easy.CSVToEnd(reader);
    return fields;
}

enum class Library { Double, Real };

class CsvActionParameterTest : public ::testing::TestWithParam<Library> {
protected:
    // The library path has to be set before boundTolEasy is called. The double is made anew for
    // each test, as GoogleTest builds a fresh fixture every time.
    void SetUp() override {
        if (GetParam() == Library::Double) {
            m_double = std::make_unique<actions::testing::TolEasyDouble>();
            m_easy = m_double.get();
        } else {
            setTolEasyLibraryPath(TOLCSV_TOLEASY_PATH);
            m_easy = &boundTolEasy();
        }
    }
    TolEasyApi& easy() { return *m_easy; }

private:
    std::unique_ptr<actions::testing::TolEasyDouble> m_double;
    // Does not own its object: it points either into m_double or at what boundTolEasy returns.
    TolEasyApi* m_easy = nullptr;
};

TEST_P(CsvActionParameterTest, WritingAndReadingBackGivesTheSameValues) {
    CsvActionParameter written = sampleRecord();
    const std::string text = MakeParameter(easy(), written);
    EXPECT_EQ(written, sampleRecord());  // a template book in use: value 13 untouched

    CsvActionParameter read;
    ParseParameter(easy(), text, read);
    EXPECT_EQ(read, sampleRecord());
}

TEST_P(CsvActionParameterTest, NoTemplateWritesHashAsTheTemplateFileInTextAndRecord) {
    CsvActionParameter written = sampleRecord();
    written.NoTemplate = -1;
    written.UseTemplate = 0;
    const std::string text = MakeParameter(easy(), written);
    // MakeParameter changes the record it is given, so the "#" must show up there as well as in
    // the text.
    EXPECT_EQ(written.TemplateFile, "#");
    // Index 12 counts from 0 and so is value 13; at() throws if the text came out shorter.
    EXPECT_EQ(fieldsOf(easy(), text).at(12), "#");

    CsvActionParameter read;
    ParseParameter(easy(), text, read);
    EXPECT_EQ(read.TemplateFile, "#");
    EXPECT_EQ(read, written);
}

TEST_P(CsvActionParameterTest, ValuesStandInTheirOrder) {
    CsvActionParameter record = sampleRecord();
    record.DataWritePattern = 4;
    record.UseAllCells = 7;          // probes: values no other field holds
    record.UseDesignatedRange = 8;
    const std::vector<std::string> fields = fieldsOf(easy(), MakeParameter(easy(), record));
    // Stops the test here on a wrong count, since the indexing below would otherwise run past the
    // end.
    ASSERT_EQ(fields.size(), 33u);
    EXPECT_EQ(fields[2], "Trend data");
    EXPECT_EQ(fields[5], "%NODE_%Y%M%D");
    // 17 and 18 follow 16 and come before the two cells.
    EXPECT_EQ((std::vector<std::string>{fields[15], fields[16], fields[17], fields[18], fields[19]}),
              (std::vector<std::string>{"4", "7", "8", "B3", "D9"}));
    // A range from B3 to D9: row, column, row, column.
    EXPECT_EQ((std::vector<std::string>{fields[20], fields[21], fields[22], fields[23]}),
              (std::vector<std::string>{"3", "2", "9", "4"}));
    EXPECT_EQ((std::vector<std::string>{fields[30], fields[31], fields[32]}),
              (std::vector<std::string>{"1", "1", "1"}));
}

TEST_P(CsvActionParameterTest, AnEmptyTextLeavesAFreshRecordAtPatternZero) {
    CsvActionParameter record;
    ParseParameter(easy(), "", record);
    EXPECT_EQ(record.DataWritePattern, 0);
    EXPECT_EQ(record, CsvActionParameter{});
}

// Only three values are packed: -1, 0 and a text. SaveFolder lies beyond them, so the value set
// beforehand has to survive, which shows that parsing does not reset the record first.
TEST_P(CsvActionParameterTest, AShortTextFillsWhatItHoldsAndLeavesTheRest) {
    const uint32_t builder = easy().ToCSVStart();
    easy().ShortToCSV(builder, -1);
    easy().ShortToCSV(builder, 0);
    easy().StrToCSV(builder, "Logging data");
    std::string text;
    ASSERT_EQ(easy().ToCSVEnd(builder, text), 0);

    CsvActionParameter record;
    record.SaveFolder = "/kept";
    ParseParameter(easy(), text, record);
    EXPECT_EQ(record.FromSram, -1);
    EXPECT_EQ(record.DataKindText, "Logging data");
    EXPECT_EQ(record.SaveFolder, "/kept");
    EXPECT_EQ(record.DataWritePattern, 0);
}

// The last argument names each run, so a failure shows which library it came from.
INSTANTIATE_TEST_SUITE_P(Libraries, CsvActionParameterTest,
                         ::testing::Values(Library::Double, Library::Real),
                         [](const auto& info) { return info.param == Library::Double ? "Double" : "TolEasy"; });

}  // namespace
}  // namespace actions::csv
