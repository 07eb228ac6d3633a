// The Device Backup and Device Restore forms offscreen over a memory node: typing, the radios, the
// up-down arrows, the progress window while the form is hidden, a restore typed letter by letter;
// screenshots of both forms in English and Japanese.
#include "quillon/device_backup_dialog.h"
#include "quillon/device_backup_strings.h"
#include "quillon/device_restore_dialog.h"
#include "quillon/help.h"
#include "quillon/strings.h"

#include "device_dialog_fixture.h"
#include "language_guard.h"

#include "quillon_qt/device_backup_forms.h"
#include "quillon_qt/progress_window.h"
#include "quillon_qt/up_down_edit.h"
#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include "platform/message_box.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace quillon;
namespace fs = std::filesystem;

// Drives each form with real key and mouse events over a model whose node is an in-memory word
// array, once per language. A test builds the model, runs OnInitDialog, wraps it in the form,
// calls loadControls and then types and clicks. Message boxes never reach the screen: the
// presenter from SetUp answers them at once and logs the text and the form's visibility, so tests
// check both the order of boxes and what was hidden. The fixture owns that log, the node and the
// progress window counter, all of which the callbacks change through this.
class DeviceBackupFormsTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        testing_support::offscreenApplication();
        // Each word differs from its neighbours and is three times its index, so a misplaced word
        // shows; the largest, 2997, fits in 16 bits.
        for (uint32_t i = 0; i < 1000; ++i) node.memory.words[i] = static_cast<uint16_t>(3 * i);
        // Every box is answered Yes and remembered with whether a dialog form was on screen.
        m_previous = platform::setMessageBoxPresenter([this](const platform::MessageBoxRequest& request) {
            boxes.push_back(request.text);
            // While m_form is null, as before a test sets it, this records false, so the flag
            // means something only once the form is assigned.
            formVisibleAtBox.push_back(m_form != nullptr && m_form->isVisible());
            return request.flags & platform::MB_YESNO ? platform::IDYES : platform::IDOK;
        });
    }
    // The presenter captures this, so the earlier one has to be back in place before the fixture
    // is destroyed.
    void TearDown() override { platform::setMessageBoxPresenter(std::move(m_previous)); }

    // Keeps the screenshots of the two language runs apart, as "_en" and "_ja".
    std::string suffix() const { return std::string("_") + GetParam(); }

    // Widgets are found by object name, which is the control id in decimal. Callers use the result
    // unchecked, so the id must exist on the form with type T.
    template <typename T>
    T* child(QWidget& form, int id) {
        T* widget = form.findChild<T*>(QString::number(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
    // Key clicks go through the edit's own key handling and its textEdited signal, which setText
    // would bypass. The old text is removed first, since the keys would otherwise add to it.
    void type(QWidget& form, int id, const QString& text) {
        QLineEdit* edit = child<QLineEdit>(form, id);
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, text);
    }
    // Clicks near the left edge, where a radio's indicator is whatever the column's width.
    void click(QWidget& form, int id) {
        QAbstractButton* button = child<QAbstractButton>(form, id);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        QApplication::processEvents();
    }
    // Progress windows that count how many were opened.
    quillon::ProgressViewFactory countedProgressWindows() {
        // progressWindows() returns a factory and the second pair of parentheses calls it. The
        // count therefore goes up when a window is created, not when the factory is handed to the
        // model.
        return [this] {
            ++progressWindows;
            return quillon_qt::progressWindows()();
        };
    }

    testing_support::ScopedSystemHome home;
    quillon_test::DialogNode node;
    std::vector<std::string> boxes;
    std::vector<bool> formVisibleAtBox;
    int progressWindows = 0;
    // Points to a form local to the test body, so no box may be raised after that form is gone.
    QWidget* m_form = nullptr;
    platform::MessageBoxPresenter m_previous;
};

TEST_P(DeviceBackupFormsTest, BackupFormTypesChoosesAndWrites) {
    quillon_test::LanguageGuard language(GetParam());
    CDeviceBackupDlg model(node, home.path().string() + "/", "PANEL2", countedProgressWindows());
    // A fixed time keeps whatever the model takes from its clock the same in each run.
    model.clock = [] { return std::time_t{1767323045}; };
    ASSERT_TRUE(model.OnInitDialog());
    quillon_qt::DeviceBackupForm form(model);
    // Set before the first box can appear, or the visibility log would read false for a form that
    // is showing.
    m_form = &form;
    form.loadControls();
    form.show();
    auto* nodes = child<QComboBox>(form, IDC_BACKUP_NODE);
    EXPECT_EQ(nodes->count(), 2);
    EXPECT_EQ(nodes->currentText(), "PANEL2");
    EXPECT_EQ(child<QLineEdit>(form, IDC_BACKUP_DEVICE)->text(), "LS0000");
    EXPECT_EQ(child<QLineEdit>(form, IDC_BACKUP_COUNT)->text(), "255");
    EXPECT_FALSE(child<QRadioButton>(form, IDC_BACKUP_SIGNED)->isEnabled());
    EXPECT_NE(form.findChild<QPushButton*>(QString::number(quillon::IDHELP)), nullptr);

    type(form, IDC_BACKUP_FOLDER, QString::fromStdString(home.path().string()));
    type(form, IDC_BACKUP_FILE, "line_%DEVICE");
    type(form, IDC_BACKUP_DEVICE, "d10");
    EXPECT_EQ(child<QLineEdit>(form, IDC_BACKUP_DEVICE)->text(), "D10");  // upper case as typed
    // Signed follows both choices: CSV enables it, the bit width disables it again and the 32-bit
    // width brings it back.
    click(form, IDC_BACKUP_CSV);
    EXPECT_TRUE(child<QRadioButton>(form, IDC_BACKUP_SIGNED)->isEnabled());
    click(form, IDC_BACKUP_BIT);
    EXPECT_FALSE(child<QRadioButton>(form, IDC_BACKUP_SIGNED)->isEnabled());
    click(form, IDC_BACKUP_32BIT);
    EXPECT_TRUE(child<QRadioButton>(form, IDC_BACKUP_SIGNED)->isEnabled());
    click(form, IDC_BACKUP_SIGNED);
    type(form, IDC_BACKUP_COUNT, "299");
    QTest::keyClick(child<QLineEdit>(form, IDC_BACKUP_COUNT), Qt::Key_Up);
    EXPECT_EQ(child<QLineEdit>(form, IDC_BACKUP_COUNT)->text(), "300");
    EXPECT_FALSE(testing_support::saveScreenshot(form, "quillon_device_backup" + suffix()).empty());

    // The count is no number: the form stays with its inputs.
    type(form, IDC_BACKUP_COUNT, "3OO");
    click(form, IDC_BACKUP_OK);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], quillonStrings().text(kBackupBadCount));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(child<QLineEdit>(form, IDC_BACKUP_FILE)->text(), "line_%DEVICE");

    type(form, IDC_BACKUP_COUNT, "300");
    click(form, IDC_BACKUP_OK);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], quillonStrings().text(kBackupDone));
    EXPECT_FALSE(formVisibleAtBox[1]);  // hidden while the file was written
    EXPECT_EQ(progressWindows, 1);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The typed "line_%DEVICE" has become "line_D10" and the extension comes from the chosen
    // format.
    EXPECT_EQ(model.path, (home.path() / "line_D10.csv").string());
    EXPECT_EQ(model.FormatCode(), kBackupFormatSigned);
    // The sum leaves the chunk sizes open. With the 32-bit width chosen, 300 counts values rather
    // than 16-bit words, and as the calls are not cleared between the two clicks, it also shows
    // that the refused count read nothing.
    uint32_t asked = 0;
    for (const auto& call : node.memory.calls) asked += call.count;
    EXPECT_EQ(asked, 300u);
}

TEST_P(DeviceBackupFormsTest, RestoreFormEnablesItselfForAnInspectedFile) {
    quillon_test::LanguageGuard language(GetParam());
    const std::string path = (home.path() / "w.bin").string();
    {
        // The backup is made without the form or a progress window, so the counter still stands at
        // 0 when the restore starts.
        CDeviceBackupFile file(node);
        ASSERT_EQ(file.WriteBackupFile("PANEL1", path, "D0", 300, kBackupFormatBin, 0, kBackupWidth16), 0u);
    }
    // With the memory zeroed, a nonzero word later on can only come from the restore.
    for (uint32_t i = 0; i < 1000; ++i) node.memory.words[i] = 0;
    node.memory.calls.clear();

    CDeviceRestoreDlg model(node, "panel1", countedProgressWindows());
    ASSERT_TRUE(model.OnInitDialog());
    quillon_qt::DeviceRestoreForm form(model);
    m_form = &form;
    form.loadControls();
    form.show();
    auto* restore = child<QPushButton>(form, IDC_RESTORE_OK);
    EXPECT_FALSE(restore->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(form, IDC_RESTORE_DEVICE)->isEnabled());

    // Typed letter by letter: nothing is inspected before the name ends in ".bin".
    const QString typed = QString::fromStdString(path);
    auto* fileEdit = child<QLineEdit>(form, IDC_RESTORE_FILE);
    // The button must stay disabled for every shorter prefix, such as one ending in "w.bi"; the
    // last letter alone completes the name and triggers the inspection.
    for (int i = 0; i < typed.size(); ++i) {
        QTest::keyClicks(fileEdit, typed.mid(i, 1));
        if (i + 1 < typed.size()) {
            ASSERT_FALSE(restore->isEnabled()) << i;
        }
    }
    EXPECT_TRUE(boxes.empty());
    ASSERT_TRUE(restore->isEnabled());
    // Device, count and width were never typed here: they come from the head of the inspected
    // file.
    EXPECT_EQ(child<QLineEdit>(form, IDC_RESTORE_DEVICE)->text(), "D0");
    EXPECT_EQ(child<QLineEdit>(form, IDC_RESTORE_COUNT)->text(), "300");
    EXPECT_EQ(child<QLabel>(form, IDC_RESTORE_TYPE)->text().toStdString(),
              "16" + quillonStrings().text(kBackupTypeBit));
    // The model was built with "panel1", yet the box shows the name in upper case.
    EXPECT_EQ(child<QComboBox>(form, IDC_RESTORE_NODE)->currentText(), "PANEL1");
    // The 300 values in the file are the top of the range, so one step up starts again at the
    // bottom.
    QTest::keyClick(child<QLineEdit>(form, IDC_RESTORE_COUNT), Qt::Key_Up);  // wraps to 1
    EXPECT_EQ(child<QLineEdit>(form, IDC_RESTORE_COUNT)->text(), "1");
    type(form, IDC_RESTORE_COUNT, "100");
    EXPECT_FALSE(testing_support::saveScreenshot(form, "quillon_device_restore" + suffix()).empty());

    click(form, IDC_RESTORE_OK);
    // Asking for 100 of 300 values raises a question first; the presenter's Yes lets the restore
    // go on to the closing message.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], quillonStrings().text(kRestoreAskFewer));
    EXPECT_EQ(boxes[1], quillonStrings().text(kRestoreDone));
    EXPECT_FALSE(formVisibleAtBox[1]);
    EXPECT_EQ(progressWindows, 1);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Word 99 is the last of the 100 restored, 3 * 99 = 297. Word 100 would be 300 if the whole
    // file had been written, so its 0 proves the shorter count was kept.
    EXPECT_EQ(node.memory.words[99], 297);
    EXPECT_EQ(node.memory.words[100], 0);
}

TEST_P(DeviceBackupFormsTest, RestoreFormBeforeAnyFile) {
    quillon_test::LanguageGuard language(GetParam());
    CDeviceRestoreDlg model(node, "PANEL1");
    ASSERT_TRUE(model.OnInitDialog());
    quillon_qt::DeviceRestoreForm form(model);
    form.loadControls();
    // The name has a known ending but the file does not exist: the failed inspection must stay
    // silent while typing and leave the button disabled.
    type(form, IDC_RESTORE_FILE, QString::fromStdString((home.path() / "none.csv").string()));
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(child<QPushButton>(form, IDC_RESTORE_OK)->isEnabled());
    EXPECT_FALSE(testing_support::saveScreenshot(form, "quillon_device_restore_empty" + suffix()).empty());
}

INSTANTIATE_TEST_SUITE_P(Languages, DeviceBackupFormsTest, ::testing::Values("en", "ja"));

}  // namespace
