// The action's decisions with a TolEasy double and a scripted CardKit: what a trigger uploads
// from where and with which result, what it logs, when the ".bin" stays, and that two actions on
// one thread keep to their own folders. Also the settings' text and the save-name expansion.
#include "actions/filing/filing_action.h"
#include "actions/filing/filing_texts.h"

#include "card_kit_double.h"
#include "image_builder.h"
#include "tol_easy_double.h"

#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace actions::filing {
namespace {

namespace fs = std::filesystem;
using actions::testing::TolEasyDouble;
using testing::ScriptedCardKit;

// Drives FilingAction through the calls its host makes: settings text, InitAction, WriteAction,
// DeleteAction. The fixture scripts both doubles before it makes an action, so an upload runs
// against a sample image in a temporary home folder. A trigger is a node name, a data kind and a
// one-element array with the file number. It is judged by its result, by the shared easy.log and
// kit.transfers, and by the files left in the folder. Both records keep growing, so tests that
// count entries across several triggers clear them or allow for earlier ones. The last two tests
// check name expansion and settings text without an action.
automation::Variant trigger(int32_t number) {
    return actions::testing::arrayOf({automation::Variant(number)});
}

// The action logs into easy and uploads through kit, so both are declared before it: members are
// destroyed in reverse order, and the action goes first.
class FilingActionTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        // The expected log lines are the English texts, so the language is fixed before an action
        // is made.
        setenv("CORVANE_LANGUAGE", "en", 1);
        setCardKitLibraryPath(TOLFILING_CARDKIT_PATH);
        // KX1 is the one node with an address; a trigger from another name, such as KX9, finds
        // none.
        easy.nodeAddresses["KX1"] = "10.1.0.1";
        // The node's backup memory holds the wrapped filing image.
        easy.backupRead = [this](const std::string& path, int32_t) {
            // The result of wrapping the sample becomes the result of the read, so a failed wrap
            // shows up as a failed upload and not as a broken image.
            return CardKitSRAMBinaryChange(sample().c_str(), path.c_str());
        };
        // One function serves both sources and ignores the file number, so a refused number in
        // these tests comes from the action's own check and not from the script.
        kit.readCard = kit.readFlash = [this](int16_t, const std::string&, const std::string& path) {
            // Several tests trigger repeatedly with the same save name; without overwriting, the
            // second copy to "data.bin" would throw.
            fs::copy_file(sample(), path, fs::copy_options::overwrite_existing);
            return 0;
        };
        // Made last, because InitAction already logs: its line becomes entry 0 of easy.log.
        action = makeAction("Upload", home() / "out");
    }
    void TearDown() override {
        // The environment belongs to the whole process, so the variable is removed for the tests
        // that run later.
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }

    // A sample image of one 16-bit file (number 7, two blocks of three items).
    std::string sample() {
        const std::string path = (home() / "sample.bin").string();
        // Built on first use and then reused by every read in the same home folder. Its file
        // number 7 is what names "7.csv" after a conversion.
        if (!fs::exists(path)) {
            testing::TestImage image;
            image.files = {testing::file(7, 0, 0, 3, 2, 3)};
            testing::writeImage(path, image);
        }
        return path;
    }

    // Gives an action ready for triggers: the folder exists, the settings are in place before
    // InitAction, and the image is kept as "data.bin" because binary is 1. Two actions made here
    // differ only in name, folder and source.
    std::unique_ptr<FilingAction> makeAction(const std::string& name, const fs::path& folder,
                                             int16_t source = kSourceSram) {
        auto a = std::make_unique<FilingAction>(easy, kit, nullptr);
        fs::create_directories(folder);
        FilingUploadParameter p;
        p.source = source;
        p.folder = folder.string();
        p.saveName = "data";
        p.binary = 1;
        a->Parameter(MakeParameter(easy, p));
        a->InitAction(0, name);
        return a;
    }
    // Reads the action's current settings text, changes the record and writes it back. Fields the
    // change leaves alone survive, so in a loop a value set by one case is still there in the
    // next; each case has to set whatever it varies.
    void setRecord(FilingAction& a, const std::function<void(FilingUploadParameter&)>& change) {
        FilingUploadParameter p;
        ParseParameter(easy, a.parameterText(), p);
        change(p);
        a.Parameter(MakeParameter(easy, p));
    }
    std::vector<std::string> errorLines() const { return easy.linesAt(kLogError); }

    TolEasyDouble easy;
    ScriptedCardKit kit{boundCardKit()};
    std::unique_ptr<FilingAction> action;
};

// Entry 0 was logged by InitAction in SetUp. DeleteAction must release its one server handle
// before it logs the end, hence the handle line is second to last.
TEST_F(FilingActionTest, InitAndDeleteLogWithTheActionsTag) {
    EXPECT_EQ(easy.log.at(0).tag, "TolFiling:Upload:");
    EXPECT_EQ(easy.log.at(0).text, "Init Action success!");
    EXPECT_EQ(action->DefaultAppKind(), 2);
    EXPECT_EQ(action->ActionType(), 1);
    EXPECT_EQ(action->DeleteAction(), 0);
    EXPECT_EQ(easy.log.back().text, "Delete Action End");
    EXPECT_EQ(easy.log[easy.log.size() - 2].text, "Delete Tollan Handle");
    EXPECT_EQ(easy.deletedHandles.size(), 1u);
}

TEST_F(FilingActionTest, TriggersAreCheckedBeforeAnythingIsUploaded) {
    struct Case {
        const char* what;
        int16_t source;
        int16_t kind;
        int32_t number;
        int32_t result;
        const char* line;  // the error line, "" none
    };
    // The limits are tested from both sides: a card takes 1 to 8999, so 0 and 9000 fail; flash
    // memory stops at 64, so 65 fails. Backup memory has no file numbers and accepts 123456. Kind
    // 12 is refused while kinds 2 and 3 pass.
    const Case cases[] = {
        {"text data", kSourceSram, 12, 1, kResultKindNotSupported, "Designated data type is not supported."},
        {"card file 0", kSourceCard, 2, 0, kResultOutOfRange, " Node = KX1 / File Number Error!"},
        {"card file 9000", kSourceCard, 2, 9000, kResultOutOfRange, " Node = KX1 / File Number Error!"},
        {"flash file 0", kSourceFlash, 2, 0, kResultOutOfRange, " Node = KX1 / File Number Error!"},
        {"flash file 65", kSourceFlash, 2, 65, kResultOutOfRange, " Node = KX1 / File Number Error!"},
        {"card file 1", kSourceCard, 2, 1, 0, ""},
        {"card file 8999", kSourceCard, 2, 8999, 0, ""},
        {"flash file 64", kSourceFlash, 2, 64, 0, ""},
        {"backup memory, any number", kSourceSram, 3, 123456, 0, ""},
        {"a source outside 1-3", 4, 2, 1, kResultBadSource, " Node = KX1 / Source Error! (4)"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the error count and the empty transfer list speak of this
        // trigger alone.
        easy.log.clear();
        kit.transfers.clear();
        setRecord(*action, [&](FilingUploadParameter& p) { p.source = c.source; });
        EXPECT_EQ(action->WriteAction("KX1", c.kind, trigger(c.number), 1), c.result) << c.what;
        const std::vector<std::string> errors = errorLines();
        if (*c.line == '\0') {
            EXPECT_TRUE(errors.empty()) << c.what << ": " << (errors.empty() ? "" : errors[0]);
        } else {
            // The assertion ends the test when there is no line, so errors[0] is not read from an
            // empty list.
            ASSERT_EQ(errors.size(), 1u) << c.what;
            EXPECT_EQ(errors[0], c.line) << c.what;
            EXPECT_TRUE(kit.transfers.empty()) << c.what << ": nothing uploaded";
        }
        // The start and end lines frame a refused trigger just as they do a successful one.
        EXPECT_EQ(easy.log.front().text, "Write Action Start");
        EXPECT_EQ(easy.log.back().text, "Write Action End");
        EXPECT_EQ(easy.log.back().level, kLogEnd);
    }
}

TEST_F(FilingActionTest, WithoutAServerHandleOrAnAddressNothingIsUploaded) {
    TolEasyDouble noHandle;
    noHandle.refuseHandles = true;
    // The address is known here, so the missing handle is the only thing that can stop this
    // trigger.
    noHandle.nodeAddresses["KX1"] = "10.1.0.1";
    FilingAction orphan(noHandle, kit, nullptr);
    // InitAction returns 0 even without a handle; the failure shows in the log and then as the
    // result of each trigger.
    EXPECT_EQ(orphan.InitAction(0, "Orphan"), 0);
    EXPECT_EQ(noHandle.log.at(0).text, "Can't create Tollan handle.");
    EXPECT_EQ(noHandle.log.at(0).level, kLogError);
    EXPECT_EQ(orphan.WriteAction("KX1", 2, trigger(1), 1), kResultNoHandle);
    EXPECT_EQ(noHandle.linesAt(kLogError).back(), "Write Action Tollan handle error");
    EXPECT_TRUE(kit.transfers.empty());

    easy.log.clear();
    // The handle is fine this time but KX9 has no address: the code goes to the log, and the
    // caller gets the general upload failure.
    EXPECT_EQ(action->WriteAction("KX9", 2, trigger(1), 1), kResultUploadFailed);
    ASSERT_EQ(errorLines().size(), 1u);
    EXPECT_EQ(errorLines()[0], "code 9353");
    EXPECT_TRUE(kit.transfers.empty());
}

TEST_F(FilingActionTest, CardKitCodesAreReportedByEachSourcesTexts) {
    struct Case {
        const char* what;
        int16_t source;
        int32_t code;
        const char* line;
    };
    // The same code can read differently by source: 10 has a text of its own for the card but
    // falls to the general line for SRAM. The general line gives the code in hexadecimal, so 100
    // appears as 0x64 and 9332 as 0x2474.
    const Case cases[] = {
        {"SRAM 10", kSourceSram, 10, "KX1/SRAM Upload/ DORERID ERROR No =  (0xA)"},
        {"SRAM 16", kSourceSram, 16,
         "KX1/SRAM Upload/Error occurred while reading the file.Or request filing data does not exist."},
        {"card 10", kSourceCard, 10, "KX1/CFcard Upload/DorERID socket open error."},
        {"card 100", kSourceCard, 100, "KX1/CFcard Upload/ DORERID ERROR No =  (0x64)"},
        {"flash 101", kSourceFlash, 101, "KX1/FROM Upload/File read error"},
        {"flash 9332", kSourceFlash, 9332, "KX1/FROM Upload/ DORERID ERROR No =  (0x2474)"},
    };
    for (const Case& c : cases) {
        easy.log.clear();
        setRecord(*action, [&](FilingUploadParameter& p) { p.source = c.source; });
        // Copied into the lambdas by value, because kit keeps them after this round of the loop
        // has ended.
        const int32_t code = c.code;
        kit.sramChange = [code](const std::string&) { return code; };
        kit.readCard = kit.readFlash = [this, code](int16_t, const std::string&, const std::string& path) {
            // A partly written file is left behind before the failure, so there is something for
            // the action to delete or leave.
            std::ofstream(path) << "partial";
            return code;
        };
        EXPECT_EQ(action->WriteAction("KX1", 2, trigger(3), 1), kResultUploadFailed) << c.what;
        ASSERT_EQ(errorLines().size(), 1u) << c.what;
        EXPECT_EQ(errorLines()[0], c.line) << c.what;
        // The backup path deletes its file; the card and flash paths leave what CardKit wrote.
        EXPECT_EQ(fs::exists(home() / "out" / "data.bin"), c.source != kSourceSram) << c.what;
        // Keeps a file left by this case from being taken for the next one's; removing a missing
        // file is no error.
        fs::remove(home() / "out" / "data.bin");
    }
}

TEST_F(FilingActionTest, TheImageStaysOrGoesByTheBinaryFlagAndTheConversionsOutcome) {
    struct Case {
        const char* what;
        int16_t binary;
        int16_t csv;
        bool conversionFails;
        int32_t result;
        bool kept;
    };
    // The image goes only when binary is 0 and no conversion failed. A failed conversion returns
    // 9875 whatever the flag, although the upload itself succeeded.
    const Case cases[] = {
        {"kept, no conversion", 1, 0, false, 0, true},
        {"dropped, no conversion", 0, 0, false, 0, false},
        {"kept, converted", 1, 1, false, 0, true},
        {"dropped, converted", 0, 1, false, 0, false},
        {"kept, conversion failed", 1, 1, true, 9875, true},
        // The only local copy stays when the conversion failed.
        {"not dropped, conversion failed", 0, 1, true, 9875, true},
    };
    for (const Case& c : cases) {
        // Starts from an empty folder, since an earlier case may leave "data.bin", or a folder
        // "data" where a later case needs a plain file.
        fs::remove_all(home() / "out");
        fs::create_directories(home() / "out");
        // A plain file where the CSV folder should be makes the conversion fail.
        if (c.conversionFails) std::ofstream(home() / "out" / "data") << "in the way";
        // Both flags are set every time, because the record keeps the values of the previous case.
        setRecord(*action, [&](FilingUploadParameter& p) {
            p.binary = c.binary;
            p.csv = c.csv;
        });
        EXPECT_EQ(action->WriteAction("KX1", 2, trigger(1), 1), c.result) << c.what;
        EXPECT_EQ(fs::exists(home() / "out" / "data.bin"), c.kept) << c.what;
        if (c.csv != 0 && !c.conversionFails) {
            // The CSV folder takes the save name and the CSV file the number of the sample's file;
            // the header file lies beside the folder, not in it.
            EXPECT_TRUE(fs::exists(home() / "out" / "data" / "7.csv")) << c.what;
            EXPECT_TRUE(fs::exists(home() / "out" / "data.cvg")) << c.what;
        }
    }
}

TEST_F(FilingActionTest, TwoActionsOnOneThreadKeepTheirOwnFoldersAndTags) {
    // Both actions save as "data", so only their folders keep the two images apart. The order
    // first, second, first shows that the second action's source does not stick to the first.
    auto second = makeAction("Other", home() / "other", kSourceFlash);
    EXPECT_EQ(action->WriteAction("KX1", 2, trigger(5), 1), 0);
    EXPECT_EQ(second->WriteAction("KX1", 2, trigger(6), 1), 0);
    EXPECT_EQ(action->WriteAction("KX1", 2, trigger(5), 1), 0);
    EXPECT_TRUE(fs::exists(home() / "out" / "data.bin"));
    EXPECT_TRUE(fs::exists(home() / "other" / "data.bin"));
    ASSERT_EQ(kit.transfers.size(), 3u);
    EXPECT_EQ(kit.transfers[0].what, "sram");
    EXPECT_EQ(kit.transfers[1].what, "flash");
    EXPECT_EQ(kit.transfers[1].fileNo, 6);
    EXPECT_EQ(kit.transfers[2].what, "sram");
    size_t otherLines = 0;
    // Each comparison adds 0 or 1, so the sum counts the lines that carry the second action's tag.
    for (const auto& line : easy.log) otherLines += line.tag == "TolFiling:Other:";
    EXPECT_EQ(otherLines, 4u) << "init, start, success, end";
}

TEST_F(FilingActionTest, TheSaveNameIsExpandedForEachUpload) {
    setRecord(*action, [](FilingUploadParameter& p) {
        p.saveName = "Data%Y%M";
        // With 1 the parts are padded with zeros: month 3 becomes "03". With 0 it would be "3".
        p.zeroSuppress = 1;
    });
    action->setClock([] { return LocalTime{2024, 3, 5, 9, 7, 3}; });
    ASSERT_EQ(action->WriteAction("KX1", 2, trigger(1), 1), 0);
    EXPECT_TRUE(fs::exists(home() / "out" / "Data_2024_03.bin"));
    // The next trigger starts again from the template.
    action->setClock([] { return LocalTime{2025, 12, 1, 0, 0, 0}; });
    // Had the expanded name replaced the template, this upload would be saved as "Data_2024_03"
    // again.
    ASSERT_EQ(action->WriteAction("KX1", 2, trigger(1), 1), 0);
    EXPECT_TRUE(fs::exists(home() / "out" / "Data_2025_12.bin"));
}

TEST(FilingSettingsTest, ExpandFileNameFollowsItsEscapes) {
    const Clock clock = [] { return LocalTime{2024, 3, 5, 9, 7, 3}; };
    struct Case {
        const char* pattern;
        int16_t zero;
        const char* name;
    };
    // A date part gets an underscore before it unless it opens the name; minutes and seconds
    // follow without one, so 9:07:03 gives "090703" padded and "973" unpadded. Unknown escapes and
    // a lone "%" stay as typed. In "%%Y" the first "%" is plain text and the second begins "%Y".
    const Case cases[] = {
        {"%Y%M%D%h%m%s", 1, "2024_03_05_090703"},
        {"%Y%M%D%h%m%s", 0, "2024_3_5_973"},
        {"Data%Y", 0, "Data_2024"},
        {"%x%Y", 0, "%x_2024"},
        {"end%", 0, "end%"},
        {"%%Y", 0, "%_2024"},
        {"%m%s", 1, "0703"},
        {"", 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ExpandFileName(c.pattern, c.zero, clock), c.name) << c.pattern;
}

TEST(FilingSettingsTest, TheParameterTextRoundTripsThroughTheRealPackedStrings) {
    // This test uses the real library and not the double, so its path has to be set before it is
    // bound.
    setTolEasyLibraryPath(TOLFILING_TOLEASY_PATH);
    TolEasyApi& easy = boundTolEasy();
    FilingUploadParameter p;
    p.source = 3;
    p.drive = "/";
    // The comma, the quotes, and below them a leading space and multi-byte characters are what a
    // packed text could split, trim or garble.
    p.folder = "/data/filing, \"quoted\"";
    p.saveName = " 日本%Y";
    p.excel = 1;
    // The only flag that is 0, so mixing it up with another flag would show in the comparison.
    p.binary = 0;
    p.zeroSuppress = 1;
    p.csv = 1;
    FilingUploadParameter back;
    ParseParameter(easy, MakeParameter(easy, p), back);
    // Compares all eight fields at once, so a value that lands in its neighbour's place is caught
    // too.
    EXPECT_EQ(std::tuple(back.source, back.drive, back.folder, back.saveName, back.excel, back.binary,
                         back.zeroSuppress, back.csv),
              std::tuple(p.source, p.drive, p.folder, p.saveName, p.excel, p.binary, p.zeroSuppress, p.csv));
    // An empty text leaves the record as it is.
    ParseParameter(easy, "", back);
    EXPECT_EQ(back.folder, p.folder);
}

}  // namespace
}  // namespace actions::filing
