// The Device Restore dialog's model: inspection while the name is typed or chosen, the labels and
// the range from the file's head, and Restore's checks and questions against a memory node.
#include "quillon/device_restore_dialog.h"
#include "quillon/device_backup_strings.h"
#include "quillon/strings.h"

#include "device_dialog_fixture.h"
#include "language_guard.h"

#include "platform/message_box.h"
#include "platform/message_box_recorder.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using namespace quillon;
namespace fs = std::filesystem;

// Drives the restore dialog's model without a window, over real backup files and an in-memory
// node. SetUp fills the memory with known words, writes a backup of 300 of them and opens the
// dialog. A test then names a file, which makes the dialog inspect its head and fill in device,
// count and type, changes a field and calls OnRestore. Results are read from the recorded message
// boxes, the words in memory, the device write count and the hide and show calls. Expected texts
// come from the same string table through this function.
std::string textOf(uint32_t id) {
    return quillonStrings().text(id);
}

class DeviceRestoreDialogTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        // Comes first because the backup written below goes into home().
        SystemHomeTest::SetUp();
        // Word i holds i + 1, so even word 0 differs from the 0 that clearMemory leaves.
        for (uint32_t i = 0; i < 1000; ++i) node.memory.words[i] = static_cast<uint16_t>(i + 1);
        words = backup("w.bin", "D0", 300, kBackupFormatBin, kBackupWidth16);
        dialog = std::make_unique<CDeviceRestoreDlg>(node, "PANEL1");
        ASSERT_TRUE(dialog->OnInitDialog());
        // Set after OnInitDialog, so shown holds only what later steps do to the window.
        dialog->window.show = [this](bool visible) { shown.push_back(visible); };
    }

    // A backup of the memory node's devices, written by the backup code itself.
    std::string backup(const std::string& name, const std::string& device, uint16_t count, int format, int width) {
        const std::string path = (home() / name).string();
        CDeviceBackupFile file(node);
        // EXPECT and not ASSERT, since a fatal gtest assertion can't be used in a function that
        // returns a value.
        EXPECT_EQ(file.WriteBackupFile("PANEL1", path, device, count, format, 0, width), 0u);
        // Drops the reads made by the backup itself, so the record starts empty for the restore.
        node.memory.calls.clear();
        return path;
    }

    // Types `text` one character at a time, as the edit reports each change.
    void type(const std::string& text) {
        // Emptying the name does not notify the dialog; the first change it sees is the
        // one-character name.
        dialog->fileName.clear();
        for (char c : text) {
            dialog->fileName += c;
            dialog->OnFileNameChange();
            // Only the incomplete names are checked here. Whether the full name enables the
            // controls is left to the caller, as it depends on the file.
            if (dialog->fileName.size() < text.size()) {
                EXPECT_FALSE(dialog->controlsEnabled) << dialog->fileName;
            }
        }
    }

    // Reads the fixture's own recorder; tests that create a local one must ask that one instead.
    std::vector<std::string> boxes() const {
        std::vector<std::string> texts;
        for (const auto& box : recorder.shown()) texts.push_back(box.text);
        return texts;
    }

    // Run between backup and restore, so that non-zero words found afterwards can only come from
    // the file.
    void clearMemory() {
        for (uint32_t i = 0; i < 1000; ++i) node.memory.words[i] = 0;
    }

    // Some expected texts, such as the one for an illegal character, are written out in English.
    quillon_test::LanguageGuard english{"en"};
    platform::MessageBoxRecorder recorder;
    quillon_test::DialogNode node;
    std::string words;
    // Declared after node, so it is destroyed before the node it was built on.
    std::unique_ptr<CDeviceRestoreDlg> dialog;
    // The arguments of window.show in order: false hides the dialog, true brings it back.
    std::vector<bool> shown;
};

TEST_F(DeviceRestoreDialogTest, OpensWithTheFileDependentControlsDisabled) {
    EXPECT_EQ(dialog->nodeIndex, 0);
    EXPECT_FALSE(dialog->controlsEnabled);
    EXPECT_EQ(dialog->countText, "1");
    EXPECT_EQ(dialog->spinHigh, 1);
    EXPECT_TRUE(dialog->fileName.empty());
    // Expected to catch the box of the second dialog, apart from the fixture's recorder.
    platform::MessageBoxRecorder failing;
    // Makes the node list fail for the dialog created next; the one from SetUp has already read
    // its list.
    node.nodeListResult = 9347;
    CDeviceRestoreDlg closed(node, "PANEL1");
    EXPECT_FALSE(closed.OnInitDialog());
    ASSERT_EQ(failing.shown().size(), 1u);
    EXPECT_EQ(failing.shown()[0].text, textOf(kBackupNodesNotListed));
}

TEST_F(DeviceRestoreDialogTest, TypingInspectsOnlyCompleteBackupNames) {
    type(words);
    EXPECT_TRUE(recorder.shown().empty());
    ASSERT_TRUE(dialog->controlsEnabled);
    EXPECT_EQ(dialog->countText, "300");
    EXPECT_EQ(dialog->spinLow, 1);
    EXPECT_EQ(dialog->spinHigh, 300);
    EXPECT_EQ(dialog->device, "D0");
    EXPECT_EQ(dialog->typeLabel, "16Bit");

    // A name that does not exist yet gives no message; ".BIN" is not inspected at all.
    type((home() / "later.bin").string());
    EXPECT_FALSE(dialog->controlsEnabled);
    // The copy has valid contents, so only the upper-case extension can keep it from being
    // inspected.
    fs::copy_file(words, home() / "W.BIN");
    type((home() / "W.BIN").string());
    EXPECT_FALSE(dialog->controlsEnabled);
    EXPECT_TRUE(recorder.shown().empty());
}

TEST_F(DeviceRestoreDialogTest, FailedInspectionKeepsRestoreDisabled) {
    const fs::path bad = home() / "bad.csv";
    // The head is complete except for the count "12a", which is not a number.
    std::ofstream(bad) << "NodeName,PANEL1\r\nDeviceAddress,D0\r\nNumberOfBackup,12a\r\nDeviceLength,16\r\n"
                          "DataType,Hex\r\nDate,x\r\n\r\nData,Comment\r\n1\r\n";
    type(words);
    ASSERT_TRUE(dialog->controlsEnabled);
    // Assigned in one step and not typed, because the shorter names would already have disabled
    // the controls. This way the failed inspection itself has to disable them.
    dialog->fileName = bad.string();
    dialog->OnFileNameChange();
    EXPECT_FALSE(dialog->controlsEnabled);
    EXPECT_EQ(boxes(), std::vector<std::string>{textOf(kBackupHeaderIncorrect)});
    // The name now ends in .csvx, which is no backup name, so the controls must stay disabled.
    dialog->fileName += "x";
    dialog->OnFileNameChange();
    EXPECT_FALSE(dialog->controlsEnabled);
}

TEST_F(DeviceRestoreDialogTest, BrowseRefusesOtherExtensionsAndInspectsTheChosenFile) {
    fs::copy_file(words, home() / "W.BIN");
    // One answer for each of the first three calls: a wrong-case extension, no extension, and the
    // valid backup.
    std::vector<std::string> answers = {(home() / "W.BIN").string(), (home() / "noext").string(), words};
    std::string filter;
    size_t next = 0;
    dialog->browseFile = [&](const std::string& f, std::string& chosen) {
        filter = f;
        chosen = answers[next++];
        return true;
    };
    dialog->OnBrowseFile();
    dialog->OnBrowseFile();
    EXPECT_EQ(boxes(), (std::vector<std::string>{textOf(kBackupWrongFileType), textOf(kBackupWrongFileType)}));
    EXPECT_FALSE(dialog->controlsEnabled);
    EXPECT_EQ(filter, textOf(kRestoreFileFilter));
    dialog->OnBrowseFile();
    EXPECT_EQ(dialog->fileName, words);
    EXPECT_TRUE(dialog->controlsEnabled);
    EXPECT_EQ(dialog->countText, "300");
    EXPECT_EQ(recorder.shown().size(), 2u);
    // Returning false is a cancelled file dialog; the name chosen before must remain.
    dialog->browseFile = [](const std::string&, std::string&) { return false; };
    dialog->OnBrowseFile();
    EXPECT_EQ(dialog->fileName, words);
}

TEST_F(DeviceRestoreDialogTest, LabelsAndRangesByTheFilesHead) {
    struct Case {
        const char* name;
        const char* device;
        uint16_t count;
        int format;
        int width;
        const char* label;
    };
    // The label joins width and number format, but binary files show the width alone, and bits
    // show "Bit" even in a CSV file with a number format.
    const Case cases[] = {
        {"b.bin", "D10", 200, kBackupFormatBin, kBackupWidthBit, "Bit"},
        {"d.bin", "D10", 20, kBackupFormatBin, kBackupWidth32, "32Bit"},
        {"s.csv", "D10", 20, kBackupFormatSigned, kBackupWidth32, "32Bit Signed Dec"},
        {"u.csv", "D10", 20, kBackupFormatUnsigned, kBackupWidth16, "16Bit Unsigned Dec"},
        {"h.csv", "D10", 20, kBackupFormatHex, kBackupWidth16, "16Bit Hex"},
        {"bits.csv", "D10", 255, kBackupFormatUnsigned, kBackupWidthBit, "Bit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog->fileName = backup(c.name, c.device, c.count, c.format, c.width);
        // The same dialog goes through all rows, so each inspection must replace the label, range
        // and count of the file before it.
        dialog->OnFileNameChange();
        ASSERT_TRUE(dialog->controlsEnabled);
        EXPECT_EQ(dialog->typeLabel, c.label);
        EXPECT_EQ(dialog->spinHigh, c.count);
        EXPECT_EQ(dialog->countText, std::to_string(c.count));
    }
    // A width that has no label gives an empty text.
    EXPECT_EQ(FormatDataTypeLabel(8, kBackupFormatSigned), "");
    EXPECT_TRUE(recorder.shown().empty());
}

TEST_F(DeviceRestoreDialogTest, FewerValuesAskAndYesRestoresThem) {
    type(words);
    clearMemory();
    dialog->countText = "100";
    // Answers the question about fewer values; the second box only reports that the restore is
    // done.
    recorder.answerWith({platform::IDYES});
    ASSERT_TRUE(dialog->OnRestore());
    EXPECT_EQ(boxes(), (std::vector<std::string>{textOf(kRestoreAskFewer), textOf(kRestoreDone)}));
    // 100 values cover words 0 to 99. Word 99 gets its old value 100, and word 100 stays 0
    // although the file has a value for it.
    EXPECT_EQ(node.memory.words[99], 100);
    EXPECT_EQ(node.memory.words[100], 0);
    // Hidden once and not shown again: after a successful restore the dialog does not come back.
    EXPECT_EQ(shown, std::vector<bool>{false});
}

TEST_F(DeviceRestoreDialogTest, QuestionsAnsweredNoWriteNothing) {
    struct Case {
        const char* what;
        std::function<void(CDeviceRestoreDlg&)> change;
        uint32_t question;
    };
    // Each row departs from the file's head in one point only, so exactly one question is due.
    const Case cases[] = {
        {"other node", [](auto& d) { d.nodeIndex = 1; }, kRestoreAskOtherNode},
        {"other device", [](auto& d) { d.device = "D100"; }, kRestoreAskOtherDevice},
        {"fewer values", [](auto& d) { d.countText = "299"; }, kRestoreAskFewer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh recorder for each row keeps the box count to that row; it also hides the
        // fixture's boxes() inside the loop.
        platform::MessageBoxRecorder boxes;
        type(words);
        // Typing the name refills device and count from the file but not the node, which an
        // earlier row may have changed.
        dialog->nodeIndex = 0;
        c.change(*dialog);
        boxes.answerWith({platform::IDNO});
        EXPECT_FALSE(dialog->OnRestore());
        ASSERT_EQ(boxes.shown().size(), 2u);
        EXPECT_EQ(boxes.shown()[0].text, textOf(c.question));
        // The flags also carry other bits, so only the button type is compared.
        EXPECT_EQ(boxes.shown()[0].flags & platform::MB_TYPEMASK, platform::MB_YESNO);
        EXPECT_EQ(boxes.shown()[1].text, textOf(kBackupStopped));
        // The record is not cleared between rows, so a write made by any earlier row would show up
        // here as well.
        EXPECT_EQ(node.memory.deviceWrites(), 0);
    }
    // The questions come before the dialog is hidden, so a No leaves it on screen throughout.
    EXPECT_TRUE(shown.empty());
}

TEST_F(DeviceRestoreDialogTest, RestoreRefusals) {
    // 20 bits, for the row that needs a bit backup; the other rows use the 300 words from SetUp.
    const std::string bits = backup("bits.bin", "M0", 20, kBackupFormatBin, kBackupWidthBit);
    struct Case {
        const char* what;
        const std::string* file;
        std::function<void(CDeviceRestoreDlg&, quillon_test::DialogNode&)> change;
        std::string box;
    };
    const std::string illegal = "'" + textOf(kBackupDeviceField) + "' has an illegal character.";
    // Each row expects the first check that fails. D9800 is itself a valid device, but 300 words
    // from there end at D10099, past the node's last word 9999, so the count is refused and not
    // the device.
    const Case cases[] = {
        {"no node", &words, [](auto& d, auto&) { d.nodeIndex = -1; }, textOf(kBackupEnterNode)},
        {"count 0", &words, [](auto& d, auto&) { d.countText = "0"; }, textOf(kRestoreBadCount)},
        {"count above the file's", &words, [](auto& d, auto&) { d.countText = "301"; }, textOf(kRestoreBadCount)},
        {"count no number", &words, [](auto& d, auto&) { d.countText = "3x"; }, textOf(kRestoreBadCount)},
        {"no device", &words, [](auto& d, auto&) { d.device.clear(); }, textOf(kBackupEnterDevice)},
        {"illegal device", &words, [](auto& d, auto&) { d.device = "D+1"; }, illegal},
        {"unknown device", &words, [](auto& d, auto&) { d.device = "X1"; }, textOf(kRestoreBadDevice)},
        {"past the last device", &words, [](auto& d, auto&) { d.device = "D9800"; }, textOf(kRestoreBadCount)},
        {"bit symbol for words", &words,
         [](auto& d, auto& n) {
             // The symbol is stored as LAMP and entered as Lamp: the node looks names up without
             // regard to case, so the kind check is reached.
             n.symbols.push_back({"LAMP", kKindBit, "M0"});
             d.device = "Lamp";
         },
         textOf(kRestoreBitSymbolNeedsBit)},
        {"word symbol for bits", &bits,
         [](auto& d, auto& n) {
             // The reverse case: a word symbol is refused as the target of a bit backup.
             n.symbols.push_back({"SPEED", kKindWord, "D0"});
             d.device = "SPEED";
         },
         textOf(kRestoreBitNeedsBitSymbol)},
        {"S1 symbol beyond its count", &words,
         [](auto& d, auto& n) {
             // The symbol gives access to 100 values at most, and the file holds 300.
             n.symbols.push_back({"RECIPE", kKindWord, "D0", true, 100});
             d.device = "RECIPE";
         },
         textOf(kRestoreBadCount)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::MessageBoxRecorder boxes;
        // The rows add symbols to the shared node, so those of the previous row are removed first.
        node.symbols.clear();
        type(*c.file);
        dialog->nodeIndex = 0;
        ASSERT_TRUE(dialog->controlsEnabled);
        c.change(*dialog, node);
        EXPECT_FALSE(dialog->OnRestore());
        // A refusal shows its own box only, unlike a question answered No, which is followed by
        // the box that says the restore stopped.
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, c.box);
        EXPECT_EQ(node.memory.deviceWrites(), 0);
    }
    EXPECT_TRUE(shown.empty());
}

TEST_F(DeviceRestoreDialogTest, BitsAndASymbolOfTheirKindRestore) {
    // Gives the words 0xA5A5 and 0x52D2, whose mixed bits would reveal a shifted or reversed
    // restore.
    for (uint32_t i = 0; i < 2; ++i) node.memory.words[i] = static_cast<uint16_t>(0xA5A5u >> i);
    const std::string bits = backup("bits.bin", "M0", 20, kBackupFormatBin, kBackupWidthBit);
    const uint16_t first = node.memory.words[0];
    // 20 bits are the whole first word and the low 4 bits of the second, so 0x52D2 comes back as
    // 0x0002.
    const uint16_t second = static_cast<uint16_t>(node.memory.words[1] & 0x000F);
    // Must follow the two copies above, which are taken from the live memory.
    clearMemory();
    node.symbols.push_back({"LAMPS", kKindBit, "M0"});
    type(bits);
    dialog->device = "lamps";
    // The symbol names the file's first device: nothing to ask.
    ASSERT_TRUE(dialog->OnRestore());
    EXPECT_EQ(boxes(), std::vector<std::string>{textOf(kRestoreDone)});
    // M0 and D0 share word 0 in the memory node, so the restored bits can be read from the map
    // directly.
    EXPECT_EQ(node.memory.words[0], first);
    EXPECT_EQ(node.memory.words[1], second);
}

TEST_F(DeviceRestoreDialogTest, FailedDeviceWriteShowsTheDeviceTextAndTheDialogAgain) {
    type(words);
    // The backup made in SetUp only reads, so this is the restore's second write. It fails with
    // part of the values already in memory.
    node.memory.failWriteCall = 2;
    EXPECT_FALSE(dialog->OnRestore());
    // The device's own error text comes first, then the dialog's message on a new line.
    EXPECT_EQ(boxes(), std::vector<std::string>{"Device error 9999\n" + textOf(kBackupDeviceWriteFailed)});
    // Unlike after a success, the dialog is shown again, so the user can change the input and
    // retry.
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));
}

TEST_F(DeviceRestoreDialogTest, CheckRestoreRangeNeedsABackupName) {
    type(words);
    // Set without OnFileNameChange, so the head read from the valid file stays in place and only
    // the name can cause the refusal.
    dialog->fileName = "x.txt";
    EXPECT_EQ(dialog->CheckRestoreRange("PANEL1", "D0", 300), kBackupBadFileName);
    // An extension with nothing before it does not count as a name.
    dialog->fileName = ".bin";
    EXPECT_EQ(dialog->CheckRestoreRange("PANEL1", "D0", 300), kBackupBadFileName);
    dialog->fileName = words;
    EXPECT_EQ(dialog->CheckRestoreRange("PANEL1", "D0", 300), 0u);
    // The check returns its code and leaves the message to the caller.
    EXPECT_TRUE(recorder.shown().empty());
}

TEST_F(DeviceRestoreDialogTest, DeviceInputUsesTheFilesKind) {
    const std::string dwords = backup("d.bin", "D0", 10, kBackupFormatBin, kBackupWidth32);
    type(dwords);
    // Code 0 accepts the choice; with another code the node would leave the name as it was.
    node.inputAnswers = {{0, "D40"}};
    dialog->OnDeviceInput();
    EXPECT_EQ(dialog->device, "D40");
    // A 32-bit file must open the address dialog for double words, and only once.
    EXPECT_EQ(node.inputKinds, std::vector<uint16_t>{kKindDword});
}

}  // namespace
