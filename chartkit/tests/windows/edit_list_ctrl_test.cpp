// The in-place editing list typed into offscreen: phase order across cells, rejected edits with
// Enter and Tab, read-only cells, the ends of the list, scrolling, combo boxes, row swaps and
// moves, column tags, and screenshots of a cell being edited.
#include "chartkit/edit_list_ctrl.h"

#include "testing_qt/offscreen_widgets.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace chartkit {
namespace {

// Columns: name (edit box), kind (drop-down list), note (read-only), value (edit box, "bad"
// rejected). Every notification is logged as "<phase> <row> <column>".
class DeviceList : public CEditListCtrl {
public:
    // Three rows named D0, D10 and D20. The item data 100 to 102 identifies a row after it has
    // been swapped or moved.
    DeviceList() {
        InsertColumn(0, "Name", 0, 120);
        InsertColumn(1, "Type", 0, 110);
        InsertColumn(2, "Note", 0, 110);
        InsertColumn(3, "Value", 0, 110);
        for (int r = 0; r < 3; ++r) {
            InsertItem(r, ("D" + std::to_string(r * 10)).c_str());
            SetItemText(r, 1, "BIN");
            SetItemText(r, 2, "fixed");
            SetItemText(r, 3, std::to_string(r));
            SetItemData(r, 100 + r);
        }
        // The columns add up to 450 pixels, so at this width every cell of a row is visible and
        // can be clicked.
        setMinimumSize(480, 150);
        resize(520, 200);
    }
    // Phase 1 chooses the editor through the reference parameters. Column 2 gets none, which makes
    // it read-only. The value 7 in extra has to come back unchanged in the later phases that
    // receive it.
    int OnBeginCellEdit(int& item, int& subitem, DWORD& kind, DWORD& extra) override {
        log("1", item, subitem);
        kind = subitem == 1 ? kEditorDropList : subitem == 2 ? kEditorNone : kEditorEdit;
        extra = 7;
        return 1;
    }
    // The entries are added here, when the combo box already exists but before the user sees a
    // choice; the list then selects the cell's present text among them.
    int OnComboBoxOpened(QComboBox* combo, int item, int subitem, DWORD extra) override {
        log("2", item, subitem);
        EXPECT_EQ(extra, 7u);
        combo->addItems({"BIN", "BCD", "HEX"});
        return 1;
    }
    int OnEditBoxOpened(QLineEdit*, int item, int subitem) override {
        log("2", item, subitem);
        return 1;
    }
    // Phase 3 decides about the text: 0 rejects it and the cell keeps its old content, 1 lets it
    // be written.
    int OnEditBoxEnd(QLineEdit*, int item, int subitem, const char* text) override {
        log("3", item, subitem);
        return std::string(text) == "bad" ? 0 : 1;
    }
    int OnComboBoxEnd(QComboBox*, int item, int subitem, const char*) override {
        log("3", item, subitem);
        return 1;
    }
    int OnEndCellEdit(int item, int subitem, const char*, DWORD extra) override {
        log("4", item, subitem);
        EXPECT_EQ(extra, 7u);
        return 1;
    }
    // The log in call order; tests compare it whole, so a missing, extra or misplaced notification
    // fails.
    std::vector<std::string> phases;

private:
    void log(const char* phase, int item, int subitem) {
        phases.push_back(std::string(phase) + " " + std::to_string(item) + " " +
                         std::to_string(subitem));
    }
};

// Null when no editor is open or when the open one is a combo box.
QLineEdit* editBox(CEditListCtrl& list) {
    return qobject_cast<QLineEdit*>(list.GetEditor());
}

class EditListTest : public ::testing::Test {
protected:
    // The list must be shown and laid out before click() can ask for the rectangle of a cell.
    void SetUp() override {
        list.show();
        QApplication::processEvents();
    }
    void click(int row, int column) {
        const QRect cell = list.visualRect(list.model()->index(row, column));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
    }
    // The application exists before the list is made.
    struct Application {
        // Members are constructed in the order of their declaration. This one has to stay above
        // the list, because a widget cannot be created without a QApplication.
        Application() { testing_support::offscreenApplication(); }
    } m_application;
    DeviceList list;
};

TEST_F(EditListTest, AClickOnAnotherCellEndsTheOldEditFirst) {
    click(0, 0);
    ASSERT_NE(editBox(list), nullptr);
    QTest::keyClicks(editBox(list), "W5");
    click(1, 3);
    // Phases 3 and 4 of the old cell come before phase 1 of the new one, so the new edit begins
    // only when the old text is stored.
    const std::vector<std::string> expected = {"1 0 0", "2 0 0", "3 0 0", "4 0 0", "1 1 3",
                                               "2 1 3"};
    EXPECT_EQ(list.phases, expected);
    EXPECT_EQ(list.GetItemText(0, 0), "W5");
    EXPECT_EQ(list.GetCurrentItem(), 1);
    EXPECT_EQ(list.GetCurrentSubItem(), 3);
}

TEST_F(EditListTest, ARejectedEditKeepsTheTextEnterReopensAndTabMovesOn) {
    list.BeginEdit(0, 3);
    ASSERT_NE(editBox(list), nullptr);
    editBox(list)->setText("bad");
    QTest::keyClick(editBox(list), Qt::Key_Return);
    EXPECT_EQ(list.GetItemText(0, 3), "0");
    EXPECT_EQ(list.GetLastCheckResult(), 0);
    ASSERT_NE(editBox(list), nullptr) << "Enter reopens the rejected cell";
    EXPECT_EQ(list.GetCurrentItem(), 0);
    EXPECT_EQ(list.GetCurrentSubItem(), 3);
    // The reopened editor starts a new edit, so the bad text is entered again to see how Tab
    // treats a rejection: it moves on where Enter stays.
    editBox(list)->setText("bad");
    QTest::keyClick(editBox(list), Qt::Key_Tab);
    EXPECT_EQ(list.GetItemText(0, 3), "0");
    EXPECT_EQ(list.GetCurrentItem(), 1);
    EXPECT_EQ(list.GetCurrentSubItem(), 0) << "Tab moves on to the next row's first cell";
    // An accepted Enter goes down the column.
    list.BeginEdit(0, 3);
    editBox(list)->setText("12");
    QTest::keyClick(editBox(list), Qt::Key_Return);
    EXPECT_EQ(list.GetItemText(0, 3), "12");
    EXPECT_EQ(list.GetCurrentItem(), 1);
    EXPECT_EQ(list.GetCurrentSubItem(), 3);
}

TEST_F(EditListTest, ReadOnlyCellsAreSkippedAndTheEndsGiveMinusOne) {
    list.BeginEdit(0, 1);
    ASSERT_NE(qobject_cast<QComboBox*>(list.GetEditor()), nullptr);
    QTest::keyClick(list.GetEditor(), Qt::Key_Tab);
    // From column 1 the move asks column 2, gets no editor and goes on to column 3 in the same
    // row.
    EXPECT_EQ(list.GetCurrentSubItem(), 3) << "the note column opens no editor";
    list.BeginEdit(2, 3);
    ASSERT_NE(list.GetEditor(), nullptr);
    // Row 2, column 3 is the last cell. A move past either end closes the editor and returns -1
    // instead of wrapping around.
    EXPECT_EQ(list.MoveNextCell(), -1);
    EXPECT_EQ(list.GetEditor(), nullptr);
    EXPECT_EQ(list.GetEditorKind(), kEditorNone);
    list.BeginEdit(0, 0);
    EXPECT_EQ(list.MovePrevCell(), -1);
    EXPECT_EQ(list.GetEditor(), nullptr);
    // Shift+Tab goes back over the read-only cell.
    list.BeginEdit(1, 3);
    QTest::keyClick(editBox(list), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(list.GetCurrentItem(), 1);
    EXPECT_EQ(list.GetCurrentSubItem(), 1);
}

TEST_F(EditListTest, ADropDownListWritesTheChosenEntry) {
    list.BeginEdit(1, 1);
    auto* combo = qobject_cast<QComboBox*>(list.GetEditor());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), "BIN");
    // Index 2 is "HEX"; the cell receives it only when EndEdit runs.
    combo->setCurrentIndex(2);
    EXPECT_TRUE(list.EndEdit());
    EXPECT_EQ(list.GetItemText(1, 1), "HEX");
}

TEST_F(EditListTest, ScrollingEndsTheEditFirst) {
    // 40 rows do not fit into a height of 200 pixels, which gives the vertical scroll bar a range
    // to move in.
    for (int r = 3; r < 40; ++r) list.InsertItem(r, ("D" + std::to_string(r * 10)).c_str());
    list.BeginEdit(0, 0);
    editBox(list)->setText("X1");
    // Drops phases 1 and 2 of BeginEdit so that only what the scrolling causes is compared.
    list.phases.clear();
    list.verticalScrollBar()->setValue(5);
    EXPECT_EQ(list.GetEditor(), nullptr);
    EXPECT_EQ(list.GetItemText(0, 0), "X1");
    const std::vector<std::string> expected = {"3 0 0", "4 0 0"};
    EXPECT_EQ(list.phases, expected);
}

TEST_F(EditListTest, SwapsAndMovesKeepTextsDataAndSelection) {
    EXPECT_EQ(list.SwapRows(0, 2), 0);
    EXPECT_EQ(list.GetItemText(0, 0), "D20");
    EXPECT_EQ(list.GetItemData(0), 102u);
    EXPECT_EQ(list.GetItemData(2), 100u);
    // Rows run from 0 to 2, so row 3 is refused with 1; a successful swap returns 0.
    EXPECT_EQ(list.SwapRows(0, 3), 1);
    list.clearSelection();
    // After the swap the data reads 102, 101, 100. The selected row 1 holds 101, and that value is
    // followed through the moves below.
    list.selectionModel()->select(list.model()->index(1, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list.MoveSelectedUp();
    EXPECT_EQ(list.GetItemData(0), 101u);
    EXPECT_TRUE(list.selectionModel()->isRowSelected(0, QModelIndex()));
    list.MoveSelectedUp();  // a selected row 0 stops the move
    EXPECT_EQ(list.GetItemData(0), 101u);
    // The first move takes 101 from row 0 to row 1, the second to row 2, and the third has nowhere
    // to go.
    list.MoveSelectedDown();
    list.MoveSelectedDown();
    list.MoveSelectedDown();  // the last row stops it
    EXPECT_EQ(list.GetItemData(2), 101u);
    EXPECT_EQ(list.GetItemText(2, 0), "D10");
}

TEST(EditListColumnsTest, NoColumnNoEditAndTagsGrow) {
    testing_support::offscreenApplication();
    CEditListCtrl list;
    list.BeginEdit(0, 0);
    EXPECT_EQ(list.GetEditor(), nullptr);
    // Tags do not need existing columns. Storing tag 20 makes room up to that index with zeros in
    // the gaps, and an index beyond the stored ones reads as 0.
    list.SetColumnTag(20, 5);
    EXPECT_EQ(list.GetColumnTag(20), 5u);
    EXPECT_EQ(list.GetColumnTag(17), 0u);
    EXPECT_EQ(list.GetColumnTag(40), 0u);
    list.InsertColumn(0, "A", 0, 100);
    list.InsertColumn(1, "B", 0, 100);
    list.InsertColumn(2, "C", 0, 100);
    list.resize(250, 100);
    list.show();
    QApplication::processEvents();
    // Three columns of 100 pixels need 300, more than the 250 available.
    EXPECT_LT(list.GetVisibleColumnCount(), 3);
    list.DeleteAllColumns();
    EXPECT_EQ(list.GetColumnCount(), 0);
    EXPECT_EQ(list.GetVisibleColumnCount(), 0);
}

// A callback receives every notification instead of the virtual operations.
int g_callbacks = 0;
// The callback is a plain function that can capture nothing, so it reports through globals, and
// the test resets the counter first.
DWORD g_callbackContext = 0;
int CountingCallback(SEditListNotify* n, DWORD context) {
    ++g_callbacks;
    g_callbackContext = context;
    // The begin phase has to name an editor here, since the virtual that would otherwise choose
    // one is not called.
    if (n->phase == kPhaseBegin) n->kind = kEditorEdit;
    return 1;
}

TEST_F(EditListTest, ACallbackTakesEveryPhase) {
    g_callbacks = 0;
    list.SetNotifyCallback(CountingCallback, 55);
    list.BeginEdit(0, 2);  // the virtual would refuse column 2
    ASSERT_NE(editBox(list), nullptr);
    EXPECT_TRUE(list.EndEdit());
    // One call each for begin, editor opened, editor end and cell end. The empty phase log shows
    // that no virtual ran beside them.
    EXPECT_EQ(g_callbacks, 4);
    EXPECT_EQ(g_callbackContext, 55u);
    EXPECT_TRUE(list.phases.empty());
}

TEST_F(EditListTest, ScreenshotsWhileEditing) {
    for (const char* language : {"en", "ja"}) {
        setenv("CORVANE_LANGUAGE", language, 1);
        list.BeginEdit(1, 3);
        editBox(list)->setText(std::string(language) == "en" ? "125" : "値125");
        EXPECT_FALSE(testing_support::saveScreenshot(list, std::string("chartkit-edit-list-") +
                                                               language)
                         .empty());
        // Closes the editor so that the pass for the next language opens a new one.
        list.EndEdit();
    }
    unsetenv("CORVANE_LANGUAGE");
}

}  // namespace
}  // namespace chartkit
