// The command line dialog offscreen: OK's checks as a table (blank name, new and edited
// duplicates, 255 and 256 bytes with Japanese text, no provider name), string 29 with the dialog
// still open when the editor cannot be made, the command handed to the provider sheet, an
// editor's error shown with the dialog open, Enter doing nothing, the Command List window shown
// again where it was left, the placing rule, and screenshots in both languages.
#include "report_panel_qt/command_list_form.h"
#include "report_panel_qt/process_form.h"

#include "report_panel/panel_texts.h"
#include "report_panel/provider_wizard_driver.h"

#include "automation/class_registry.h"

#include "platform/message_box_recorder.h"
#include "platform/system_home.h"

#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include "../command_line_maker.h"

#include "../wizard/wizard_stand_in.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <fstream>

using namespace report_panel;
using report_panel::qt::CDialogProcess;
using report_panel_test::line;

namespace {

// Drives the command line dialog through its widgets and checks three outcomes: the message boxes
// recorded, whether the form is still visible, and what reached the command line being edited. A
// test makes a line, passes it through args() into a model, and builds the form on that model. The
// test keeps its own pointer to the line, so an accepted OK shows up there at once. OK needs the
// editor, so tests that expect it to succeed call registerEditor() first and can read the editor's
// log through calls().
class ProcessFormTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        testing_support::offscreenApplication();
        // The expected box texts are English, so the language is fixed before a form is built.
        setenv("CORVANE_LANGUAGE", "en", 1);
    }
    void TearDown() override {
        // The environment belongs to the whole process, so a language left set here would reach
        // later tests.
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    static void registerEditor() { report_panel_test::registerWizardStandIn(); }
    static std::vector<std::string> calls() { return report_panel_test::wizardCalls(); }
    // The lists and grids go in as pointers to fixture members, so they outlive the models and
    // forms that a test makes as locals. The line is passed by pointer too: the model changes the
    // same object the test inspects.
    ProcessDialogArgs args(CommandLinePtr edited, bool isNew) {
        ProcessDialogArgs a;
        a.line = std::move(edited);
        a.lines = &m_lines;
        a.workingLayout = &m_working;
        a.layout = &m_layout;
        a.groups = &m_groups;
        a.providerSheets = &m_sheets;
        a.worksheets = &m_worksheets;
        a.actionName = "Daily";
        a.isNew = isNew;
        return a;
    }
    // Clears first because key clicks insert at the cursor and would mix with the text loaded from
    // the line. The clicks go through the widget's own key handling, which setText would skip.
    static void type(QLineEdit* edit, const QString& text) {
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    // gtest builds a new fixture for each test, so a name added to this list in one test cannot
    // count as a duplicate in another.
    CCommandLineList m_lines;
    CPanelGrid m_working;
    CPanelGrid m_layout;
    CNameList m_groups;
    CProviderSheetList m_sheets;
    CNameList m_worksheets;
};

// Each row has its own line, model and form, so a refused row leaves no state for the next. "New"
// is accepted in two rows that are both new lines, which works because OK changes the line but
// does not add it to m_lines; otherwise the second would be a duplicate.
TEST_F(ProcessFormTest, OkChecksNameThenCommandAndKeepsTheDialogOpenOnAFailure) {
    registerEditor();
    m_lines.Add(line("Taken", "#Show"));
    // The limit counts UTF-8 bytes, not characters: 84 + 57 * 3 = 255 bytes, though the text has
    // just 141 characters.
    const std::string japanese255 = std::string(84, 'x') + [] {
        std::string s;
        for (int i = 0; i < 57; ++i) s += "日";  // 3 bytes each: 171
        return s;
    }();
    ASSERT_EQ(japanese255.size(), 255u);
    const struct {
        const char* name;
        bool isNew;
        QString typedName;
        std::string typedCommand;
        std::string box;         // empty: accepted
        // The form does not exist when the table is built, so a row holds a function that finds
        // the widget later. Accepted rows hold nullptr, which is never called because the focus
        // check sits in the refusing branch.
        QWidget* (*focus)(CDialogProcess&);
    } cases[] = {
        {"blank name", true, "   ", "#Show", "Process Name is not defined. Enter a Process Name.",
         [](CDialogProcess& f) -> QWidget* { return f.nameEdit(); }},
        {"new duplicate", true, " Taken ", "#Show",
         "Since a Command Line Name with the same name may already exist.",
         [](CDialogProcess& f) -> QWidget* { return f.nameEdit(); }},
        {"edited duplicate", false, "Taken", "#Show", "", nullptr},
        {"blank command", true, "New", "  ", "Command is not designated. Designate a command.",
         [](CDialogProcess& f) -> QWidget* { return f.commandEdit(); }},
        {"255 bytes", true, "New", japanese255, "", nullptr},
        {"256 bytes", true, "New", japanese255 + "x",
         "The command character string is too long. Please shorten this string.\n",
         [](CDialogProcess& f) -> QWidget* { return f.commandEdit(); }},
        {"trimmed to 255 bytes", true, "New", "  " + japanese255 + "  ", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto edited = line("Before", "#Hide");
        CProcessDialogModel model(args(edited, c.isNew));
        CDialogProcess form(model);
        form.show();
        // QApplication::focusWidget() gives null while no window is active, so without this the
        // focus check below could not find the field.
        QApplication::setActiveWindow(&form);
        type(form.nameEdit(), c.typedName);
        form.commandEdit()->setText(QString::fromStdString(c.typedCommand));
        form.commentEdit()->setPlainText("a comment\nof two lines");
        // Made before the click so that it catches OK's box, and made anew for each row so that
        // the count covers this click alone.
        platform::MessageBoxRecorder boxes;
        QTest::mouseClick(form.okButton(), Qt::LeftButton);
        if (c.box.empty()) {
            EXPECT_TRUE(boxes.shown().empty());
            EXPECT_EQ(form.result(), QDialog::Accepted);
            // The stored name is trimmed while the field may still show the blanks, so the field's
            // text is trimmed before comparing.
            EXPECT_EQ(edited->name, form.nameEdit()->text().trimmed().toStdString());
            EXPECT_EQ(edited->command,
                      QString::fromStdString(c.typedCommand).trimmed().toStdString());
            EXPECT_EQ(edited->comment, "a comment\nof two lines");
        } else {
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.shown()[0].text, c.box);
            // The mask tests this one flag and lets the box carry others, such as an icon.
            EXPECT_EQ(boxes.shown()[0].flags & platform::MB_TOPMOST, platform::MB_TOPMOST);
            EXPECT_TRUE(form.isVisible());
            // A refused OK must leave the line untouched, even when the name was good and just the
            // command failed.
            EXPECT_EQ(edited->name, "Before");
            EXPECT_EQ(edited->command, "#Hide");
            EXPECT_EQ(QApplication::focusWidget(), c.focus(form));
            // A refused name is selected as a whole, so the next key typed replaces it.
            if (c.focus(form) == form.nameEdit())
                EXPECT_EQ(form.nameEdit()->selectedText(), form.nameEdit()->text());
        }
    }
    // No provider information name: the editor was made but no member called.
    EXPECT_TRUE(calls().empty());
}

// registerEditor() is left out on purpose. Both fields are valid and no provider sheet is named,
// so the failure shows that OK makes the editor even for a line that has no sheet to update.
TEST_F(ProcessFormTest, WithoutTheEditorOkShowsString29AndTheDialogStays) {
    auto edited = line("Before", "#Hide");
    CProcessDialogModel model(args(edited, true));
    CDialogProcess form(model);
    form.show();
    type(form.nameEdit(), "Start");
    type(form.commandEdit(), "#Show");
    platform::MessageBoxRecorder boxes;
    QTest::mouseClick(form.okButton(), Qt::LeftButton);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Failed to call up Provider Edit Screen.");
    EXPECT_EQ(boxes.shown()[0].caption, "Excel Report Action");
    EXPECT_TRUE(form.isVisible());
    // "Start" passed the checks but was not stored: the line is written after the editor has been
    // made.
    EXPECT_EQ(edited->name, "Before");
}

// The sheet name picks the outcome. The first two rows store the new command and close the dialog;
// "Gone" is refused, so the line keeps "#Hide" and the dialog stays.
TEST_F(ProcessFormTest, AProviderSheetTakesTheNewCommandAndAnEditorErrorKeepsTheDialogOpen) {
    registerEditor();
    const struct {
        const char* sheet;
        bool accepted;
        std::string box;
    } cases[] = {
        {"Line A", true, ""},
        {"NoDocument", true, ""},  // the editor's own message, -1: the dialog goes on
        {"Gone", false, "The designated Provider Sheet is not registered."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        auto edited = line("Line", "#Hide");
        edited->providerName = c.sheet;
        // Cleared so that the test can see the flag survive OK although its check box is hidden.
        edited->panelFlag = false;
        CProcessDialogModel model(args(edited, false));
        CDialogProcess form(model);
        form.show();
        EXPECT_EQ(form.providerNameButton()->text().toStdString(), c.sheet);
        // These checks mean something only after show(): a child of a window not yet shown reports
        // itself as not visible in any case.
        EXPECT_FALSE(form.providerNameButton()->isVisible());
        EXPECT_FALSE(form.panelFlagBox()->isVisible());
        EXPECT_FALSE(form.panelFlagBox()->isChecked());
        type(form.commandEdit(), "#Show,#Print Book");
        platform::MessageBoxRecorder boxes;
        QTest::mouseClick(form.okButton(), Qt::LeftButton);
        EXPECT_EQ(form.isVisible(), !c.accepted);
        EXPECT_EQ(edited->command, c.accepted ? "#Show,#Print Book" : "#Hide");
        EXPECT_EQ(edited->providerName, c.sheet);
        EXPECT_FALSE(edited->panelFlag);
        if (c.box.empty()) {
            EXPECT_TRUE(boxes.shown().empty());
        } else {
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.shown()[0].text, c.box);
            EXPECT_EQ(boxes.shown()[0].flags & platform::MB_TOPMOST, platform::MB_TOPMOST);
        }
    }
    // The log runs over all three rows. "Gone" is in it too, so the refusal comes from the
    // editor's answer and not from a check made before the call.
    EXPECT_EQ(calls(), (std::vector<std::string>{"SetCommandStyring #Show,#Print Book | Line A",
                                                 "SetCommandStyring #Show,#Print Book | NoDocument",
                                                 "SetCommandStyring #Show,#Print Book | Gone"}));
}

// Return and the keypad's Enter are separate keys in Qt, and a QDialog normally lets either press
// its default button. Here that would accept "After", so both are tried before Cancel.
TEST_F(ProcessFormTest, EnterDoesNothingAndCancelLeavesTheLineAsItWas) {
    auto edited = line("Before", "#Hide");
    CProcessDialogModel model(args(edited, false));
    CDialogProcess form(model);
    form.show();
    type(form.nameEdit(), "After");
    platform::MessageBoxRecorder boxes;
    QTest::keyClick(form.nameEdit(), Qt::Key_Return);
    QTest::keyClick(form.nameEdit(), Qt::Key_Enter);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(boxes.shown().empty());
    QTest::mouseClick(form.cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(edited->name, "Before");
}

// Closing the list window hides it without destroying it, and the second press shows the same
// object again, with its position and text.
TEST_F(ProcessFormTest, TheCommandListIsShownAgainWhereItWasLeftWithItsText) {
    m_groups.AddUnique({"Temps"});
    auto edited = line("Line", "#Show");
    CProcessDialogModel model(args(edited, false));
    CDialogProcess form(model);
    form.move(100, 120);
    form.show();
    QTest::mouseClick(form.listButton(), Qt::LeftButton);
    qt::CDialogCommandList* list = form.commandList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->edit()->text(), "#Show");
    list->edit()->setText("#Show,Temps");
    list->move(40, 30);
    list->close();
    EXPECT_FALSE(list->isVisible());
    // Read back after closing instead of assuming 40, 30, so the test depends on the position
    // being kept and not on how the platform placed the window.
    const QPoint left = list->pos();
    QTest::mouseClick(form.listButton(), Qt::LeftButton);
    EXPECT_EQ(form.commandList(), list);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->pos(), left);
    EXPECT_EQ(list->edit()->text(), "#Show,Temps");
}

// Each axis is clamped by itself. With a 300 x 300 window in a 1000 x 700 area the largest left is
// 700 and the largest top is 400, so (-50, 650) becomes (0, 400).
TEST(PlaceCommandListTest, TheWindowStartsAtTheButtonInsideTheWorkArea) {
    const PanelRect area{0, 0, 1000, 700};
    const struct {
        PanelPoint button;
        PanelPoint want;
    } cases[] = {
        {{300, 200}, {300, 200}},   // fits
        {{-50, -20}, {0, 0}},       // left of and above the work area
        {{900, 650}, {700, 400}},   // would pass the right and bottom edges
        {{-50, 650}, {0, 400}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaceCommandList(c.button, 300, 300, area), c.want) << c.button.x << "," << c.button.y;
    // With no work area there is nothing to clamp against, so even a negative left comes back
    // unchanged.
    EXPECT_EQ(PlaceCommandList({-5, 900}, 300, 300, std::nullopt), (PanelPoint{-5, 900}));
}

TEST_F(ProcessFormTest, ScreenshotsInBothLanguages) {
    for (const char* language : {"en", "ja"}) {
        // Replaces the language from SetUp and has to come before the form is built, which takes
        // its texts in that language.
        setenv("CORVANE_LANGUAGE", language, 1);
        auto edited = line(std::string(language) == "ja" ? "日報を印刷" : "Print the report",
                           "#Copy Sheet Daily,#Print Book");
        edited->comment = std::string(language) == "ja" ? "朝 8 時に印刷します" : "Printed at 8 every morning";
        CProcessDialogModel model(args(edited, false));
        CDialogProcess form(model);
        const auto file = testing_support::saveScreenshot(form, std::string("report-panel-process-") + language);
        ASSERT_FALSE(file.empty());
        // Loading the file proves that it holds a readable picture and not merely that a path was
        // returned.
        EXPECT_FALSE(QImage(QString::fromStdString(file.string())).isNull());
    }
}

}  // namespace
