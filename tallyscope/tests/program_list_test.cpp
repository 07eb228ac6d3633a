// The installed program list: the line grammar and the sort, in-process; the folder beside the
// running program, the language of the titles, unreadable files and re-reading an empty folder
// through a lister program copied into a temporary folder.
#include "tallyscope/program_file.h"
#include "tallyscope/program_head.h"

#include "platform/process.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using platform::Language;
using tallyscope::STallyScopeProgramHead;

namespace {

// Checks how program files become a sorted list of heads, at two levels. The line and sort tests
// call the parser and the insertion directly, building heads from literal lines with the helpers
// here. The lister tests write program files into a temporary host folder, run a copied helper
// program there and compare the text it leaves in an output file. A separate process is needed
// because the list depends on where the running program lies and is kept once it has been read.
STallyScopeProgramHead parsed(const std::vector<std::string>& lines,
                              Language language = Language::English) {
    STallyScopeProgramHead head;
    // A key that no line sets must read as 0 or an empty string, and the tests compare against
    // that, so the head is cleared before the first line is parsed.
    std::memset(&head, 0, sizeof head);
    for (const std::string& line : lines) tallyscope::parseProgramLine(line, head, language);
    return head;
}

TEST(ProgramLineTest, KeysAreFoundWithOrWithoutEqualsAndInAnyCase) {
    EXPECT_STREQ(parsed({"dllname=View.so"}).DLLName, "View.so");
    EXPECT_STREQ(parsed({"DLLName   View.so"}).DLLName, "View.so");
    // Blanks and tabs before the key and on both sides of the equals sign are skipped; the next
    // check shows that those after the value are kept.
    EXPECT_STREQ(parsed({"\t  ClassName \t=\t Trend"}).ClassName, "Trend");
    EXPECT_STREQ(parsed({"EnglishTitle = Trend graph  "}).Title, "Trend graph  ")
        << "trailing blanks belong to the value";
    EXPECT_STREQ(parsed({"EnglishTitle=Trend\r\n"}).Title, "Trend") << "CR/LF is not the value";
}

TEST(ProgramLineTest, CommentsUnknownKeysAndEmptyKeysChangeNothing) {
    const STallyScopeProgramHead zero = parsed({});
    // A quote mark starts a comment even after blanks, and a key must match as a whole: DLLNameX
    // is not DLLName with a value of X. Each line is parsed alone, so a failure names the line
    // that changed the head.
    for (const char* line : {"' DLLName=View.so", "   'GroupNo=3", "", "   ", "Colour=red",
                             "=View.so", "DLLNameX=View.so", "予約=1"}) {
        const STallyScopeProgramHead head = parsed({line});
        EXPECT_EQ(std::memcmp(&head, &zero, sizeof head), 0) << line;
    }
}

TEST(ProgramLineTest, NumbersTakeASignAndDigitsAndOtherwiseZero) {
    // Reading stops at the first character that is not a digit, so 42abc gives 42, while "- 5" has
    // no digit right after its sign and gives 0. Values outside the 32-bit range are held at its
    // ends: 99999999999 becomes INT32_MAX.
    const struct {
        const char* value;
        int32_t expected;
    } cases[] = {
        {"12", 12},
        {"+7", 7},
        {"-3", -3},
        {"", 0},
        {"-", 0},
        {"abc", 0},
        {"42abc", 42},
        {"- 5", 0},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
    };
    for (const auto& c : cases) {
        // One value goes through all four number keys, with and without the equals sign and in
        // mixed case, so the keys are shown to share one number rule. For the empty value the
        // SortNo line is just a key and a blank, which still gives 0.
        const auto head =
            parsed({std::string("GroupNo=") + c.value, std::string("SortNo ") + c.value,
                    std::string("majorno=") + c.value, std::string("MinorNo=") + c.value});
        EXPECT_EQ(head.GroupNo, c.expected) << c.value;
        EXPECT_EQ(head.SortNo, c.expected) << c.value;
        EXPECT_EQ(head.MajorNo, c.expected) << c.value;
        EXPECT_EQ(head.MinorNo, c.expected) << c.value;
    }
}

TEST(ProgramLineTest, TitlesComeFromTheUsersLanguageOnly) {
    const std::vector<std::string> lines = {"EnglishGroupTitle=Graphs", "EnglishTitle=Trend",
                                            "JapaneseGroupTitle=グラフ", "JapaneseTitle=トレンド"};
    const auto english = parsed(lines, Language::English);
    EXPECT_STREQ(english.GroupTitle, "Graphs");
    EXPECT_STREQ(english.Title, "Trend");
    const auto japanese = parsed(lines, Language::Japanese);
    EXPECT_STREQ(japanese.GroupTitle, "グラフ");
    EXPECT_STREQ(japanese.Title, "トレンド");
    EXPECT_STREQ(parsed({"EnglishTitle=Trend"}, Language::Japanese).Title, "")
        << "a Japanese user never sees the English title";
}

TEST(ProgramLineTest, LongTextsAreCutTo31BytesWithoutSplittingACharacter) {
    // 10 three-byte characters (30 bytes) and one more: the 11th would end at byte 33.
    const std::string title = "あいうえおかきくけこさ";
    const auto head =
        parsed({"JapaneseTitle=" + title, "DLLName=" + std::string(40, 'x')}, Language::Japanese);
    EXPECT_STREQ(head.Title, "あいうえおかきくけこ");
    // One-byte characters can be cut anywhere, so 40 of them fill all 31 bytes, while the title
    // above stops at 30.
    EXPECT_EQ(std::strlen(head.DLLName), 31u);
}

// The name goes through the parser and the two sort keys are set directly. The name serves as the
// label by which the sort test reads the resulting order.
STallyScopeProgramHead keyed(int32_t group, int32_t sort, const char* name) {
    auto head = parsed({std::string("DLLName=") + name});
    head.GroupNo = group;
    head.SortNo = sort;
    return head;
}

TEST(ProgramSortTest, HeadsSortByUnsignedKeysAndKeepTheOrderOfEquals) {
    std::vector<STallyScopeProgramHead> heads;
    for (const auto& head : {keyed(2, 1, "a"), keyed(1, 5, "b"), keyed(1, 2, "c"),
                             keyed(-1, 0, "neg"), keyed(1, 2, "d"), keyed(0, 0, "zero")}) {
        tallyscope::insertProgramHead(heads, head);
    }
    std::vector<std::string> order;
    for (const auto& head : heads) order.push_back(head.DLLName);
    // Group decides first, then sort number: zero (0,0), c and d (1,2), b (1,5), a (2,1). c stays
    // before d because it was inserted first. The group -1 compares as the largest unsigned value,
    // so neg comes last rather than first.
    EXPECT_EQ(order, (std::vector<std::string>{"zero", "c", "d", "b", "a", "neg"}));
}

// Runs the lister copied into <home>/host with the given program files.
class ProgramListerTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        m_host = home() / "host";
        fs::create_directories(m_host);
        // The lister looks for the program folder beside its own executable, so running a copy
        // from here keeps the build folder out of the test.
        fs::copy_file(TALLYSCOPE_PROGRAM_LISTER, m_host / "lister");
    }

    // SetUp does not create this folder; write() does. A test that calls neither write() nor
    // create_directories runs with no folder at all.
    fs::path programs() const { return m_host / "TallyScope"; }

    void write(const std::string& name, const std::string& text) {
        fs::create_directories(programs());
        std::ofstream(programs() / name, std::ios::binary) << text;
    }

    // Runs the lister to its end and returns its output by lines. The language reaches it through
    // the environment, and the extra arguments are the file to copy and its target. The lister
    // truncates the output file when it opens it, so a second run in one test returns just its own
    // lines.
    std::vector<std::string> run(std::vector<std::string> extra = {}, const char* language = "en") {
        const fs::path output = home() / "listing.txt";
        std::vector<std::string> arguments = {(m_host / "lister").string(), output.string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        platform::Process lister;
        platform::ProcessOptions options;
        options.environment = {{"CORVANE_LANGUAGE", language}};
        EXPECT_TRUE(lister.start(arguments, options)) << lister.errorText();
        EXPECT_EQ(lister.wait(30000), platform::WaitResult::Ended);
        EXPECT_EQ(lister.exitCode(), 0u);
        // Read after the wait, when the lister has ended and its stream has been flushed and
        // closed.
        std::ifstream in(output);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    fs::path m_host;
};

TEST_F(ProgramListerTest, ListsTheFilesBesideTheProgramInKeyOrder) {
    write("first.INI", "DLLName=first.so\nGroupNo=2\nSortNo=1\nEnglishTitle=First\n");
    write("second.ini", "DLLName=second.so\nGroupNo=1\nSortNo=5\nEnglishTitle=Second\n");
    write("third.INI",
          "' a view program\nDLLName=third.so\nGroupNo=1\nSortNo=2\nMajorNo=3\nMinorNo=4\n"
          "EnglishGroupTitle=Graphs\nEnglishTitle=Third\nClassName=Third\n");
    write("negative.INI", "DLLName=neg.so\nGroupNo=-1\n");
    write("comments.INI", "' only comments\n\n   ' here\n");
    // Has a valid line but the wrong extension, so it must not be counted; .INI and .ini are both
    // taken. Six files therefore give five heads, and with the result line six lines of output.
    write("notes.txt", "DLLName=ignored.so\n");

    const auto lines = run();
    ASSERT_EQ(lines.size(), 6u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "result|0|count|5");
    EXPECT_EQ(lines[1], "|0|0||||0|0") << "a comment-only file is a zero head";
    // The fields are name, major, minor, group title, title, class, group and sort number. Group 1
    // with sort 2 puts this head before second.so with sort 5, although its file was written
    // later.
    EXPECT_EQ(lines[2], "third.so|3|4|Graphs|Third|Third|1|2");
    EXPECT_EQ(lines[3], "second.so|0|0||Second||1|5");
    EXPECT_EQ(lines[4], "first.so|0|0||First||2|1");
    EXPECT_EQ(lines[5], "neg.so|0|0||||-1|0");
}

TEST_F(ProgramListerTest, AJapaneseUserGetsTheJapaneseTitles) {
    write("view.INI",
          "DLLName=view.so\nEnglishGroupTitle=Graphs\nEnglishTitle=Trend\n"
          "JapaneseGroupTitle=グラフ\nJapaneseTitle=トレンド\n");
    // The folder is the same for both runs and just the environment differs, so the change of
    // titles comes from the language alone.
    EXPECT_EQ(run({}, "ja"),
              (std::vector<std::string>{"result|0|count|1", "view.so|0|0|グラフ|トレンド||0|0"}));
    EXPECT_EQ(run({}, "en"),
              (std::vector<std::string>{"result|0|count|1", "view.so|0|0|Graphs|Trend||0|0"}));
}

TEST_F(ProgramListerTest, AnUnreadableFileIsReportedAndTheOthersListed) {
    write("good.INI", "DLLName=good.so\n");
    // A link to a target that does not exist shows up in the folder but cannot be opened. This
    // fails for every user, which removing read permission would not do for root.
    fs::create_symlink(programs() / "missing-target", programs() / "broken.INI");
    const auto english = run();
    ASSERT_EQ(english.size(), 3u) << ::testing::PrintToString(english);
    // The box line comes before the result line because the message is raised while the list is
    // being built. The bad file adds no head, so the count is 1.
    EXPECT_EQ(english[0],
              "box|Can't open TallyScope file (" + (programs() / "broken.INI").string() + ").");
    EXPECT_EQ(english[1], "result|0|count|1");
    EXPECT_EQ(english[2], "good.so|0|0||||0|0");

    const auto japanese = run({}, "ja");
    ASSERT_FALSE(japanese.empty());
    EXPECT_EQ(japanese[0], "box|TallyScope ファイル (" + (programs() / "broken.INI").string() +
                               ") を開けません。");
}

TEST_F(ProgramListerTest, AnEmptyFolderIsReadAgainAndAFullOneIsKept) {
    // Kept outside the program folder, so the first listing does not see it; the lister copies it
    // in between its two listings, within one process.
    const fs::path spare = home() / "spare.INI";
    std::ofstream(spare) << "DLLName=late.so\n";

    // The folder must exist and be empty here; the case of no folder has its own test below.
    fs::create_directories(programs());
    EXPECT_EQ(run({spare.string(), (programs() / "late.INI").string()}),
              (std::vector<std::string>{"result|0|count|0", "again", "result|0|count|1",
                                        "late.so|0|0||||0|0"}));

    // A new process, which finds late.INI from the run before. Its first listing has one head, so
    // the copy of later.INI made afterwards does not show in the second listing.
    EXPECT_EQ(run({spare.string(), (programs() / "later.INI").string()}),
              (std::vector<std::string>{"result|0|count|1", "late.so|0|0||||0|0", "again",
                                        "result|0|count|1", "late.so|0|0||||0|0"}))
        << "a list once read stays as it was";
}

TEST_F(ProgramListerTest, NoFolderGivesAnEmptyListAndNoMessage) {
    // Comparing the whole output also proves that no box line was written.
    EXPECT_EQ(run(), (std::vector<std::string>{"result|0|count|0"}));
}

}  // namespace
