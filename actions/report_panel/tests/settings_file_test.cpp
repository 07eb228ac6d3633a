// The Settings dialog's TemporarySettingsFile: the 67-line file of a new action read as its
// defaults, write and read back, the reader's edge cases (missing file, unknown provider sheet,
// line 2, duplicate provider names, blanks, LF and CR line ends), layout indexes that still name
// their entries after a dropped one, a layout past 10 x 7 followed by provider sheets, and the
// file errors with string 37. TolEasy's sheet check runs in a child with the test's own image.
#include "report_panel/settings_file.h"

#include "tolapi/library_startup.h"

#include "testing/child_process.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

using namespace report_panel;

namespace {

using namespace std::chrono_literals;

// Checks how the settings text is parsed, written and read back. The text has one value per line:
// six header lines, then command lines, groups, the layout and provider sheets, with counts in
// front of their entries. No marker separates the sections, so one line too many or too few shifts
// all that follows; several tests therefore check a later section after an odd one. Text goes
// straight to ParseSettings or through a file in the test home. Sheet lookups are answered by
// knownSheets, except in the last test, which asks the real check in a child process.
std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the file's content. The unnamed stream closes at the end of the statement, so a reader
// called next sees all of it.
void writeAll(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, as it would be found at every position.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Joins values with CR LF after each.
std::string lines(std::initializer_list<std::string> values) {
    std::string text;
    for (const std::string& v : values) text += v + "\r\n";
    return text;
}

SheetExistsFn knownSheets(std::set<std::string> names) {
    // The set is moved into the returned function, which therefore stays valid after this call.
    // The match is exact, and an empty set makes every sheet unknown.
    return [names = std::move(names)](const std::string& name) { return names.count(name) > 0; };
}

// The names of the layout's cells within its used size, row by row ("-" for an empty cell).
std::string layoutNames(const CPanelGrid& grid) {
    std::string text;
    for (int row = 0; row < grid.rows(); ++row) {
        if (row > 0) text += " / ";
        for (int column = 0; column < grid.columns(); ++column) {
            if (column > 0) text += ",";
            // Column before row, as in Set: an entry set at (2, 0) of a 3 x 2 grid is the third
            // name of the first row.
            const CommandLinePtr entry = grid.At(column, row);
            text += entry ? entry->name : "-";
        }
    }
    return text;
}

std::vector<std::string> names(const CCommandLineList& list) {
    std::vector<std::string> result;
    for (int i = 0; i < list.count(); ++i) result.push_back(list.GetAt(i)->name);
    return result;
}

class SettingsFileTest : public testing_support::SystemHomeTest {
protected:
    std::filesystem::path file(const std::string& name = "settings.tmp") const { return home() / name; }
    static std::string defaultFile() {
        return readAll(std::filesystem::path(REPORT_PANEL_TEST_DATA) / "default-settings.txt");
    }
};

// Returns nothing because ASSERT needs that: a wrong count leaves this function before GetAt(5) is
// reached.
void expectDefaults(const SettingsFileData& data) {
    EXPECT_EQ(data.actionName, "Daily Report");
    EXPECT_TRUE(data.usePanel);
    EXPECT_TRUE(data.autoRegister);
    EXPECT_EQ(data.panelX, 0);
    EXPECT_EQ(data.panelY, 0);
    ASSERT_EQ(data.commandLines.count(), 9);
    EXPECT_EQ(data.commandLines.GetAt(5)->name, "Print Sheet");
    EXPECT_EQ(data.commandLines.GetAt(5)->command, "#Print Sheet Sheet1");
    EXPECT_EQ(data.commandLines.GetAt(1)->comment, "Quit Excel (being used by Action)");
    // The trailing blank of comment 6 is trimmed away like every value's.
    EXPECT_EQ(data.commandLines.GetAt(6)->comment,
              "Create new (empty) Excel Book (being used by Action)");
    EXPECT_EQ(data.groups.count(), 0);
    // The size comes from the file; without one the grid would be 10 x 7.
    EXPECT_EQ(data.grid.columns(), 5);
    EXPECT_EQ(data.grid.rows(), 4);
    EXPECT_EQ(layoutNames(data.grid),
              "New Book,Quit Excel,Print Book,Display Book,Hide Book / -,-,-,-,- / -,-,-,-,- / "
              "-,-,-,-,-");
    EXPECT_EQ(data.providerSheets.count(), 0);
}

TEST_F(SettingsFileTest, TheSixtySevenLineFileOfANewActionReadsAsItsDefaultsWithAnyLineEnd) {
    const std::string crlf = defaultFile();
    // The lines add up as 6 for the header, 1 + 9 * 4 = 37 for the command lines, 1 for no groups,
    // 2 + 5 * 4 = 22 for the layout and 1 for no provider sheets, 67 together.
    ASSERT_EQ(std::count(crlf.begin(), crlf.end(), '\n'), 67);
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"CR LF", crlf},
        {"LF", replaceAll(crlf, "\r\n", "\n")},
        {"CR", replaceAll(crlf, "\r\n", "\r")},
        {"CR LF, no end after the last line", crlf.substr(0, crlf.size() - 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(file(), c.text);
        // Fresh for each case: a name left from the one before would be kept and would hide a
        // failure to read it.
        SettingsFileData data;
        ASSERT_TRUE(ReadTemporaryFile(file(), data, knownSheets({})).ok());
        expectDefaults(data);
    }
}

TEST_F(SettingsFileTest, WritingAndReadingBackKeepsEverything) {
    SettingsFileData data;
    data.actionName = "日報";
    data.usePanel = true;
    data.autoRegister = false;
    data.panelX = -40;
    data.panelY = 1234;
    const struct {
        const char* name;
        const char* command;
        const char* provider;
        const char* comment;
    } entries[] = {
        {"Start", "#Copy Book,Temps", "Line A", "first"},
        {"印刷", "#Print Sheet 集計", "", "日本語のコメント"},
        {"Close", "#Close", "", ""},
    };
    for (const auto& e : entries) {
        auto entry = std::make_shared<CCommandLineEntry>();
        entry->name = e.name;
        entry->command = e.command;
        entry->providerName = e.provider;
        entry->comment = e.comment;
        data.commandLines.Add(entry);
    }
    data.groups.AddUnique({"Temps"});
    data.groups.AddUnique({"温度"});
    data.grid.SetSize(3, 2);
    // The grid refers to entries of the command line list, while the file stores their indexes.
    // Row by row, these three cells are written as 2, -1, 0, -1, 1, -1.
    data.grid.Set(0, 0, data.commandLines.GetAt(2));
    data.grid.Set(2, 0, data.commandLines.GetAt(0));
    data.grid.Set(1, 1, data.commandLines.GetAt(1));
    data.providerSheets.AddUnique({{"Line A"}, 14});
    data.providerSheets.AddUnique({{"Line B"}, 6});
    ASSERT_TRUE(WriteTemporaryFile(file(), data).ok());

    const std::string text = readAll(file());
    // The name takes 6 bytes in UTF-8 and its line end 2, and the two lines "1" take 3 bytes each,
    // which makes 14.
    EXPECT_EQ(text.substr(0, 14), "日報\r\n1\r\n1\r\n");
    EXPECT_EQ(text.find('\n', 0), text.find("\r\n", 0) + 1);

    SettingsFileData back;
    // "Line A" has to be known here, or the first command line would come back without its
    // provider sheet.
    ASSERT_TRUE(ReadTemporaryFile(file(), back, knownSheets({"Line A"})).ok());
    EXPECT_EQ(back.actionName, data.actionName);
    EXPECT_EQ(back.usePanel, true);
    EXPECT_EQ(back.autoRegister, false);
    EXPECT_EQ(back.panelX, -40);
    EXPECT_EQ(back.panelY, 1234);
    ASSERT_EQ(back.commandLines.count(), 3);
    for (int i = 0; i < 3; ++i) {
        const CommandLinePtr entry = back.commandLines.GetAt(i);
        EXPECT_EQ(entry->name, entries[i].name);
        EXPECT_EQ(entry->command, entries[i].command);
        EXPECT_EQ(entry->providerName, entries[i].provider);
        EXPECT_EQ(entry->comment, entries[i].comment);
    }
    ASSERT_EQ(back.groups.count(), 2);
    EXPECT_EQ(back.groups.GetAt(1)->name, "温度");
    EXPECT_EQ(layoutNames(back.grid), "Close,-,Start / -,印刷,-");
    // "Line B" is not among the known sheets and still comes back: the lookup affects the sheet a
    // command line names, not the entries of this section.
    ASSERT_EQ(back.providerSheets.count(), 2);
    EXPECT_EQ(back.providerSheets.GetAt(0)->name, "Line A");
    EXPECT_EQ(back.providerSheets.GetAt(0)->flags, 14);
    EXPECT_EQ(back.providerSheets.GetAt(1)->flags, 6);
    // What was read is written the same way again.
    EXPECT_EQ(FormatSettings(back), text);
}

TEST_F(SettingsFileTest, ACommentWithLineBreaksIsWrittenOnOneLineAndShiftsNothing) {
    SettingsFileData data;
    auto entry = std::make_shared<CCommandLineEntry>();
    entry->name = "Shift";
    entry->command = "#Show";
    // Holds all three kinds of line break. Each becomes one blank, with CR LF counting as a single
    // break.
    entry->comment = "first\r\nsecond\nthird\rfourth";
    data.commandLines.Add(entry);
    data.groups.AddUnique({"G"});
    ASSERT_TRUE(WriteTemporaryFile(file(), data).ok());
    SettingsFileData back;
    ASSERT_TRUE(ReadTemporaryFile(file(), back, knownSheets({})).ok());
    ASSERT_EQ(back.commandLines.count(), 1);
    EXPECT_EQ(back.commandLines.GetAt(0)->comment, "first second third fourth");
    // The group follows the comment in the file, so it would be misread if the comment had taken
    // more than one line.
    ASSERT_EQ(back.groups.count(), 1);
    EXPECT_EQ(back.groups.GetAt(0)->name, "G");
    // The size was not set before writing, so this is the default going through the file
    // unchanged.
    EXPECT_EQ(back.grid.columns(), 10);
    EXPECT_EQ(back.grid.rows(), 7);
}

TEST_F(SettingsFileTest, AMissingFileIsCreatedEmptyAndNothingIsRead) {
    SettingsFileData data;
    data.actionName = "Given";
    // A missing file is no error, because a new action starts without one.
    ASSERT_TRUE(ReadTemporaryFile(file("new.tmp"), data, knownSheets({})).ok());
    EXPECT_TRUE(std::filesystem::exists(file("new.tmp")));
    EXPECT_EQ(std::filesystem::file_size(file("new.tmp")), 0u);
    // An empty file leaves the caller's values in place, here the name set before the call.
    EXPECT_EQ(data.actionName, "Given");
    EXPECT_FALSE(data.usePanel);
    EXPECT_EQ(data.commandLines.count(), 0);
    EXPECT_EQ(data.grid.columns(), 10);
    EXPECT_EQ(data.grid.rows(), 7);
}

TEST_F(SettingsFileTest, HeaderValuesAreTrimmedLineTwoIsIgnoredAndAGivenActionNameStays) {
    // The header lines are name, an ignored line, usePanel, panelX, panelY and autoRegister.
    // Numbers are read up to the first character that does not belong to them, so " 12px" gives 12
    // and "x1" gives 0. Where the text ends early, the remaining values keep their defaults.
    const struct {
        const char* name;
        std::string given;
        std::string text;
        std::string wantName;
        bool usePanel, autoRegister;
        int x, y;
    } cases[] = {
        {"blanks around values", "", lines({"  Daily \t", "0", " 1 ", " 12px", "\t-7", " 1"}),
         "Daily", true, true, 12, -7},
        {"line 2 of any value", "", lines({"A", "garbage", "1", "0", "0", "0"}), "A", true, false, 0, 0},
        {"a given name is kept", "Mine", lines({"Theirs", "1", "0", "5", "6", "1"}), "Mine", false,
         true, 5, 6},
        {"empty values keep", "", lines({"", "1", "", "", "", ""}), "", false, false, 0, 0},
        {"no digits gives 0", "", lines({"A", "1", "yes", "x1", "+", "1"}), "A", false, true, 0, 0},
        {"ends after line 3", "", "B\r\n1\r\n1", "B", true, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFileData data;
        // Set before parsing: a name that is already there wins over the one in the text, so
        // "Mine" stays and "Theirs" is dropped.
        data.actionName = c.given;
        ParseSettings(c.text, data, knownSheets({}));
        EXPECT_EQ(data.actionName, c.wantName);
        EXPECT_EQ(data.usePanel, c.usePanel);
        EXPECT_EQ(data.autoRegister, c.autoRegister);
        EXPECT_EQ(data.panelX, c.x);
        EXPECT_EQ(data.panelY, c.y);
    }
    SettingsFileData data;
    data.usePanel = true;
    ASSERT_TRUE(WriteTemporaryFile(file(), data).ok());
    // An empty name still takes up a line, so the file begins with its line end: 2 + 1 + 2 + 1 = 6
    // bytes.
    EXPECT_EQ(readAll(file()).substr(0, 6), "\r\n1\r\n1");
}

TEST_F(SettingsFileTest, AnUnknownProviderSheetLeavesTheCommandLineWithoutOne) {
    SettingsFileData data;
    ParseSettings(lines({"A", "1", "0", "0", "0", "0", "2", "Known", "#Show", "Sheet K", "",
                         "Unknown", "#Hide", "Sheet U", "c"}),
                  data, knownSheets({"Sheet K"}));
    ASSERT_EQ(data.commandLines.count(), 2);
    EXPECT_EQ(data.commandLines.GetAt(0)->providerName, "Sheet K");
    EXPECT_EQ(data.commandLines.GetAt(1)->providerName, "");
    // The comment stands after the rejected sheet name, so it shows that the name's line was
    // consumed although its value was dropped.
    EXPECT_EQ(data.commandLines.GetAt(1)->comment, "c");
}

// A dropped entry used to shift the list under the layout's indexes, so a print button sent
// "#Close".
TEST_F(SettingsFileTest, LayoutIndexesNameTheirEntriesAfterADroppedOne) {
    SettingsFileData data;
    ParseSettings(lines({"A", "1", "1", "0", "0", "0", "4",
                         "Open", "#Copy Book", "", "",
                         "Broken", "", "", "",        // no command: dropped
                         "Print", "#Print Book", "", "",
                         "Close", "#Close", "", "",
                         "0", "4", "1", "3", "2", "1", "0"}),
                  data, knownSheets({}));
    EXPECT_EQ(names(data.commandLines), (std::vector<std::string>{"Open", "Print", "Close"}));
    // The indexes count entries as they stand in the file, with the dropped one included: 3 is
    // Close, 2 is Print, 1 is the dropped entry and leaves its cell empty, 0 is Open.
    EXPECT_EQ(layoutNames(data.grid), "Close,Print,-,Open");
    EXPECT_EQ(data.grid.At(1, 0)->command, "#Print Book");
}

TEST_F(SettingsFileTest, ALayoutPastTenBySevenIsReadWholeAndTheProviderSheetsAfterItStillCount) {
    std::string text = lines({"A", "1", "1", "0", "0", "0", "2", "L0", "#Show", "", "", "L1",
                              "#Hide", "", "", "1", "G", "11", "8"});
    // Writes 11 * 8 = 88 cells. The diagonal holds 1 for L1, the rest of the eleventh column and
    // the eighth row 0 for L0, and the others -1. A cell taken from outside the kept 10 x 7, or
    // one read at a shifted position, would show up as an L0 or a misplaced L1.
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 11; ++column)
            text += std::to_string(row == column ? 1 : (column == 10 || row == 7 ? 0 : -1)) + "\r\n";
    text += lines({"2", "14", "Sheet A", "2", "Sheet B"});
    SettingsFileData data;
    ParseSettings(text, data, knownSheets({}));
    EXPECT_EQ(data.grid.columns(), 10);
    EXPECT_EQ(data.grid.rows(), 7);
    for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 10; ++column) {
            const CommandLinePtr entry = data.grid.At(column, row);
            EXPECT_EQ(entry ? entry->name : "-", row == column ? "L1" : "-") << column << "," << row;
        }
    // All 88 cell lines have to be consumed. If reading stopped after the 70 that are kept, the
    // next 18 would be taken for the provider section.
    ASSERT_EQ(data.providerSheets.count(), 2);
    EXPECT_EQ(data.providerSheets.GetAt(0)->name, "Sheet A");
    EXPECT_EQ(data.providerSheets.GetAt(0)->flags, 14);
    EXPECT_EQ(data.providerSheets.GetAt(1)->name, "Sheet B");
}

TEST_F(SettingsFileTest, LayoutCountsAndCellsFollowTheirRules) {
    // One command line and no groups, so that the layout is the next thing read and 0 is its one
    // valid index.
    const std::string head = lines({"A", "1", "1", "0", "0", "0", "1", "L0", "#Show", "", "", "0"});
    const struct {
        const char* name;
        std::string layout;
        int columns, rows;
        std::string cells;
    } cases[] = {
        {"counts of 0 read no cell and are clamped", lines({"0", "-3", "3", "Sheet"}), 1, 1, "-"},
        {"an empty cell line keeps the size", lines({"2", "2", "0", "", "0"}), 10, 7, "L0"},
        {"an empty rows line ends the section", lines({"2", "", "0", "0"}), 10, 7, "-"},
        {"an index past the list is no cell", lines({"2", "1", "5", "0"}), 2, 1, "-,L0"},
    };
    // An incomplete layout gives up its size but not the cells read before the break: with "2",
    // "2", "0", "" the grid stays 10 x 7 and its first cell is L0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFileData data;
        ParseSettings(head + c.layout, data, knownSheets({}));
        EXPECT_EQ(data.grid.columns(), c.columns);
        EXPECT_EQ(data.grid.rows(), c.rows);
        const CommandLinePtr first = data.grid.At(0, 0);
        std::string cells = layoutNames(data.grid);
        // A grid left at 10 x 7 would give a text of 70 names, so its first cell alone is
        // compared.
        if (c.columns == 10) cells = first ? first->name : "-";
        EXPECT_EQ(cells, c.cells);
    }
    // The counts of 0 read no cell, so the provider section starts right after them.
    SettingsFileData data;
    // Here 1 is the number of sheets, 3 the flags and "Sheet" the name. If the clamped 1 x 1 size
    // were used for reading, the 1 would be taken as a cell and the 3 as the count.
    ParseSettings(head + lines({"0", "0", "1", "3", "Sheet"}), data, knownSheets({}));
    ASSERT_EQ(data.providerSheets.count(), 1);
    EXPECT_EQ(data.providerSheets.GetAt(0)->flags, 3);
}

TEST_F(SettingsFileTest, GroupsAndProviderSheetsStopAtAnEmptyLineAndKeepTheFirstOfAName) {
    SettingsFileData data;
    ParseSettings(lines({"A", "1", "1", "0", "0", "0", "0", "3", "G1", "G1", "G2", "1", "1", "-1",
                         "4", "8", "Twice", "4", "Twice", "2", "Other", "", "Late"}),
                  data, knownSheets({}));
    ASSERT_EQ(data.groups.count(), 2);
    // Four are announced, but the empty line where the fourth one's flags should stand ends the
    // section, so "Late" is not read. The second "Twice" is dropped as well, which leaves two.
    ASSERT_EQ(data.providerSheets.count(), 2);
    EXPECT_EQ(data.providerSheets.GetAt(0)->name, "Twice");
    // The first entry's 8 stays; the 4 of the second neither replaces it nor is added to it.
    EXPECT_EQ(data.providerSheets.GetAt(0)->flags, 8);
    EXPECT_EQ(data.providerSheets.GetAt(1)->name, "Other");

    SettingsFileData cut;
    ParseSettings(lines({"A", "1", "1", "0", "0", "0", "0", "3", "G1", "", "G2", "1"}), cut,
                  knownSheets({}));
    // The count says 3, but the empty line after G1 ends the groups and G2 is not taken as one.
    EXPECT_EQ(cut.groups.count(), 1);
}

TEST_F(SettingsFileTest, WritingClearsTheGivenFlagsOnlyInTheFile) {
    SettingsFileData data;
    data.providerSheets.AddUnique({{"S"}, 15});
    ASSERT_TRUE(WriteTemporaryFile(file(), data, kMadeInSettingsDialog).ok());
    // The caller's data must keep the flag, as it is cleared for the written text alone.
    EXPECT_EQ(data.providerSheets.GetAt(0)->flags, 15);
    SettingsFileData back;
    ASSERT_TRUE(ReadTemporaryFile(file(), back, knownSheets({})).ok());
    // 15 less the cleared flag of value 2 is 13; the other bits pass through unchanged.
    EXPECT_EQ(back.providerSheets.GetAt(0)->flags, 13);
}

TEST_F(SettingsFileTest, FileErrorsGiveStringThirtySeven) {
    // The messages below are compared in English. The test uses no ASSERT, so a failed check does
    // not skip the unsetenv at its end.
    setenv("CORVANE_LANGUAGE", "en", 1);
    SettingsFileData data;
    SettingsFileResult noPath = WriteTemporaryFile("", data);
    EXPECT_EQ(noPath.status, SettingsFileStatus::NoPath);
    // No system call has failed for an empty path, so the message carries no reason after it.
    EXPECT_EQ(noPath.message(), "Failed to open the temporary data file.");
    EXPECT_EQ(ReadTemporaryFile("", data, knownSheets({})).status, SettingsFileStatus::NoPath);

    // Reading creates a missing file but not a missing folder, so both directions fail on opening.
    const std::string inMissingFolder = (home() / "none" / "x.tmp").string();
    EXPECT_EQ(WriteTemporaryFile(inMissingFolder, data).status, SettingsFileStatus::OpenFailed);
    EXPECT_EQ(ReadTemporaryFile(inMissingFolder, data, knownSheets({})).status,
              SettingsFileStatus::OpenFailed);

    // A folder opens for reading but cannot be read.
    const SettingsFileResult folder = ReadTemporaryFile(home().string(), data, knownSheets({}));
    EXPECT_EQ(folder.status, SettingsFileStatus::IoFailed);
    // When the system reports an error, its text follows the message after " : ".
    EXPECT_EQ(folder.message(),
              "Failed to open the temporary data file. : " + std::string(std::strerror(EISDIR)));
    unsetenv("CORVANE_LANGUAGE");
}

TEST(SettingsLineReaderTest, LeadingIntegersAndLines) {
    // A sign is accepted, reading stops at the first character that is no digit, and no digits
    // give 0. Values beyond 32 bits stop at the limit: 99999999999 becomes 2147483647.
    const struct {
        const char* value;
        int32_t want;
    } cases[] = {{"12", 12}, {"-5x", -5}, {"+7", 7}, {"abc", 0}, {"", 0}, {"-", 0},
                 {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}};
    for (const auto& c : cases) EXPECT_EQ(LeadingInteger(c.value), c.want) << c.value;

    // The length is given because the text contains a zero byte, at which a plain C string would
    // end. The 12 bytes are five letters, six line-end characters and that zero.
    SettingsLineReader in(std::string_view("a\r\n\r\nb\rc\nd\0e", 12));
    // CR LF, CR, LF and the zero byte each end one line. Past the end, next keeps returning empty
    // values, so a parser sees a text that is cut off as a run of empty lines.
    for (const char* want : {"a", "", "b", "c", "d", "e", "", ""}) EXPECT_EQ(in.next(), want);
    EXPECT_TRUE(in.atEnd());
}

// Writes names into the test home's easy-access image, then asks the sheet check.
CORVANE_TEST_CHILD(settings_sheet_exists) {
    {
        // The block ends this object before the names are looked up, so the check has to find them
        // in the image and not through this access.
        tolapi::CTLEasyCommonAccess access;
        // Exit code 1 tells the parent that the image could not be opened, as distinct from a
        // wrong answer in the output.
        if (access.m_pData == nullptr) return 1;
        access.m_pData->nameCount = 2;
        std::strncpy(access.m_pData->names[0], "Line A", tolapi::kProviderSheetNameSize);
        std::strncpy(access.m_pData->names[1], "温度", tolapi::kProviderSheetNameSize);
    }
    // The names come from the parent's argument list. The answers print as 1 or 0 in the same
    // order, which the parent compares as one text.
    for (const std::string& name : args)
        std::cout << name << "=" << SheetExistsThroughTolEasy(name) << ";";
    std::cout << std::endl;
    return 0;
}

TEST_F(SettingsFileTest, SheetExistsAsksTheNamesTheEditorPublished) {
    auto child = testing_support::ChildProcess::start("settings_sheet_exists",
                                                      {"Line A", "温度", "line a", "Line", ""});
    ASSERT_EQ(child.wait(20s), 0) << child.output();
    // The names must match whole and in case: "line a" and "Line" are refused although "Line A" is
    // there, and so is the empty name.
    EXPECT_NE(child.output().find("Line A=1;温度=1;line a=0;Line=0;=0;"), std::string::npos)
        << child.output();
}

}  // namespace
