// The report settings record: the default file line by line, the parameter text's settings part
// through TolEasy, the settings file's short and broken forms, line breaks in values, counts that
// claim more than the text holds, the panel's buttons and the provider sheets.
#include "report/temporary_data.h"

#include "report_fixture.h"

#include "report/panel_library.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace report_test {
namespace {

using namespace report;
using Lines = std::vector<std::string>;

// This undoes joinCrLf, and an empty text gives no lines. Text after the last CR LF counts as a
// test failure and is left out of the result.
Lines splitCrLf(const std::string& text) {
    Lines lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        // The expectation above does not stop the function, so the loop has to be left here: npos
        // + 2 wraps round to 1, and the search would start again near the beginning without end.
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string joinCrLf(const Lines& lines) {
    std::string text;
    // The last line gets its CR LF too, and an empty entry becomes a blank line, so each value
    // keeps its own line number.
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

// A parameter text packed by TolEasy: the four book fields, then `settings`.
std::string packed(const Lines& settings) {
    const uint32_t builder = easy::ToCSVStart();
    for (const char* f : {"/rep/T.xlt", "/out", "Rep%n", "0"}) easy::StrToCSV(builder, f);
    // With no settings the text ends after the fourth field. That differs from one empty setting,
    // which adds an empty fifth field.
    for (const std::string& f : settings) easy::StrToCSV(builder, f);
    std::string text;
    easy::ToCSVEnd(builder, &text);
    return text;
}

// Reads the settings part of a packed text as ActionContent does (field 5 on).
void readParameter(c_TemporaryData& record, const std::string& text) {
    const uint32_t reader = easy::CSVToStart(text);
    std::string skipped;
    // The reader keeps its position between calls, so these four reads are what makes
    // ReadParameterFields begin at the fifth field.
    for (int i = 0; i < 4; ++i) ReadCsvField(reader, &skipped);
    record.ReadParameterFields(reader);
    easy::CSVToEnd(reader);
}

// Adds raw file access in the fixture's private home. Both helpers work in binary mode so that the
// CR LF pairs are compared and written as they are.
class TemporaryDataTest : public ReportTest {
protected:
    std::string path(const std::string& name) const { return (home() / name).string(); }
    static void write(const std::string& file, const std::string& text) {
        // The stream is a temporary and closes at the end of the statement, so the text is in the
        // file before the record under test opens it.
        std::ofstream(file, std::ios::binary) << text;
    }
    // A file that cannot be opened reads as an empty text without an error of its own; the
    // comparison in the test then fails.
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
};

// The expected default file, also the base other tests edit by index, so adding or removing a line
// here moves the positions they use. The blank at the end of the "Empty Book" comment is part of
// the expected text.
const Lines kDefaultFile = [] {
    // Action name, settings flag, use of the panel, panel x and y, automatic registration, then
    // the number of command lines. Each command line that follows takes four lines, with its name
    // first, its command second and its comment last.
    Lines l = {"Act", "0", "1", "0", "0", "1", "9"};
    const Lines entries = {
        "New Book", "#Copy Book", "",
        "Change current sheet (being used by Action) to new sheet copied from template.",
        "Quit Excel", "#Close", "", "Quit Excel (being used by Action)",
        "Print Book", "#Print Book", "", "Print out all Excel books (being used by Action)",
        "Display Book", "#Show", "", "Display Excel Book (being used by Action)",
        "Hide Book", "#Hide", "", "Hide Excel Book (being used by Action)",
        "Print Sheet", "#Print Sheet Sheet1", "",
        "Print out select Excel sheet (being used by Action)",
        "Empty Book", "#New Book", "", "Create new (empty) Excel Book (being used by Action) ",
        "Open Sheet", "#Copy Sheet Sheet1", "",
        "Change current sheet (being used by Action) to new sheet copied from template.",
        "Open All Sheets", "#Copy Sheets", "",
        "Change all sheets (being used by Action) to new sheet copied from template."};
    // Nine entries of four lines fill indexes 7 to 42, which puts the group count at index 43.
    l.insert(l.end(), entries.begin(), entries.end());
    // No groups, then 5 columns and 4 rows, then the first row of cells. A cell holds the index of
    // a command line, so the first five commands get buttons.
    l.insert(l.end(), {"0", "5", "4", "0", "1", "2", "3", "4"});
    l.insert(l.end(), 15, "-1");
    l.push_back("0");
    return l;
}();

TEST_F(TemporaryDataTest, TheDefaultsWriteTheSixtySevenLineFile) {
    c_TemporaryData record;
    record.SetActionName("Act");
    // SetDefaults leaves the action name alone: "Act" was set before it and still heads the file.
    record.SetDefaults();
    const std::string file = path("settings.tmp");
    record.SaveToFile(file);
    EXPECT_EQ(GetLatchedError(), 0);
    const Lines lines = splitCrLf(read(file));
    EXPECT_EQ(lines.size(), 67u);
    EXPECT_EQ(lines, kDefaultFile);
    struct stat info{};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "a new settings file is the user's alone";

    // Read back, the file is the same record.
    c_TemporaryData again;
    again.LoadFromFile(file);
    EXPECT_EQ(GetLatchedError(), 0);
    EXPECT_TRUE(again.GetNoSettings()) << "line 2 is 0";
    // The saved text serves as the comparison of two records, so a value that is not written to
    // the file would not be noticed here.
    EXPECT_EQ(again.SaveToText(), record.SaveToText());
}

TEST_F(TemporaryDataTest, AParameterTextWithoutSettingsGivesTheDefaults) {
    // The settings can be missing in three ways: nothing after the book fields, the action name
    // alone, or the name with an empty field after it. All three give the defaults, and a name
    // that is there is kept.
    for (const Lines& settings : {Lines{}, Lines{"Act"}, Lines{"Act", ""}}) {
        c_TemporaryData record;
        readParameter(record, packed(settings));
        EXPECT_FALSE(record.GetNoSettings());
        EXPECT_EQ(record.GetActionName(), settings.empty() ? "" : "Act");
        EXPECT_EQ(record.GetCommandLineCount(), 9);
        EXPECT_EQ(record.GetCommandLineEntry(8).Command, "#Copy Sheets");
        EXPECT_EQ(record.GetColumnCount(), 5);
        EXPECT_EQ(record.GetRowCount(), 4);
        for (int32_t x = 0; x < 5; ++x) ASSERT_NE(record.ButtonOf(x, 0), nullptr) << x;
        // The second row starts with -1, and a cell without a command line has no button.
        EXPECT_EQ(record.ButtonOf(0, 1), nullptr);
        EXPECT_TRUE(record.GetUsePanel());
        EXPECT_TRUE(record.GetAutoRegister());
        EXPECT_EQ(record.GetPanelX(), 0);
        EXPECT_EQ(record.GetPanelY(), 0);
    }
}

TEST_F(TemporaryDataTest, AFullParameterTextIsReadAndFlagZeroStillMeansSettings) {
    // Fields 5 on are the settings file's lines with the action's name first.
    Lines file = kDefaultFile;
    file[2] = "0";    // no panel
    file[3] = "120";  // x
    file[4] = "-40";  // y
    file[43] = "1";  // one group
    // The name goes right behind the group count at index 43. Everything from the column count on
    // moves down by one, so a reader that ignored the group count would take "G1" for the number
    // of columns.
    file.insert(file.begin() + 44, "G1");
    c_TemporaryData record;
    readParameter(record, packed(file));
    // The flag is judged by where the text comes from: a parameter text that carries settings has
    // them whatever the flag says, while the same lines loaded as a file obey it, as the second
    // record shows.
    EXPECT_FALSE(record.GetNoSettings()) << "field 6 is 0, yet the text carries settings";
    EXPECT_FALSE(record.GetUsePanel());
    EXPECT_EQ(record.GetPanelX(), 120);
    EXPECT_EQ(record.GetPanelY(), -40);
    EXPECT_EQ(record.GetGroupCount(), 1);
    EXPECT_EQ(record.GetGroupName(0), "G1");
    EXPECT_EQ(record.GetCommandLineEntry(3).Name, "Display Book");
    EXPECT_EQ(record.GetGridCellsHeld(), 20);
    EXPECT_EQ(record.GetProviderSheetCount(), 0);

    // The same lines as a file leave NoSettings true (line 2 is 0).
    c_TemporaryData fromFile;
    ASSERT_TRUE(fromFile.LoadFromText(joinCrLf(file)));
    EXPECT_TRUE(fromFile.GetNoSettings());
    EXPECT_EQ(fromFile.GetGroupName(0), "G1");
}

TEST_F(TemporaryDataTest, ShortAndMissingFilesKeepWhatWasThereAndLatch1020) {
    c_TemporaryData record;
    record.SetActionName("Old");
    record.SetDefaults();
    const std::string before = record.SaveToText();

    // An empty path is treated as nothing to read. The single log line counted after the next load
    // also shows that this call wrote none.
    record.LoadFromFile("");
    EXPECT_EQ(GetLatchedError(), 0) << "an empty path reports nothing";
    EXPECT_EQ(record.SaveToText(), before);

    record.LoadFromFile(path("missing.tmp"));
    EXPECT_EQ(GetLatchedError(), kSettingsReadFailed);
    EXPECT_EQ(record.SaveToText(), before);
    EXPECT_EQ(logWith("Failed to read Data File.").size(), 1u);
    // The latch is emptied so that the code checked after the six-line file can only come from
    // that load.
    ClearLatchedError();

    // Six lines: they are taken, the lists stay as they were.
    write(path("six.tmp"), joinCrLf({"New", "1", "0", "7", "8", "0"}));
    record.LoadFromFile(path("six.tmp"));
    EXPECT_EQ(GetLatchedError(), kSettingsReadFailed);
    EXPECT_EQ(record.GetActionName(), "New");
    EXPECT_FALSE(record.GetNoSettings());
    EXPECT_FALSE(record.GetUsePanel());
    EXPECT_EQ(record.GetPanelX(), 7);
    EXPECT_EQ(record.GetPanelY(), 8);
    EXPECT_FALSE(record.GetAutoRegister());
    EXPECT_EQ(record.GetCommandLineCount(), 9);
    // The grid was not reached, so the record still holds the 70 cells (10 x 7) it began with,
    // although its defaults use 5 x 4 of them. A grid that is read replaces this store: the full
    // parameter text leaves 20.
    EXPECT_EQ(record.GetGridCellsHeld(), 70);
}

TEST_F(TemporaryDataTest, BrokenSectionsAreReadOnlyAsFarAsTheyGo) {
    struct Case {
        const char* what;
        Lines tail;  // after lines 1 to 6
        bool ok;
        // The expected sizes after loading. 10 columns, 7 rows and 70 cells are those of a new
        // record and mean that reading stopped before the grid.
        int commandLines, groups, columns, rows, cells, providers;
    };
    // A list keeps its complete entries, and a break ends the reading of all that follows. In the
    // last case 3 columns and 5 rows are claimed but four cells follow: one full row is kept, the
    // fourth cell is dropped, and the record says 1 row and 3 cells. 40000 does not fit a signed
    // 16-bit count, whose highest value is 32767.
    const Case cases[] = {
        {"all lists empty", {"0", "0", "2", "1", "-1", "-1", "0"}, true, 0, 0, 2, 1, 2, 0},
        {"negative counts read as 0", {"-3", "-1", "0", "0", "-2"}, true, 0, 0, 0, 0, 0, 0},
        {"a command line cut short", {"2", "A", "#Show", "", "c", "B"}, false, 1, 0, 10, 7, 70, 0},
        {"a provider list that ends early", {"0", "0", "1", "1", "0", "2", "8", "S1"}, false,
         0, 0, 1, 1, 1, 1},
        {"a count that is no number", {"x"}, false, 9, 0, 10, 7, 70, 0},
        {"a 16-bit count out of range", {"40000"}, false, 9, 0, 10, 7, 70, 0},
        {"a grid that ends after one row", {"0", "0", "3", "5", "0", "1", "2", "-1"}, false, 0, 0,
         3, 1, 3, 0},
    };
    for (const Case& c : cases) {
        ClearLatchedError();
        c_TemporaryData record;
        // Nine command lines are there beforehand, so a count that can't be read (9 remain)
        // differs from a count of zero (none remain).
        record.SetDefaultCommandLines();
        Lines lines = {"A", "1", "1", "0", "0", "1"};
        lines.insert(lines.end(), c.tail.begin(), c.tail.end());
        // A false result does not undo the load: the parts read before the break stay in the
        // record, as the counts below show.
        EXPECT_EQ(record.LoadFromText(joinCrLf(lines)), c.ok) << c.what;
        EXPECT_EQ(record.GetCommandLineCount(), c.commandLines) << c.what;
        EXPECT_EQ(record.GetGroupCount(), c.groups) << c.what;
        EXPECT_EQ(record.GetColumnCount(), c.columns) << c.what;
        EXPECT_EQ(record.GetRowCount(), c.rows) << c.what;
        EXPECT_EQ(record.GetGridCellsHeld(), c.cells) << c.what;
        EXPECT_EQ(record.GetProviderSheetCount(), c.providers) << c.what;
        // Whatever was read, the record writes a file that reads back the same.
        c_TemporaryData again;
        // Even a record from a broken text must load without complaint, so the saved counts have
        // to be those of the entries held, not those claimed. The provider case claimed 2 and must
        // save 1.
        EXPECT_TRUE(again.LoadFromText(record.SaveToText())) << c.what;
        EXPECT_EQ(again.SaveToText(), record.SaveToText()) << c.what;
    }
}

TEST_F(TemporaryDataTest, ALineBreakInAValueIsWrittenAsABlank) {
    c_TemporaryData record;
    record.SetDefaults();
    // The file has one value per line, so a break inside a value would push all later values out
    // of place. A CR LF pair becomes one blank, and so does a lone LF or CR.
    record.SetCommandLines({{"Two\r\nlines", "#Show", "", "first\nsecond\rthird"}});
    c_TemporaryData again;
    ASSERT_TRUE(again.LoadFromText(record.SaveToText()));
    EXPECT_EQ(again.GetCommandLineCount(), 1);
    EXPECT_EQ(again.GetCommandLineEntry(0).Name, "Two lines");
    EXPECT_EQ(again.GetCommandLineEntry(0).Comment, "first second third");
    EXPECT_EQ(again.GetColumnCount(), 5) << "every later line stays in its place";
    EXPECT_EQ(again.GetGridCell(0), 0);
}

TEST_F(TemporaryDataTest, HugeClaimedSizesReadOnlyWhatIsThere) {
    // Short texts claiming 30000 command lines, or a 30000 x 30000 grid: read at once, nothing
    // made ahead of the data.
    c_TemporaryData lines;
    // One complete entry of four fields follows the claim of 30000, and that one is kept.
    readParameter(lines, packed({"Act", "1", "1", "0", "0", "1", "30000", "N", "C", "P", "X"}));
    EXPECT_EQ(lines.GetCommandLineCount(), 1);
    EXPECT_EQ(lines.GetCommandLineEntry(0).Command, "C");

    c_TemporaryData grid;
    // Two cells follow, but a row needs 30000. The column count stays as claimed while the row
    // count drops to what the cells fill, here none.
    readParameter(grid, packed({"Act", "1", "1", "0", "0", "1", "0", "0", "30000", "30000", "0", "1"}));
    EXPECT_EQ(grid.GetColumnCount(), 30000);
    EXPECT_EQ(grid.GetRowCount(), 0) << "no whole row of cells is there";
    EXPECT_EQ(grid.GetGridCellsHeld(), 0);
    EXPECT_EQ(grid.ButtonOf(0, 0), nullptr);
    // The size shows that the claimed grid, 900 million cells, is not written out either.
    EXPECT_LT(grid.SaveToText().size(), 200u);

    c_TemporaryData fromFile;
    // The same claim in the file form is also reported, by the false result; the parameter form
    // above is judged by the record alone.
    EXPECT_FALSE(fromFile.LoadFromText(joinCrLf({"A", "1", "1", "0", "0", "1", "0", "0", "30000",
                                                 "30000", "1"})));
    EXPECT_EQ(fromFile.GetGridCellsHeld(), 0);
    EXPECT_EQ(fromFile.GetRowCount(), 0);
}

TEST_F(TemporaryDataTest, OnlyCellsHoldingACommandLineMakeButtons) {
    // The recording library must be in the install folder before LoadPanelLibrary looks for it
    // there.
    installPanelLibrary();
    c_TemporaryData record;
    // Two command lines, no groups, a 2 x 2 grid with its cells row by row, and no provider
    // sheets.
    ASSERT_TRUE(record.LoadFromText(joinCrLf(
        {"A", "1", "1", "0", "0", "1", "2", "N0", "C0", "P0", "M0", "N1", "C1", "", "", "0", "2",
         "2", "1", "-1", "7", "0", "0"})));
    platform::HMODULE module = nullptr;
    ASSERT_TRUE(LoadPanelLibrary(module));
    PanelLibrary panel(module);
    // The loops go past the grid on purpose, to column -1, column 2 and row 2. Of the 12 positions
    // tried, those outside must be skipped without reading a cell.
    for (int32_t y = 0; y < record.GetRowCount() + 1; ++y)
        for (int32_t x = -1; x <= record.GetColumnCount(); ++x) record.SendButtonToPanel(panel, 5, x, y);
    // Cell (0,0) holds 1, (1,0) -1, (0,1) 7 (no such line), (1,1) 0.
    const std::vector<std::string> calls = panelCalls();
    ASSERT_EQ(calls.size(), 2u);
    // The button shows the command line its cell names, not the one at its own position: cell
    // (0,0) holds 1 and so sends N1. The 5 is the first number given to SendButtonToPanel, passed
    // on as it is.
    EXPECT_EQ(calls[0], "Data 5 0 0 N1|C1|");
    EXPECT_EQ(calls[1], "Data 5 1 1 N0|C0|P0");
}

TEST_F(TemporaryDataTest, ProviderSheetsAreClearedAndDeletedByTheirLevelsBits) {
    auto withFlags = [](std::initializer_list<int16_t> flags) {
        c_TemporaryData record;
        int n = 0;
        // Sheets are named S1, S2 and so on in the order of their flags, so the names left over
        // tell which positions were removed.
        for (int16_t f : flags) record.AddProviderSheet({f, "S" + std::to_string(++n)});
        return record;
    };
    auto names = [](const c_TemporaryData& r) {
        std::vector<std::string> out;
        for (int i = 0; i < r.GetProviderSheetCount(); ++i) out.push_back(r.GetProviderSheet(i).SheetName);
        return out;
    };
    std::vector<std::string> deleted;
    c_TemporaryData a = withFlags({8, 0, 8});
    // The callback is asked just for sheets with the given bit, and an entry leaves the list when
    // it returns true. S3 goes too, although removing S1 moves the entries behind it.
    a.DeleteFlaggedProviderSheets(kProviderFlagSettingsForm, [&](const std::string& s) {
        deleted.push_back(s);
        return true;
    });
    EXPECT_EQ(names(a), (std::vector<std::string>{"S2"}));
    EXPECT_EQ(deleted, (std::vector<std::string>{"S1", "S3"}));

    c_TemporaryData b = withFlags({0, 8, 8});
    // A sheet whose deletion fails stays in the list with the others, so the record does not lose
    // track of a sheet that still exists.
    b.DeleteFlaggedProviderSheets(kProviderFlagSettingsForm, [](const std::string&) { return false; });
    EXPECT_EQ(names(b), (std::vector<std::string>{"S1", "S2", "S3"}));

    c_TemporaryData c = withFlags({15});
    c.ClearProviderFlags(kProviderFlagSettingsForm);
    // Clearing takes away the one bit and leaves the rest: 15 without 8 is 7, and 7 without 4 is
    // 3. The sheet itself stays in the list.
    EXPECT_EQ(c.GetProviderSheet(0).Flags, 7);
    c.ClearProviderFlags(kProviderFlagTemplateEditor);
    EXPECT_EQ(c.GetProviderSheet(0).Flags, 3);
}

TEST_F(TemporaryDataTest, TheFileIsWrittenWithoutFollowingALinkAndRewrittenThroughItsDescriptor) {
    c_TemporaryData record;
    record.SetActionName("Act");
    record.SetDefaults();
    // A link planted at the path: not followed, the target untouched, 1019.
    const std::string target = path("target.txt");
    write(target, "keep");
    std::filesystem::create_symlink(target, path("link.tmp"));
    record.SaveToFile(path("link.tmp"));
    EXPECT_EQ(GetLatchedError(), kSettingsWriteFailed);
    EXPECT_EQ(read(target), "keep");
    EXPECT_EQ(logWith("Failed to write Data File.").size(), 1u);
    // Without this the write error would still be latched when the descriptor saves are checked
    // for 0.
    ClearLatchedError();

    // A longer text, then a shorter one through the same descriptor: nothing of the first stays.
    const std::string file = path("made.tmp");
    // O_EXCL makes the call fail if the name is already there, so the descriptor belongs to a file
    // made here. SaveToDescriptor leaves it open, which allows the second save, and the test
    // closes it.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    ASSERT_GE(fd, 0);
    record.AddProviderSheet({8, "A long provider sheet name"});
    record.SaveToDescriptor(fd);
    c_TemporaryData shorter;
    shorter.SetDefaults();
    // The first save leaves the file position behind its text. The second has to go back to the
    // start and also cut the file; otherwise the new text would follow the old one or end in its
    // remains.
    shorter.SaveToDescriptor(fd);
    ::close(fd);
    EXPECT_EQ(GetLatchedError(), 0);
    EXPECT_EQ(read(file), shorter.SaveToText());
}

TEST_F(TemporaryDataTest, CopyFromTakesEveryFieldButTheDefaultCommands) {
    c_TemporaryData source;
    source.SetActionName("Src");
    source.SetDefaults();
    // The number given decides, not the length of the list: G3 is left out and the group count is
    // 2.
    source.SetGroupNames({"G1", "G2", "G3"}, 2);
    source.AddProviderSheet({4, "P"});
    c_TemporaryData copy;
    copy.CopyFrom(source);
    // One comparison covers the name, command lines, groups, grid and provider sheet, since all of
    // them are in the saved text. A new field that is not saved would need a check of its own.
    EXPECT_EQ(copy.SaveToText(), source.SaveToText());
    EXPECT_EQ(copy.GetGroupCount(), 2);
}

}  // namespace
}  // namespace report_test
