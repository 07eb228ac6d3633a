// The Settings dialog offscreen, its child windows answered by typing and pressing their
// buttons: an empty file with caller groups, groups already in the file, add (append, insert,
// full grid), delete (first and only row), Edit's OK and Cancel with their provider flags, the
// Wizard's two sheets deleted by Cancel, rename propagation, Panel Layout written back, OK
// without a path, the mended flag 2 after a failed write, the minimum size and the screenshots.
// The editor's object is the test stand-in with scripted answers (tests/wizard/).
#include "report_panel_qt/bitmap_button.h"
#include "report_panel_qt/panel_layout_form.h"
#include "report_panel_qt/process_form.h"
#include "report_panel_qt/settings_form.h"

#include "report_panel/bitmap_button_layout.h"
#include "report_panel/panel_texts.h"
#include "report_panel/provider_wizard_driver.h"

#include "automation/class_registry.h"

#include "platform/message_box_recorder.h"
#include "platform/system_home.h"

#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include "../wizard/wizard_stand_in.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <fstream>
#include <set>
#include <sstream>

using namespace report_panel;
using report_panel::qt::CDialogPanelLayout;
using report_panel::qt::CDialogProcess;
using report_panel::qt::CDialogSettings;

namespace {

std::string crlf(std::initializer_list<std::string> values) {
    std::string text;
    for (const std::string& v : values) text += v + "\r\n";
    return text;
}

// The helpers share one path in the test's home. A second model in the same test therefore reads
// whatever the first dialog left in the file, and readFile() sees what OK wrote.
class SettingsFormTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        testing_support::offscreenApplication();
        // Captions and box texts are compared in English, so the language is set before a form
        // exists.
        setenv("CORVANE_LANGUAGE", "en", 1);
    }
    void TearDown() override {
        // Undone here because the variable would otherwise stay set for later tests in the
        // process.
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    static void registerEditor() { report_panel_test::registerWizardStandIn(); }
    static std::vector<std::string> calls() { return report_panel_test::wizardCalls(); }
    // Gives the name without creating the file, so a test that skips writeFile() starts with none.
    std::string path() const { return (home() / "settings.tmp").string(); }
    // Binary mode keeps the "\r\n" pairs exactly as crlf() made them. The temporary stream closes
    // with the statement, so a model made next reads the full text.
    void writeFile(const std::string& text) const { std::ofstream(path(), std::ios::binary) << text; }
    // Also binary, so that searches for "\r\n" meet the bytes the dialog wrote.
    std::string readFile() const {
        std::ifstream in(path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A model reading the test's file; provider sheets `known` exist.
    std::unique_ptr<CSettingsDialogModel> model(std::set<std::string> known = {}) const {
        // The form takes the model by reference, so a test must keep this pointer alive longer
        // than the form. Declaring the model first does that, as locals are destroyed in reverse
        // order.
        auto m = std::make_unique<CSettingsDialogModel>();
        m->SetProcessEditTemporary(path());
        // The set is captured by value because the callback is used after this function has
        // returned. With the default empty set, no sheet exists.
        m->setSheetExists([known](const std::string& n) { return known.count(n) > 0; });
        return m;
    }
    // Column 0 holds the line's name; the tests read column 1 for its command and column 2 for its
    // provider sheet.
    static std::vector<std::string> rows(const CDialogSettings& form) {
        std::vector<std::string> names;
        for (int i = 0; i < form.list()->topLevelItemCount(); ++i)
            names.push_back(form.list()->topLevelItem(i)->text(0).toStdString());
        return names;
    }
    // A failed ASSERT returns from this helper and not from the test, so a missing row is reported
    // and the test carries on with the selection it had.
    static void selectRow(CDialogSettings& form, int row) {
        QTreeWidgetItem* item = form.list()->topLevelItem(row);
        ASSERT_NE(item, nullptr);
        form.list()->setCurrentItem(item);
        item->setSelected(true);
    }
    static void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // The next command line dialog gets these texts and OK (Cancel when `ok` is false); a dialog
    // that stays open after OK is cancelled so the test goes on.
    static void answerProcess(CDialogSettings& form, QString name, QString command, bool ok = true) {
        // The hook runs later, inside the click that opens the child, so it copies the texts and
        // the choice instead of referring to arguments that are gone by then.
        form.setChildHook([=](QDialog* child) {
            auto* process = dynamic_cast<CDialogProcess*>(child);
            // A child of another kind is rejected, so an unexpected window cannot leave the test
            // waiting.
            if (process == nullptr) return child->reject();
            process->nameEdit()->clear();
            QTest::keyClicks(process->nameEdit(), name);
            process->commandEdit()->setText(command);
            click(ok ? process->okButton() : process->cancelButton());
            if (process->isVisible()) process->reject();
        });
    }
};

// No file is written first: building the form creates it, and the data starts with a 10 x 7 grid
// and the panel unused. The three "Temps" calls merge into one, so four calls give two groups and
// two lines.
TEST_F(SettingsFormTest, AnEmptyFileOpensWithTheCallerGroupsAsCommandLines) {
    auto m = model();
    for (const char* group : {"Temps", "Temps", "Temps", "Totals"}) m->AddGroupData(group, true);
    CDialogSettings form(*m);
    form.show();
    EXPECT_TRUE(std::filesystem::exists(path()));
    EXPECT_EQ(rows(form), (std::vector<std::string>{"Temps", "Totals"}));
    // A line made from a caller group has the group's name as its command as well.
    EXPECT_EQ(form.list()->topLevelItem(1)->text(1), "Totals");
    EXPECT_EQ(m->data().groups.count(), 2);
    EXPECT_EQ(m->data().grid.columns(), 10);
    EXPECT_EQ(m->data().grid.rows(), 7);
    EXPECT_FALSE(form.usePanelBox()->isChecked());
    EXPECT_FALSE(form.panelLayoutButton()->isEnabled());
    EXPECT_FALSE(form.autoRegisterBox()->isEnabled());
    EXPECT_FALSE(form.wizardButton()->isEnabled());
    // Checking the use-panel box enables the panel's controls.
    click(form.usePanelBox());
    EXPECT_TRUE(form.panelLayoutButton()->isEnabled());
    EXPECT_TRUE(form.autoRegisterBox()->isEnabled());
}

TEST_F(SettingsFormTest, CallerGroupsAlreadyInTheFileAddNeitherAGroupNorASecondLine) {
    // After the line count come four texts per line: name, command, provider sheet and comment.
    // Grid cells hold a line's index, or -1 when empty, so the 2 x 1 grid with "-1", "0" has a
    // free first cell and "Totals" in the second.
    writeFile(crlf({"Daily", "1", "1", "0", "0", "1", "1", "Totals", "#Print Book", "", "",
                    "1", "Temps", "2", "1", "-1", "0", "0"}));
    auto m = model();
    m->AddGroupData("Temps", true);   // already a group
    m->AddGroupData("Totals", true);  // a command line of that name exists
    m->AddGroupData("New", true);
    CDialogSettings form(*m);
    EXPECT_EQ(rows(form), (std::vector<std::string>{"Totals", "New"}));
    // "Totals" becomes a group even though its command line already exists; what is skipped is the
    // second line. That makes three groups but two lines.
    ASSERT_EQ(m->data().groups.count(), 3);
    EXPECT_EQ(m->data().groups.GetAt(1)->name, "Totals");
    // Auto-register is on in the file: the new line took the first empty used cell.
    ASSERT_TRUE(m->data().grid.At(0, 0));
    EXPECT_EQ(m->data().grid.At(0, 0)->name, "New");
    // The new line filled a free cell, so the grid did not have to grow.
    EXPECT_EQ(m->data().grid.columns(), 2);
}

// The selection decides where a new line goes. With none, "Second" goes to the end; with row 1
// selected, "Between" takes index 1 and pushes "Second" to index 2.
TEST_F(SettingsFormTest, AddAppendsWithoutASelectionInsertsBeforeOneAndSkipsAFullGrid) {
    registerEditor();
    writeFile(crlf({"Daily", "1", "1", "0", "0", "1", "1", "First", "#Show", "", "", "0", "1",
                    "1", "0", "0"}));
    auto m = model();
    CDialogSettings form(*m);
    form.show();
    // Set before the click, because the child is opened and answered while the click is being
    // handled.
    answerProcess(form, "Second", "#Hide");
    click(form.addButton());
    EXPECT_EQ(rows(form), (std::vector<std::string>{"First", "Second"}));
    selectRow(form, 1);
    answerProcess(form, "Between", "#Close");
    click(form.addButton());
    EXPECT_EQ(rows(form), (std::vector<std::string>{"First", "Between", "Second"}));
    // The 1 x 1 grid is full: the new lines are listed, not placed.
    EXPECT_EQ(m->data().grid.At(0, 0)->name, "First");
    // A cancelled add leaves nothing behind.
    answerProcess(form, "Dropped", "#Close", false);
    click(form.addButton());
    EXPECT_EQ(rows(form).size(), 3u);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(SettingsFormTest, DeletingTheFirstRowSelectsTheNewFirstAndTheOnlyRowLeavesNone) {
    // The 2 x 1 grid lists "1", "0": "B" is in the first cell and "A" in the second, the reverse
    // of the list order. This lets the test tell a cell from a row.
    writeFile(crlf({"Daily", "1", "1", "0", "0", "0", "2", "A", "#Show", "", "", "B", "#Hide", "",
                    "", "0", "2", "1", "1", "0", "0"}));
    auto m = model();
    CDialogSettings form(*m);
    form.show();
    platform::MessageBoxRecorder boxes;
    selectRow(form, 0);
    // No comes first: both rows and the selection must survive it, so the second click asks about
    // "A" again.
    boxes.answerWith({platform::IDNO});
    click(form.deleteButton());
    EXPECT_EQ(rows(form).size(), 2u);
    boxes.answerWith({platform::IDYES});
    click(form.deleteButton());
    ASSERT_EQ(boxes.shown().size(), 2u);
    // The recorder keeps the refused question too, so the second question is at index 1.
    EXPECT_EQ(boxes.shown()[1].text, "OK to delete \"A\"?");
    EXPECT_EQ(boxes.shown()[1].flags & platform::MB_YESNO, platform::MB_YESNO);
    EXPECT_EQ(rows(form), (std::vector<std::string>{"B"}));
    // "B" moved up to row 0 and was selected by the dialog, which is why the next delete needs no
    // selectRow().
    EXPECT_EQ(m->selectedRow(), 0);
    EXPECT_TRUE(form.list()->topLevelItem(0)->isSelected());
    // The layout's cell of "A" is empty, "B" keeps its cell.
    EXPECT_FALSE(m->data().grid.At(1, 0));
    EXPECT_EQ(m->data().grid.At(0, 0)->name, "B");
    boxes.answerWith({platform::IDYES});
    click(form.deleteButton());
    EXPECT_TRUE(rows(form).empty());
    // -1 stands for no selection, and without a selected row the Wizard button is disabled.
    EXPECT_EQ(m->selectedRow(), -1);
    EXPECT_FALSE(form.wizardButton()->isEnabled());
}

// The sheets start with flags 3, 1 and 2. Edit's OK clears bit 1, giving 2, 0 and 2, and deletes
// nothing. Edit's Cancel deletes the sheets that carry the bit, "One" and "Two", and leaves
// "Three".
TEST_F(SettingsFormTest, EditOkClearsBitOneAndEditCancelDeletesTheSheetsCarryingIt) {
    registerEditor();
    writeFile(crlf({"Daily", "1", "1", "0", "0", "0", "1", "A", "#Show", "", "", "0", "1", "1",
                    "0", "3", "3", "One", "1", "Two", "2", "Three"}));
    {
        auto m = model();
        CDialogSettings form(*m);
        selectRow(form, 0);
        answerProcess(form, "A2", "#Hide");
        click(form.editButton());
        EXPECT_EQ(rows(form), (std::vector<std::string>{"A2"}));
        EXPECT_EQ(form.list()->topLevelItem(0)->text(1), "#Hide");
        ASSERT_EQ(m->data().providerSheets.count(), 3);
        EXPECT_EQ(m->data().providerSheets.GetAt(0)->flags, 2);
        EXPECT_EQ(m->data().providerSheets.GetAt(1)->flags, 0);
        EXPECT_TRUE(calls().empty());
    }
    {
        // The Settings dialog above was never accepted, so the file is unchanged and this model
        // starts again from flags 3, 1 and 2.
        auto m = model();
        CDialogSettings form(*m);
        selectRow(form, 0);
        answerProcess(form, "A2", "#Hide", false);
        click(form.editButton());
        EXPECT_EQ(rows(form), (std::vector<std::string>{"A"}));
        ASSERT_EQ(m->data().providerSheets.count(), 1);
        EXPECT_EQ(m->data().providerSheets.GetAt(0)->name, "Three");
        // Last to first.
        EXPECT_EQ(calls(), (std::vector<std::string>{"DeleteProviderSheet Two", "DeleteProviderSheet One"}));
    }
}

// Each wizard run adds a sheet that carries flag 2. Cancel goes by that flag, so "Kept", loaded
// with flags 0, stays while both new sheets go.
TEST_F(SettingsFormTest, CancelAfterTheWizardMadeTwoSheetsDeletesBoth) {
    registerEditor();
    writeFile(crlf({"Daily", "1", "1", "0", "0", "0", "2", "A", "#Show", "", "", "B", "#Hide", "",
                    "", "0", "1", "1", "0", "1", "0", "Kept"}));
    auto m = model();
    CDialogSettings form(*m);
    form.show();
    selectRow(form, 0);
    EXPECT_EQ(form.wizardButton()->text(), "Wizard");
    click(form.wizardButton());
    selectRow(form, 1);
    click(form.wizardButton());
    EXPECT_EQ(form.list()->topLevelItem(0)->text(2), "Daily sheet");
    EXPECT_EQ(form.list()->topLevelItem(1)->text(2), "Daily sheet 2");
    // The caption follows the selected line: it changes once that line has a provider sheet.
    EXPECT_EQ(form.wizardButton()->text(), "Distributor Settings");
    ASSERT_EQ(m->data().providerSheets.count(), 3);
    // 14 is 8 + 4 + 2, so flag 2 is set. New sheets go after the loaded one, which puts the first
    // of them at index 1.
    EXPECT_EQ(m->data().providerSheets.GetAt(1)->flags, 14);
    EXPECT_TRUE(form.isVisible());
    click(form.cancelButton());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(m->result(), kSettingsNotWritten);
    ASSERT_EQ(m->data().providerSheets.count(), 1);
    EXPECT_EQ(m->data().providerSheets.GetAt(0)->name, "Kept");
    // A wizard run gets the action name, starts, and then hands the line's command to the sheet
    // just made. Cancel deletes in the reverse order of making.
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "ActionName Daily", "ProviderWizardStart",
                           "SetCommandStyring #Show | Daily sheet",
                           "ActionName Daily", "ProviderWizardStart",
                           "SetCommandStyring #Hide | Daily sheet 2",
                           "DeleteProviderSheet Daily sheet 2", "DeleteProviderSheet Daily sheet"}));
}

TEST_F(SettingsFormTest, RenamingASheetInTheEditorRenamesItEverywhereAndAnUnknownSheetIsShown) {
    registerEditor();
    writeFile(crlf({"Daily", "1", "1", "0", "0", "0", "3", "A", "#Show", "Line", "", "B", "#Hide",
                    "Line", "", "C", "#Close", "Gone", "", "0", "1", "1", "0", "1", "8", "Line"}));
    // "Gone" counts as existing although the file lists just "Line" as a provider sheet, so its
    // refusal comes later, from the wizard click.
    auto m = model({"Line", "Gone"});
    m->AddWorkSheetData("Sheet1");
    // A worksheet with the provider sheet's name shows that the rename reaches this list as well.
    m->AddWorkSheetData("Line");
    CDialogSettings form(*m);
    form.show();
    // Row 1 is edited, but row 0 names the same sheet, so both rows must show the new name.
    selectRow(form, 1);
    click(form.wizardButton());
    EXPECT_EQ(form.list()->topLevelItem(0)->text(2), "Line renamed");
    EXPECT_EQ(form.list()->topLevelItem(1)->text(2), "Line renamed");
    EXPECT_EQ(m->data().providerSheets.GetAt(0)->name, "Line renamed");
    EXPECT_EQ(m->worksheets().GetAt(1)->name, "Line renamed");
    platform::MessageBoxRecorder boxes;
    selectRow(form, 2);
    click(form.wizardButton());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "The designated Provider Sheet is not registered.");
    EXPECT_EQ(boxes.shown()[0].flags & platform::MB_TOPMOST, platform::MB_TOPMOST);
    EXPECT_TRUE(form.isVisible());
    // The refused line keeps its sheet name, so the user can still see which sheet was meant.
    EXPECT_EQ(form.list()->topLevelItem(2)->text(2), "Gone");
}

// The file holds a 3 x 2 grid at 40, 50. The panel is shrunk to 2 x 1 and moved, and closing it
// must put the new grid size and position into the model.
TEST_F(SettingsFormTest, PanelLayoutWritesTheGridAndThePositionBack) {
    writeFile(crlf({"Daily", "1", "1", "40", "50", "0", "1", "A", "#Show", "", "", "0", "3", "2",
                    "0", "-1", "-1", "-1", "-1", "-1", "0"}));
    auto m = model();
    CDialogSettings form(*m);
    form.show();
    ASSERT_TRUE(form.panelLayoutButton()->isEnabled());
    form.setChildHook([](QDialog* child) {
        auto* panel = dynamic_cast<CDialogPanelLayout*>(child);
        if (panel == nullptr) return child->reject();
        const PanelGeometry g = PanelGeometry::standard();
        // The sizes come from the panel's own geometry, so the window fits exactly 2 columns and 1
        // row without pixel numbers in the test.
        panel->resize(g.clientWidthFor(2), g.clientHeightFor(1));
        panel->move(120, 90);
        panel->close();
    });
    click(form.panelLayoutButton());
    EXPECT_EQ(m->data().grid.columns(), 2);
    EXPECT_EQ(m->data().grid.rows(), 1);
    EXPECT_EQ(m->data().panelX, 120);
    EXPECT_EQ(m->data().panelY, 90);
    EXPECT_TRUE(form.isVisible());
    click(form.okButton());
    EXPECT_EQ(m->result(), kSettingsWritten);
    // The two numbers are searched for with their line ends, so 120 and 90 must be whole lines in
    // this order.
    EXPECT_NE(readFile().find("\r\n120\r\n90\r\n"), std::string::npos);
}

// A missing path does not stop the dialog from opening or from merging the caller groups. It is OK
// that needs the path, and its failure leaves the result as not written.
TEST_F(SettingsFormTest, OkWithoutAPathShowsString37AndTheDialogStays) {
    auto m = std::make_unique<CSettingsDialogModel>();
    m->AddGroupData("Temps", true);
    CDialogSettings form(*m);
    form.show();
    EXPECT_EQ(rows(form), (std::vector<std::string>{"Temps"}));
    platform::MessageBoxRecorder boxes;
    click(form.okButton());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Failed to open the temporary data file.");
    EXPECT_EQ(boxes.shown()[0].flags & platform::MB_ICONEXCLAMATION, platform::MB_ICONEXCLAMATION);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(m->result(), kSettingsNotWritten);
}

// OK used to clear flag 2 before a write that then failed, so a later Cancel kept the sheets
// made in this dialog.
TEST_F(SettingsFormTest, AFailedWriteKeepsFlagTwoSoCancelStillDeletesTheSheets) {
    registerEditor();
    // No lines are needed here, just two sheets: 14 contains flag 2 and 8 does not, so Cancel must
    // tell them apart.
    writeFile(crlf({"Daily", "1", "1", "0", "0", "0", "0", "0", "1", "1", "0", "2", "14", "Made",
                    "8", "Older"}));
    auto m = model();
    CDialogSettings form(*m);
    form.show();
    // The file's folder goes away: the write fails.
    const std::filesystem::path moved = home() / "gone";
    std::filesystem::create_directories(moved);
    // Changed after the form has loaded its data. "gone" exists but its subfolder "x" is never
    // made, so the write cannot open the file.
    m->SetProcessEditTemporary((moved / "x" / "settings.tmp").string());
    platform::MessageBoxRecorder boxes;
    click(form.okButton());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(form.isVisible());
    // 12 here would mean that the flag was cleared before the write had succeeded.
    EXPECT_EQ(m->data().providerSheets.GetAt(0)->flags, 14);
    click(form.cancelButton());
    EXPECT_EQ(calls(), (std::vector<std::string>{"DeleteProviderSheet Made"}));
    ASSERT_EQ(m->data().providerSheets.count(), 1);
    EXPECT_EQ(m->data().providerSheets.GetAt(0)->name, "Older");
}

TEST_F(SettingsFormTest, OkWritesFlagTwoClearedAndAFileErrorAtStartEndsTheDialog) {
    writeFile(crlf({"Daily", "1", "0", "0", "0", "0", "0", "0", "1", "1", "0", "1", "14", "Made"}));
    {
        auto m = model();
        CDialogSettings form(*m);
        form.show();
        QTest::keyClick(form.list(), Qt::Key_Return);  // Enter acts as OK
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(m->result(), kSettingsWritten);
        // 14 - 2 = 12: a successful write clears flag 2 and keeps the others. The file must hold
        // the cleared value as well, so that a later dialog does not take the sheet for one of its
        // own.
        EXPECT_EQ(m->data().providerSheets.GetAt(0)->flags, 12);
        EXPECT_NE(readFile().find("\r\n12\r\nMade\r\n"), std::string::npos);
    }
    {
        auto m = std::make_unique<CSettingsDialogModel>();
        m->SetProcessEditTemporary(home().string());  // a folder: opens, cannot be read
        m->AddGroupData("Temps", true);
        // Has to exist before the form, because the constructor reads the file and shows the box
        // itself.
        platform::MessageBoxRecorder boxes;
        CDialogSettings form(*m);
        ASSERT_EQ(boxes.shown().size(), 1u);
        // rfind with position 0 tests for a prefix. What follows the colon is left open, as it may
        // differ between systems.
        EXPECT_EQ(boxes.shown()[0].text.rfind("Failed to open the temporary data file. : ", 0), 0u);
        EXPECT_FALSE(form.initialised());
        // After a failed start exec() returns at once; if it opened the dialog, the test would
        // wait here.
        EXPECT_EQ(form.exec(), QDialog::Rejected);
        EXPECT_EQ(m->data().commandLines.count(), 0);  // the caller groups were not merged
    }
}

// Growing the window by 100 x 60 shows how each widget is tied: the list takes up both amounts, OK
// moves by both, and Add moves sideways without moving down.
TEST_F(SettingsFormTest, TheInitialSizeIsTheSmallestAndTheListGrows) {
    auto m = model();
    CDialogSettings form(*m);
    form.show();
    const QSize initial = form.size();
    EXPECT_EQ(form.minimumSize(), initial);
    const QRect list = form.list()->geometry();
    const QRect ok = form.okButton()->geometry();
    const QRect add = form.addButton()->geometry();
    form.resize(initial.width() + 100, initial.height() + 60);
    // Lets pending resize and layout events run before the positions are read.
    QApplication::processEvents();
    EXPECT_EQ(form.list()->geometry().size(), list.size() + QSize(100, 60));
    EXPECT_EQ(form.okButton()->geometry(), ok.translated(100, 60));
    EXPECT_EQ(form.addButton()->geometry(), add.translated(100, 0));
    EXPECT_EQ(form.usePanelBox()->geometry().topLeft(), QPoint(392, 28));
}

// The bitmap is centred across: (90 - 32) / 2 = 29. Its top is 32 - 23 = 9, from half the button's
// height less half of bitmap plus text, without the gap of 3. The gap counts below the bitmap: 9 +
// 32 + 3 = 44 for the text. A press adds 1 to left and top of both.
TEST(BitmapButtonLayoutTest, TheBitmapSitsAboveTheTextAndAPressShiftsBoth) {
    const BitmapButtonLayout up = LayOutBitmapButton(90, 64, 32, 32, 15, 3, false);
    EXPECT_EQ(up.bitmap, (PanelRect{29, 9, 32, 32}));  // 32 - (47 / 2 = 23)
    EXPECT_EQ(up.textLine, (PanelRect{0, 44, 90, 15}));
    const BitmapButtonLayout down = LayOutBitmapButton(90, 64, 32, 32, 15, 3, true);
    EXPECT_EQ(down.bitmap, (PanelRect{30, 10, 32, 32}));
    EXPECT_EQ(down.textLine.left, 1);
    EXPECT_EQ(down.textLine.top, 45);
}

TEST_F(SettingsFormTest, ScreenshotsWithRowsInBothLanguages) {
    for (const char* language : {"en", "ja"}) {
        // Set before the model and form are made, so that their texts come out in this language.
        setenv("CORVANE_LANGUAGE", language, 1);
        const bool ja = std::string(language) == "ja";
        writeFile(crlf({"Daily", "1", "1", "0", "0", "1", "3", ja ? "日報を印刷" : "Print report",
                        "#Print Book", "", ja ? "朝 8 時に印刷" : "Printed every morning",
                        ja ? "新しいブック" : "New Book", "#Copy Book", "Line A", "",
                        "Temps", "Temps", "", "", "1", "Temps", "2", "2", "0", "1", "2", "-1", "0"}));
        auto m = model({"Line A"});
        CDialogSettings form(*m);
        // Row 1 is the line with a provider sheet, so the button shows its other caption, which is
        // checked below in both languages.
        selectRow(form, 1);
        const auto file = testing_support::saveScreenshot(form, std::string("report-panel-settings-") + language);
        ASSERT_FALSE(file.empty());
        const QImage image(QString::fromStdString(file.string()));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(form.wizardButton()->text(), ja ? "配信元の設定" : "Distributor Settings");
        EXPECT_TRUE(form.addButton()->ownerDrawn());
    }
}

}  // namespace
