// The Device Backup dialog's model: initialisation, the number forms, the device and folder
// choosers, and Backup's checks in their order against a memory node.
#include "quillon/device_backup_dialog.h"
#include "quillon/device_backup_strings.h"
#include "quillon/node_item.h"
#include "quillon/strings.h"

#include "device_dialog_fixture.h"
#include "language_guard.h"

#include "platform/message_box.h"
#include "platform/message_box_recorder.h"
#include "testing/system_home.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <deque>
#include <functional>
#include <iterator>
#include <regex>

namespace {

using namespace quillon;
namespace fs = std::filesystem;

std::string textOf(uint32_t id) {
    return quillonStrings().text(id);
}

// Opened as binary so that line ends arrive unchanged; the CSV test looks for "\r\n" in the text.
std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class DeviceBackupDialogTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        // Each word holds seven times its address, so a value in a backup file tells which device
        // it was read from: 700 can only be D100.
        for (uint32_t i = 0; i < 1000; ++i) node.memory.words[i] = static_cast<uint16_t>(i * 7);
        dialog = std::make_unique<CDeviceBackupDlg>(node, home().string() + "/", "panel1");
        ASSERT_TRUE(dialog->OnInitDialog());
        // The device that the dialog proposes is saved before it is overwritten with D0, so one
        // test can still check the proposal while the others start from a plain device.
        initialDevice = dialog->device;
        dialog->device = "D0";
        dialog->folder = home().string();
        dialog->clock = [] { return std::time_t{1767323045}; };  // 2026-01-02 in every time zone near UTC
        // Collects every hiding and showing of the window in order. A successful backup leaves a
        // single false, a failed device read false and then true.
        dialog->window.show = [this](bool visible) { shown.push_back(visible); };
    }

    // The texts of the boxes shown so far.
    std::vector<std::string> boxes() const {
        std::vector<std::string> texts;
        for (const auto& box : recorder.shown()) texts.push_back(box.text);
        return texts;
    }
    // Counts the entries of the home folder, so a test can show that a refused backup left no file
    // behind.
    size_t filesInHome() const { return static_cast<size_t>(std::distance(fs::directory_iterator(home()), {})); }

    quillon_test::LanguageGuard english{"en"};
    platform::MessageBoxRecorder recorder;
    // Declared before the dialog and so destroyed after it: the dialog works on this very node,
    // and changes that a test makes later still reach it.
    quillon_test::DialogNode node;
    std::unique_ptr<CDeviceBackupDlg> dialog;
    std::vector<bool> shown;
    std::string initialDevice;
};

TEST_F(DeviceBackupDialogTest, OpensOnTheNodeWithItsWordAreaAndTheDefaults) {
    EXPECT_EQ(dialog->nodeIndex, 0);  // "panel1" found without case
    EXPECT_EQ(initialDevice, "LS0000");
    EXPECT_EQ(dialog->countText, "255");
    EXPECT_EQ(dialog->spinLow, 1);
    EXPECT_EQ(dialog->spinHigh, 65535);
    EXPECT_EQ(dialog->fileName, "%NODE_%DEVICE");
    EXPECT_EQ(dialog->mode, kModeBin);
    EXPECT_EQ(dialog->dataType, kDataType16);
    EXPECT_FALSE(dialog->numberFormsEnabled);
    // A node name that is not in the list is no failure. The dialog opens with index -1 and
    // without a box, and the missing node is reported only when Backup needs it.
    CDeviceBackupDlg fresh(node, "/opt/corvane/", "PANEL9");
    EXPECT_EQ(fresh.folder, "/opt/corvane/NPJDataBase");
    ASSERT_TRUE(fresh.OnInitDialog());
    EXPECT_EQ(fresh.nodeIndex, -1);
    EXPECT_TRUE(recorder.shown().empty());
}

TEST_F(DeviceBackupDialogTest, InitialisationFailuresEndTheDialog) {
    struct Case {
        const char* what;
        std::function<void(quillon_test::DialogNode&)> prepare;
        std::vector<std::string> boxes;
    };
    // A stopped node list ends the dialog without a box, whereas the other failures each show
    // their own text.
    const Case cases[] = {
        {"node list fails", [](auto& n) { n.nodeListResult = 9347; }, {textOf(kBackupNodesNotListed)}},
        {"node list stopped", [](auto& n) { n.nodeListResult = static_cast<int32_t>(kBackupStopped); }, {}},
        {"no nodes", [](auto& n) { n.nodeList.clear(); }, {textOf(kBackupNoNodes)}},
        {"no LS area", [](auto& n) { n.lsResult = 9456; }, {textOf(kBackupNoLsArea)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A recorder for each case, so boxes from an earlier case do not count. The node is
        // prepared before the dialog is made, since OnInitDialog asks it at once.
        platform::MessageBoxRecorder boxes;
        quillon_test::DialogNode failing;
        c.prepare(failing);
        CDeviceBackupDlg opened(failing, "/", "PANEL1");
        EXPECT_FALSE(opened.OnInitDialog());
        std::vector<std::string> texts;
        for (const auto& box : boxes.shown()) texts.push_back(box.text);
        EXPECT_EQ(texts, c.boxes);
    }
}

TEST_F(DeviceBackupDialogTest, NumberFormsFollowModeAndDataType) {
    struct Step {
        int mode;
        int dataType;
        bool typeRadio;
        bool enabled;
    };
    // The steps run on the same dialog one after another, so each also checks the change from the
    // state before it. The number forms are enabled only for CSV with 16 or 32 bits, and both
    // radio handlers must come to the same result.
    const Step steps[] = {
        {kModeCsv, kDataType16, false, true},  {kModeCsv, kDataTypeBit, true, false},
        {kModeCsv, kDataType32, true, true},   {kModeBin, kDataType32, false, false},
        {kModeBin, kDataType16, true, false},  {kModeCsv, kDataTypeBit, false, false},
    };
    for (const Step& s : steps) {
        dialog->mode = s.mode;
        dialog->dataType = s.dataType;
        if (s.typeRadio) dialog->OnDataTypeRadio();
        else dialog->OnModeRadio();
        EXPECT_EQ(dialog->numberFormsEnabled, s.enabled) << s.mode << " " << s.dataType;
    }
}

TEST_F(DeviceBackupDialogTest, FormatCodesOfTheRadios) {
    struct Case {
        int mode, numberForm, dataType, code;
    };
    // A binary backup ignores the number form, and bits in CSV are written as unsigned even when
    // hex is chosen. A group without a selection, -1, gives -1, which is no format.
    const Case cases[] = {
        {kModeBin, kNumberHex, kDataType32, kBackupFormatBin},
        {kModeCsv, kNumberUnsigned, kDataType16, kBackupFormatUnsigned},
        {kModeCsv, kNumberSigned, kDataType32, kBackupFormatSigned},
        {kModeCsv, kNumberHex, kDataType16, kBackupFormatHex},
        {kModeCsv, kNumberHex, kDataTypeBit, kBackupFormatUnsigned},
        {kModeCsv, -1, kDataType16, -1},
        {-1, kNumberUnsigned, kDataType16, -1},
    };
    for (const Case& c : cases) {
        dialog->mode = c.mode;
        dialog->numberForm = c.numberForm;
        dialog->dataType = c.dataType;
        EXPECT_EQ(dialog->FormatCode(), c.code);
    }
    // Without a format code Backup stops with the general message instead of writing a file in
    // some default format.
    dialog->mode = -1;
    EXPECT_FALSE(dialog->OnBackup());
    EXPECT_EQ(boxes(), std::vector<std::string>{textOf(kBackupUnscheduled)});
}

TEST_F(DeviceBackupDialogTest, BackupWritesTheNamedFileAndEnds) {
    dialog->device = "LS/100";
    dialog->fileName = "%NODE_%DEVICE_%Y%M%D";
    dialog->mode = kModeCsv;
    dialog->countText = "300";
    ASSERT_TRUE(dialog->OnBackup());
    EXPECT_EQ(boxes(), std::vector<std::string>{textOf(kBackupDone)});
    EXPECT_EQ(shown, std::vector<bool>{false});
    // The slash in "LS/100" cannot stand in a file name and is replaced by "^". The ending comes
    // from the CSV mode, and either day is allowed because the local time zone decides the date.
    ASSERT_TRUE(std::regex_match(dialog->path, std::regex(".*/PANEL1_LS\\^100_2026010[12]\\.csv")));
    const std::string csv = fileText(dialog->path);
    EXPECT_NE(csv.find("NodeName,PANEL1"), std::string::npos);
    EXPECT_NE(csv.find("DeviceAddress,D100"), std::string::npos);  // the formed name
    EXPECT_NE(csv.find("\r\n700,'D100'\r\n"), std::string::npos);   // D100 = 100 * 7
    ASSERT_EQ(node.memory.calls.size(), 2u);                         // 255 + 45 from D100 and D355
    EXPECT_EQ(node.memory.calls[1].device, "D355");
    EXPECT_EQ(node.memory.calls[1].count, 45);
}

TEST_F(DeviceBackupDialogTest, BackupRefusalsShowTheirMessageAndTouchNothing) {
    struct Case {
        const char* what;
        std::function<void(CDeviceBackupDlg&, quillon_test::DialogNode&)> prepare;
        std::string box;
    };
    // This message is put together from the field's label and a fixed English sentence, so the
    // fixture's English language is needed for the comparison.
    const std::string illegal = "'" + textOf(kBackupDeviceField) + "' has an illegal character.";
    const Case cases[] = {
        {"no node", [](auto& d, auto&) { d.nodeIndex = -1; }, textOf(kBackupEnterNode)},
        {"count no number", [](auto& d, auto&) { d.countText = "12a"; }, textOf(kBackupBadCount)},
        {"count empty", [](auto& d, auto&) { d.countText = ""; }, textOf(kBackupBadCount)},
        {"count 0", [](auto& d, auto&) { d.countText = "0"; }, textOf(kBackupBadCount)},
        {"count 65536", [](auto& d, auto&) { d.countText = "65536"; }, textOf(kBackupBadCount)},
        {"no device", [](auto& d, auto&) { d.device.clear(); }, textOf(kBackupEnterDevice)},
        {"illegal device", [](auto& d, auto&) { d.device = "D-1"; }, illegal},
        {"blank device", [](auto& d, auto&) { d.device = " "; }, illegal},
        {"bit symbol as words",
         [](auto& d, auto& n) {
             n.symbols.push_back({"LAMP", kKindBit, "M10"});
             d.device = "lamp";
         },
         textOf(kBackupBitSymbolNeedsBit)},
        {"word symbol as bits",
         [](auto& d, auto& n) {
             n.symbols.push_back({"SPEED", kKindWord, "D10"});
             d.device = "SPEED";
             d.dataType = kDataTypeBit;
             d.countText = "10";
         },
         textOf(kBackupBitNeedsBitSymbol)},
        {"symbol look-up fails",
         [](auto& d, auto& n) {
             n.symbols.push_back({"SPEED", kKindWord, "D10"});
             n.symbolLookupResult = 9347;
             d.device = "SPEED";
         },
         textOf(kBackupUnscheduled)},
        {"unknown device", [](auto& d, auto&) { d.device = "X100"; }, textOf(kBackupBadDevice)},
        {"256 bits",
         [](auto& d, auto&) {
             // 255 bits are the most for one backup, so 256 is the first count refused, although
             // the same count would be accepted for words.
             d.device = "M0";
             d.dataType = kDataTypeBit;
             d.countText = "256";
         },
         textOf(kBackupTooManyBits)},
        {"past the last device",
         [](auto& d, auto&) {
             // D9999 is the last device. From D9900, 101 words would reach D10000, one too far.
             d.device = "D9900";
             d.countText = "101";
         },
         textOf(kBackupBadCount)},
        {"32-bit past the last device",
         [](auto& d, auto&) {
             // A 32-bit value takes two devices: 51 values from D9900 need 102 and would end at
             // D10001.
             d.device = "D9900";
             d.dataType = kDataType32;
             d.countText = "51";
         },
         textOf(kBackupBadCount)},
        {"S1 symbol beyond its count",
         [](auto& d, auto& n) {
             // The symbol covers 20 devices. Its own count is the limit here, even though the
             // devices behind it exist.
             n.symbols.push_back({"RECIPE", kKindWord, "D0", true, 20});
             d.device = "RECIPE";
             d.countText = "21";
         },
         textOf(kBackupBadCount)},
        {"backslash in file name", [](auto& d, auto&) { d.fileName = "a\\b"; }, textOf(kBackupBadFileName)},
        {"no folder", [](auto& d, auto&) { d.folder.clear(); }, textOf(kBackupEnterFolder)},
        {"missing folder", [](auto& d, auto&) { d.folder += "/missing"; }, textOf(kBackupBadFolder)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::MessageBoxRecorder boxes;
        quillon_test::DialogNode fresh;
        CDeviceBackupDlg d(fresh, home().string() + "/", "PANEL1");
        ASSERT_TRUE(d.OnInitDialog());
        // Every case starts from a setting that would pass, so the one thing that prepare changes
        // is the only reason for a refusal.
        d.folder = home().string();
        d.device = "D100";
        bool hidden = false;
        // Remembers a hiding even if the window is shown again later; a plain copy of the last
        // state would miss that.
        d.window.show = [&](bool visible) { hidden |= !visible; };
        c.prepare(d, fresh);
        const size_t files = filesInHome();
        EXPECT_FALSE(d.OnBackup());
        // Exactly one box: the checks stop at the first failure. No file, no device read and no
        // hidden window follow, so the user can correct the field in the open dialog.
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, c.box);
        EXPECT_TRUE(boxes.shown()[0].flags & platform::MB_TOPMOST);
        EXPECT_EQ(filesInHome(), files);
        EXPECT_TRUE(fresh.memory.calls.empty());
        EXPECT_FALSE(hidden);
    }
}

TEST_F(DeviceBackupDialogTest, LimitsThatStillPass) {
    struct Case {
        const char* device;
        int dataType;
        const char* count;
        uint32_t values;  // what the node was asked for
    };
    node.symbols.push_back({"RECIPE", kKindWord, "D0", true, 20});
    node.symbols.push_back({"LAMP", kKindBit, "M10"});
    // The counterparts of the refusals, each at the last value allowed: 50 values of 32 bits from
    // D9900 take 100 devices and end at D9999. Blanks around the count are accepted, and a symbol
    // is found without regard to case.
    const Case cases[] = {
        {"M0", kDataTypeBit, "255", 255},
        {"D9900", kDataType16, "100", 100},  // the last one is D9999
        {"D9900", kDataType32, " 50 ", 50},
        {"RECIPE", kDataType16, "20", 20},
        {"lamp", kDataTypeBit, "1", 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        dialog->device = c.device;
        dialog->dataType = c.dataType;
        dialog->countText = c.count;
        // A new name for each case, otherwise the second backup could meet the first one's file
        // and ask whether to replace it.
        dialog->fileName = "limit" + std::to_string(n++);
        node.memory.calls.clear();
        ASSERT_TRUE(dialog->OnBackup()) << (recorder.shown().empty() ? "" : recorder.shown().back().text);
        // The counts of all calls are added up because a longer backup is read in several chunks.
        // For 32 bits the sum counts values, not devices.
        uint32_t asked = 0;
        for (const auto& call : node.memory.calls) asked += call.count;
        EXPECT_EQ(asked, c.values);
    }
}

TEST_F(DeviceBackupDialogTest, ExistingAndReadOnlyFilesKeepTheirContent) {
    dialog->fileName = "kept.bin";
    const fs::path kept = home() / "kept.bin";
    std::ofstream(kept) << "old";
    // No to the replacement counts as a stop: the question is followed by the stopped message, and
    // the old content stays.
    recorder.answerWith({platform::IDNO});
    EXPECT_FALSE(dialog->OnBackup());
    EXPECT_EQ(boxes(), (std::vector<std::string>{textOf(kBackupAskReplace), textOf(kBackupStopped)}));
    EXPECT_EQ(fileText(kept), "old");

    ::chmod(kept.c_str(), 0444);
    EXPECT_FALSE(dialog->OnBackup());
    EXPECT_EQ(boxes().back(), textOf(kBackupReadOnly));
    EXPECT_EQ(fileText(kept), "old");
    EXPECT_TRUE(node.memory.calls.empty());

    ::chmod(kept.c_str(), 0644);
    recorder.answerWith({platform::IDYES});
    EXPECT_TRUE(dialog->OnBackup());
    // The file has 76 bytes ahead of the data and then 2 bytes for each of the 255 words, 586 in
    // all. The old text is replaced, not added to.
    EXPECT_EQ(fs::file_size(kept), 76u + 2u * 255u);
}

TEST_F(DeviceBackupDialogTest, FailedDeviceReadShowsTheDeviceTextAndTheDialogAgain) {
    dialog->countText = "600";
    // 600 words are read as 255, 255 and 90, so the third call is the last chunk.
    node.memory.failReadCall = 3;
    EXPECT_FALSE(dialog->OnBackup());
    EXPECT_EQ(boxes(), std::vector<std::string>{"Device error 9999\n" + textOf(kBackupDeviceReadFailed)});
    // The window is hidden for the backup and must come back after the failure, because the dialog
    // stays open for another try.
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));
    // The file keeps the two chunks read before the failure.
    EXPECT_EQ(fs::file_size(dialog->path), 76u + 2u * 2u * 255u);
}

TEST_F(DeviceBackupDialogTest, DeviceInputByDataType) {
    // One answer for each opening of the chooser: a device, a cancel, an error and another device.
    // Only an answer with result 0 may change the device field.
    node.inputAnswers = {{0, "D500"}, {kDeviceInputCancelled, ""}, {9353, ""}, {0, "M7"}};
    dialog->OnDeviceInput();
    EXPECT_EQ(dialog->device, "D500");
    dialog->dataType = kDataType32;
    dialog->OnDeviceInput();
    EXPECT_EQ(dialog->device, "D500");
    EXPECT_TRUE(recorder.shown().empty());
    dialog->OnDeviceInput();
    EXPECT_EQ(boxes(), std::vector<std::string>{"Device error 9353"});
    dialog->dataType = kDataTypeBit;
    dialog->OnDeviceInput();
    EXPECT_EQ(dialog->device, "M7");
    // The kind asked for follows the data type at the moment of the call: word, then double word
    // twice, then bit.
    EXPECT_EQ(node.inputKinds, (std::vector<uint16_t>{kKindSignedWord, kKindSignedDword, kKindSignedDword, kKindBit}));

    dialog->nodeIndex = -1;
    dialog->OnDeviceInput();
    EXPECT_EQ(boxes().back(), textOf(kBackupEnterNode));
    // Still four, so without a node the chooser is not opened at all.
    EXPECT_EQ(node.inputKinds.size(), 4u);
}

TEST_F(DeviceBackupDialogTest, BrowseFolder) {
    std::vector<std::pair<std::string, std::string>> asked;
    // The first flag says whether the user chose something, the second whether the choice is
    // usable as a folder. A cancel is silent, an unusable choice shows a box, and only the third
    // answer changes the folder.
    std::deque<FolderChoice> choices = {{false, true, ""}, {true, false, ""}, {true, true, "/srv/backups"}};
    dialog->browseFolder = [&](const std::string& title, const std::string& start) {
        asked.emplace_back(title, start);
        FolderChoice choice = choices.front();
        choices.pop_front();
        return choice;
    };
    const std::string start = dialog->folder;
    dialog->OnBrowseFolder();
    EXPECT_EQ(dialog->folder, start);
    EXPECT_TRUE(recorder.shown().empty());
    dialog->OnBrowseFolder();
    EXPECT_EQ(dialog->folder, start);
    EXPECT_EQ(boxes(), std::vector<std::string>{textOf(kBackupBadFolder)});
    dialog->OnBrowseFolder();
    EXPECT_EQ(dialog->folder, "/srv/backups");
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0], std::make_pair(textOf(kBackupFolderTitle), start));
}

TEST_F(DeviceBackupDialogTest, MakeBackupPathRefusesRadioValuesOutsideTheGroups) {
    dialog->mode = 5;
    // The radio values are checked before any file is made: an unknown mode gives the save format
    // error, and an unknown number form under CSV gives the save type error.
    EXPECT_EQ(dialog->MakeBackupPath("PANEL1", 1, "D0", 0, 0), kBackupBadSaveFormat);
    dialog->mode = kModeCsv;
    dialog->numberForm = 3;
    const size_t files = filesInHome();
    EXPECT_EQ(dialog->MakeBackupPath("PANEL1", 1, "D0", 2, 0), kBackupBadSaveType);
    EXPECT_EQ(filesInHome(), files);
}

TEST(DeviceDialogSlotsTest, NodeSlotsOpenTheDialogsForTheNodesName) {
    std::vector<std::string> opened;
    SetDeviceBackupPresenter([&](const std::string& node) {
        opened.push_back("backup " + node);
        return platform::IDOK;
    });
    SetDeviceRestorePresenter([&](const std::string& node) {
        opened.push_back("restore " + node);
        return platform::IDCANCEL;
    });
    CNodeItem item;
    item.row.My = "PRESS7";
    // The node's method returns 0 whether the dialog ended with OK or Cancel, as the two
    // presenters here show.
    EXPECT_EQ(item.OnDeviceBackup(), 0u);
    EXPECT_EQ(item.OnDeviceRestore(), 0u);
    // The presenters hold a reference to the local vector and must be taken out before the test
    // ends. With none set, running the dialog gives IDCANCEL and adds nothing to the list.
    SetDeviceBackupPresenter({});
    SetDeviceRestorePresenter({});
    EXPECT_EQ(RunDeviceBackupDialog("PRESS7"), platform::IDCANCEL);
    EXPECT_EQ(opened, (std::vector<std::string>{"backup PRESS7", "restore PRESS7"}));
}

}  // namespace
