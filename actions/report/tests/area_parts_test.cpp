// The parts of node file areas that need no office: the CSV file reader over TolEasy's parser, the
// cell block writer against a recording worksheet, and the picture fit.
#include "report/csv_file_access.h"
#include "report/range_set.h"
#include "report/selector.h"
#include "../src/sheet_cells.h"

#include "report_fixture.h"

#include "automation/member_table.h"
#include "automation/safe_array.h"

#include <cctype>
#include <fstream>

namespace report_test {
namespace {

using automation::Call;
using automation::DispatchPtr;
using automation::MemberTable;
using automation::Variant;
using report::CCSVFileAccess;
using report::CRangeSet;
using report::ReportError;

// ---- CSV file reader -----------------------------------------------------------------------------

class CsvFileTest : public ReportTest {
protected:
    // Runs CCSVFileAccess on real files written to the test home, CRangeSet on an automation sheet
    // that records, and FitPictureSize on plain numbers. For the sheet, Range parses an address
    // and returns a RecordingRange bound to those cells; assigning its Value copies the array into
    // the sheet's list of writes. Tests read that list by index, so both the number and the order
    // of the assignments count. Binary mode in the file helper keeps the mixed line ends exactly
    // as each case spells them.
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = (home() / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Reads until ReadLine reports the end, so a second call on the same open file would find
    // nothing left.
    static std::vector<std::string> dataLines(CCSVFileAccess& reader) {
        std::vector<std::string> lines;
        for (std::string line; reader.ReadLine(line);) lines.push_back(line);
        return lines;
    }
    // NextHeadLine moves on and CurrentHeadLine reads, so the move must come first. The position
    // stays at the end until StartHeadLine rewinds it.
    static std::vector<std::string> headLines(CCSVFileAccess& reader) {
        std::vector<std::string> lines;
        while (reader.NextHeadLine()) lines.push_back(reader.CurrentHeadLine());
        return lines;
    }
    // Uses up the field buffer. Each buffer, whether set by SetBuffer or by a header line, can be
    // listed only once.
    static std::vector<std::string> fields(CCSVFileAccess& reader) {
        std::vector<std::string> out;
        while (reader.IsNextData()) out.push_back(reader.GetNextData());
        return out;
    }
};

TEST_F(CsvFileTest, KeepsHeaderLinesApartAndHandsOutDataLines) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string bytes;
        int16_t headers;
        Lines heads;
        Lines data;
    };
    // In the third case CR ends "h", LF ends "d1", and CR LF counts as one end after "d2"; the
    // second CR LF then yields an empty line, which is kept, and "d3" counts although nothing ends
    // it.
    const std::vector<Case> cases = {
        {"five lines, three headers", "h1\r\nh2\r\nh3\r\nd4\r\nd5\r\n", 3, {"h1", "h2", "h3"},
         {"d4", "d5"}},
        {"no headers", "a\r\nb\r\n", 0, {}, {"a", "b"}},
        {"CR only, LF only, no end on the last", "h\rd1\nd2\r\n\r\nd3", 1, {"h"},
         {"d1", "d2", "", "d3"}},
    };
    for (const Case& c : cases) {
        CCSVFileAccess reader;
        reader.OpenCSVFile(write("f.csv", c.bytes), c.headers);
        // Data lines are read before the header lines, which shows that the headers are stored
        // apart and do not share the file position.
        EXPECT_EQ(dataLines(reader), c.data) << c.name;
        EXPECT_EQ(headLines(reader), c.heads) << c.name;
        EXPECT_FALSE(reader.NextHeadLine()) << c.name;
        reader.StartHeadLine();
        EXPECT_EQ(headLines(reader), c.heads) << c.name << ": replayed after StartHeadLine";
        reader.CloseCSVFile();
    }
}

TEST_F(CsvFileTest, SplitsFieldsWithTolEasysParser) {
    CCSVFileAccess reader;
    EXPECT_FALSE(reader.IsNextData()) << "no buffer before SetBuffer";
    // The quoted comma must not split: the data line has three fields, not four.
    reader.OpenCSVFile(write("f.csv", "No.,Date\r\n1,\"a,b\",04/07/01\r\n"), 1);
    EXPECT_FALSE(reader.IsNextData()) << "still no buffer after the open";
    std::string line;
    ASSERT_TRUE(reader.ReadLine(line));
    reader.SetBuffer(line);
    EXPECT_EQ(fields(reader), (std::vector<std::string>{"1", "a,b", "04/07/01"}));
    // Moving to a header line replaces the buffer without a SetBuffer call.
    ASSERT_TRUE(reader.NextHeadLine());
    EXPECT_EQ(fields(reader), (std::vector<std::string>{"No.", "Date"}))
        << "a header line becomes the field buffer";
    reader.DestoryObject();
    EXPECT_FALSE(reader.IsNextData()) << "closing ends the buffer";
}

TEST_F(CsvFileTest, MissingFileAndShortHeaderFail) {
    CCSVFileAccess reader;
    const std::string missing = (home() / "none.csv").string();
    try {
        reader.OpenCSVFile(missing, 1);
        // Reached only if the open did not throw, so a missing exception fails the test.
        ADD_FAILURE();
    } catch (const ReportError& e) {
        EXPECT_EQ(e.number(), report::kCsvFileNotOpened);
        // The path travels separately from the error number, in the thread's error detail text.
        EXPECT_EQ(report::ErrorDetailText(), missing);
    }
    try {
        // Three header lines are asked for and the file has two, so the open itself fails, not a
        // later read.
        reader.OpenCSVFile(write("short.csv", "h1\r\nh2\r\n"), 3);
        ADD_FAILURE();
    } catch (const ReportError& e) {
        EXPECT_EQ(e.number(), report::kCsvHeaderCorrupted);
    }
    std::string line;
    EXPECT_FALSE(reader.ReadLine(line)) << "the file was closed";
    EXPECT_FALSE(reader.NextHeadLine());

    // An error pending before DestoryObject survives it.
    report::SetPendingError(9852, "kept");
    // Closing must not wipe an error that is still on its way to the caller. The pending error
    // belongs to the thread, not to the reader, so the test clears it itself afterwards.
    reader.DestoryObject();
    EXPECT_EQ(report::GetPendingError().number, 9852);
    report::ClearPendingError();
}

// ---- Cell block writer ---------------------------------------------------------------------------

// A worksheet that records every range assignment: first cell, rows, columns and the values.
struct Write {
    // Row and column are 1-based sheet positions. The value at (r, c) inside the block is
    // values[(r - 1) * columns + c - 1], so in a 2 x 3 block the cell (2, 1) is values[3].
    int32_t row, column, rows, columns;
    std::vector<std::string> values;  // row by row; "" for an empty cell
};

class RecordingRange : public automation::DispatchObject<RecordingRange> {
public:
    // Keeps a reference to the sheet's list of writes, so the sheet has to outlive its ranges.
    RecordingRange(std::vector<Write>& writes, int32_t r1, int32_t c1, int32_t r2, int32_t c2)
        : m_r1(r1), m_c1(c1), m_r2(r2), m_c2(c2), m_writes(writes) {}
    static const MemberTable<RecordingRange>& memberTable() {
        static const auto table = MemberTable<RecordingRange>("Test.Range").put(
            "Value", [](RecordingRange& self, Call& call) { return self.putValue(call); });
        return table;
    }
    int32_t m_r1, m_c1, m_r2, m_c2;  // used by the sheet's Range

private:
    automation::HRESULT putValue(Call& call) {
        const automation::SafeArray* array = call.putValue().asArray();
        EXPECT_NE(array, nullptr);
        EXPECT_EQ(array->dims(), 2u);
        // Both corners belong to the range, hence the + 1: "B2:K102" has 102 - 2 + 1 = 101 rows
        // and 11 - 2 + 1 = 10 columns.
        Write w{m_r1, m_c1, m_r2 - m_r1 + 1, m_c2 - m_c1 + 1, {}};
        EXPECT_EQ(static_cast<int32_t>(array->bound(0).count), w.rows) << "block fits the range";
        EXPECT_EQ(static_cast<int32_t>(array->bound(1).count), w.columns);
        // The array is read with 1-based indexes, row by row, whatever the block's place on the
        // sheet.
        for (int32_t r = 1; r <= w.rows; ++r)
            for (int32_t c = 1; c <= w.columns; ++c) {
                std::string text;
                array->at(r, c)->toText(&text);
                w.values.push_back(text);
            }
        m_writes.push_back(std::move(w));
        return automation::S_OK;
    }
    std::vector<Write>& m_writes;
};

// "B2" or "B2:K102" as top row, left column, bottom row, right column.
bool parseAddress(const std::string& address, int32_t cells[4]) {
    // Without a colon both parts are the same cell, so a one-cell address gives a 1 x 1 range.
    const size_t colon = address.find(':');
    const std::string parts[2] = {address.substr(0, colon),
                                  colon == std::string::npos ? address.substr(0, colon)
                                                             : address.substr(colon + 1)};
    for (int i = 0; i < 2; ++i) {
        // Letters count in base 26 with A as 1: "AA" is 1 * 26 + 1 = 27. The four results are
        // stored as row, column, row, column.
        int32_t column = 0;
        size_t at = 0;
        for (; at < parts[i].size() && std::isupper(static_cast<unsigned char>(parts[i][at])); ++at)
            column = column * 26 + (parts[i][at] - 'A' + 1);
        // Letters alone or digits alone are no address. Range then returns E_INVALIDARG, and no
        // range object is made.
        if (at == 0 || at == parts[i].size()) return false;
        cells[2 * i] = std::stoi(parts[i].substr(at));
        cells[2 * i + 1] = column;
    }
    return true;
}

class RecordingSheet : public automation::DispatchObject<RecordingSheet> {
public:
    std::vector<Write> writes;
    static const MemberTable<RecordingSheet>& memberTable() {
        static const auto table =
            MemberTable<RecordingSheet>("Test.Worksheet")
                .method("Range", {"Cell1"}, [](RecordingSheet& self, Call& call) {
                    // An address "B2:K102" (or one cell).
                    std::string address;
                    call.text(0, &address);
                    int32_t cells[4] = {};
                    if (!parseAddress(address, cells)) return automation::E_INVALIDARG;
                    call.result() = Variant(automation::makeObject<RecordingRange>(
                        self.writes, cells[0], cells[1], cells[2], cells[3]));
                    return automation::S_OK;
                });
        return table;
    }
};

TEST(RangeSetTest, WritesBlocksOfAtMost101Records) {
    // The raw pointer is for looking at the writes; it is valid as long as object holds the sheet.
    auto* sheet = new RecordingSheet;
    const DispatchPtr object(sheet);
    CRangeSet set;
    set.Init(/*right*/ 10, /*bottom*/ 400, /*pattern*/ 0);
    // SetValue takes the column before the row, so each line is one record of four cells. 250
    // records split into 101 + 101 + 48.
    for (int32_t line = 0; line < 250; ++line)
        for (int32_t field = 0; field < 4; ++field)
            set.SetValue(object, 1 + field, 1 + line, std::to_string(line) + ":" + std::to_string(field));
    EXPECT_EQ(sheet->writes.size(), 2u) << "the third block waits for Flash";
    set.Flash(object);
    ASSERT_EQ(sheet->writes.size(), 3u);
    const int32_t rows[] = {101, 101, 48};
    // The blocks start at rows 1, 102 and 203. Line numbers start at 0, so the second block runs
    // from "101:0" to "201:3", that is first + 101 - 2.
    int32_t first = 1;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sheet->writes[i].row, first);
        EXPECT_EQ(sheet->writes[i].column, 1);
        EXPECT_EQ(sheet->writes[i].rows, rows[i]);
        EXPECT_EQ(sheet->writes[i].columns, 4);
        EXPECT_EQ(sheet->writes[i].values.front(), std::to_string(first - 1) + ":0");
        EXPECT_EQ(sheet->writes[i].values.back(), std::to_string(first + rows[i] - 2) + ":3");
        first += rows[i];
    }
    set.Flash(object);
    EXPECT_EQ(sheet->writes.size(), 3u) << "Flash with nothing set writes nothing";

    // Records across the columns (pattern 1): 101 columns a block.
    CRangeSet across;
    // Here each record is a column: 150 of them give one block of 101 and one of 49 starting at
    // column 102. Indexes 3 and 4 follow the three writes made by the first set.
    across.Init(300, 2, 1);
    for (int32_t line = 0; line < 150; ++line) across.SetValue(object, 1 + line, 1, "v");
    across.Flash(object);
    ASSERT_EQ(sheet->writes.size(), 5u);
    EXPECT_EQ(sheet->writes[3].columns, 101);
    EXPECT_EQ(sheet->writes[4].column, 102);
    EXPECT_EQ(sheet->writes[4].columns, 49);
}

TEST(RangeSetTest, RaggedLinesAreWrittenWholeAndABlockOpensAtItsOwnCell) {
    auto* sheet = new RecordingSheet;
    const DispatchPtr object(sheet);
    CRangeSet set;
    // Flash before Init has nothing to write and must not touch the sheet.
    set.Flash(object);
    EXPECT_TRUE(sheet->writes.empty());
    set.Init(20, 20, 0);
    // Three fields, then two: the third column of the first line must be written too.
    set.SetValue(object, 3, 5, "a1");
    set.SetValue(object, 4, 5, "a2");
    set.SetValue(object, 5, 5, "a3");
    set.SetValue(object, 3, 6, "b1");
    set.SetValue(object, 4, 6, "b2");
    // The block is as wide as its longest line, so 2 x 3 from C5. The cell that the second line
    // never set goes out empty.
    set.Flash(object);
    ASSERT_EQ(sheet->writes.size(), 1u);
    EXPECT_EQ(sheet->writes[0].row, 5);
    EXPECT_EQ(sheet->writes[0].column, 3);
    EXPECT_EQ(sheet->writes[0].rows, 2);
    EXPECT_EQ(sheet->writes[0].columns, 3);
    EXPECT_EQ(sheet->writes[0].values,
              (std::vector<std::string>{"a1", "a2", "a3", "b1", "b2", ""}));
    // A set value never becomes a formula: texts go as texts.
    set.SetValue(object, 7, 9, "=1+1");
    set.Flash(object);
    ASSERT_EQ(sheet->writes.size(), 2u);
    EXPECT_EQ(sheet->writes[1].row, 9);
    EXPECT_EQ(sheet->writes[1].column, 7);
    EXPECT_EQ(sheet->writes[1].values, std::vector<std::string>{"=1+1"});
}

TEST(RangeSetTest, AddressesCellsByColumnLetters) {
    // Each pair is row, then column. The columns sit on both sides of the points where the letters
    // roll over or grow: 26 and 27, 52 and 53, 702 (26 * 26 + 26, "ZZ") and 703 ("AAA").
    const std::pair<std::pair<int32_t, int32_t>, const char*> cases[] = {
        {{1, 1}, "A1"},       {{2, 26}, "Z2"},       {{3, 27}, "AA3"},   {{4, 52}, "AZ4"},
        {{5, 53}, "BA5"},     {{6, 702}, "ZZ6"},     {{7, 703}, "AAA7"}, {{1048576, 16384}, "XFD1048576"},
    };
    for (const auto& [cell, address] : cases)
        EXPECT_EQ(report::cellAddress(cell.first, cell.second), address);
}

// ---- Picture fit ---------------------------------------------------------------------------------

TEST(PictureFitTest, KeepsTheAspectRatioAndFillsWhatFits) {
    struct Case {
        double boxWidth, boxHeight, width, height, expectWidth, expectHeight;
    };
    // Each expected size is the picture times the smaller of the two box-to-picture ratios. For 30
    // x 200 in 60 x 120 these are 2 and 0.6, giving 18 x 120; the 16 x 16 pictures are enlarged by
    // 6.25.
    const Case cases[] = {
        {100, 100, 200, 100, 100, 50},   // 2:1 into a square: full width, half height
        {100, 100, 100, 200, 50, 100},   // 1:2 into a square
        {200, 100, 16, 16, 100, 100},    // square into a wide box: the height limits
        {100, 200, 16, 16, 100, 100},    // square into a tall box: the width limits
        {300, 100, 400, 100, 300, 75},   // wider than the box
        {60, 120, 30, 200, 18, 120},     // tall box, taller picture
    };
    for (const Case& c : cases) {
        // The array is both input and output: the picture's own size goes in and the fitted size
        // comes back.
        double size[2] = {c.width, c.height};
        report::CSelector::FitPictureSize(c.boxWidth, c.boxHeight, size);
        EXPECT_DOUBLE_EQ(size[0], c.expectWidth) << c.boxWidth << "x" << c.boxHeight;
        EXPECT_DOUBLE_EQ(size[1], c.expectHeight) << c.boxWidth << "x" << c.boxHeight;
        // The small margin allows for floating-point rounding at the edge of the box.
        EXPECT_LE(size[0], c.boxWidth + 1e-9);
        EXPECT_LE(size[1], c.boxHeight + 1e-9);
    }
    // A picture of zero width has no aspect ratio to keep, so it is refused with an error.
    double empty[2] = {0, 10};
    EXPECT_THROW(report::CSelector::FitPictureSize(10, 10, empty), ReportError);
}

}  // namespace
}  // namespace report_test
