// The Command List window offscreen: buttons and groups compose the command, the sheet chooser
// for "#Copy Sheet" (OK disabled until a sheet is picked), BS and CLR, OK hands the command to
// the caller's edit and hides the window, Escape hides without handing back; hints; screenshots.
#include "report_panel_qt/command_list_form.h"
#include "report_panel_qt/panel_button.h"

#include "report_panel/panel_texts.h"

#include "platform/message_box_recorder.h"

#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <cstdlib>

using namespace report_panel;
using report_panel::qt::CDialogCommandList;
using report_panel::qt::CDialogSelectSheet;
using report_panel::qt::CPanelButton;

namespace {

class CommandListFormTest : public testing_support::SystemHomeTest {
protected:
    // The base set-up runs first and the base tear-down last. The application object must exist
    // before a test body creates its first widget, since Qt widgets cannot be constructed without
    // one.
    void SetUp() override {
        SystemHomeTest::SetUp();
        testing_support::offscreenApplication();
        setenv("CORVANE_LANGUAGE", "en", 1);
        // Order matters to the tests: row 1 of the group list is "Evening" and row 1 of the sheet
        // chooser is "Totals". The forms get pointers to these members, which outlive the forms
        // local to each test.
        m_groups.AddUnique({"Morning"});
        m_groups.AddUnique({"Evening"});
        m_sheets.AddUnique({"Report"});
        m_sheets.AddUnique({"Totals"});
    }
    void TearDown() override {
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    // Buttons are found by their control number, which is their Qt object name. The fatal
    // assertion leaves only this helper, so a missing button is reported and the calling test runs
    // on.
    static void click(QWidget* form, int id) {
        auto* button = form->findChild<QPushButton*>(QString::number(id));
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    CNameList m_groups;
    CNameList m_sheets;
};

TEST_F(CommandListFormTest, ButtonsGroupsAndAChosenSheetComposeTheCommandAndOkHandsItBack) {
    QLineEdit callerEdit;
    callerEdit.setText("#New Book");
    // The window takes its starting text from the caller's edit, so later picks are appended to
    // "#New Book".
    CDialogCommandList form(&callerEdit, &m_groups, &m_sheets);
    form.show();
    EXPECT_EQ(form.edit()->text(), "#New Book");
    click(&form, 2026);  // #Show
    auto* groups = form.findChild<QListWidget*>("2018");
    ASSERT_EQ(groups->count(), 2);
    // The item's rectangle is in viewport coordinates, so the click has to go to the viewport and
    // not to the list widget itself.
    QTest::mouseClick(groups->viewport(), Qt::LeftButton, {},
                      groups->visualItemRect(groups->item(1)).center());
    bool okWasDisabled = false;
    // Has to be installed before the click on 2025: that click stays inside the modal chooser
    // until something closes it.
    testing_support::onNextModal(
        [&](QWidget* w) {
            auto* chooser = dynamic_cast<CDialogSelectSheet*>(w);
            ASSERT_NE(chooser, nullptr);
            // Read before a row is chosen and checked after the chooser has closed.
            okWasDisabled = !chooser->okButton()->isEnabled();
            chooser->list()->setCurrentRow(1);
            QTest::mouseClick(chooser->okButton(), Qt::LeftButton);
        },
        &form);
    click(&form, 2025);  // #Copy Sheet
    EXPECT_TRUE(okWasDisabled);
    EXPECT_EQ(form.edit()->text(), "#New Book,#Show,Evening,#Copy Sheet Totals");
    // BS removes the whole last entry together with its comma, here ",#Copy Sheet Totals", not a
    // single character.
    click(&form, 2019);  // BS
    EXPECT_EQ(form.edit()->text(), "#New Book,#Show,Evening");
    click(&form, 2115);  // OK
    EXPECT_EQ(callerEdit.text(), "#New Book,#Show,Evening");
    EXPECT_FALSE(form.isVisible());
    // Shown again, the window starts from the text it kept.
    form.show();
    EXPECT_EQ(form.edit()->text(), "#New Book,#Show,Evening");
    click(&form, 2020);  // CLR
    EXPECT_EQ(form.edit()->text(), "");
    click(&form, 2027);
    // CLR has made the window's text differ from the caller's, so the unchanged caller text shows
    // that Escape hands nothing back.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(callerEdit.text(), "#New Book,#Show,Evening");
}

// Covers both ways to end up without a sheet: an empty sheet list, where no chooser opens, and a
// chooser that is rejected. Neither may leave a command or a stray comma in the edit.
TEST_F(CommandListFormTest, CancelledChooserAndNoWorksheetsAppendNothing) {
    QLineEdit callerEdit;
    CNameList noSheets;
    CDialogCommandList bare(&callerEdit, &m_groups, &noSheets);
    bare.show();
    click(&bare, 2025);  // would wait in a chooser if one opened
    click(&bare, 2030);
    EXPECT_EQ(bare.edit()->text(), "");

    CDialogCommandList form(&callerEdit, &m_groups, &m_sheets);
    form.show();
    // Works on the plain QDialog interface, because rejecting needs nothing specific to the
    // chooser.
    testing_support::onNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); }, &form);
    click(&form, 2030);
    EXPECT_EQ(form.edit()->text(), "");
}

// The form copies the 256 bytes from the caller's edit when it is built, so OK meets an overlong
// command without any button being pressed first. The refusal shows one message and leaves the
// window open for editing.
TEST_F(CommandListFormTest, OkRefusesA256ByteCommandAndKeepsTheWindowOpen) {
    platform::MessageBoxRecorder boxes;
    QLineEdit callerEdit;
    callerEdit.setText(QString(256, 'x'));
    CDialogCommandList form(&callerEdit, &m_groups, &m_sheets);
    form.show();
    click(&form, 2115);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, panelText(kTextCommandTooLong));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(callerEdit.text(), QString(256, 'x'));
}

TEST_F(CommandListFormTest, MovingOverAButtonShowsItsHintOnce) {
    QLineEdit callerEdit;
    CDialogCommandList form(&callerEdit, &m_groups, &m_sheets);
    form.show();
    auto* show = form.findChild<CPanelButton*>("2026");
    ASSERT_NE(show, nullptr);
    QTest::mouseMove(show, QPoint(5, 5));
    // A second position inside the same button makes this a real move; the counter must stay at 1
    // because the hint is set on entering the button, not on every move.
    QTest::mouseMove(show, QPoint(8, 8));
    EXPECT_EQ(form.hintWindow()->text().toStdString(), panelText(kHintShow));
    EXPECT_EQ(show->hintSetsForTest(), 1);
    auto* groups = form.findChild<QListWidget*>("2018");
    // Mouse events over a list arrive at its viewport, so the group hint has to react there.
    QTest::mouseMove(groups->viewport(), QPoint(5, 5));
    EXPECT_EQ(form.hintWindow()->text().toStdString(), panelText(kHintGroup));
}

TEST_F(CommandListFormTest, ScreenshotsOfTheWindowAndTheSheetChooserInBothLanguages) {
    for (const char* language : {"en", "ja"}) {
        // Set before the form and the chooser are built, and both are built anew for each
        // language.
        setenv("CORVANE_LANGUAGE", language, 1);
        QLineEdit callerEdit;
        callerEdit.setText("#Copy Book,Morning");
        CDialogCommandList form(&callerEdit, &m_groups, &m_sheets);
        form.show();
        // The language is part of the name, so the second pass does not overwrite the first
        // picture.
        auto file = testing_support::saveScreenshot(form, std::string("report-panel-command-list-") + language);
        ASSERT_FALSE(file.empty());
        // A null image means that the saved file could not be read back as a picture.
        EXPECT_FALSE(QImage(QString::fromStdString(file.string())).isNull());
        CTextArray texts;
        for (const char* name : {"Report", "Totals", "月次集計"}) texts.Add(name);
        CDialogSelectSheet chooser(texts, SheetChoice::Copy);
        chooser.list()->setCurrentRow(0);
        EXPECT_FALSE(testing_support::saveScreenshot(
                         chooser, std::string("report-panel-select-sheet-") + language).empty());
    }
}

}  // namespace
