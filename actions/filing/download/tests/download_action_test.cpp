// The action's decisions with a TolEasy double and a scripted CardKit: which triggers download
// what to which memory with which result, what they log, which temporary files appear and go,
// that a user's files are never removed or overwritten, and that two actions keep their own
// settings. Also the parameter text through the real library.
#include "actions/filing_download/download_action.h"
#include "actions/filing_download/download_texts.h"

#include "actions/filing/data_mem.h"
#include "actions/filing/filing_texts.h"

#include "all_modes_image.h"
#include "card_kit_double.h"
#include "file_text.h"
#include "tol_easy_double.h"

#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace actions::filing_download {
namespace {

namespace fs = std::filesystem;
using actions::testing::TolEasyDouble;
using filing::testing::ScriptedCardKit;

// Drives the filing download action from parameter text to memory write and checks what comes out.
// The fixture lays out a folder with one binary image and a CSV set made from it, and its write
// hooks copy whatever each memory is handed, since temporary files are gone once WriteAction
// returns. A typical test builds an action with makeAction, triggers it with a file number packed
// by this helper, then compares the result code, the logged errors, the received copies and the
// folder listing. The TolEasy double and the scripted CardKit are shared by all actions of a test,
// so logs and hooks carry over until they are cleared or replaced.
automation::Variant trigger(int32_t number) {
    return actions::testing::arrayOf({automation::Variant(number)});
}

class DownloadActionTest : public testing_support::SystemHomeTest {
protected:
    // The order matters: the base class runs before home() is used, the folder exists before the
    // image is written, and the image exists before writeCsvSet reads it back to make the CSV set.
    void SetUp() override {
        SystemHomeTest::SetUp();
        // Expected log texts below are compared word for word in English, so the language is fixed
        // here and unset again in TearDown.
        setenv("CORVANE_LANGUAGE", "en", 1);
        filing::setCardKitLibraryPath(TOLFILINGW_CARDKIT_PATH);
        setTolEasyLibraryPath(TOLFILINGW_TOLEASY_PATH);
        easy.packedStrings = &boundTolEasy();
        // KX1 and KX2 get different addresses so a transfer shows which node it went to. KX9 is
        // left out on purpose by the lookup test, which expects 9353 for it.
        easy.nodeAddresses["KX1"] = "10.1.0.1";
        easy.nodeAddresses["KX2"] = "10.1.0.2";
        // The node's memories take what they are given and keep a copy.
        easy.backupWrite = [this](const std::string& path) { return keep("sram", path); };
        easy.cardWrite = [this](const std::string& path) { return keep("online", path); };
        // The value keep returns becomes the transfer's result code, so a copy that fails shows up
        // as a failed download and not as a silent pass.
        kit.writeCard = [this](int16_t, const std::string&, const std::string& path) { return keep("card", path); };
        kit.writeFlash = [this](int16_t, const std::string&, const std::string& path) { return keep("flash", path); };
        fs::create_directories(home() / "data");
        filing::testing::writeImage(path("data/Recipe.bin"), filing::testing::allModesImage(1));
        writeCsvSet("data/Recipe");
    }
    void TearDown() override {
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    std::string path(const std::string& name) const { return (home() / name).string(); }

    // What a memory received: a copy of the file and what was in the folder at that moment.
    int32_t keep(const std::string& memory, const std::string& file) {
        received.push_back(memory);
        // The path is recorded apart from the copy because the copy has a fixed name per memory
        // and no longer tells which file was sent.
        receivedPaths.push_back(file);
        std::error_code error;
        // The copy goes beside the data folder, not into it, so the folder listings stay
        // unaffected. Overwriting is needed because one test may write the same memory several
        // times.
        fs::copy_file(file, path("received-" + memory), fs::copy_options::overwrite_existing, error);
        folderAtWrite.clear();
        // Listed while the transfer is still running, the one moment when the temporary files can
        // be seen.
        for (const auto& entry : fs::directory_iterator(home() / "data"))
            folderAtWrite.push_back(entry.path().filename().string());
        // Directory iteration has no defined order, so both listings are sorted before they are
        // compared.
        std::sort(folderAtWrite.begin(), folderAtWrite.end());
        return error ? 101 : 0;
    }
    // The set comes from the upload's own classes, so the download is tested on what the upload
    // really writes. Calling it again restores files a test has removed or damaged. The ASSERTs
    // leave only this helper; the calling test goes on.
    void writeCsvSet(const std::string& name) {
        filing::FilingContext upload;
        upload.easy = &easy;
        upload.cardKit = &filing::boundCardKit();
        // Upload messages go to the real TolEasy and not to the double. Otherwise they would mix
        // into easy.log, where the first test expects nothing but the action's own tag.
        upload.log = RangeSetLog{&boundTolEasy(), "TolFiling:Up:", &filing::filingTexts()};
        filing::CDataMem data(upload);
        ASSERT_EQ(data.ReadBinFile(path("data/Recipe.bin")), 0);
        ASSERT_EQ(data.MakeCSVFiling(path(name)), 0);
    }
    // Settings reach the action as text, through MakeParameter and Parameter, so every test built
    // on this also covers that round trip. InitAction comes last and takes the name seen in the
    // log tag: "Down" gives "TolFilingW:Down:". It logs a line itself, which is one reason tests
    // clear the log afterwards.
    std::unique_ptr<FilingDownloadAction> makeAction(const std::string& name, int16_t target,
                                                     const std::string& file, int16_t kind,
                                                     int16_t online = 0) {
        auto a = std::make_unique<FilingDownloadAction>(easy, kit, nullptr);
        FilingDownloadParameter p;
        p.target = target;
        p.drive = "/";
        p.folder = path("data");  // without a closing separator
        p.fileName = file;
        p.sourceKind = kind;
        p.online = online;
        a->Parameter(MakeParameter(easy, p));
        a->InitAction(0, name);
        return a;
    }
    // Filters by level, so start, end and success messages never disturb a comparison of errors.
    std::vector<std::string> errors() const { return easy.linesAt(kLogError); }
    std::vector<std::string> dataFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(home() / "data"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // True when the received copy reads back as the image written in SetUp. Differences are
    // recorded by expectSameImage as test failures and not returned, so the answer comes from
    // HasFailure. That covers the whole test so far: an earlier failed EXPECT makes this false
    // too, even when the images match.
    bool sameAsSource(const std::string& memory) {
        bool ok = false;
        const filing::testing::TestImage got = filing::testing::readImage(path("received-" + memory), ok);
        // An unreadable copy is reported as a mismatch here, before a half-filled image is
        // compared.
        if (!ok) return false;
        filing::testing::expectSameImage(filing::testing::allModesImage(1), got);
        return !HasFailure();
    }

    TolEasyDouble easy;
    ScriptedCardKit kit{filing::boundCardKit()};
    // Filled by keep in call order; received and receivedPaths run in parallel, while
    // folderAtWrite holds just the listing of the latest write.
    std::vector<std::string> received;
    std::vector<std::string> receivedPaths;
    std::vector<std::string> folderAtWrite;
};

// Pins the complete log of one action's life, with levels and order, so an added, dropped or moved
// message fails here. The log is deliberately not cleared after makeAction, because the init line
// belongs to the sequence.
TEST_F(DownloadActionTest, InitWriteAndDeleteLogWithTheActionsTag) {
    auto a = makeAction("Down", kTargetFlash, "Recipe.bin", kSourceBinary);
    EXPECT_EQ(a->DefaultAppKind(), 2);
    EXPECT_EQ(a->ActionType(), 1);
    EXPECT_EQ(a->ReadAction(), 0);
    EXPECT_EQ(a->WriteAction("KX1", 2, trigger(5), 1), 0);
    EXPECT_EQ(a->DeleteAction(), 0);
    std::vector<std::pair<int, std::string>> lines;
    for (const auto& entry : easy.log) {
        EXPECT_EQ(entry.tag, "TolFilingW:Down:");
        lines.emplace_back(entry.level, entry.text);
    }
    EXPECT_EQ(lines, (std::vector<std::pair<int, std::string>>{
                         {64, "Init Action success!"},
                         {8, "Write Action Start"},
                         {64, " Node = KX1 / FROM download success!"},
                         {16, "Write Action End"},
                         {64, "Delete Tollan Handle"},
                         {64, "Delete Action End"}}));
    // An ASSERT, since the lines below index the first transfer and would read past the end of an
    // empty list.
    ASSERT_EQ(kit.transfers.size(), 1u);
    // The trigger's value is the file number on the node: 5 goes in and 5 arrives.
    EXPECT_EQ(kit.transfers[0].fileNo, 5);
    EXPECT_EQ(kit.transfers[0].ip, "10.1.0.1");
    EXPECT_EQ(kit.transfers[0].path, path("data/Recipe.bin"));
    EXPECT_TRUE(sameAsSource("flash"));
}

// Tries both sides of each limit. The card takes 1 to 8999, so 9000 is refused; the flash takes 1
// to 64, so 65 is refused; SRAM does not use the number, so 0 and 30000 both pass. A refused
// number must stop the action before anything is sent.
TEST_F(DownloadActionTest, FileNumbersAreCheckedByTarget) {
    struct Case {
        int16_t target;
        int32_t number;
        int32_t result;
    };
    const Case cases[] = {
        {kTargetCard, 0, kResultOutOfRange},   {kTargetCard, 9000, kResultOutOfRange},
        {kTargetCard, -1, kResultOutOfRange},  {kTargetCard, 1, 0},
        {kTargetCard, 8999, 0},                {kTargetFlash, 65, kResultOutOfRange},
        {kTargetFlash, 64, 0},                 {kTargetFlash, 0, kResultOutOfRange},
        {kTargetSram, 0, 0},                   {kTargetSram, 30000, 0},
    };
    for (const Case& c : cases) {
        auto a = makeAction("Down", c.target, "Recipe.bin", kSourceBinary);
        // The double and the received list outlive each case, so without clearing, an error or a
        // write from the previous case would count for this one.
        easy.log.clear();
        received.clear();
        EXPECT_EQ(a->WriteAction("KX1", 2, trigger(c.number), 1), c.result) << c.target << " " << c.number;
        if (c.result == kResultOutOfRange) {
            EXPECT_EQ(errors(), std::vector<std::string>{" Node = KX1 / File Number Error!"});
            EXPECT_TRUE(received.empty());
        } else {
            EXPECT_EQ(received.size(), 1u);
        }
    }
}

TEST_F(DownloadActionTest, TextDataNoHandleAndAFailedLookupTouchNothing) {
    // Recipe.xls does not exist in the folder. Getting the three codes below, and not
    // kResultSourceMissing, shows that these checks run before the source file is looked at.
    auto a = makeAction("Down", kTargetSram, "Recipe.xls", kSourceWorkbook);
    const std::vector<std::string> before = dataFolder();
    EXPECT_EQ(a->WriteAction("KX1", 12, automation::Variant("text"), 1), kResultKindNotSupported);
    EXPECT_EQ(errors(), std::vector<std::string>{"Designated data type is not supported."});
    easy.log.clear();
    // The lookup's own code is passed on as the result. No text is registered for it in the
    // double, hence the plain "code 9353".
    EXPECT_EQ(a->WriteAction("KX9", 2, trigger(1), 1), 9353);
    EXPECT_EQ(errors(), std::vector<std::string>{"code 9353"});
    // Comes last because the handle stays 0 for this action, and the two checks above need one.
    a->setServerHandle(0);
    easy.log.clear();
    EXPECT_EQ(a->WriteAction("KX1", 2, trigger(1), 1), kResultNoHandle);
    EXPECT_EQ(errors(), std::vector<std::string>{"Write Action Tollan handle error"});
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(dataFolder(), before);
}

TEST_F(DownloadActionTest, AMissingBinaryOrAnUnknownSourceKind) {
    auto a = makeAction("Down", kTargetSram, "Other.bin", kSourceBinary);
    EXPECT_EQ(a->WriteAction("KX1", 2, trigger(1), 1), kResultSourceMissing);
    EXPECT_EQ(errors(), std::vector<std::string>{path("data/Other.bin") + " : The file doesn't exist."});
    // Recipe.txt is missing as well, yet the result is kResultBadSource: the source kind is judged
    // before the file is searched for.
    auto b = makeAction("Down", kTargetSram, "Recipe.txt", kSourceUnknown);
    easy.log.clear();
    EXPECT_EQ(b->WriteAction("KX1", 2, trigger(1), 1), kResultBadSource);
    EXPECT_EQ(errors(), std::vector<std::string>{"Parameter error"});
    EXPECT_TRUE(received.empty());
}

TEST_F(DownloadActionTest, TemporaryFilesAppearBesideTheSourceAndGo) {
    // Taken after SetUp and before the write, so any leftover makes the final comparison fail.
    const std::vector<std::string> before = dataFolder();
    auto a = makeAction("Down", kTargetSram, "Recipe.cvg", kSourceCsvSet);
    EXPECT_EQ(a->WriteAction("KX1", 2, trigger(1), 1), 0) << ::testing::PrintToString(errors());
    ASSERT_EQ(easy.backupWrites.size(), 1u);
    // The node receives the backup image, named with a leading "t", and not the binary converted
    // from the set.
    EXPECT_EQ(easy.backupWrites[0].path, path("data/tRecipe___temp"));
    EXPECT_EQ(easy.backupWrites[0].node, "KX1");
    EXPECT_EQ(easy.backupWrites[0].kind, 1);
    // While the node was written both temporary files were there.
    std::vector<std::string> during = before;
    during.push_back("Recipe___temp");
    during.push_back("tRecipe___temp");
    std::sort(during.begin(), during.end());
    EXPECT_EQ(folderAtWrite, during);
    EXPECT_EQ(dataFolder(), before);
    EXPECT_EQ(easy.linesAt(kLogInformation).back(), " Node = KX1 / SRAM download success!");
    // The backup image is the wrapped image of the set.
    ASSERT_EQ(CardKitSRAMFilingChange(path("received-sram").c_str()), 0);
    // CardKitSRAMFilingChange has just turned the received copy back into a plain image in place,
    // which is what allows it to be compared with the source.
    EXPECT_TRUE(sameAsSource("sram"));
}

TEST_F(DownloadActionTest, AUsersFilesAreNeverOverwrittenOrRemoved) {
    // Occupies both names the action would pick first. The stream is a temporary object, so the
    // file is flushed and closed at the end of the statement, before the action runs.
    std::ofstream(path("data/Recipe___temp")) << "mine";
    std::ofstream(path("data/tRecipe___temp")) << "mine too";
    auto a = makeAction("Down", kTargetSram, "Recipe.cvg", kSourceCsvSet);
    EXPECT_EQ(a->WriteAction("KX1", 2, trigger(1), 1), 0);
    // A taken name gets a number appended: tRecipe___temp is in use, so tRecipe___temp1 is sent.
    EXPECT_EQ(easy.backupWrites.at(0).path, path("data/tRecipe___temp1"));
    EXPECT_EQ(actions::testing::fileText(path("data/Recipe___temp")), "mine");
    EXPECT_EQ(actions::testing::fileText(path("data/tRecipe___temp")), "mine too");
    // The numbered files are the action's own and must go, while the two above keep their
    // contents.
    EXPECT_FALSE(fs::exists(path("data/Recipe___temp1")));
    EXPECT_FALSE(fs::exists(path("data/tRecipe___temp1")));
    // A binary source is sent as it is and stays.
    auto b = makeAction("Down", kTargetCard, "Recipe.bin", kSourceBinary);
    EXPECT_EQ(b->WriteAction("KX1", 2, trigger(3), 1), 0);
    // Cleaning up covers files the action made itself. Here the file sent is the user's source, so
    // deleting whatever was sent would lose it.
    EXPECT_TRUE(fs::exists(path("data/Recipe.bin")));
    EXPECT_TRUE(sameAsSource("card"));
}

TEST_F(DownloadActionTest, AFailedConversionReturnsItsCodeAndLeavesNoTemporaryFile) {
    const std::vector<std::string> before = dataFolder();
    // The listing covers just the top level of the data folder, so removing a file inside Recipe
    // does not change it and it can still be compared with the earlier one.
    fs::remove(path("data/Recipe/1.csv"));
    auto a = makeAction("Down", kTargetCard, "Recipe.cvg", kSourceCsvSet);
    EXPECT_EQ(a->WriteAction("KX1", 2, trigger(1), 1), kResultSourceMissing);
    // The last error is the conversion's summary, naming the file without its folder; the cause is
    // logged before it, as the workbook case below shows in full.
    EXPECT_EQ(errors().back(), "Recipe.cvg can't convert to binary file. ");
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(dataFolder(), before);
    // A cell that does not decode: 9879.
    writeCsvSet("data/Recipe");
    std::ofstream(path("data/Recipe/2.csv"), std::ios::app) << "x\n";
    {
        std::string text = actions::testing::fileText(path("data/Recipe/4.csv"));
        // Searching from size - 3 skips the closing line break and finds the one before the last
        // line; adding 2 gives that line's start, where "G" is inserted. With "12\r\n34\r\n" the
        // size is 8, the search starts at 5 and finds 2, and the result is "12\r\nG34\r\n".
        text.replace(text.rfind("\r\n", text.size() - 3) + 2, 0, "G");  // the last item of a BCD block
        std::ofstream(path("data/Recipe/4.csv"), std::ios::binary | std::ios::trunc) << text;
    }
    easy.log.clear();
    // The same action is used again after the set was rewritten, so the files have to be read anew
    // at every trigger.
    EXPECT_EQ(a->WriteAction("KX1", 2, trigger(1), 1), kResultCsvSetFailed);
    EXPECT_EQ(errors().back(), "Recipe.cvg can't convert to binary file. ");
    EXPECT_EQ(dataFolder(), before);
    // A workbook that is not there: 9877 before any office starts.
    auto b = makeAction("Down", kTargetCard, "Recipe.xls", kSourceWorkbook);
    easy.log.clear();
    EXPECT_EQ(b->WriteAction("KX1", 2, trigger(1), 1), kResultSourceMissing);
    EXPECT_EQ(errors(), (std::vector<std::string>{path("data/Recipe.xls") + " : The file doesn't exist.",
                                                  "Recipe.xls can't convert to binary file. "}));
}

TEST_F(DownloadActionTest, OnlineTransferNeverAsksForThePort) {
    // Makes the two routes tell themselves apart: any port lookup during the online transfer would
    // turn the expected 0 into a failure.
    easy.portResult = 9999;  // a port lookup would fail
    auto a = makeAction("Down", kTargetCard, "Recipe.bin", kSourceBinary, 1);
    EXPECT_EQ(a->WriteAction("KX1", 2, trigger(42), 1), 0);
    ASSERT_EQ(easy.cardWrites.size(), 1u);
    EXPECT_EQ(easy.cardWrites[0].node, "KX1");
    EXPECT_EQ(easy.cardWrites[0].prefix, "ZF");
    EXPECT_EQ(easy.cardWrites[0].number, 42);
    EXPECT_EQ(easy.cardWrites[0].path, path("data/Recipe.bin"));
    // The online route runs through TolEasy's card write, so CardKit must have seen nothing.
    EXPECT_TRUE(kit.transfers.empty());
    EXPECT_EQ(easy.linesAt(kLogInformation).back(), " Node = KX1 / CF Card Online download success!");
    easy.cardWrite = [](const std::string&) { return 9359; };
    easy.errorTexts[9359] = "file size error";
    // The transfer's own code, 9359, shows up only as its registered text; the caller gets the
    // general kResultDownloadFailed.
    EXPECT_EQ(a->WriteAction("KX1", 2, trigger(42), 1), kResultDownloadFailed);
    EXPECT_EQ(errors(), std::vector<std::string>{" Node = KX1/CFcard Online download/file size error"});
    // Without the flag the port is asked for, and its failure stops the download.
    auto b = makeAction("Down", kTargetCard, "Recipe.bin", kSourceBinary, 0);
    easy.log.clear();
    // Unlike the failed address lookup, which returns its own code, a failed port lookup returns
    // kResultDownloadFailed and leaves 9999 to the log.
    EXPECT_EQ(b->WriteAction("KX1", 2, trigger(42), 1), kResultDownloadFailed);
    EXPECT_EQ(errors(), std::vector<std::string>{"code 9999"});
}

// One code can read differently by target: 14 has a text of its own for the flash, but falls back
// to the number in hexadecimal for the card. The fallback prints 77 as 0x4D (4 * 16 + 13) and 10
// as 0xA.
TEST_F(DownloadActionTest, CardKitCodesAreReportedByEachTargetsTexts) {
    struct Case {
        int16_t target;
        int32_t code;
        const char* text;
        int32_t result;
    };
    const Case cases[] = {
        {kTargetCard, 12, "Trigger file number error. (CF card: 1-8999, FROM 1-64)", kResultDownloadFailed},
        {kTargetCard, 77, " DORERID ERROR No = (0x4D)", kResultDownloadFailed},
        {kTargetCard, 14, " DORERID ERROR No = (0xE)", kResultDownloadFailed},
        {kTargetCard, 10, "DorERID socket open error.", kResultDownloadFailed},
        {kTargetFlash, 14, "Memory request cannot be made.", kResultDownloadFailed},
        {kTargetFlash, 13, "KX is failed to change to OFFLINE mord.", kResultDownloadFailed},
        {kTargetSram, 100, "File open error", kResultImageNotMade},
        {kTargetSram, 10, " DORERID ERROR No = (0xA)", kResultImageNotMade},
    };
    for (const Case& c : cases) {
        kit.writeCard = kit.writeFlash = [&](int16_t, const std::string&, const std::string&) { return c.code; };
        // For SRAM the code comes from making the backup image, a step before the transfer, hence
        // kResultImageNotMade.
        kit.sramBinary = [&](const std::string&, const std::string&) { return c.code; };
        auto a = makeAction("Down", c.target, "Recipe.bin", kSourceBinary);
        easy.log.clear();
        // File number 2 is valid for all targets, so code 12's text comes from CardKit's answer
        // and not from the action's own range check.
        EXPECT_EQ(a->WriteAction("KX1", 2, trigger(2), 1), c.result) << c.target << " " << c.code;
        EXPECT_EQ(errors(), std::vector<std::string>{c.text}) << c.target << " " << c.code;
    }
    // Both SRAM cases stopped at the image, so the node was never written.
    EXPECT_TRUE(easy.backupWrites.empty());
    // A failed backup write: its text, 9870, the backup image gone.
    kit.sramBinary = nullptr;
    easy.backupWrite = [](const std::string&) { return 9506; };
    easy.errorTexts[9506] = "Response Time-Out";
    auto a = makeAction("Down", kTargetSram, "Recipe.bin", kSourceBinary);
    easy.log.clear();
    EXPECT_EQ(a->WriteAction("KX1", 2, trigger(2), 1), kResultDownloadFailed);
    EXPECT_EQ(errors(), std::vector<std::string>{" Node = KX1 / Response Time-Out"});
    // The backup image has to be removed on the failure path too, not just after a successful
    // write.
    EXPECT_FALSE(fs::exists(path("data/tRecipe___temp")));
}

// Both actions are alive together and write in turn: first, second, first. If they shared
// settings, the third write would go to the flash as the second one did.
TEST_F(DownloadActionTest, TwoActionsKeepTheirOwnParameters) {
    auto first = makeAction("One", kTargetCard, "Recipe.bin", kSourceBinary);
    auto second = makeAction("Two", kTargetFlash, "Recipe.cvg", kSourceCsvSet);
    EXPECT_EQ(first->WriteAction("KX1", 2, trigger(7), 1), 0);
    EXPECT_EQ(second->WriteAction("KX2", 2, trigger(8), 1), 0);
    EXPECT_EQ(first->WriteAction("KX1", 2, trigger(9), 1), 0);
    ASSERT_EQ(kit.transfers.size(), 3u);
    EXPECT_EQ(kit.transfers[0].what, "card write");
    EXPECT_EQ(kit.transfers[0].ip, "10.1.0.1");
    EXPECT_EQ(kit.transfers[1].what, "flash write");
    EXPECT_EQ(kit.transfers[1].ip, "10.1.0.2");
    EXPECT_EQ(kit.transfers[1].fileNo, 8);
    EXPECT_EQ(kit.transfers[2].what, "card write");
    EXPECT_EQ(kit.transfers[2].fileNo, 9);
    // Each action wrote to a node of its own, so a line naming a node must carry that action's
    // tag. Lines without a node name are passed over.
    for (const auto& entry : easy.log) {
        if (entry.text.find("KX2") != std::string::npos) EXPECT_EQ(entry.tag, "TolFilingW:Two:");
        if (entry.text.find("KX1") != std::string::npos) EXPECT_EQ(entry.tag, "TolFilingW:One:");
    }
}

TEST(DownloadParameterTest, TheTargetIsWrittenAsTextAndReadBackAsANumber) {
    // The path has to be set before boundTolEasy is called. There is no fixture here, so nothing
    // else in this test does it.
    setTolEasyLibraryPath(TOLFILINGW_TOLEASY_PATH);
    TolEasyApi& easy = boundTolEasy();
    FilingDownloadParameter p;
    p.target = kTargetCard;
    p.drive = "/";
    // The comma and the quotes are the difficult part: fields are separated by commas, so this
    // folder survives only if the text is quoted and unquoted correctly.
    p.folder = "/data/recipes, \"old\"";
    p.fileName = "Recipe.xls";
    p.sourceKind = kSourceWorkbook;
    p.online = 1;
    const std::string text = MakeParameter(easy, p);
    // Searching backwards from position 0 can match at the start only, so this checks that the
    // text begins with the target as the number 2.
    EXPECT_EQ(text.rfind("2,", 0), 0u) << text;
    FilingDownloadParameter back;
    ParseParameter(easy, text, back);
    EXPECT_EQ(back.target, 2);
    EXPECT_EQ(back.folder, p.folder);
    EXPECT_EQ(back.fileName, "Recipe.xls");
    EXPECT_EQ(back.sourceKind, kSourceWorkbook);
    EXPECT_EQ(back.online, 1);
    // An empty text leaves the record as it is.
    ParseParameter(easy, "", back);
    EXPECT_EQ(back.target, 2);
}

}  // namespace
}  // namespace actions::filing_download
