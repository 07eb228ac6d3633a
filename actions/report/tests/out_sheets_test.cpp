// Output sheet records and the Action Report sheet's rows read back from a reopened book.
#include "report_fixture.h"

#include "report/action_report_rows.h"
#include "report/out_book.h"
#include "report/out_sheets.h"
#include "report/report_error.h"
#include "report/selectors.h"

#include <utility>

namespace {

using report_test::ReportTest;
using namespace report;
using automation::Variant;
using Rows = std::vector<std::vector<Variant>>;

// Template rows as a record writes them; insertion fails while `failInsert` is set.
class RecordingTemplateRows : public ITemplateRows {
public:
    // Checked before the row counter moves, so a failed insertion uses up no number.
    bool failInsert = false;
    // Counts the template rows in the pretend book and so is also the number of the last one.
    // Tests preset it to stand for rows that already exist: with 2, the next insertion returns 3.
    int16_t rows = 0;
    // One entry per row write, in call order, as number|sheet|copies|last copy. Rewriting a row
    // adds an entry here but leaves the row counter alone, which is how tests tell an update from
    // a new row.
    std::vector<std::string> written;

    int16_t InsertTemplateInfo() override {
        if (failInsert) throw ReportError(1004, "Insert method of Range class failed");
        return ++rows;
    }
    void WriteTemplateRow(int32_t number, const std::string& sheet, int32_t copies,
                          const std::string& last) override {
        written.push_back(std::to_string(number) + "|" + sheet + "|" + std::to_string(copies) + "|" +
                          last);
    }
};

// Turns the outcome of a read into a number the case table can compare: 0 when nothing is thrown.
// An exception of another type is not caught and fails the test.
int32_t errorOf(const Rows& rows) {
    try {
        ReadActionReportRows(rows);
    } catch (const ReportError& e) {
        return e.number();
    }
    return 0;
}

TEST_F(ReportTest, RegistUpdatesARecordOfAnyLetterCaseKeepingTheFirstName) {
    COutSheets sheets;
    sheets.RemoveAll();  // an empty list: nothing happens
    EXPECT_EQ(sheets.Count(), 0);
    // The arguments are template name, last copy's name, copy count and row number on the Action
    // Report sheet.
    sheets.Regist("Data%n", "Data1", 1, 1);
    sheets.Regist("Daily", "Daily", 1, 2);
    COutSheet& again = sheets.Regist("DATA%N", "Data2", 2, 1);
    EXPECT_EQ(sheets.Count(), 2);
    // The same address shows that the record is updated in place and that Regist hands back the
    // stored record, not a copy. Items count from 1.
    EXPECT_EQ(&again, &sheets.Item(1));
    EXPECT_EQ(again.OrgTemplateSheet(), "Data%n");
    EXPECT_EQ(again.LastOutSheetName(), "Data2");
    EXPECT_EQ(again.AddCount(), 2);
    EXPECT_EQ(sheets.Search("daily"), &sheets.Item(2));
    // A lookup ignores letter case but needs the whole name, so a leading part finds nothing and
    // gives null.
    EXPECT_EQ(sheets.Search("Dail"), nullptr);
    EXPECT_EQ(sheets.Search("日報"), nullptr);

    EXPECT_THROW(sheets.Item(3), ReportError);
    EXPECT_THROW(sheets.Item(0), ReportError);
    // Later records move up after a removal, so the former item 2 answers to index 1.
    sheets.Remove(1);
    EXPECT_EQ(sheets.Item(1).OrgTemplateSheet(), "Daily");
    sheets.DeleteObject();
    EXPECT_EQ(sheets.Count(), 0);
    EXPECT_EQ(sheets.Search("Daily"), nullptr);
}

TEST_F(ReportTest, ARecordWithoutItsRowGetsOneOrTriesAgainAtTheNextCopy) {
    COutSheets sheets;
    RecordingTemplateRows rows;
    rows.rows = 2;  // two template rows already in the book

    // Row number 0 marks a record that has no row on the sheet yet.
    COutSheet& record = sheets.Regist("Data%n", "Data1", 1, 0);
    rows.failInsert = true;
    // The insertion error reaches the caller and the record stays at 0, which is what lets a later
    // copy try again.
    EXPECT_THROW(record.UpdateTemplateInfoCell(rows), ReportError);
    EXPECT_EQ(record.APSTemplateInfoNo(), 0);
    EXPECT_TRUE(rows.written.empty());

    rows.failInsert = false;
    // Passing the record's own number back in carries its state over. Here it is still 0, so a row
    // is inserted, numbered 2 + 1 = 3, and then written.
    sheets.Regist("Data%n", "Data2", 2, record.APSTemplateInfoNo()).UpdateTemplateInfoCell(rows);
    EXPECT_EQ(record.APSTemplateInfoNo(), 3);
    sheets.Regist("Data%n", "Data3", 3, record.APSTemplateInfoNo()).UpdateTemplateInfoCell(rows);
    EXPECT_EQ(rows.rows, 3);  // the record's own row is written again, not a new one
    // Data1 has no entry, because its insertion failed before anything was written.
    EXPECT_EQ(rows.written, (std::vector<std::string>{"3|Data%n|2|Data2", "3|Data%n|3|Data3"}));
}

TEST_F(ReportTest, ActionReportRowsLieBelowTheHeadingsAndTheTemplateRows) {
    // Template row n lies on sheet row n + 4.
    EXPECT_EQ(GetTemplateInfoY(1), 5);
    EXPECT_EQ(GetTemplateInfoY(4), 8);
    // The second argument is the number of template rows, which push the areas down: 8 + area
    // number + template rows, so area 1 below three templates is on row 8 + 1 + 3 = 12.
    EXPECT_EQ(GetEreaInfoY(1, 0), 9);  // a new sheet: rows 5 and 9 are the model rows
    EXPECT_EQ(GetEreaInfoY(1, 3), 12);
    EXPECT_EQ(GetEreaInfoY(2, 3), 13);
}

TEST_F(ReportTest, AReopenedBookGivesBackItsTemplateAndAreaRows) {
    // Sheet rows 5 to 7: templates; 8 blank; 9 to 11 headings; 12 and 13 areas; 14 blank.
    const Rows cells = {
        {1, "Data%n", 3, "Data3"},
        {Variant(2.0), "Daily", 2, "Daily (2)"},
        {3, "日報", 1, "日報"},
        {},
        {"No.", "Template", "Updates", "Sheet", "Key", "Group", "Records", "Time"},
        {},
        {},
        {1, "Data%n", 4, "Data3", 7, "GROUP1", 5, Variant::date(45000.5)},
        {2, "Daily", 1, "Daily (2)", 99, "GONE", 2, Variant::date(45000.5)},
        {},
        {5, "left", 1, "x", 1, "G", 1},  // below the blank row: never read
    };
    // The first element stands for sheet row 5. The first area is found four elements after the
    // last template, here at index 7, which is row 12.
    const ActionReportRows rows = ReadActionReportRows(cells);
    ASSERT_EQ(rows.templates.size(), 3u);
    EXPECT_EQ(rows.templates[1].templateSheet, "Daily");
    EXPECT_EQ(rows.templates[1].copies, 2);
    EXPECT_EQ(rows.templates[1].lastCopy, "Daily (2)");
    EXPECT_EQ(rows.templates[2].lastCopy, "日報");
    // Had reading gone on past the blank row, the 5 found there would not follow 2 and the read
    // would throw.
    ASSERT_EQ(rows.areas.size(), 2u);
    EXPECT_EQ(rows.areas[0].key, 7);
    EXPECT_EQ(rows.areas[0].written, 5);
    EXPECT_EQ(rows.areas[1].number, 2);  // a key that matches no area is still counted
    EXPECT_EQ(rows.areas[1].key, 99);
    // Ties the row formula to the reader: both must place the first area on the same sheet row.
    EXPECT_EQ(GetEreaInfoY(rows.areas[0].number, static_cast<int16_t>(rows.templates.size())), 12);
}

TEST_F(ReportTest, RestoredRecordsKeepTheirRowNumbersAndReplaceTheFormerOnes) {
    COutSheets records;
    records.Regist("Old", "Old1", 1, 1);
    // The list holds no areas, so key 7 matches nothing here; the template records must come back
    // all the same.
    CSelectors areas{report::AreaServices{}};
    const Rows cells = {{1, "Data%n", 3, "Data3"}, {2, "daily", 2, "Daily (2)"}, {},
                        {},                        {},                         {},
                        {1, "Data%n", 4, "Data3", 7, "GROUP1", 5}};
    // The rows are read in full before the restore is called, so a corrupted sheet throws while
    // the former records are still in place.
    RestoreActionReportState(ReadActionReportRows(cells), records, areas);
    ASSERT_EQ(records.Count(), 2);
    EXPECT_EQ(records.Search("Old"), nullptr);
    const COutSheet* daily = records.Search("Daily");
    ASSERT_NE(daily, nullptr);
    EXPECT_EQ(daily->APSTemplateInfoNo(), 2);
    EXPECT_EQ(daily->AddCount(), 2);
    EXPECT_EQ(daily->LastOutSheetName(), "Daily (2)");
    EXPECT_EQ(records.Item(1).APSTemplateInfoNo(), 1);
    // A later copy of Data%n is recorded on row 1 again, not on a new row.
    RecordingTemplateRows rows;
    rows.rows = 2;
    // The number found by the search is 1, not 0, so the update goes straight to writing and
    // inserts nothing.
    records.Regist("Data%n", "Data4", 4, records.Search("Data%n")->APSTemplateInfoNo())
        .UpdateTemplateInfoCell(rows);
    EXPECT_EQ(rows.written, (std::vector<std::string>{"1|Data%n|4|Data4"}));
    EXPECT_EQ(rows.rows, 2);
}

// A blank, 0 or text in the number cell ends a block quietly, while a number other than the next
// one, such as 3 or 1 again after 1, throws. Bad cells further along differ: a copy count that is
// no number throws, an area key ends the areas, and a record count is merely left empty.
TEST_F(ReportTest, ActionReportRowsEndAtABlankRowAndFailOutOfSequence) {
    struct Case {
        const char* what;
        Rows cells;
        int32_t error;
        // Both sizes are compared only for cases that expect error 0.
        size_t templates;
        size_t areas;
    } cases[] = {
        {"a new sheet has no rows", {}, 0, 0, 0},
        {"0 ends the template rows", {{0, "x", 1, "x"}, {}, {}, {}, {1, "x", 1, "x", 3, "G", 0}}, 0, 0, 1},
        {"text ends the template rows", {{"end", "x", 1, "x"}}, 0, 0, 0},
        {"a gap", {{1, "A", 1, "A"}, {3, "B", 1, "B"}}, kActionReportSheetCorrupted, 0, 0},
        {"a repeat", {{1, "A", 1, "A"}, {1, "B", 1, "B"}}, kActionReportSheetCorrupted, 0, 0},
        {"a copy count that is no number", {{1, "A", "many", "A"}}, kActionReportSheetCorrupted, 0, 0},
        {"an area gap", {{}, {}, {}, {}, {1, "A", 1, "A", 3, "G", 0}, {3, "A", 1, "A", 4, "G", 0}},
         kActionReportSheetCorrupted, 0, 0},
        {"a key that is no number ends", {{}, {}, {}, {}, {1, "A", 1, "A", "key", "G", 0}}, 0, 0, 0},
        {"unreadable records", {{}, {}, {}, {}, {1, "A", 1, "A", 3, "G", "?"}}, 0, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf(c.cells), c.error) << c.what;
        // Reading such rows again would throw outside errorOf and end the test.
        if (c.error != 0) continue;
        const ActionReportRows rows = ReadActionReportRows(c.cells);
        EXPECT_EQ(rows.templates.size(), c.templates) << c.what;
        EXPECT_EQ(rows.areas.size(), c.areas) << c.what;
    }
    // Index 8 is the last case, the one with "?" as its record count. Inserting a case before it
    // means changing this index.
    const ActionReportRows unreadable = ReadActionReportRows(cases[8].cells);
    EXPECT_FALSE(unreadable.areas[0].written.has_value());
}

TEST_F(ReportTest, ACopyThatKeptAnotherNameIsLoggedWithBothNames) {
    // Filling in the names one after the other would not do: a first name of %2x would then have
    // its own %2 replaced by the second name.
    EXPECT_EQ(SheetNameTakenText("Daily", "Daily (2)"),
              "Since a sheet with the same name may already exist, (Daily) sheet cannot be added "
              "and was given the name (Daily (2)).");
    // A name holding a marker is put in as it is.
    EXPECT_EQ(SheetNameTakenText("%2x", "%1y"),
              "Since a sheet with the same name may already exist, (%2x) sheet cannot be added "
              "and was given the name (%1y).");
    ::setenv("CORVANE_LANGUAGE", "ja", 1);
    // The language is looked up at the call, since the same function gave English texts before the
    // variable was set.
    EXPECT_NE(SheetNameTakenText("Daily", "Daily (2)").find("(Daily)シート"), std::string::npos);
}

// Everything up to the first exclamation mark is dropped, so a!b!c keeps b!c and a module prefix
// such as Module1. survives. A reference without the mark comes back whole.
TEST_F(ReportTest, ACopiedShapeRefersToItsMacroWithoutTheBook) {
    const std::pair<const char*, const char*> cases[] = {
        {"Book.xls!Start", "Start"},
        {"'/rep/My Book.ots'!Module1.Start", "Module1.Start"},
        {"Start", "Start"},
        {"", ""},
        {"a!b!c", "b!c"},
    };
    for (const auto& [reference, macro] : cases) EXPECT_EQ(MacroWithoutBook(reference), macro) << reference;
}

}  // namespace
