// The Save SRAM Backup Data form offscreen: rows without PC nodes, a kind radio and Append reach the
// model, Save runs the (scripted) transfer with every control disabled; screenshots in both languages.
#include "quillon/node_item.h"
#include "quillon/node_list_item.h"
#include "quillon/quillon_app.h"
#include "quillon/sram_backup_dialog.h"

#include "language_guard.h"

#include "quillon_qt/sram_backup_form.h"
#include "testing_qt/offscreen_widgets.h"

#include "platform/message_box.h"
#include "platform/message_box_recorder.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace quillon;

// Drives one backup from the node list to the transfer callback. The model is built from the list
// and a preselected node name, the form shows the model, and clicks and typing change what Save
// hands to readBackup. That callback stands in for the transfer: it records its arguments and
// returns 0, after which the form closes as accepted. The recorder member is in place before the
// body runs and collects the message boxes.
class SramBackupFormTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { testing_support::offscreenApplication(); }
    platform::MessageBoxRecorder recorder;
};

TEST_P(SramBackupFormTest, SaveWithTheChosenKindAndMode) {
    quillon_test::LanguageGuard language(GetParam());
    CQuillonApp app;
    CNodeListItem nodes(app);
    CNodeItem press;
    press.row.My = "PRESS1";
    press.row.IPAdr = 0x0A010001;
    press.row.PLCType = 16;
    // A copy of press in which only the name and PLCType change, so the address cannot be what
    // keeps it out of the form's list.
    CNodeItem pc = press;
    pc.row.My = "PC9";
    pc.row.PLCType = 255;
    // The PC goes in first: if it were not left out, the list would hold two rows and row 0 would
    // be the wrong node.
    nodes.Nodes().push_back(pc);
    nodes.Nodes().push_back(press);
    CSramBackupDlg model(nodes, "PRESS1");
    // Starts as true so that the check at the end also fails if the callback never runs.
    bool enabledDuring = true;
    std::string usedFile;
    int usedKind = 0;
    bool usedAppend = false;
    quillon_qt::SramBackupForm form(model);
    // Assigned after the form exists because the lambda looks up the form's button, and before the
    // click on Save that runs it.
    model.readBackup = [&](const std::string& file, const std::string&, int kind, bool append) {
        enabledDuring = form.findChild<QPushButton*>("1")->isEnabled();
        usedFile = file;
        usedKind = kind;
        usedAppend = append;
        return 0u;
    };
    form.show();
    auto* list = form.findChild<QListWidget*>("3040");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->currentRow(), 0);
    auto* block2 = form.findChild<QRadioButton*>("3055");
    // The click lands 6 pixels from the left edge, on the radio's indicator, since a click in the
    // empty space beside a short label would not select it.
    QTest::mouseClick(block2, Qt::LeftButton, {}, QPoint(6, block2->height() / 2));
    auto* append = form.findChild<QRadioButton*>("3042");
    QTest::mouseClick(append, Qt::LeftButton, {}, QPoint(6, append->height() / 2));
    QTest::keyClicks(form.findChild<QLineEdit*>("3043"), "/tmp/none/alarm2");
    EXPECT_FALSE(testing_support::saveScreenshot(form, std::string("quillon_sram_backup_") + GetParam()).empty());
    QTest::mouseClick(form.findChild<QPushButton*>("1"), Qt::LeftButton);
    // The name was typed without an extension; the callback receives it with .csv added.
    EXPECT_EQ(usedFile, "/tmp/none/alarm2.csv");
    EXPECT_EQ(usedKind, 6);
    EXPECT_TRUE(usedAppend);
    EXPECT_FALSE(enabledDuring);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    ASSERT_EQ(recorder.shown().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Languages, SramBackupFormTest, ::testing::Values("en", "ja"));

}  // namespace
