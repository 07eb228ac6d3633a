// Routines: name patterns at a fixed command time, the keyword test, "/" paths, error lines with
// details read back from the shared log, packed-text fields, and TolEasy bound by name.
#include "report_fixture.h"

#include "report/easy_functions.h"
#include "report/routines.h"

#include <cstdio>
#include <filesystem>

namespace {

using report_test::ReportTest;
using namespace report;

// The month, day, hour and minute are single digits, so a pattern that fails to pad with zeros
// shows at once. Only the second varies, for the tests that move the clock.
platform::SYSTEMTIME at(int seconds) {
    platform::SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDay = 5;
    t.wHour = 9;
    t.wMinute = 7;
    t.wSecond = static_cast<platform::WORD>(seconds);
    return t;
}

TEST_F(ReportTest, ExpandsNamePatternsFromTheCommandTime) {
    // ExpandFileName works from the stamped time, not from the clock, so the clock has to be set
    // before StampCommandTime runs. The fixture's TearDown puts the clock back.
    setCommandClockForTest([] { return at(2); });
    StampCommandTime();
    struct Case {
        const char* pattern;
        int32_t number;
        const char* expected;
    } cases[] = {
        {"Report_%Y%M%D.xls", 0, "Report_20240305.xls"},
        {"%h-%m-%s", 0, "09-07-02"},
        {"Book%n", 12, "Book12"},
        {"100%%", 0, "100%"},
        {"a%qb", 0, "aqb"},
        {"end%", 0, "end"},
        {"%M%m", 0, "0307"},
        {"日報_%D", 0, "日報_05"},
        {"", 3, ""},
    };
    // The case of a letter matters: %M is the month and %m the minute, so "%M%m" gives "0307". An
    // unknown letter loses only its percent sign ("a%qb" becomes "aqb"), a percent sign at the
    // very end is dropped, and "%%" gives one.
    for (const Case& c : cases) EXPECT_EQ(ExpandFileName(c.pattern, c.number), c.expected) << c.pattern;
}

TEST_F(ReportTest, NamesAfterOneStampShareTheTime) {
    int seconds = 2;
    // The lambda holds `seconds` by reference, so changing the variable moves the clock under an
    // already installed function.
    setCommandClockForTest([&] { return at(seconds); });
    StampCommandTime();
    const std::string first = ExpandFileName("%h%m%s", 1);
    seconds = 3;  // a second later, no new stamp
    // The differing number has no effect here because the pattern holds no %n. What is tested is
    // that both names carry second 02 although the clock already says 03.
    EXPECT_EQ(ExpandFileName("%h%m%s", 2), first);
    StampCommandTime();
    EXPECT_EQ(ExpandFileName("%s", 2), "03");
}

// The comparison ignores case, and the rest comes back without the blanks around it: "#Run  M a "
// leaves "M a". A keyword followed directly by more text is no match.
TEST_F(ReportTest, MatchesKeywords) {
    struct Case {
        const char* text;
        const char* keyword;
        bool matched;
        const char* rest;
    } cases[] = {
        {"#Show", "#show", true, ""},
        {"#ShowAll", "#Show", false, "All"},
        {"#Hide", "#Show", false, "(unchanged)"},
        {"#Run  M a ", "#RUN", true, "M a"},
        {"#Ru", "#Run", false, "(unchanged)"},
    };
    for (const Case& c : cases) {
        // The marker shows whether `rest` was written. It stays when the text does not begin with
        // the keyword, but "#ShowAll" against "#Show" writes "All" and still returns false, so a
        // caller must go by the result and not by `rest`.
        std::string rest = "(unchanged)";
        EXPECT_EQ(MatchKeyword(c.text, c.keyword, &rest), c.matched) << c.text;
        EXPECT_EQ(rest, c.rest) << c.text;
    }
}

TEST_F(ReportTest, JoinsAndSplitsSlashPaths) {
    EXPECT_EQ(JoinPath("/rep/", "a.xls"), "/rep/a.xls");
    EXPECT_EQ(JoinPath("/rep", "a.xls"), "/rep/a.xls");
    // If either part is empty the result is empty, not the other part, so a missing folder can't
    // turn into a path relative to the current one.
    EXPECT_EQ(JoinPath("", "a.xls"), "");
    EXPECT_EQ(JoinPath("/rep", ""), "");

    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"/rep/a.xlt", "/rep/", "a.xlt"},
        {"a.xlt", "", "a.xlt"},
        {"/a.xlt", "/", "a.xlt"},
        {"/rep/", "/rep/", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // Both start as "x" so that an empty result has to be written; otherwise the case with no
        // folder and the one with no name would pass on untouched strings. The folder keeps its
        // slash, so folder and name put together give the path again.
        std::string folder = "x", name = "x";
        SplitPath(c.path, &folder, &name);
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }
}

// Only a dot in the last element counts as an extension: "/rep.d/Day" still gets ".xlt". A closing
// dot is used rather than doubled, and an empty path stays empty.
TEST_F(ReportTest, AddsTheTemplateExtensionByTheLastPathElement) {
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"/rep/Day", "/rep/Day.xlt"},
        {"/rep/Day.", "/rep/Day.xlt"},
        {"/rep/Day.xls", "/rep/Day.xls"},
        {"/rep.d/Day", "/rep.d/Day.xlt"},
        {"Day", "Day.xlt"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string path = c.path;
        EXPECT_EQ(AddTemplateExtension(path), c.expected) << c.path;
        // The argument itself is changed as well as returned, so a caller must pass a copy to keep
        // the original path.
        EXPECT_EQ(path, c.expected);
    }
}

TEST_F(ReportTest, LogsErrorCodesWithTheirDetail) {
    SetCurrentActionName("Daily");
    std::string catalogue;
    ASSERT_EQ(easy::LoadErrorMessage(9845, &catalogue), 0);
    // The message must have a place for the detail; without "%s" ReplaceFirst would return it
    // unchanged and the comparisons below would prove nothing about the detail.
    ASSERT_NE(catalogue.find("%s"), std::string::npos);

    SetErrorDetailText("Sheet9");
    LogErrorCode(9845);
    // A detail that looks like a format goes in as it is.
    SetErrorDetailText("%s %n");
    LogErrorCode(9845);
    // Below 9300 the detail alone.
    SetErrorDetailText("C:/data/x.csv cannot be opened");
    LogErrorCode(1004);
    // Code 0 means no error and writes no line, which is why four calls leave three entries.
    LogErrorCode(0);

    const auto entries = logEntries();
    ASSERT_EQ(entries.size(), 3u);
    const std::string tag = "Excel Report:Daily:";
    EXPECT_EQ(entries[0].text, tag + ReplaceFirst(catalogue, "%s", "Sheet9"));
    EXPECT_NE(entries[0].text.find("Sheet(Sheet9)"), std::string::npos) << entries[0].text;
    EXPECT_EQ(entries[1].text, tag + ReplaceFirst(catalogue, "%s", "%s %n"));
    EXPECT_EQ(entries[2].text, tag + "C:/data/x.csv cannot be opened");
    for (const auto& e : entries) EXPECT_EQ(e.level, kLogError);
}

TEST_F(ReportTest, CutsLongErrorLinesBetweenCharacters) {
    SetCurrentActionName("A");
    std::string detail;
    // This makes 900 bytes. A cut at exactly 512 would leave two bytes of the 171st character,
    // which is not valid text, so the line ends at 170 x 3 = 510. The fixture joins continuation
    // records, so the length measured is that of the whole line and not of one log record.
    for (int i = 0; i < 300; ++i) detail += "表";  // three bytes each
    SetErrorDetailText(detail);
    LogErrorCode(1004);
    const auto entries = logEntries();
    ASSERT_EQ(entries.size(), 1u);
    const std::string text = entries[0].text.substr(std::string("Excel Report:A:").size());
    EXPECT_EQ(text.size(), 510u);  // 170 whole characters within 512 bytes
    EXPECT_EQ(text, detail.substr(0, 510));
}

TEST_F(ReportTest, SmallTextRoutines) {
    EXPECT_EQ(ReplaceFirst("a %s b %s", "%s", "X"), "a X b %s");
    EXPECT_EQ(ReplaceFirst("none", "%s", "X"), "none");
    // The length is given because building from the literal alone would stop at the NUL: 5
    // characters, the NUL and 4 more make 10.
    std::string text("#Show\0junk", 10);
    CutAtNul(text);
    EXPECT_EQ(text, "#Show");
    // The count is in UTF-8 bytes, not characters: 3 + 3 + 1.
    EXPECT_EQ(AnsiByteLength("日報a"), 7);
    EXPECT_EQ(TrimBlanks("  a b  "), "a b");
}

TEST_F(ReportTest, ReadsPackedFieldsUntilTheEnd) {
    const uint32_t builder = easy::ToCSVStart();
    // These values need quoting or are easily lost: a comma, quotes, an empty field, a line break
    // and multi-byte text.
    const std::vector<std::string> fields = {"a,b", "say \"hi\"", "", "line\nbreak", "日報"};
    for (const auto& f : fields) ASSERT_EQ(easy::StrToCSV(builder, f), 0);
    std::string packed;
    ASSERT_EQ(easy::ToCSVEnd(builder, &packed), 0);

    const uint32_t reader = easy::CSVToStart(packed);
    for (const auto& f : fields) {
        std::string got;
        ASSERT_TRUE(ReadCsvField(reader, &got));
        EXPECT_EQ(got, f);
    }
    // At the end the output is emptied as well. An empty field and the end therefore leave the
    // same text, and only the return value tells them apart.
    std::string last = "left over";
    EXPECT_FALSE(ReadCsvField(reader, &last));
    EXPECT_EQ(last, "");
    EXPECT_EQ(easy::CSVToEnd(reader), 0);
}

TEST_F(ReportTest, TellsAMissingLibraryFromAMissingFunction) {
    // Before anything is loaded from this install folder (the loader would reuse a loaded path).
    removeInstalled(kEasyLibraryFile);
    // Any binding made so far is dropped, so that the next call has to look for the library file
    // again.
    resetEasyLibraryForTest();
    try {
        WriteLog(kLogError, "x");
        FAIL() << "wrote through a library that is not installed";
    } catch (const ReportError& e) {
        EXPECT_EQ(e.number(), kErrFileNotFound);
    }
    // No reset follows: the failed load must not be remembered, or the next call would report the
    // file as missing again instead of the function.
    installFile(REPORT_TOLEASY_LIBRARY, kEasyLibraryFile);
    try {
        bindEasyFunction("NoSuchEasyFunction");
        FAIL() << "bound a function the library lacks";
    } catch (const ReportError& e) {
        EXPECT_EQ(e.number(), kErrEntryPointMissing);
    }
    // The library itself is there: its functions work.
    EXPECT_EQ(WriteLog(kLogError, "x"), 0);
}

TEST_F(ReportTest, HelpFileIsInTheContentFolder) {
    EXPECT_EQ(GetHelpFilePath(), (platform::installDir() / "Content/TolExRpt/TolExRpt.hlp").string());
    std::string file;
    uint32_t context = 0;
    // The opener outlives one call, so the earlier one is kept and put back at the end. This
    // lambda refers to locals of the test and must not stay installed after it.
    HelpOpener previous = setHelpOpener([&](const std::string& f, uint32_t id) {
        file = f;
        context = id;
        return true;
    });
    ShowHelpTopic(0x2000 + 2000);
    EXPECT_EQ(file, GetHelpFilePath());
    EXPECT_EQ(context, 0x2000u + 2000u);
    EXPECT_EQ(GetLatchedError(), 0);
    // An opener that returns false is a failed display: the error is latched and one line goes to
    // the log, with nothing thrown to the caller.
    setHelpOpener([](const std::string&, uint32_t) { return false; });
    ShowHelpTopic(1);
    EXPECT_EQ(GetLatchedError(), 1022);
    EXPECT_EQ(logWith("Failed to display Help.").size(), 1u);
    setHelpOpener(std::move(previous));
}

}  // namespace

namespace {

using report_test::ReportTest;
using namespace report;

// Slashes in the last two places don't count, so a closing slash does not make a folder its own
// parent. "/a/b/c/" goes back to the slash before "c" and gives "/a/b/", while "a//" has no slash
// left to find.
TEST(FolderRoutines, ParentFolderLooksBackFromTheSecondLastCharacter) {
    struct Case {
        const char* folder;
        bool found;
        const char* parent;
    };
    const Case cases[] = {
        {"/a/b/c/", true, "/a/b/"}, {"/a/bc", true, "/a/"}, {"/a/", true, "/"},
        {"/", false, ""},           {"a", false, ""},          {"a//", false, ""},
        {"abc/", false, ""},
    };
    for (const Case& c : cases) {
        std::string parent;
        EXPECT_EQ(ParentFolder(c.folder, &parent), c.found) << c.folder;
        // The output is checked only when a parent was found; the test settles nothing about its
        // content otherwise.
        if (c.found) EXPECT_EQ(parent, c.parent) << c.folder;
    }
}

TEST_F(ReportTest, EnsureFolderMakesEveryMissingLevelAndEndsTheTextWithASeparator) {
    std::string folder = (home() / "A" / "B" / "C").string();
    EXPECT_TRUE(EnsureFolder(folder));
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(std::filesystem::is_directory(home() / "A" / "B" / "C"));
    // The second call gets a folder that exists and already ends in a slash. It must succeed and
    // add no second one, since callers may append a file name directly.
    std::string again = folder;
    EXPECT_TRUE(EnsureFolder(again));
    EXPECT_EQ(again, folder);
}

TEST_F(ReportTest, AFolderThatCannotBeMadeIsNeverReportedAsMade) {
    // A plain file stands where a folder level should be: nothing below it can be made.
    const auto blocker = home() / "file";
    std::FILE* f = std::fopen(blocker.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    std::string folder = (blocker / "sub" / "leaf").string();
    EXPECT_FALSE(EnsureFolder(folder));
    // exists() takes a path below a plain file as not found, so this gives false rather than
    // throwing.
    EXPECT_FALSE(std::filesystem::exists(blocker / "sub"));
}

}  // namespace
