// Output book names and the LastBookState file: restart, keys in any case, one write per change,
// the first new book after a start, name and path limits.
#include "report_fixture.h"

#include "report/last_book.h"

#include <fstream>
#include <sstream>

namespace {

using report_test::ReportTest;
using namespace report;

// Reads in binary so the \r\n line ends reach the comparison unchanged. A file that can't be
// opened gives an empty string, so a missing state file shows up as a failed comparison.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream is a temporary that closes at the end of the statement, so the text is on disk before
// the book object reads it.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class LastBookTest : public ReportTest {
protected:
    void SetUp() override {
        ReportTest::SetUp();
        folder = (home() / "out").string();
        std::filesystem::create_directories(folder);
        // The state file is named after the pattern with %n left unexpanded plus ".INI", so its
        // name stays the same whichever book number is current.
        statePath = folder + "/Day_%n.xls.INI";
    }
    std::string folder;
    std::string statePath;
    const std::string pattern = "Day_%n.xls";
};

TEST_F(LastBookTest, ContinuesTheRememberedBookAfterARestart) {
    {
        // The inner scope ends this object before the next one starts, so only the state file can
        // carry the name and number over.
        CLastBook book;
        book.DecisionLastBook(folder, pattern, "Day_3.xls", 3);
    }
    EXPECT_EQ(readFile(statePath), "LastBookName=Day_3.xls\r\nLastBookNo=3\r\n");
    CLastBook restarted;
    std::string name;
    int32_t number = 0;
    EXPECT_EQ(restarted.MakeContinueOutBookPath(folder, pattern, &name, &number),
              folder + "/Day_3.xls");
    EXPECT_EQ(name, "Day_3.xls");
    EXPECT_EQ(number, 3);
    EXPECT_EQ(GetPendingError().number, 0);
}

TEST_F(LastBookTest, ReadsKeysInAnyCaseOrderAndLineEnd) {
    // The number 7.6 is expected as 8, so cutting off the fraction, which gives 7, would fail. The
    // comment line, the blanks around the values and the bare \n ends must not disturb the parse
    // either.
    writeFile(statePath, "# note\nlastbookno=  7.6 \nLASTBOOKNAME=  Day_8.xls  \n");
    CLastBook book;
    std::string name;
    int32_t number = 0;
    book.MakeContinueOutBookPath(folder, pattern, &name, &number);
    EXPECT_EQ(name, "Day_8.xls");
    EXPECT_EQ(number, 8);
}

TEST_F(LastBookTest, WithoutAStateFileTheBookIsNumberOne) {
    CLastBook book;
    std::string name;
    int32_t number = 0;
    EXPECT_EQ(book.MakeContinueOutBookPath(folder, pattern, &name, &number), folder + "/Day_1.xls");
    EXPECT_EQ(number, 1);
    // Asking for the current book does not use up its number: without a decision the first new
    // book is still number 1, not 2.
    EXPECT_EQ(book.MakeNewOutBookPath(folder, pattern, &name, &number), folder + "/Day_1.xls");
    EXPECT_FALSE(std::filesystem::exists(statePath)) << "only a decision writes the file";
}

TEST_F(LastBookTest, FirstNewBookAfterAStartFollowsTheStoredNumber) {
    writeFile(statePath, "LastBookName=Day_4.xls\r\nLastBookNo=4\r\n");
    CLastBook book;
    std::string name;
    int32_t number = 0;
    EXPECT_EQ(book.MakeNewOutBookPath(folder, pattern, &name, &number), folder + "/Day_5.xls");
    EXPECT_EQ(number, 5);
    // The decision makes 5 the last book, and the next new name is therefore number 6.
    book.DecisionLastBook(folder, pattern, name, number);
    book.MakeNewOutBookPath(folder, pattern, &name, &number);
    EXPECT_EQ(number, 6);
}

TEST_F(LastBookTest, SameDecisionWritesTheFileOnce) {
    CLastBook book;
    book.DecisionLastBook(folder, pattern, "Day_2.xls", 2);
    // With the file gone, a second write would be visible as a newly created file.
    std::filesystem::remove(statePath);
    book.DecisionLastBook(folder, pattern, "Day_2.xls", 2);
    EXPECT_FALSE(std::filesystem::exists(statePath));
    // The name is the same but the number differs, which counts as a change and writes the file
    // again.
    book.DecisionLastBook(folder, pattern, "Day_2.xls", 3);
    EXPECT_EQ(readFile(statePath), "LastBookName=Day_2.xls\r\nLastBookNo=3\r\n");
}

TEST_F(LastBookTest, TooLongNamesAndPathsGive9860WithThePath) {
    CLastBook book;
    struct Case {
        std::string folder;
        size_t nameBytes;
        bool refused;
    } cases[] = {
        {"/r", 75, true},
        {"/r", 74, false},
        {"/" + std::string(142, 'f'), 74, true},   // 1 + 142 + 1 + 74 = 218 bytes
        {"/" + std::string(141, 'f'), 74, false},  // 217 bytes
    };
    for (const Case& c : cases) {
        // The error is pending state that outlives a call, so a refused case would otherwise leak
        // into the accepted case after it.
        ClearPendingError();
        const std::string name(c.nameBytes, 'n');
        // The full path is returned even when it is refused; only the pending error tells the two
        // outcomes apart.
        EXPECT_EQ(book.CheckOutBookPath(c.folder, name), c.folder + "/" + name);
        EXPECT_EQ(GetPendingError().number, c.refused ? kBookNameTooLong : 0)
            << c.folder.size() << " " << c.nameBytes;
    }
    // A name of Japanese characters counts its bytes: 25 characters are 75 bytes.
    ClearPendingError();
    std::string japanese;
    for (int i = 0; i < 25; ++i) japanese += "日";
    book.CheckOutBookPath("/r", japanese);
    EXPECT_EQ(GetPendingError().number, kBookNameTooLong);
}

}  // namespace
