// The panel data fetch with the TolEasy double and a TolNet double: data kinds in both languages,
// file numbers and the two names, the card read's calls and log lines, and Data_OutPut's paths
// (unknown node, backup memory and what a failed read may delete, card reads and appending).
#include "actions/csv/panel_data_fetch.h"

#include "actions/csv/csv_action.h"
#include "actions/csv/csv_texts.h"
#include "testing/system_home.h"
#include "tol_easy_double.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace actions::csv {
namespace {

using actions::testing::TolEasyDouble;
namespace fs = std::filesystem;

// Day 15 and 09:30:12 return in the expected intermediate names as "15_093012".
constexpr LocalTime kInstant{2024, 5, 15, 9, 30, 12};

std::string contents(const fs::path& path) {
    // Binary mode keeps CR and LF as they are on disk, which the line-end tests depend on.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sets CORVANE_LANGUAGE for one scope.
class ScopedLanguage {
public:
    // The destructor removes the variable and does not bring back an earlier value, so after the
    // scope the "en" of SetUp is gone as well.
    explicit ScopedLanguage(const char* language) { setenv("CORVANE_LANGUAGE", language, 1); }
    ~ScopedLanguage() { unsetenv("CORVANE_LANGUAGE"); }
};

// A TolNet that records its calls and copies a scripted card file to the destination.
class TolNetDouble : public TolNetApi {
public:
    // Each call adds one line, so a test can compare the whole sequence, including calls that must
    // not happen.
    std::vector<std::string> calls;
    // 0 stands for a socket that could not be made.
    uint32_t socketToMake = 5;
    uint32_t openResult = 0;
    uint32_t readResult = 0;
    uint32_t lastError = 0;
    std::string cardFile;  // content of the card file; empty: none on the card
    std::vector<uint32_t> request;
    std::string destination;

    uint32_t CreateMtoMSocket(uint32_t kind) override {
        calls.push_back("Create " + std::to_string(kind));
        return socketToMake;
    }
    uint32_t MtoMSetPortNum(uint32_t, uint32_t port) override {
        calls.push_back("Port " + std::to_string(port));
        return 0;
    }
    uint32_t OpenDorERID(uint32_t, uint32_t channel, const std::string& address) override {
        calls.push_back("Open " + std::to_string(channel) + " " + address);
        return openResult;
    }
    uint32_t MtoMDLE_FileReadCard(uint32_t, uint32_t channel, const uint32_t r[3], uint32_t& count,
                                  uint32_t[4], const std::string& folder, const std::string& path,
                                  const std::string& extension) override {
        calls.push_back("Read " + std::to_string(channel) + " [" + folder + "][" + extension + "]");
        // The three values are copied because r is only a pointer to the caller's array.
        request.assign(r, r + 3);
        destination = path;
        // A scripted failure returns before count or the destination is touched, so no file
        // appears.
        if (readResult != 0) return readResult;
        // A missing card file is not a failed call: the result is still 0 and only the count of 0
        // tells it.
        count = cardFile.empty() ? 0 : 1;
        if (!cardFile.empty()) std::ofstream(path, std::ios::binary) << cardFile;
        return 0;
    }
    uint32_t MtoMGetLastError(uint32_t) override {
        calls.push_back("LastError");
        return lastError;
    }
    uint32_t CloseMtoM(uint32_t, uint32_t channel) override {
        calls.push_back("Close " + std::to_string(channel));
        return 0;
    }
    uint32_t FreeMtoMSocket(uint32_t) override {
        calls.push_back("Free");
        return 0;
    }
};

class PanelDataFetchTest : public testing_support::SystemHomeTest {
protected:
    // The action works on both doubles, so they must stay declared before it to be constructed
    // first and destroyed last.
    PanelDataFetchTest() : action(easy, tolNet) {}
    void SetUp() override {
        SystemHomeTest::SetUp();
        setenv("CORVANE_LANGUAGE", "en", 1);
        // The state belongs to the action, and the tests set it up through state().
        state().clock = [] { return kInstant; };
        state().LogTag = "TolCsv:A:";
        state().Parameter.ZeroFill = 1;
        // Intermediate files go to the save folder, so it is set to the test's own home.
        state().Parameter.SaveFolder = home().string();
        state().Parameter.DataKindText = "Logging data";
        state().PanelFileNo = 7;
        // PLC1 is the one node with an address; any other name takes the unknown-node path.
        easy.nodeAddresses["PLC1"] = "192.168.0.10";
    }
    void TearDown() override {
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    CsvActionState& state() { return action.state(); }
    // Besides choosing the output form, this changes the name of the intermediate file: prefix,
    // number and .CSV, without a time.
    void csvOnly() {
        state().Parameter.CsvForm = 1;
        state().Parameter.XlsForm = 0;
    }

    TolEasyDouble easy;
    TolNetDouble tolNet;
    CsvAction action;
};

TEST_F(PanelDataFetchTest, KindTextsMapToPrefixServerKindAndCardCode) {
    struct KindCase {
        uint32_t textId;
        const char* prefix;
        int32_t serverKind;
        int32_t cardCode;
    };
    // Several texts share a kind: 84 and 87 give ZH, 85 and 88 give ZG. The card code holds the
    // prefix letters with the first in the low byte: "ZL" is 0x5A and 0x4C, so 0x4C5A.
    const KindCase cases[] = {
        {81, "ZL", 2, 0x4C5A}, {82, "ZT", 3, 0x545A}, {83, "ZS", 4, 0x535A}, {84, "ZH", 6, 0x485A},
        {87, "ZH", 6, 0x485A}, {85, "ZG", 7, 0x475A}, {88, "ZG", 7, 0x475A}, {86, "ZA", 5, 0x415A},
    };
    for (const char* language : {"en", "ja"}) {
        // The language has to be in force before both the text lookup and PrepareDataFile, since
        // the match is made against the texts of the current language.
        ScopedLanguage scoped(language);
        const platform::Language other = std::string(language) == "en" ? platform::Language::Japanese
                                                                        : platform::Language::English;
        for (const auto& c : cases) {
            DataKind kind;
            PrepareDataFile(state(), csvTexts().text(c.textId), kind);
            EXPECT_EQ(kind.prefix, c.prefix) << language << c.textId;
            EXPECT_EQ(kind.serverKind, c.serverKind) << language << c.textId;
            EXPECT_EQ(kind.cardCode, c.cardCode) << language << c.textId;

            // A fresh object shows that a text of the other language matches nothing and leaves
            // prefix, kind and code empty or 0.
            DataKind none;
            PrepareDataFile(state(), csvTexts().find(c.textId, other), none);
            EXPECT_EQ(none.prefix, "") << language << c.textId;
            EXPECT_EQ(none.serverKind, 0);
            EXPECT_EQ(none.cardCode, 0);
        }
    }
}

TEST_F(PanelDataFetchTest, FileNumbersHaveAtLeastFiveDigits) {
    EXPECT_EQ(fileNumberText(0), "00000");
    EXPECT_EQ(fileNumberText(7), "00007");
    EXPECT_EQ(fileNumberText(65535), "65535");
    // Five digits are a minimum, not a width: a longer number is kept whole.
    EXPECT_EQ(fileNumberText(123456), "123456");
}

TEST_F(PanelDataFetchTest, TheIntermediateNameDependsOnTheForm) {
    DataKind kind;
    csvOnly();
    PrepareDataFile(state(), "Logging data", kind);
    EXPECT_EQ(state().TempCsvPath, home().string() + "/ZL00007.CSV");

    // CsvForm is still 1 here. Turning on the xls form is enough to switch to the name with day,
    // time, prefix and number and the ending .$$$.
    state().Parameter.XlsForm = 1;
    state().PanelFileNo = 123456;
    PrepareDataFile(state(), "Logging data", kind);
    EXPECT_EQ(state().TempCsvPath, home().string() + "/15_093012_ZL123456.$$$");

    // An unknown kind still gives a name, just without a prefix: "15_093012_" + "" + "00000". The
    // root folder gets no second separator.
    DataKind none;
    state().Parameter.SaveFolder = "/";
    state().PanelFileNo = 0;
    PrepareDataFile(state(), "ロギングデータ", none);  // another language's text
    EXPECT_EQ(state().TempCsvPath, "/15_093012_00000.$$$");
}

// The address is looked up first, so a failure there leaves both the backup memory and the card
// untouched.
TEST_F(PanelDataFetchTest, AnUnknownNodeLogs325AndReadsNothing) {
    std::string target = (home() / "out.CSV").string();
    EXPECT_EQ(action.Data_OutPut("NOPE", target), kFetchNoAddress);
    EXPECT_EQ(easy.linesAt(kLogError), std::vector<std::string>{"It failed in the IP address change"});
    EXPECT_TRUE(easy.backupReads.empty());
    EXPECT_TRUE(tolNet.calls.empty());
}

TEST_F(PanelDataFetchTest, BackupMemoryIsReadWithTheKindAndTheAppendFlag) {
    state().Parameter.FromSram = kOptionOn;
    state().Parameter.DataKindText = "Alarm block 2";
    easy.backupRead = [](const std::string& path, int32_t) {
        std::ofstream(path) << "data\r\n";
        return 0;
    };
    std::string target = (home() / "out.CSV").string();
    state().Parameter.NewBook = kOptionOn;
    EXPECT_EQ(action.Data_OutPut("PLC1", target), kFetchOk);
    state().Parameter.NewBook = 0;
    EXPECT_EQ(action.Data_OutPut("PLC1", target), kFetchOk);
    ASSERT_EQ(easy.backupReads.size(), 2u);
    // "Alarm block 2" is read as server kind 6, the same kind that the ZH texts map to.
    EXPECT_EQ(easy.backupReads[0].kind, 6);
    // The append flag is the opposite of NewBook: 0 while a new book is asked for, 1 otherwise.
    EXPECT_EQ(easy.backupReads[0].append, 0);
    EXPECT_EQ(easy.backupReads[1].append, 1);
    EXPECT_EQ(easy.backupReads[0].node, "PLC1");
    // Backup memory is read straight into the target, with no intermediate file.
    EXPECT_EQ(easy.backupReads[0].path, target);
    EXPECT_TRUE(easy.log.empty());
}

TEST_F(PanelDataFetchTest, AFailedBackupReadDeletesOnlyAFileItMade) {
    state().Parameter.FromSram = kOptionOn;
    easy.errorTexts[9370] = "Backup read failed.";
    easy.backupRead = [](const std::string& path, int32_t) {
        // The double leaves part of a file behind although it reports failure, so there is
        // something to delete when the target was new.
        std::ofstream(path, std::ios::app) << "partial";
        return 9370;
    };
    const fs::path existing = home() / "old.CSV";
    // With or without a new book, a target that existed before the read must survive its failure.
    for (int16_t newBook : {int16_t{kOptionOn}, int16_t{0}}) {
        std::ofstream(existing) << "earlier\r\n";
        state().Parameter.NewBook = newBook;
        std::string target = existing.string();
        EXPECT_EQ(action.Data_OutPut("PLC1", target), kFetchFailed);
        EXPECT_TRUE(fs::exists(existing)) << newBook;  // nothing replaces it, so it stays
    }
    // This target did not exist before, so what the failed read left can only be its own and is
    // removed.
    std::string fresh = (home() / "new.CSV").string();
    EXPECT_EQ(action.Data_OutPut("PLC1", fresh), kFetchFailed);
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(easy.linesAt(kLogError).back(), "Backup read failed.");
}

// With no target yet there is nothing to append to: the card read gets the target's own path and
// the bytes stay as the card delivers them.
TEST_F(PanelDataFetchTest, ACardFileIsReadStraightIntoAMissingTarget) {
    csvOnly();
    tolNet.cardFile = "a,1\r\nb,2\r\n";
    std::string target = (home() / "out.CSV").string();
    EXPECT_EQ(action.Data_OutPut("PLC1", target), kFetchOk);
    EXPECT_EQ(contents(target), "a,1\r\nb,2\r\n");
    // Close ends the link and Free the socket, in that order, after the read.
    EXPECT_EQ(tolNet.calls, (std::vector<std::string>{"Create 2", "Port 9600", "Open 0 192.168.0.10",
                                                      "Read 0 [][]", "Close 0", "Free"}));
    // The request is the card code of the kind followed by the file number twice.
    EXPECT_EQ(tolNet.request, (std::vector<uint32_t>{0x4C5A, 7, 7}));
    EXPECT_EQ(tolNet.destination, target);
}

TEST_F(PanelDataFetchTest, AppendingAddsTheCardLinesAndRemovesTheIntermediateFile) {
    csvOnly();
    // The first line ends in a bare LF on purpose: appending, unlike the direct read, turns it
    // into CR LF.
    tolNet.cardFile = "c,3\nd,4\r\n";
    const fs::path target = home() / "out.CSV";
    std::ofstream(target, std::ios::binary) << "a,1\r\n";
    std::string name = target.string();
    EXPECT_EQ(action.Data_OutPut("PLC1", name), kFetchOk);
    EXPECT_EQ(contents(target), "a,1\r\nc,3\r\nd,4\r\n");
    // Since the target exists, the card is read into the intermediate file first, and its lines
    // are then added behind the old ones.
    EXPECT_EQ(tolNet.destination, home().string() + "/ZL00007.CSV");
    EXPECT_FALSE(fs::exists(tolNet.destination));
}

// Each line of `text` ended by CR LF, one line at a time: what an appended card file must give.
std::string linesWithCrLf(const std::string& text) {
    std::string lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // getline has already cut at the LF, so this drops only a CR that ended the line. One
        // inside, as in "x\r,1", stays; one at the very end of the text is replaced by CR LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines += line + "\r\n";
    }
    return lines;
}

TEST_F(PanelDataFetchTest, AppendedLinesEndInCrLfWhereverTheFileIsCut) {
    csvOnly();
    std::string manyLines;
    std::string crLfLines;
    for (int i = 0; i < 10000; ++i) {
        manyLines += std::to_string(i) + ",2026/12/01,22:37:10\n";
        // Row 4321 alone lacks its CR, deep in the text, so looking at the first lines is not
        // enough to decide that the file can be copied unchanged.
        crLfLines += std::to_string(i) + (i == 4321 ? ",2026/12/01\n" : ",2026/12/01\r\n");
    }
    std::vector<std::pair<std::string, std::string>> cases = {
        {"CR alone at the end", "x,1\ny,2\r"},
        {"a CR inside a line stays", "x\r,1\ny,2\r\n"},
        {"many LF lines", manyLines},
        {"one LF alone among CR LF lines", crLfLines},
        {"CR LF lines only", "a,1\r\nb,2\r\n"},
    };
    // One LF without its CR at every place of the first few hundred bytes: the scan takes many
    // bytes a turn, and a bare LF must be seen in every lane and every turn.
    std::string crLfBlock;
    while (crLfBlock.size() < 400) crLfBlock += "12,ab\r\n";
    for (size_t at = 1; at < 300; ++at) {
        std::string card = crLfBlock;
        // Where the position holds a CR, removing it leaves its LF bare; elsewhere an LF is put
        // in. In the 7-byte line "12,ab\r\n", position 5 loses its CR and position 2 gives "12",
        // LF, ",ab".
        if (card[at] == '\r') card.erase(at, 1);
        else card.insert(at, "\n");
        cases.emplace_back("one bare LF at " + std::to_string(at), card);
    }
    // The append reads the file in blocks of some power of two; a line end cut by any of them.
    for (size_t block = 16 * 1024; block <= 1024 * 1024; block *= 2) {
        const std::string at = " at " + std::to_string(block);
        // For a block of 16384 the CR is byte 16383, the last of the first block, and its LF opens
        // the second. Taking that LF for a bare one would double the CR.
        cases.emplace_back("CR LF split" + at, std::string(block - 1, 'a') + "\r\nb,2\r\n");
        // Here the block before the LF ends in 'a', so a CR must be added; the last line "c,3" has
        // no line end and must get one.
        cases.emplace_back("LF alone at a block start" + at, std::string(block, 'a') + "\nb,2\r\nc,3");
    }
    const fs::path target = home() / "out.CSV";
    for (const auto& [name, card] : cases) {
        tolNet.cardFile = card;
        // The target has to exist anew for each case; without it the card would be read straight
        // into it and no line end would be changed.
        std::ofstream(target, std::ios::binary | std::ios::trunc) << "a,1\r\n";
        std::string path = target.string();
        EXPECT_EQ(action.Data_OutPut("PLC1", path), kFetchOk) << name;
        // Comparing inside EXPECT_TRUE keeps a failure from printing both texts, which reach about
        // a megabyte.
        EXPECT_TRUE(contents(target) == "a,1\r\n" + linesWithCrLf(card)) << name;
        EXPECT_FALSE(fs::exists(tolNet.destination)) << name;
    }
}

// Reading the card to the usual intermediate name would overwrite the lines to be kept, and
// removing that file afterwards would delete the target. Another name must be chosen, and that
// file removed.
TEST_F(PanelDataFetchTest, AppendingToATargetNamedLikeTheIntermediateFileKeepsItsLines) {
    csvOnly();
    tolNet.cardFile = "new\r\n";
    const fs::path target = home() / "ZL00007.CSV";  // the name the intermediate file would get
    std::ofstream(target, std::ios::binary) << "old\r\n";
    std::string name = target.string();
    EXPECT_EQ(action.Data_OutPut("PLC1", name), kFetchOk);
    EXPECT_EQ(contents(target), "old\r\nnew\r\n");
    EXPECT_NE(tolNet.destination, target.string());
    EXPECT_FALSE(fs::exists(tolNet.destination));
}

// The card call succeeds with a count of 0. That has its own result code, apart from kFetchFailed,
// and the target keeps its line.
TEST_F(PanelDataFetchTest, NoCardFileLogs331AndLeavesTheTarget) {
    csvOnly();
    const fs::path target = home() / "out.CSV";
    std::ofstream(target, std::ios::binary) << "a,1\r\n";
    std::string name = target.string();
    EXPECT_EQ(action.Data_OutPut("PLC1", name), kFetchNoCardFile);
    EXPECT_EQ(contents(target), "a,1\r\n");
    EXPECT_EQ(easy.linesAt(kLogError), std::vector<std::string>{"There was no file specified in the CF card."});
    // Counting the regular files in the folder finds a leftover under whatever name it has; the
    // one expected is the target.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(home())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);  // no intermediate file left
}

TEST_F(PanelDataFetchTest, AnEmptyCardFileWhileAppendingIsARunTimeError) {
    csvOnly();
    tolNet.cardFile = "";
    const fs::path target = home() / "out.CSV";
    std::ofstream(target, std::ios::binary) << "a,1\r\n";
    // A card answer of one empty file.
    class EmptyFile : public TolNetDouble {
    public:
        // Unlike a missing file, this answer reports a count of 1 and creates a file of zero
        // bytes, so the failure comes only when its lines are read.
        uint32_t MtoMDLE_FileReadCard(uint32_t, uint32_t, const uint32_t[3], uint32_t& count, uint32_t[4],
                                      const std::string&, const std::string& path,
                                      const std::string&) override {
            std::ofstream(path, std::ios::binary).flush();
            count = 1;
            return 0;
        }
    } emptyNet;
    // An action keeps the TolNet it was built with, so another one is needed here. It shares easy,
    // which is why its log lines can be checked there, but it has a state of its own and needs the
    // parameters and file number copied.
    CsvAction other(easy, emptyNet);
    other.state().Parameter = state().Parameter;
    other.state().PanelFileNo = 7;
    std::string name = target.string();
    EXPECT_EQ(other.Data_OutPut("PLC1", name), kFetchFailed);
    EXPECT_EQ(easy.linesAt(kLogError), std::vector<std::string>{"ErrNo = 62 : Input past end of file"});
    EXPECT_EQ(contents(target), "a,1\r\n");
}

// Err1 is the result of the failing call and Err2 the code from MtoMGetLastError. Both print as
// unsigned 32-bit hex without filling: 0x1A stays short and -2 becomes 0xFFFFFFFE.
TEST_F(PanelDataFetchTest, LinkAndReadFailuresLogBothCodesInUpperCaseHex) {
    tolNet.openResult = 0x1A;
    tolNet.lastError = 0xFFFFFFFE;  // -2
    EXPECT_FALSE(ReadCardFile(state(), tolNet, "10.0.0.1", 0x4C5A, 7, "/x"));
    EXPECT_EQ(easy.linesAt(kLogError),
              std::vector<std::string>{"Err1 = 0x1A,Err2 = 0xFFFFFFFE :Connection has failed."});
    // The link was never opened, so there is no Close, but the socket exists and must still be
    // freed.
    EXPECT_EQ(tolNet.calls, (std::vector<std::string>{"Create 2", "Port 9600", "Open 0 10.0.0.1",
                                                      "LastError", "Free"}));

    // Log and calls pile up in the doubles, so both are emptied before the second failure.
    easy.log.clear();
    tolNet.calls.clear();
    tolNet.openResult = 0;
    tolNet.readResult = 0xFFFFFFFF;
    tolNet.lastError = 0xab;
    EXPECT_FALSE(ReadCardFile(state(), tolNet, "10.0.0.1", 0x4C5A, 7, "/x"));
    EXPECT_EQ(easy.linesAt(kLogError),
              std::vector<std::string>{"Err1 = 0xFFFFFFFF,Err2 = 0xAB :The file in the CF card of KX couldn't be read."});
    EXPECT_EQ(tolNet.calls.back(), "Free");
    // After a failed read the link is open, so it is closed before the socket is freed.
    EXPECT_EQ(tolNet.calls[tolNet.calls.size() - 2], "Close 0");
}

TEST_F(PanelDataFetchTest, NoPortOrNoSocketStopsTheCardRead) {
    // The port is asked for before a socket is made, so this failure logs the text for its code
    // and makes no TolNet call at all.
    easy.portResult = 9347;
    easy.errorTexts[9347] = "The server is not running.";
    EXPECT_FALSE(ReadCardFile(state(), tolNet, "10.0.0.1", 1, 1, "/x"));
    EXPECT_EQ(easy.linesAt(kLogError), std::vector<std::string>{"The server is not running."});
    EXPECT_TRUE(tolNet.calls.empty());

    easy.portResult = 0;
    easy.log.clear();
    // With no socket there is nothing to open, close or free. The read returns false without a log
    // line, so the caller learns of it only from the result.
    tolNet.socketToMake = 0;
    EXPECT_FALSE(ReadCardFile(state(), tolNet, "10.0.0.1", 1, 1, "/x"));
    EXPECT_TRUE(easy.log.empty());
    EXPECT_EQ(tolNet.calls, std::vector<std::string>{"Create 2"});
}

}  // namespace
}  // namespace actions::csv
