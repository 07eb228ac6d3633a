// File names from templates at a fixed instant (7 May 2024, 09:30:05) with the TolEasy double:
// escapes, the zero and "_" rules, device values and their error marks, the page's length check,
// its file-name list, and the output path built from them.
#include "actions/csv/file_name_template.h"

#include "actions/csv/csv_texts.h"
#include "actions/csv/output_path.h"
#include "testing/system_home.h"
#include "tol_easy_double.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace actions::csv {
namespace {

using actions::testing::arrayOf;
using actions::testing::TolEasyDouble;
using automation::Variant;

// Month, day, hour and second have one digit here and the minute has two, so one instant shows
// whether a leading zero is added or left out.
constexpr LocalTime kInstant{2024, 5, 7, 9, 30, 5};
// The mark for kInstant with each part after the year filled to two digits. Change it together
// with kInstant, because the tests below compare whole file names against it.
constexpr const char* kMark = "(ERROR20240507093005)";

class FileNameTemplateTest : public ::testing::Test {
protected:
    // The state is built on the double, so easy has to stay declared ahead of state: members are
    // constructed in declaration order, whatever the initializer list says.
    FileNameTemplateTest() : state(easy) {
        // Each read of the clock is counted and gives the same instant, so a test can tell one
        // read from several although the text would be equal.
        state.clock = [this] {
            ++clockReads;
            return kInstant;
        };
        state.LogTag = "TolCsv:Out:";
        state.NodeName = "PLC1";
        state.ServerHandle = 5;
        // Zero fill is on by default here; a test of the unfilled form sets 0 itself.
        state.Parameter.ZeroFill = 1;
    }
    // This fixture sets no language, so expected log lines come from the same table in the
    // language in force instead of being written out.
    std::string text(uint32_t id) { return csvTexts().text(id); }

    TolEasyDouble easy;
    CsvActionState state;
    int clockReads = 0;
};

struct TemplateCase {
    const char* templ;
    int16_t zeroFill;
    const char* expected;
};

TEST_F(FileNameTemplateTest, ExpandsTheDateEscapesByTheZeroAndUnderscoreRules) {
    // A date escape puts "_" in front of itself once text stands before it, even behind a "_" of
    // the template: "%NODE_%Y" gives "PLC1_" + "_2024". The time parts run together, with one "_"
    // between day and hour. Without zero fill 09:30:05 becomes "9305". Text behind an escape gets
    // no "_", as "%DEVX" shows: without "[" it is %D followed by "EVX". Unknown escapes stay as
    // they are.
    const TemplateCase cases[] = {
        {"%Y%M%D%h%m%s", 1, "2024_05_07_093005"},
        {"%Y%M%D%h%m%s", 0, "2024_5_7_9305"},
        {"%D%h%m%s", 1, "07_093005"},
        {"LOG%Y", 1, "LOG_2024"},
        {"%NODE_%Y", 1, "PLC1__2024"},
        {"%y%d", 1, "%y%d"},
        {"100%", 1, "100%"},
        {"%%Y", 1, "%_2024"},
        {"%DEVX", 1, "07EVX"},
        {"%N%NOD%NODE", 1, "%N%NODPLC1"},
        {"%m%s", 0, "305"},
        {"", 1, ""},
        {"日報%Y", 1, "日報_2024"},
    };
    for (const auto& c : cases) {
        state.Parameter.ZeroFill = c.zeroFill;
        EXPECT_EQ(ExpandFileName(state, c.templ), c.expected) << c.templ;
    }
    // An escape that is not recognised is plain text, not an error, so none of these templates may
    // write a log line.
    EXPECT_TRUE(easy.log.empty());
}

// The empty %DEV[] adds an error mark, which carries the time too. With one read for the whole
// name, the date parts and the mark cannot fall on two sides of a second or of midnight.
TEST_F(FileNameTemplateTest, ReadsTheClockOncePerExpansion) {
    ExpandFileName(state, "%Y%M%D%h%m%s%DEV[]%Y");
    EXPECT_EQ(clockReads, 1);
}

TEST_F(FileNameTemplateTest, DeviceValuesBecomeTextByKind) {
    // A kinds entry is a result code and the kind; a reads entry is a result code and the values
    // for one read. The signed -1 must come out as the unsigned 65535.
    easy.kinds["U16"] = {0, kKindUnsigned16};
    easy.reads["U16"].push_back({0, arrayOf({Variant(int16_t{-1})})});
    easy.kinds["U32"] = {0, kKindUnsigned32};
    easy.reads["U32"].push_back({0, arrayOf({Variant(int32_t{-1})})});
    easy.kinds["X1"] = {0, kKindBit};
    easy.reads["X1"].push_back({0, arrayOf({Variant(int16_t{1})})});
    easy.kinds["H16"] = {0, kKindHex16};
    // The hex kinds print the bit pattern in upper case: -2 in 16 bits is FFFE, and 0xABC below
    // stays "ABC" without filling to eight digits.
    easy.reads["H16"].push_back({0, arrayOf({Variant(int16_t{-2})})});
    easy.kinds["H32"] = {0, kKindHex32};
    easy.reads["H32"].push_back({0, arrayOf({Variant(int32_t{0xABC})})});
    easy.kinds["F"] = {0, 10};
    easy.reads["F"].push_back({0, arrayOf({Variant(2.5)})});

    EXPECT_EQ(ExpandFileName(state, "A%DEV[U16]B"), "A65535B");
    EXPECT_EQ(ExpandFileName(state, "%DEV[U32]"), "4294967295");
    EXPECT_EQ(ExpandFileName(state, "%DEV[X1]"), "1");
    EXPECT_EQ(ExpandFileName(state, "%DEV[H16]"), "FFFE");
    EXPECT_EQ(ExpandFileName(state, "%DEV[H32]"), "ABC");
    EXPECT_EQ(ExpandFileName(state, "%DEV[F]"), "2.5");
    // Six designations give six reads, in the order of the calls above, so index 2 is X1.
    ASSERT_EQ(easy.readCalls.size(), 6u);
    EXPECT_EQ(easy.readCalls[2].kind, kKindBitWords);  // a bit is read as a word
    EXPECT_EQ(easy.readCalls[2].node, "PLC1");
    EXPECT_TRUE(easy.log.empty());
}

TEST_F(FileNameTemplateTest, StringDevicesReadTheirCountAndEndAtTheirNul) {
    easy.kinds["S .*8"] = {0, kKindString};
    // The length 9 is given because a std::string made from the bare literal would already end at
    // the NUL, and the cut in the expansion would go untested.
    easy.reads["S .*8"].push_back({0, arrayOf({Variant(std::string("LOT7\0junk", 9))})});
    easy.kinds["T"] = {0, kKindString};
    easy.reads["T"].push_back({0, arrayOf({Variant("NAME")})});
    EXPECT_EQ(ExpandFileName(state, "%DEV[S .*8]"), "LOT7");
    EXPECT_EQ(ExpandFileName(state, "%DEV[T]"), "NAME");
    ASSERT_EQ(easy.readCalls.size(), 2u);
    EXPECT_EQ(easy.readCalls[0].count, 8);
    EXPECT_EQ(easy.readCalls[0].device, "S .*8");  // the designation goes to TolEasy whole
    // Without a ".*n" in the designation the read asks for 32.
    EXPECT_EQ(easy.readCalls[1].count, 32);
}

TEST_F(FileNameTemplateTest, AFailedReadIsRetriedOnceThenMarked) {
    easy.kinds["D1"] = {0, 2};
    // The first answer fails and the second succeeds. The value is used and the failure leaves no
    // log line, which the single line expected further down also proves.
    easy.reads["D1"] = {{9370, {}}, {0, arrayOf({Variant(int16_t{42})})}};
    EXPECT_EQ(ExpandFileName(state, "%DEV[D1]"), "42");

    easy.kinds["D2"] = {0, 2};
    // Both reads fail with different codes. Only 9371 has a text, so the log line shows that the
    // code of the second read is the one reported.
    easy.reads["D2"] = {{9370, {}}, {9371, {}}};
    easy.errorTexts[9371] = "No answer.";
    // A failed device does not end the expansion: the mark takes its place, and %Y behind it still
    // adds "_2024".
    EXPECT_EQ(ExpandFileName(state, "X%DEV[D2]%Y"), std::string("X") + kMark + "_2024");
    EXPECT_EQ(easy.linesAt(kLogError),
              std::vector<std::string>{text(kTextDeviceDesignationError) + "No answer."});
    EXPECT_EQ(easy.log.back().tag, "TolCsv:Out:");
}

// Both failures come before any value is read, so readCalls stays empty. The log lines follow the
// order of the designations in the template.
TEST_F(FileNameTemplateTest, KindFailuresAndEmptyDesignationsGiveTheMarkWithTolEasysText) {
    easy.kinds["BAD"] = {9408, 0};
    easy.errorTexts[9408] = "Unknown device.";
    easy.errorTexts[kEmptyDesignation] = "No device.";
    EXPECT_EQ(ExpandFileName(state, "%DEV[BAD]-%DEV[]"), std::string(kMark) + "-" + kMark);
    EXPECT_EQ(easy.linesAt(kLogError),
              (std::vector<std::string>{text(kTextDeviceDesignationError) + "Unknown device.",
                                        text(kTextDeviceDesignationError) + "No device."}));
    EXPECT_TRUE(easy.readCalls.empty());
}

TEST_F(FileNameTemplateTest, ValuesWithControlCodesOrPathCharactersGiveTheMark) {
    struct ValueCase {
        const char* value;
        bool marked;
    };
    // Codes up to 0x19 and 0x7F are refused, while 0x1A and 0x1F pass. Path separators, the colon,
    // wildcards, quotes, angle brackets and the bar are refused too. ".." passes because without a
    // separator it adds no folder level.
    const ValueCase cases[] = {
        {"a\tb", true},  {"a\x19", true}, {"a\x7f", true},  {"a\x1a\x1f", false},
        {"..\\x", true}, {"a/b", true},   {"c:", true},     {"a*", true},
        {"a?", true},    {"a\"", true},   {"<a>", true},    {"a|b", true},
        {"..", false},   {"ok-1", false},
    };
    easy.kinds["S"] = {0, kKindString};
    for (const auto& c : cases) {
        // The log is emptied per case so that the count and at(0) below belong to this value
        // alone.
        easy.log.clear();
        easy.reads["S"].push_back({0, arrayOf({Variant(c.value)})});
        const std::string name = ExpandFileName(state, "%DEV[S]");
        EXPECT_EQ(name, c.marked ? kMark : c.value) << c.value;
        EXPECT_EQ(easy.linesAt(kLogError).size(), c.marked ? 1u : 0u) << c.value;
        if (c.marked) EXPECT_EQ(easy.log.at(0).text, text(kTextDeviceValueControlCode));
    }
}

// The node name gets the same check as a device value, and the same log text. Only %NODE is
// replaced by the mark: the "_" of the template and the one %Y adds both remain, hence "__2024".
TEST_F(FileNameTemplateTest, ANodeNameThatWouldAddAFolderLevelGivesTheMark) {
    state.NodeName = "../etc";
    EXPECT_EQ(ExpandFileName(state, "%NODE_%Y"), std::string(kMark) + "__2024");
    EXPECT_EQ(easy.linesAt(kLogError), std::vector<std::string>{text(kTextDeviceValueControlCode)});
}

// The mark replaces just "%DEV[", and reading goes on right behind the bracket, so the %Y there is
// still expanded rather than swallowed as a designation.
TEST_F(FileNameTemplateTest, ADevWithoutBracketLogsAndGoesOnBehindTheBracket) {
    EXPECT_EQ(ExpandFileName(state, "A%DEV[%Y"), std::string("A") + kMark + "_2024");
    EXPECT_EQ(easy.linesAt(kLogError), std::vector<std::string>{text(kTextNoClosingBracket)});
}

// The function takes only the instant and no ZeroFill setting, so the mark has 14 digits in any
// case.
TEST_F(FileNameTemplateTest, TheErrorMarkAlwaysKeepsItsZeros) {
    EXPECT_EQ(FileNameErrorMark({2024, 5, 7, 9, 30, 5}), "(ERROR20240507093005)");
    EXPECT_EQ(FileNameErrorMark({2031, 12, 31, 23, 59, 59}), "(ERROR20311231235959)");
}

TEST_F(FileNameTemplateTest, TheTablesHoldTheEnglishTexts) {
    const auto english = platform::Language::English;
    EXPECT_STREQ(csvTexts().find(kTextNoClosingBracket, english),
                 "No \"]\" in the Filename designation's %DEV.");
    EXPECT_STREQ(csvTexts().find(kTextDeviceValueControlCode, english),
                 "Filename Device designation's device value includes a control code. ");
    // Each entry needs a Japanese text as well; an empty one fails here with its id.
    for (const auto& entry : csvTexts()) EXPECT_STRNE(entry.japanese, "") << entry.id;
}

// The limit is 255. A %DEV counts as the number behind ".*", or as 1 without one: 1 + 100 + 154 =
// 255 is accepted and 155 in the last place is refused. A count of 0 or an empty one is an error
// of its own, and a missing bracket is found in a later %DEV too.
TEST(CheckFileNameLengthTest, CountsEachDevByItsCount) {
    const std::string two50(250, 'a');
    const std::string two55(255, 'a');
    struct LengthCase {
        std::string templ;
        int32_t expected;
    };
    const LengthCase cases[] = {
        {"%Y%M%D", kNameOk},
        {"%DEV[D0 .*300]", kNameTooLong},
        {"%DEV[D0 .*0]", kNameError},
        {"%DEV[D0 .*]", kNameError},
        {"%DEV[D0 .*255]", kNameOk},
        {"%DEV[D0", kNameNoBracket},
        {"%DEV[D0]%DEV[D1", kNameNoBracket},
        {two50 + "%DEV[D0 .*10]", kNameTooLong},
        {two50 + "%DEV[D0 .*5]", kNameOk},
        {two55, kNameOk},
        {two55 + "a", kNameTooLong},
        {two55 + "%DEV[D0]", kNameTooLong},
        {std::string(254, 'a') + "%DEV[D0]", kNameOk},
        {"%DEV[A]%DEV[B .*100]%DEV[C .*154]", kNameOk},
        {"%DEV[A]%DEV[B .*100]%DEV[C .*155]", kNameTooLong},
        {std::string(85 * 3, 'x').replace(0, 3, "日"), kNameOk},  // characters, not bytes
    };
    for (const auto& c : cases) EXPECT_EQ(CheckFileNameLength(c.templ), c.expected) << c.templ;
}

class FileNameListTest : public testing_support::SystemHomeTest {};

TEST_F(FileNameListTest, ListsTheDefaultAndTheFoldersBooksKeepingTheTypedText) {
    const auto folder = home() / "books";
    // A folder whose name ends in .xls must not be listed as a book.
    std::filesystem::create_directories(folder / "sub.xls");
    for (const char* name : {"day.xls", "NIGHT.XLS", "report.xlsx", "notes.csv", "a.xls.bak"}) {
        std::ofstream(folder / name) << "x";
    }
    FileNameList list;
    // Old items have to disappear when the list is filled, while the typed text has to stay.
    list.items = {"left", "over"};
    list.text = "typed%Y";
    FillFileNameList(folder.string() + "/", list);
    ASSERT_FALSE(list.items.empty());
    EXPECT_EQ(list.items[0], kDefaultTemplate);
    // Directory order is unspecified, so the names behind the default are sorted before comparing;
    // upper case sorts first. The extension matches in either case and is cut off, but .xlsx and
    // .xls.bak do not match.
    std::vector<std::string> books(list.items.begin() + 1, list.items.end());
    std::sort(books.begin(), books.end());
    EXPECT_EQ(books, (std::vector<std::string>{"NIGHT", "day"}));
    EXPECT_EQ(list.text, "typed%Y");

    // A folder that does not exist is no failure: the list is emptied and holds the default alone.
    FillFileNameList((home() / "missing").string(), list);
    EXPECT_EQ(list.items, std::vector<std::string>{kDefaultTemplate});
}

class OutputPathTest : public FileNameTemplateTest {};

// The first path stores the expanded name in the state and later paths reuse it, so a .csv and an
// .xls of one trigger share a name even if the time moves on between them.
TEST_F(OutputPathTest, ExpandsOncePerTriggerAndPutsOneSeparator) {
    state.Parameter.FileNameTemplate = "%Y%M";
    state.Parameter.SaveFolder = "/out";
    EXPECT_EQ(OutputPath(state, ".csv"), "/out/2024_05.csv");
    EXPECT_EQ(state.ExpandedFileName, "2024_05");
    // The root already ends in a separator, so no second one is added.
    state.Parameter.SaveFolder = "/";
    EXPECT_EQ(OutputPath(state, ".xls"), "/2024_05.xls");
    EXPECT_EQ(clockReads, 1);  // the second path reused the name
    // Only this reset makes the next path expand the template again, which the second clock read
    // shows.
    ResetExpandedFileName(state);
    EXPECT_EQ(OutputPath(state, ".CSV"), "/2024_05.CSV");
    EXPECT_EQ(clockReads, 2);
}

TEST_F(OutputPathTest, LengthAlwaysCountsDotCsv) {
    state.Parameter.SaveFolder = "/" + std::string(249, 'f');  // 250 characters, then "/"
    state.Parameter.FileNameTemplate = "n";
    state.Parameter.XlsForm = 1;
    state.Parameter.CsvForm = 0;
    EXPECT_EQ(OutputPathLength(state), 256);  // 252 + ".csv"
    // Without the reset the stored "n" would be used again and the new template would not change
    // the length.
    ResetExpandedFileName(state);
    state.Parameter.FileNameTemplate = "nn";
    EXPECT_EQ(OutputPathLength(state), 257);
}

TEST_F(OutputPathTest, CsvOnlyIsCsvWithoutXls) {
    const struct {
        int16_t xls, csv;
        bool csvOnly;
    } cases[] = {{0, 1, true}, {1, 1, false}, {1, 0, false}, {0, 0, false}};
    // Having the xls form off is not enough: with both forms off the answer is false as well.
    for (const auto& c : cases) {
        state.Parameter.XlsForm = c.xls;
        state.Parameter.CsvForm = c.csv;
        EXPECT_EQ(IsCsvOnly(state), c.csvOnly) << c.xls << c.csv;
    }
}

}  // namespace
}  // namespace actions::csv
