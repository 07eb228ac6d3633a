// The panel window offscreen: swaps by drag, the picker's "(Do not set)", the size written back
// after shrinking, the assign toggle, labels of 18 and 19 bytes with "&", the runtime window's
// buttons, menu and close, the drop-down picker; screenshots of each mode in both languages.
#include "report_panel_qt/drop_list.h"
#include "report_panel_qt/panel_layout_form.h"

#include "report_panel/panel_texts.h"

#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include "../command_line_maker.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdlib>

using namespace report_panel;
using report_panel::qt::CDialogDropList;
using report_panel::qt::CDialogPanelLayout;
using report_panel::qt::CPanelButton;

using report_panel_test::line;

namespace {

class PanelFormTest : public testing_support::SystemHomeTest {
protected:
    // The language is fixed to English because the tests compare English texts and the English
    // button font; the screenshot test overrides it itself.
    void SetUp() override {
        SystemHomeTest::SetUp();
        testing_support::offscreenApplication();
        setenv("CORVANE_LANGUAGE", "en", 1);
    }
    void TearDown() override {
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    // Sends a press without a release, which is all the picker needs to open.
    static void press(QWidget* w, Qt::MouseButton button) {
        QTest::mousePress(w, button, {}, w->rect().center());
    }
    // A left drag from one button to another: the release reaches the pressed button, as in Qt.
    static void drag(CPanelButton* from, CPanelButton* to) {
        QTest::mousePress(from, Qt::LeftButton, {}, from->rect().center());
        // Qt keeps sending mouse events to the button that was pressed, so the target's centre is
        // converted to global coordinates and back into those of the source. The resulting point
        // lies outside the source button whenever the two differ.
        const QPoint over = from->mapFromGlobal(to->mapToGlobal(to->rect().center()));
        QTest::mouseRelease(from, Qt::LeftButton, {}, over);
    }
    // Runs `action` on the panel's open picker once it is shown.
    static void onPicker(CDialogPanelLayout& form, std::function<void(CDialogDropList*)> action) {
        // Polls because the press that opens the picker does not return until the picker closes;
        // onPicker therefore has to be called before that press. The form owns the timer, so it is
        // cleaned up even if no picker ever opens.
        auto* timer = new QTimer(&form);
        // The action is captured by value because it runs after onPicker has returned. The form is
        // captured by reference and must still exist then; as the connection's context object it
        // also ends the connection when destroyed.
        QObject::connect(timer, &QTimer::timeout, &form, [&form, timer, action] {
            if (CDialogDropList* picker = form.openPicker(); picker != nullptr && picker->isVisible()) {
                // Stopped before the action runs, so events processed during the action cannot
                // start it a second time. The timer is deleted later because its own signal is
                // still being delivered.
                timer->stop();
                timer->deleteLater();
                action(picker);
            }
        });
        timer->start(10);
    }
};

TEST_F(PanelFormTest, ArrangeDragSwapsTwoCellsAndAPressDoesNotClickTheButton) {
    CCommandLineList list;
    list.Add(line("A"));
    list.Add(line("B"));
    CPanelGrid grid;
    // Coordinates are column first, then row, both from zero: (3, 2) is the fourth column of the
    // third row.
    grid.Set(0, 0, list.GetAt(0));
    grid.Set(3, 2, list.GetAt(1));
    CPanelLayoutModel model(&list, nullptr, &grid, "Daily", PanelMode::ArrangeMode);
    CDialogPanelLayout form(model);
    form.show();
    int clicks = 0;
    // Counts clicks on the source button. A drag consists of a press and a release, and the button
    // must neither turn them into a click nor remain pressed down.
    QObject::connect(form.button(0, 0), &QPushButton::clicked, [&] { ++clicks; });
    drag(form.button(0, 0), form.button(3, 2));
    EXPECT_EQ(grid.At(0, 0)->name, "B");
    EXPECT_EQ(grid.At(3, 2)->name, "A");
    EXPECT_EQ(form.button(0, 0)->escapedLabel(), "B");
    EXPECT_EQ(form.button(3, 2)->escapedLabel(), "A");
    EXPECT_FALSE(form.button(0, 0)->isDown());
    EXPECT_EQ(clicks, 0);
    // Dropping a button on itself must leave the cell filled; it holds "B" since the first swap.
    drag(form.button(0, 0), form.button(0, 0));  // the same cell: nothing
    EXPECT_EQ(grid.At(0, 0)->name, "B");
}

TEST_F(PanelFormTest, RightClickPicksACommandLineAndDoNotSetEmptiesTheCell) {
    CCommandLineList list;
    list.Add(line("Morning"));
    list.Add(line("Evening"));
    CPanelGrid grid;
    grid.Set(1, 1, list.GetAt(0));
    CPanelLayoutModel model(&list, nullptr, &grid, "Daily", PanelMode::ArrangeMode);
    CDialogPanelLayout form(model);
    form.show();
    std::vector<std::string> offered;
    // The picker puts "(Do not set)" in row 0, so command line i is in row i + 1. Row 2 is
    // therefore "Evening", index 1 in the list.
    onPicker(form, [&](CDialogDropList* picker) {
        // The texts are copied out as strings so they can be compared after the picker has closed.
        for (int i = 0; i < picker->list()->count(); ++i)
            offered.push_back(picker->list()->item(i)->text().toStdString());
        QListWidget* shown = picker->list();
        QTest::mouseClick(shown->viewport(), Qt::LeftButton, {},
                          shown->visualItemRect(shown->item(2)).center());
    });
    // Returns once the picker has closed, so the checks below see the finished choice.
    press(form.button(4, 0), Qt::RightButton);
    EXPECT_EQ(offered, (std::vector<std::string>{"(Do not set)", "Morning", "Evening"}));
    ASSERT_NE(grid.At(4, 0), nullptr);
    EXPECT_EQ(grid.At(4, 0)->name, "Evening");
    EXPECT_EQ(form.button(4, 0)->escapedLabel(), "Evening");
    // This cell starts with "Morning". Picking row 0 has to clear both the grid cell and the
    // button's label.
    onPicker(form, [&](CDialogDropList* picker) {
        QListWidget* shown = picker->list();
        QTest::mouseClick(shown->viewport(), Qt::LeftButton, {},
                          shown->visualItemRect(shown->item(0)).center());
    });
    press(form.button(1, 1), Qt::RightButton);
    EXPECT_EQ(grid.At(1, 1), nullptr);
    EXPECT_EQ(form.button(1, 1)->escapedLabel(), "");
    // Escape picks nothing.
    onPicker(form, [&](CDialogDropList* picker) { QTest::keyClick(picker, Qt::Key_Escape); });
    press(form.button(4, 0), Qt::RightButton);
    EXPECT_EQ(grid.At(4, 0)->name, "Evening");
}

// An empty list must not open a picker holding only "(Do not set)". No onPicker is installed, so
// the press has to return by itself.
TEST_F(PanelFormTest, RightClickWithoutCommandLinesOpensNothing) {
    CCommandLineList list;
    CPanelGrid grid;
    CPanelLayoutModel model(&list, nullptr, &grid, "Daily", PanelMode::ArrangeMode);
    CDialogPanelLayout form(model);
    form.show();
    press(form.button(0, 0), Qt::RightButton);  // would block in the picker if one opened
    EXPECT_EQ(form.openPicker(), nullptr);
    EXPECT_EQ(grid.At(0, 0), nullptr);
}

TEST_F(PanelFormTest, ShrinkingToFourByThreeAndClosingLeavesTheGridAtFourByThree) {
    CCommandLineList list;
    CPanelGrid grid;
    CPanelLayoutModel model(&list, nullptr, &grid, "Daily", PanelMode::ArrangeMode);
    model.SetPanelPosition(40, 50);
    CDialogPanelLayout form(model);
    form.show();
    // A grid whose size was never set opens at the full 10 columns by 7 rows.
    EXPECT_EQ(form.size(), QSize(model.geometry().clientWidthFor(10),
                                 model.geometry().clientHeightFor(7)));
    form.resize(model.geometry().clientWidthFor(4), model.geometry().clientHeightFor(3));
    // Lets the resize reach the form before the visibility checks.
    QApplication::processEvents();
    // Four columns and three rows leave indexes 0 to 3 and 0 to 2. So (3, 2) is the last visible
    // button, (4, 0) lies in the first hidden column and (0, 3) in the first hidden row.
    EXPECT_TRUE(form.button(3, 2)->isVisible());
    EXPECT_FALSE(form.button(4, 0)->isVisible());
    EXPECT_FALSE(form.button(0, 3)->isVisible());
    form.move(70, 90);
    // Closing writes the number of visible columns and rows to the grid and the window position to
    // the model.
    form.close();
    EXPECT_EQ(grid.columns(), 4);
    EXPECT_EQ(grid.rows(), 3);
    // Compared with the position the form reports, not with 70 and 90, so an adjustment by the
    // window system does not fail the test.
    EXPECT_EQ(model.GetPanelPosition(), (PanelPoint{form.x(), form.y()}));
    // The window's size limits are one cell and the whole 10 x 7 grid.
    EXPECT_EQ(form.minimumSize(), QSize(model.geometry().clientWidthFor(1),
                                        model.geometry().clientHeightFor(1)));
}

TEST_F(PanelFormTest, AssignClickPlacesTheLineThenEmptiesTheCellAndOtherLinesAreDisabled) {
    auto current = line("Mine");
    auto other = line("Other");
    CPanelGrid grid;
    grid.Set(2, 0, other);
    // Assign mode works on one current line and gets no list; arrange mode is the reverse, with a
    // list and no current line.
    CPanelLayoutModel model(nullptr, current, &grid, "Daily", PanelMode::AssignMode);
    CDialogPanelLayout form(model);
    form.show();
    // A cell taken by a different line cannot be clicked, so assigning "Mine" can never overwrite
    // "Other".
    EXPECT_FALSE(form.button(2, 0)->isEnabled());
    QTest::mouseClick(form.button(0, 1), Qt::LeftButton);
    // Compares the line itself, not just its name: the cell must hold the very line given to the
    // model.
    EXPECT_EQ(grid.At(0, 1), current);
    EXPECT_EQ(form.button(0, 1)->escapedLabel(), "Mine");
    // The second click on the same cell takes the line out again, so the button has to stay
    // enabled after the first.
    QTest::mouseClick(form.button(0, 1), Qt::LeftButton);
    EXPECT_EQ(grid.At(0, 1), nullptr);
    EXPECT_EQ(form.button(0, 1)->escapedLabel(), "");
}

TEST_F(PanelFormTest, LabelsKeepTheirAmpersandAndAreTopAlignedFromNineteenBytes) {
    CCommandLineList list;
    list.Add(line("Print & Close"));
    list.Add(line(std::string(18, 'x')));
    list.Add(line(std::string(19, 'y')));
    CPanelGrid grid;
    // Fills row 0 from column 0 to 2 in list order, so the column number in the checks is also the
    // list index.
    for (int i = 0; i < 3; ++i) grid.Set(i, 0, list.GetAt(i));
    CPanelLayoutModel model(&list, nullptr, &grid, "Daily", PanelMode::ArrangeMode);
    CDialogPanelLayout form(model);
    // The form is never shown here: labels, alignment and font must be set by the constructor.
    EXPECT_EQ(form.button(0, 0)->escapedLabel(), "Print && Close");
    // The accessible name keeps the single ampersand, while the label used for painting carries
    // the doubled one.
    EXPECT_EQ(form.button(0, 0)->accessibleName().toStdString(), "Print & Close");
    EXPECT_EQ(form.button(0, 0)->text(), "");  // painted, never a mnemonic
    EXPECT_FALSE(form.button(1, 0)->topAligned());
    EXPECT_TRUE(form.button(2, 0)->topAligned());
    EXPECT_EQ(form.button(0, 0)->font().family().toStdString(), "Arial");
    EXPECT_EQ(form.button(0, 0)->font().pointSizeF(), 8.0);
}

TEST_F(PanelFormTest, RuntimePanelHasJustItsButtonsSendsClicksAndMenuAndOnlyHidesOnClose) {
    // The constructor with only a name makes a runtime panel, which is filled through
    // SetRuntimeCell and needs neither a grid nor a command line list.
    CPanelLayoutModel model("Daily");
    model.SetRuntimeGridSize(3, 2);
    model.SetRuntimeCell(1, 0, "Start", "#Copy Book", "");
    model.SetRuntimeCell(2, 1, "Print", "#Print Book", "");
    CDialogPanelLayout form(model);
    std::vector<std::string> sent;
    form.setCommandSender([&](const std::string& text) { sent.push_back(text); });
    int buttons = 0;
    // Scans the full 10 by 7 range although the panel is 3 by 2, so button() must return null for
    // empty cells and for positions outside the panel as well.
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 10; ++c) buttons += form.button(c, r) != nullptr;
    EXPECT_EQ(buttons, 2);
    EXPECT_EQ(form.size(), QSize(model.clientWidth(), model.clientHeight()));
    EXPECT_EQ(form.windowTitle(), "Daily");
    form.show();
    // The cell's command text is sent, not its label: "#Print Book" and not "Print".
    QTest::mouseClick(form.button(2, 1), Qt::LeftButton);
    // Menu actions are found by their number as object name. Their order here is the order of
    // "#Show", "#Hide" and "#Close" in the expected list.
    for (const char* id : {"32773", "32774", "32775", "32776"})
        form.menu()->findChild<QAction*>(id)->trigger();
    EXPECT_EQ(sent, (std::vector<std::string>{"#Print Book", "#Show", "#Hide", "#Close"}));
    // These two entries act on the window itself: 32772 hides it and 32771 shows it again.
    form.menu()->findChild<QAction*>("32772")->trigger();
    EXPECT_FALSE(form.isVisible());
    form.menu()->findChild<QAction*>("32771")->trigger();
    EXPECT_TRUE(form.isVisible());
    // While the model is not ending, closing only hides the window, and its dialog result stays 0.
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), 0);
    // The form looks at the model when it is closed, so the flag takes effect after construction.
    // From then on close() is accepted and returns true.
    model.SetEnding(true);
    form.show();
    EXPECT_TRUE(form.close());
}

TEST_F(PanelFormTest, APanelPartlyOffTheWorkAreaIsMovedInsideWhenShown) {
    CCommandLineList list;
    CPanelGrid grid;
    grid.SetSize(2, 2);
    CPanelLayoutModel model(&list, nullptr, &grid, "Daily", PanelMode::ArrangeMode);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The top left corner is placed 10 pixels from the bottom right of the work area, so nearly
    // all of the panel would be off it without the correction.
    model.SetPanelPosition(area.right() - 10, area.bottom() - 10);
    CDialogPanelLayout form(model);
    form.show();
    QApplication::processEvents();
    // The frame is checked, not just the client area, so title bar and borders have to fit too.
    EXPECT_LE(form.frameGeometry().right(), area.right());
    EXPECT_LE(form.frameGeometry().bottom(), area.bottom());
    EXPECT_GE(form.x(), area.left());
}

TEST_F(PanelFormTest, DropListWithoutTextsIsOnePixelHighAndNearTheEdgeStaysInside) {
    CTextArray none;
    CDialogDropList empty(none);
    // Scheduled before Run, which blocks until the list closes. Without the cancel() in the
    // callback, Run would wait for a choice that an empty list cannot offer.
    QTimer::singleShot(50, &empty, [&] {
        // The height is the visible rows times the row height plus one pixel, so zero rows leave
        // 1.
        EXPECT_EQ(empty.list()->height(), 1);
        empty.cancel();
    });
    EXPECT_EQ(empty.Run(10, 10), qt::kDropCancelled);
    EXPECT_EQ(empty.pickedIndex(), -1);

    CTextArray texts;
    // Thirty texts exceed the limit of 20 rows set below, so the height must follow the limit:
    // with 17-pixel rows it would be 20 * 17 + 1 = 341 and not 511.
    for (int i = 0; i < 30; ++i) texts.Add("Text " + std::to_string(i));
    CDialogDropList list(texts);
    list.setMaxVisibleRows(20);
    list.SetWidth(120);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QTimer::singleShot(50, &list, [&] {
        // Run is asked to open 5 pixels from the corner, where a list 120 wide cannot fit, so it
        // has to move left and up.
        EXPECT_LE(list.frameGeometry().right(), area.right());
        EXPECT_LE(list.frameGeometry().bottom(), area.bottom());
        EXPECT_EQ(list.list()->height(), 20 * list.list()->sizeHintForRow(0) + 1);
        QTest::mouseClick(list.list()->viewport(), Qt::LeftButton, {},
                          list.list()->visualItemRect(list.list()->item(3)).center());
    });
    EXPECT_EQ(list.Run(area.right() - 5, area.bottom() - 5), qt::kDropPicked);
    // The index counts from zero in the order the texts were added, so this is "Text 3".
    EXPECT_EQ(list.pickedIndex(), 3);
}

TEST_F(PanelFormTest, ScreenshotsOfEachModeInBothLanguages) {
    for (const char* language : {"en", "ja"}) {
        setenv("CORVANE_LANGUAGE", language, 1);
        CCommandLineList list;
        for (const char* name : {"Morning report", "Print & Close", "日報を印刷する", "Show"})
            list.Add(line(name, "#Show"));
        // Becomes index 4, after the four names of the loop; index 3 is "Show".
        list.Add(line("A rather long command name", "#Hide"));
        CPanelGrid grid;
        // The size comes before the cells; (3, 2), filled last, is the bottom right corner of a 4
        // by 3 grid.
        grid.SetSize(4, 3);
        grid.Set(0, 0, list.GetAt(0));
        grid.Set(1, 0, list.GetAt(1));
        grid.Set(2, 1, list.GetAt(2));
        grid.Set(3, 2, list.GetAt(4));
        {
            // Each mode has its own block, so its form and model are gone before the next mode
            // starts. Within a block the model is declared first and therefore outlives the form
            // that uses it.
            CPanelLayoutModel model(&list, nullptr, &grid, "Daily", PanelMode::ArrangeMode);
            CDialogPanelLayout form(model);
            form.resize(model.clientWidth(), model.clientHeight());
            auto file = testing_support::saveScreenshot(
                form, std::string("report-panel-arrange-") + language);
            ASSERT_FALSE(file.empty());
            EXPECT_FALSE(QImage(QString::fromStdString(file.string())).isNull());
        }
        {
            // The current line "Show" is not on the grid, so the four filled cells all belong to
            // other lines and are pictured disabled.
            CPanelLayoutModel model(nullptr, list.GetAt(3), &grid, "Daily", PanelMode::AssignMode);
            CDialogPanelLayout form(model);
            form.resize(model.clientWidth(), model.clientHeight());
            EXPECT_FALSE(testing_support::saveScreenshot(
                             form, std::string("report-panel-assign-") + language).empty());
        }
        {
            // The runtime panel takes nothing from the grid above. Its cells cover an ampersand, a
            // Japanese label and a label long enough to be top aligned.
            CPanelLayoutModel model("日報 Daily");
            model.SetRuntimeGridSize(3, 2);
            model.SetRuntimeCell(1, 0, "Start & go", "#Show", "");
            model.SetRuntimeCell(2, 1, "日報を印刷する", "#Print Book", "");
            model.SetRuntimeCell(0, 1, "A rather long command name", "#Close", "");
            CDialogPanelLayout form(model);
            EXPECT_FALSE(testing_support::saveScreenshot(
                             form, std::string("report-panel-runtime-") + language).empty());
        }
    }
}

}  // namespace
