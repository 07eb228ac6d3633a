// The settings sheet of a device table: the page models' rules (dash forces width 1, ranges,
// nothing ticked, the drag of an entry, the at sign of a face, the font label) and the sheet
// offscreen (swatches pressed, messages keeping the sheet open, Apply then Cancel keeping Apply,
// a drop in the list) with screenshots of the four pages in both languages.
#include "unit_chart_fixture.h"

#include "unitchart/settings_pages.h"
#include "unitchart/strings.h"

#include "chartkit/browser_sheet.h"

#include "platform/message_box_recorder.h"
#include "testing_qt/offscreen_widgets.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>

namespace unitchart {
namespace {

using unitchart_test::ViewFixture;

// ---- models

TEST(LineSettingModelTest, DashForcesWidthOneAndSolidEnablesItAgain) {
    // Starts at 6, so that the forced width of 1 can be told from the default, which is also 1.
    SDrawSettingParams s(false);
    s.lineWidth = 6;
    CLineSettingModel m(s);
    EXPECT_TRUE(m.widthEnabled);
    m.PickStyle(kLineDash);
    EXPECT_EQ(m.width, 1);
    EXPECT_EQ(m.widthText, "1");
    EXPECT_FALSE(m.widthEnabled);
    // Solid enables the field again but does not bring back the 6: the dash has overwritten the
    // width.
    m.PickStyle(kLineSolid);
    EXPECT_TRUE(m.widthEnabled);
    EXPECT_EQ(m.width, 1);
    // With no line there is no width to edit, so the field is disabled as it is for a dash.
    m.PickStyle(kLineNone);
    EXPECT_FALSE(m.widthEnabled);
    EXPECT_TRUE(m.modified);
}

TEST(LineSettingModelTest, WidthOutsideOneToTenIsMessage103) {
    CLineSettingModel m(SDrawSettingParams(false));
    struct Case {
        const char* text;
        platform::UINT message;
    };
    // Message 0 means the text is accepted. Letters and an empty text give the same message as a
    // number out of range, and blanks around a number are ignored.
    for (Case c : {Case{"0", kMsgLineWidthRange}, Case{"11", kMsgLineWidthRange},
                   Case{"abc", kMsgLineWidthRange}, Case{"", kMsgLineWidthRange}, Case{"1", 0},
                   Case{"10", 0}, Case{" 7 ", 0}}) {
        SCOPED_TRACE(c.text);
        m.SetWidthText(c.text);
        EXPECT_EQ(m.Validate(), c.message);
    }
    SDrawSettingParams target(false);
    m.SetWidthText("0");
    // A refused Commit returns the message and leaves the target's width as it was.
    EXPECT_EQ(m.Commit(target), kMsgLineWidthRange);
    EXPECT_EQ(target.lineWidth, 1);
    m.SetWidthText("4");
    m.PickColor(0x00FF00);
    // Picking solid after typing 4 must not reset the width, unlike picking a dash, so 4 is what
    // Commit stores.
    m.PickStyle(kLineSolid);
    EXPECT_EQ(m.Commit(target), 0u);
    EXPECT_EQ(target.lineWidth, 4);
    EXPECT_EQ(target.lineColor, 0x00FF00u);
}

TEST(CharacterSettingModelTest, AnAtSignedFaceIsStoredWithoutItAndBadFontsAreRefused) {
    CCharacterSettingModel m(SDrawSettingParams(false));
    // Sizes come in tenths of a point, so 120 is stored as 12. A weight of 700 counts as bold.
    EXPECT_TRUE(m.TakeFont("@Noto Sans CJK JP", 120, true, 700));
    EXPECT_EQ(m.face, "Noto Sans CJK JP");
    EXPECT_EQ(m.size, 12);
    EXPECT_EQ(m.italic, 1);
    EXPECT_EQ(m.bold, 1);
    EXPECT_FALSE(m.TakeFont("", 100, false, 400));
    // Nothing is left of this face once the at sign is removed, so it is refused like an empty
    // one.
    EXPECT_FALSE(m.TakeFont("@", 100, false, 400));
    // 5 tenths is half a point, less than the smallest whole size.
    EXPECT_FALSE(m.TakeFont("Sans", 5, false, 400));
    // The refused calls must leave the last accepted font in place.
    EXPECT_EQ(m.face, "Noto Sans CJK JP");
    int measured = 0;
    SDrawSettingParams target(false);
    m.spacingText = "5";
    // Commit asks the callback for the character size of the font. The callback must already see
    // the new face, or the cells would be measured for the old one.
    ASSERT_EQ(m.Commit(target, [&](const SDrawSettingParams& s) {
        ++measured;
        EXPECT_EQ(s.faceName, "Noto Sans CJK JP");
        return std::make_pair(9, 15);
    }), 0u);
    EXPECT_EQ(measured, 1);
    EXPECT_EQ(target.faceName, "Noto Sans CJK JP");
    EXPECT_EQ(target.textSizeX, 9);
    // The spacing is added twice to the measured height: 15 + 2 * 5 = 25.
    EXPECT_EQ(target.textSizeY, 15 + 2 * 5);
    EXPECT_EQ(target.lineFeedSize, 5);
}

TEST(CharacterSettingModelTest, FontLabelAndRowSpacingRange) {
    // The label contains translated words such as "regular", so the language has to be fixed
    // before it is compared.
    setenv("CORVANE_LANGUAGE", "en", 1);
    CCharacterSettingModel m(SDrawSettingParams(false));
    m.TakeFont("Sans", 100, false, 400);
    EXPECT_EQ(m.FontLabel(), "Sans , regular , 10pt");
    m.TakeFont("Sans", 90, true, 700);
    EXPECT_EQ(m.FontLabel(), "Sans , italic bold , 9pt");
    unsetenv("CORVANE_LANGUAGE");
    // The accepted row spacing runs from 1 to 100, both ends included; text that is not a number
    // gets the same message.
    for (const char* bad : {"0", "101", "x"}) {
        m.spacingText = bad;
        EXPECT_EQ(m.Validate(), kMsgRowSpacingRange) << bad;
    }
    for (const char* good : {"1", "100"}) {
        m.spacingText = good;
        EXPECT_EQ(m.Validate(), 0u) << good;
    }
}

// The model starts with the title pair selected, and Select(false) switches to the data pair.
// Colours picked earlier stay with the pair that was selected then, and the data background, which
// is not picked, keeps its default.
TEST(CharacterSettingModelTest, TheColourRowsEditTheSelectedPair) {
    CCharacterSettingModel m(SDrawSettingParams(false));
    m.PickForeground(0x0000FF);
    m.PickBackground(0x00FFFF);
    m.Select(false);
    m.PickForeground(0x008000);
    EXPECT_EQ(m.titleText, 0x0000FFu);
    EXPECT_EQ(m.titleBack, 0x00FFFFu);
    EXPECT_EQ(m.dataText, 0x008000u);
    EXPECT_EQ(m.dataBack, 0xFFFFFFu);
}

// Four adjoining columns, each 5 wide, with only the third hidden. The one-letter titles let the
// tests read the order directly.
CUnitScopeData fourColumns() {
    CUnitScopeData d;
    d.columns = {{0x0200, 0, 5, 1, "a"}, {0x0300, 5, 5, 1, "b"}, {0x0400, 10, 5, 0, "c"},
                 {0x0800, 15, 5, 1, "d"}};
    return d;
}

TEST(DisplaySettingModelTest, TheFourthEntryDroppedOnTheFirstBecomesFirst) {
    CDisplaySettingModel m(fourColumns(), 10);
    // A drop moves the entry and shifts the others, it does not swap two: a b c d becomes d a b c.
    m.Drop(3, 0);
    ASSERT_EQ(m.columns.GetSize(), 4);
    EXPECT_EQ(m.columns.columns[0].title, "d");
    EXPECT_EQ(m.columns.columns[1].title, "a");
    EXPECT_EQ(m.columns.columns[2].title, "b");
    EXPECT_EQ(m.columns.columns[3].title, "c");
    // Moving down, the entry ends at the index it was dropped on: d a b c becomes a b d c. A swap
    // would have left a at index 1.
    m.Drop(0, 2);  // and back down
    EXPECT_EQ(m.columns.columns[2].title, "d");
    EXPECT_EQ(m.columns.columns[1].title, "b");
    const auto before = m.columns.columns;
    m.Drop(1, -1);  // outside every entry
    EXPECT_EQ(m.columns.columns, before);
}

TEST(DisplaySettingModelTest, NothingTickedIs106AndLinesOutsideOneToHundredAre105) {
    CDisplaySettingModel m(fourColumns(), 10);
    EXPECT_EQ(m.Validate(), 0u);
    for (int i = 0; i < 4; ++i) m.SetVisible(i, false);
    EXPECT_EQ(m.Validate(), kMsgNoParameter);
    // One column is shown again, so that the messages below can only come from the number of
    // lines.
    m.SetVisible(2, true);
    struct Case {
        const char* lines;
        platform::UINT message;
    };
    for (Case c : {Case{"0", kMsgLinesPerPageRange}, Case{"101", kMsgLinesPerPageRange},
                   Case{"-3", kMsgLinesPerPageRange}, Case{"1", 0}, Case{"100", 0}}) {
        SCOPED_TRACE(c.lines);
        m.linesText = c.lines;
        EXPECT_EQ(m.Validate(), c.message);
    }
    int windowLines = 10;
    SDrawSettingParams s(false);
    CUnitScopeData target;
    m.linesText = "7";
    // Commit writes the line count to two places, the window's own number and the stored settings,
    // and replaces the whole column set.
    ASSERT_EQ(m.Commit(windowLines, s, target), 0u);
    EXPECT_EQ(windowLines, 7);
    EXPECT_EQ(s.linePerPage, 7);
    EXPECT_EQ(target.columns, m.columns.columns);
}

// ---- the sheet offscreen

class SettingsSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs the application object before a widget is created, so this comes first.
        testing_support::offscreenApplication();
        chartkit::CBrowserDialog::SetDesktopRectForTest(&m_desktop);
    }
    // Runs after a failed assertion as well. The desktop, the dialog hooks and the language are
    // shared by the whole process, and the font hook refers to local variables of a test that has
    // ended, so none of them may reach the next test.
    void TearDown() override {
        chartkit::CBrowserDialog::SetDesktopRectForTest(nullptr);
        SetColorDialogHookForTest(nullptr);
        SetFontDialogHookForTest(nullptr);
        unsetenv("CORVANE_LANGUAGE");
    }
    // The dialog code is given a pointer to this rectangle, so it has to live until TearDown
    // withdraws it.
    chartkit::RECT m_desktop{0, 0, 1600, 1000};
};

// Controls carry their numeric id as object name. The search covers all descendants of the given
// widget, so pass a single page when an id occurs on several. A missing control is recorded as a
// failure and returned as null.
template <typename T>
T* child(QWidget* window, platform::UINT id) {
    auto* found = window->findChild<T*>(QString::number(id));
    EXPECT_NE(found, nullptr) << id;
    return found;
}

// Gives null when the modal window is not a settings sheet.
chartkit::CBrowserSheet* sheetOf(QWidget* w) {
    return dynamic_cast<chartkit::CBrowserSheet*>(w);
}

TEST_F(SettingsSheetTest, FourPagesInBothLanguagesAndOKAppliesToTheTable) {
    for (const char* language : {"en", "ja"}) {
        SCOPED_TRACE(language);
        // Set before the fixture is built, so that the table and the sheet start in this language.
        setenv("CORVANE_LANGUAGE", language, 1);
        ViewFixture v;
        v.addItems(12);
        v.attach();
        CUnitChartWnd& w = v.main();
        // Clears the mark left by building the table, so that the check at the end shows that OK
        // itself set it.
        v.framework->ClearModify();
        // Registered before the dialog is opened, because OnSetteingDialog returns only after the
        // sheet has closed. The clicks therefore have to run from inside the modal loop.
        testing_support::onNextModal([&](QWidget* modal) {
            chartkit::CBrowserSheet* sheet = sheetOf(modal);
            ASSERT_NE(sheet, nullptr);
            ASSERT_EQ(sheet->GetPageCount(), 4);
            EXPECT_EQ(sheet->windowTitle().toStdString(), unitchartStrings().text(kStrOption));
            const char* names[] = {"line", "character", "display", "graph"};
            for (int i = 0; i < 4; ++i) {
                sheet->SetActivePage(i);
                EXPECT_FALSE(testing_support::saveScreenshot(
                                 *sheet, std::string("unitchart-settings-") + names[i] + "-" + language)
                                 .empty());
            }
            // Control ids repeat across pages, as in separate dialog templates: look in one page.
            sheet->SetActivePage(0);
            QWidget* line = sheet->GetPage(0);
            // The current colour's swatch is pressed; picking another moves the press.
            EXPECT_TRUE(child<QToolButton>(line, kCtlLineColorFirst + 15)->isChecked());
            // This swatch stands for 0xFF0000, the colour expected in the settings after OK.
            child<QToolButton>(line, kCtlLineColorFirst + 5)->click();
            EXPECT_TRUE(child<QToolButton>(line, kCtlLineColorFirst + 5)->isChecked());
            EXPECT_FALSE(child<QToolButton>(line, kCtlLineColorFirst + 15)->isChecked());
            child<QToolButton>(line, 1053)->click();  // dash
            // The model's dash rule has to reach the controls too: the field is disabled and its
            // text becomes 1.
            EXPECT_FALSE(child<QLineEdit>(line, kCtlLineWidth)->isEnabled());
            EXPECT_EQ(child<QLineEdit>(line, kCtlLineWidth)->text(), "1");
            sheet->SetActivePage(3);
            child<QToolButton>(sheet->GetPage(3), kCtlBackColorFirst + 3)->click();  // warning: green
            // OK belongs to the sheet and not to a page, so it is searched from the sheet. It
            // applies the changes of both the line page and the graph page.
            child<QPushButton>(sheet, chartkit::kCtlSheetOK)->click();
        });
        // 0 means closed with OK; the test of Cancel below expects 1.
        EXPECT_EQ(v.display->OnSetteingDialog(0), 0u);
        EXPECT_EQ(w.GetSettings().lineMode, kLineDash);
        EXPECT_EQ(w.GetSettings().lineColor, 0xFF0000u);
        EXPECT_EQ(w.GetSettings().alarmColor, 0x00FF00u);
        EXPECT_TRUE(v.framework->IsModified());
    }
}

TEST_F(SettingsSheetTest, MessagesKeepTheSheetOpenAndApplyThenCancelKeepsApply) {
    ViewFixture v;
    v.addItems(12);
    v.attach();
    CUnitChartWnd& w = v.main();
    // Records message boxes, so the test can count them and read their texts without a user to
    // close them.
    platform::MessageBoxRecorder boxes;
    testing_support::onNextModal([&](QWidget* modal) {
        chartkit::CBrowserSheet* sheet = sheetOf(modal);
        ASSERT_NE(sheet, nullptr);
        sheet->SetActivePage(2);
        QWidget* page = sheet->GetPage(2);
        auto* list = child<QListWidget>(page, kCtlParameterList);
        // The list has a row for each column of the table, not for each of the 12 items.
        ASSERT_EQ(list->count(), 13);
        for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(Qt::Unchecked);
        child<QPushButton>(sheet, chartkit::kCtlSheetOK)->click();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, unitchartStrings().text(kMsgNoParameter));
        EXPECT_TRUE(sheet->isVisible());
        // Only the fourth column is ticked from here on, which is why a single visible column is
        // expected at the end.
        list->item(3)->setCheckState(Qt::Checked);
        auto* lines = child<QLineEdit>(page, kCtlLinesPerPage);
        for (const char* bad : {"0", "101"}) {
            lines->setText(bad);
            child<QPushButton>(sheet, chartkit::kCtlSheetApply)->click();
            EXPECT_EQ(boxes.shown().back().text, unitchartStrings().text(kMsgLinesPerPageRange));
            EXPECT_TRUE(sheet->isVisible());
        }
        // One message for the empty selection and one for each bad line count: 1 + 2 = 3.
        EXPECT_EQ(boxes.shown().size(), 3u);
        lines->setText("5");
        child<QPushButton>(sheet, chartkit::kCtlSheetApply)->click();
        // The count is unchanged, so the valid Apply showed no message.
        EXPECT_EQ(boxes.shown().size(), 3u);
        // Apply changes the table while the sheet is still open.
        EXPECT_EQ(w.GetLinesPerPage(), 5);
        // The fourth entry dragged onto the first (enter, then drop, as a drag delivers them).
        list->setCurrentRow(3);
        // visualItemRect is in viewport coordinates, so the events have to go to the viewport and
        // not to the list itself.
        const QPoint onFirst = list->visualItemRect(list->item(0)).center();
        QMimeData data;
        data.setData("application/x-qabstractitemmodeldatalist", QByteArray());  // the list's own format
        QDragEnterEvent enter(onFirst, Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(list->viewport(), &enter);
        QDropEvent drop(onFirst, Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(list->viewport(), &drop);
        // The list already shows the new order, while the display's columns still have the order
        // of the last Apply. That is why index 3 there names the entry now at the top.
        EXPECT_EQ(list->item(0)->text().toStdString(), v.display->GetColumns(0).columns[3].title);
        EXPECT_EQ(list->item(1)->text().toStdString(), v.display->GetColumns(0).columns[0].title);
        child<QPushButton>(sheet, chartkit::kCtlSheetCancel)->click();
    });
    // Cancel returns 1 even though an earlier Apply has changed the table.
    EXPECT_EQ(v.display->OnSetteingDialog(0), 1u);
    // Apply's lines and visibility stay; the drop after it was cancelled.
    EXPECT_EQ(v.display->GetSettings(0).linePerPage, 5);
    EXPECT_EQ(w.GetLinesPerPage(), 5);
    int shown = 0;
    // visible is 0 or 1, so the sum is the number of columns shown.
    for (const SUnitScopeColumn& c : v.display->GetColumns(0).columns) shown += c.visible;
    EXPECT_EQ(shown, 1);
    // The item name is still the first column, so the drop made after Apply has been discarded.
    EXPECT_EQ(v.display->GetColumns(0).columns[0].propertyId, chartkit::kPropItemName);
}

TEST_F(SettingsSheetTest, TheFontDialogsAnswerIsTakenWithoutItsAtSign) {
    setenv("CORVANE_LANGUAGE", "en", 1);
    ViewFixture v;
    v.addItems(3);
    v.attach();
    platform::MessageBoxRecorder boxes;
    // Answers the message about the bad font with OK, after which the font dialog is asked again.
    boxes.answerWith({platform::IDOK});
    int asked = 0;
    // Stands in for the font dialog: the answer is written into the arguments, and true means that
    // the user accepted it.
    SetFontDialogHookForTest([&](std::string& face, int& tenths, bool& italic, int& weight) {
        // First a size of 0 (message 102, asked again), then a vertical face.
        face = ++asked == 1 ? "Sans" : "@DejaVu Sans";
        // 0 tenths is refused; 120 tenths is the 12 points expected below.
        tenths = asked == 1 ? 0 : 120;
        italic = false;
        weight = 700;
        return true;
    });
    testing_support::onNextModal([&](QWidget* modal) {
        chartkit::CBrowserSheet* sheet = sheetOf(modal);
        sheet->SetActivePage(1);
        child<QPushButton>(sheet->GetPage(1), kCtlFontButton)->click();
        // The click returns only after both rounds, so the refused font and the accepted one are
        // already behind it.
        EXPECT_EQ(asked, 2);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, unitchartStrings().text(kMsgFontIncorrect));
        EXPECT_EQ(child<QLabel>(sheet->GetPage(1), kCtlFontLabel)->text(), "DejaVu Sans , bold , 12pt");
        child<QPushButton>(sheet, chartkit::kCtlSheetOK)->click();
    });
    EXPECT_EQ(v.display->OnSetteingDialog(0), 0u);
    EXPECT_EQ(v.display->GetSettings(0).faceName, "DejaVu Sans");
    EXPECT_EQ(v.display->GetSettings(0).faceSize, 12);
    EXPECT_EQ(v.display->GetSettings(0).bold, 1);
    // The row height has to follow the new font: its measured height plus the row spacing twice,
    // so a spacing of 3 adds 6.
    EXPECT_EQ(v.display->GetSettings(0).textSizeY,
              QFontMetrics(v.main().TableFont()).height() + 2 * v.display->GetSettings(0).lineFeedSize);
}

}  // namespace
}  // namespace unitchart
