// The in-place editing list: the four-phase notification, begin and end of an edit under a
// process-wide end guard, the key table and the four moves.
#include "chartkit/edit_list_ctrl.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

namespace chartkit {

namespace {

// Ending an edit moves the focus, which can end it again: one end at a time in the process.
bool& endGuard() {
    // A function-local static, so lists of different windows share the one flag. EndEdit reads and
    // sets it through the returned reference.
    static bool running = false;
    return running;
}

constexpr int kColumnTagStep = 16;
constexpr int kComboDropRows = 20;

}  // namespace

CEditListCtrl::CEditListCtrl(QWidget* parent) : QTableWidget(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Qt's own cell editors are switched off, which leaves BeginEdit as the way to open an editor
    // and keeps the notification phases in force.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    setColumnCount(0);
}

CEditListCtrl::~CEditListCtrl() = default;

// Picks the pointer by m_kind and serves as the test for an open edit. While EndEdit is closing,
// both pointers are null though m_kind is still set, so the answer is then null too.
QWidget* CEditListCtrl::GetEditor() const {
    if (m_kind == kEditorEdit) return m_edit;
    if (m_kind == kEditorCombo || m_kind == kEditorDropList) return m_combo;
    return nullptr;
}

// ---- columns and rows

int CEditListCtrl::InsertColumn(int index, const char* title, int, int width, int) {
    // An index out of range appends: with 3 columns both -1 and 9 become 3. The returned index is
    // the one really used.
    if (index < 0 || index > m_columnCount) index = m_columnCount;
    insertColumn(index);
    setHorizontalHeaderItem(index, new QTableWidgetItem(QString::fromUtf8(title)));
    if (width != -1) setColumnWidth(index, width);
    ++m_columnCount;
    return index;
}

bool CEditListCtrl::DeleteColumn(int index) {
    if (index < 0 || index >= m_columnCount) return false;
    removeColumn(index);
    --m_columnCount;
    return true;
}

void CEditListCtrl::DeleteAllColumns() {
    while (m_columnCount > 0) DeleteColumn(0);
}

// A row out of range appends, and a null text counts as empty. The loop gives each cell an item;
// the text itself needs column 0 to exist, since SetItemText ignores cells outside the table.
int CEditListCtrl::InsertItem(int row, const char* text) {
    if (row < 0 || row > rowCount()) row = rowCount();
    insertRow(row);
    for (int c = 0; c < columnCount(); ++c) setItem(row, c, new QTableWidgetItem);
    SetItemText(row, 0, text != nullptr ? text : "");
    return row;
}

void CEditListCtrl::SetItemText(int row, int column, const std::string& text) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
    if (item(row, column) == nullptr) setItem(row, column, new QTableWidgetItem);
    item(row, column)->setText(QString::fromStdString(text));
}

std::string CEditListCtrl::GetItemText(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell != nullptr ? cell->text().toStdString() : std::string();
}

// The value sits on the item of column 0, so it needs at least one column and travels with the row
// in SwapRows. A row without a value reads back as 0.
void CEditListCtrl::SetItemData(int row, DWORD data) {
    if (row < 0 || row >= rowCount() || columnCount() == 0) return;
    if (item(row, 0) == nullptr) setItem(row, 0, new QTableWidgetItem);
    item(row, 0)->setData(Qt::UserRole, data);
}

DWORD CEditListCtrl::GetItemData(int row) const {
    const QTableWidgetItem* cell = item(row, 0);
    return cell != nullptr ? cell->data(Qt::UserRole).toUInt() : 0;
}

int CEditListCtrl::SwapRows(int a, int b) {
    if (a < 0 || b < 0 || a >= rowCount() || b >= rowCount()) return 1;
    QItemSelectionModel* selection = selectionModel();
    const bool selectedA = selection->isRowSelected(a, QModelIndex());
    const bool selectedB = selection->isRowSelected(b, QModelIndex());
    // Both items are taken out before either is put back, because setItem deletes the item it
    // replaces.
    for (int c = 0; c < columnCount(); ++c) {
        QTableWidgetItem* first = takeItem(a, c);
        QTableWidgetItem* second = takeItem(b, c);
        setItem(a, c, second);
        setItem(b, c, first);
    }
    // The selection goes with the rows.
    auto mark = [&](int row, bool selected) {
        selection->select(model()->index(row, 0), (selected ? QItemSelectionModel::Select
                                                            : QItemSelectionModel::Deselect) |
                                                      QItemSelectionModel::Rows);
    };
    mark(a, selectedB);
    mark(b, selectedA);
    return 0;
}

// Goes from the top so that a block keeps its order. With B and C selected in A B C D, row 1 swaps
// first to B A C D, then row 2 to B C A D. Going upwards would swap B with C and tear the block
// apart.
void CEditListCtrl::MoveSelectedUp() {
    for (int row = 0; row < rowCount(); ++row) {
        if (!selectionModel()->isRowSelected(row, QModelIndex())) continue;
        // A selected first row is met before a swap is made, so in that case nothing moves.
        if (row == 0) break;
        SwapRows(row, row - 1);
    }
}

void CEditListCtrl::MoveSelectedDown() {
    for (int row = rowCount() - 1; row >= 0; --row) {
        if (!selectionModel()->isRowSelected(row, QModelIndex())) continue;
        // SwapRows refuses a target past the last row. The loop starts at the bottom, so a
        // selected last row stops the move before it has begun.
        if (SwapRows(row, row + 1) != 0) break;
    }
}

void CEditListCtrl::SetNotifyCallback(EditListCallback callback, DWORD context) {
    m_callback = callback;
    m_context = context;
}

void CEditListCtrl::SetColumnTag(int column, DWORD value) {
    if (column < 0) return;
    if (column >= static_cast<int>(m_columnTags.size())) {
        // The vector grows in whole steps of 16 with new entries at 0: column 15 needs 16 entries,
        // column 20 needs (20 / 16 + 1) * 16 = 32.
        m_columnTags.resize((column / kColumnTagStep + 1) * kColumnTagStep, 0);
    }
    m_columnTags[column] = value;
}

DWORD CEditListCtrl::GetColumnTag(int column) const {
    if (column < 0 || column >= static_cast<int>(m_columnTags.size())) return 0;
    return m_columnTags[column];
}

int CEditListCtrl::GetVisibleColumnCount() const {
    if (m_columnCount == 0) return 0;
    int sum = 0;
    for (int c = 0; c < m_columnCount; ++c) {
        sum += columnWidth(c);
        if (sum > viewport()->width()) return c - 1;
    }
    return m_columnCount;
}

int CEditListCtrl::GetWidthInUnits(int unit) const {
    return unit > 0 ? viewport()->width() / unit : 0;
}

void CEditListCtrl::EnsureCellVisible(int row, int column) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
    scrollTo(model()->index(row, column), QAbstractItemView::EnsureVisible);
}

// ---- notification

int CEditListCtrl::notify(SEditListNotify& record) {
    // The handler answers by changing the record in place, so callers read the kind, cell or
    // replacement back from it. Of the return values EndEdit uses the one of the check phase; the
    // other phases ignore theirs.
    return OnEditNotify(&record, m_context);
}

int CEditListCtrl::OnEditNotify(SEditListNotify* n, DWORD context) {
    // A callback takes over completely: the virtual handlers are not called, and m_notifiedColumn
    // and m_lastCheck keep their old values.
    if (m_callback != nullptr) return m_callback(n, context);
    m_notifiedColumn = n->subitem;
    switch (n->phase) {
    case kPhaseBegin: {
        const int r = OnBeginCellEdit(n->item, n->subitem, n->kind, n->extra);
        viewport()->update();
        return r;
    }
    case kPhaseOpened:
        if (n->kind == kEditorEdit) return OnEditBoxOpened(m_edit, n->item, n->subitem);
        if (n->kind == kEditorCombo || n->kind == kEditorDropList) {
            return OnComboBoxOpened(m_combo, n->item, n->subitem, n->extra);
        }
        return 1;
    case kPhaseCheck: {
        int r = 1;
        if (n->kind == kEditorEdit) r = OnEditBoxEnd(m_edit, n->item, n->subitem, n->text);
        if (n->kind == kEditorCombo || n->kind == kEditorDropList) {
            r = OnComboBoxEnd(m_combo, n->item, n->subitem, n->text);
        }
        m_lastCheck = r;
        return r;
    }
    case kPhaseEnded: {
        const int r = OnEndCellEdit(n->item, n->subitem, n->text, n->extra);
        viewport()->update();
        return r;
    }
    default:
        return 1;
    }
}

// The rectangle is in viewport coordinates. The editors are children of the viewport, so they can
// use it as it is.
QRect CEditListCtrl::cellRect(int row, int column) const {
    return visualRect(model()->index(row, column));
}

// Closes an open edit, asks the handler in the begin phase which editor the cell gets, and opens
// it. The record starts with kEditorNone, so a cell whose handler picks nothing stays closed; the
// moves detect that through GetEditor.
void CEditListCtrl::BeginEdit(int row, int column) {
    EndEdit();
    if (row < 0 || row >= rowCount() || column >= m_columnCount || column < 0) return;
    // Scrolling has to come before the editor opens, as scrollContentsBy ends an open edit and the
    // cell's rectangle changes with the scroll position.
    EnsureCellVisible(row, column);
    m_text = m_firstText = GetItemText(row, column);
    m_notify = SEditListNotify{};
    m_notify.phase = kPhaseBegin;
    m_notify.kind = kEditorNone;
    m_notify.item = row;
    m_notify.subitem = column;
    m_notify.text = m_text.c_str();
    notify(m_notify);
    // The handler may redirect the edit by changing the cell in the record. The text is then read
    // again from the new cell, and a replacement text overrides either one.
    if (m_notify.item != row || m_notify.subitem != column) {
        m_text = GetItemText(m_notify.item, m_notify.subitem);
    }
    if (m_notify.replacement != nullptr) m_text = m_notify.replacement;
    const DWORD kind = m_notify.kind;
    if (kind == kEditorEdit || kind == kEditorCombo || kind == kEditorDropList) {
        m_row = m_notify.item;
        m_column = m_notify.subitem;
        selectRow(m_row);
        if (kind == kEditorEdit) {
            openEditBox();
        } else {
            openComboBox(kind == kEditorCombo);
        }
    }
    m_kind = kind == kEditorEdit || kind == kEditorCombo || kind == kEditorDropList ? kind
                                                                                    : kEditorNone;
}

void CEditListCtrl::openEditBox() {
    if (GetEditor() != nullptr) return;
    const QRect cell = cellRect(m_row, m_column);
    m_edit = new QLineEdit(viewport());
    m_edit->setObjectName(QString::number(kInPlaceEditorId));
    m_edit->setFont(font());
    m_edit->setText(QString::fromStdString(m_text));
    // The box overlaps its cell: a cell at top 40 with height 20 gets a box at top 38 with height
    // 23, so it ends at 61 instead of 60.
    m_edit->setGeometry(cell.left(), cell.top() - 2, cell.width(), cell.height() + 3);
    m_edit->installEventFilter(this);
    m_edit->show();
    // Set before the opened phase so that GetEditor already returns the box while the handler
    // runs.
    m_kind = kEditorEdit;
    SEditListNotify opened = m_notify;
    opened.phase = kPhaseOpened;
    opened.kind = kEditorEdit;
    opened.editor = m_edit;
    // m_text may have been replaced since the begin phase, which would leave the copied pointer
    // stale, so it is taken anew.
    opened.text = m_text.c_str();
    notify(opened);
    m_edit->setFocus();
    m_edit->selectAll();
}

void CEditListCtrl::openComboBox(bool editable) {
    if (GetEditor() != nullptr) return;
    const QRect cell = cellRect(m_row, m_column);
    m_combo = new QComboBox(viewport());
    m_combo->setObjectName(QString::number(kInPlaceEditorId));
    m_combo->setEditable(editable);
    m_combo->setFont(font());
    m_combo->setMaxVisibleItems(kComboDropRows);
    m_combo->setGeometry(cell.left(), cell.top() - 2, cell.width(), cell.height() + 3);
    m_kind = editable ? kEditorCombo : kEditorDropList;
    SEditListNotify opened = m_notify;
    opened.phase = kPhaseOpened;
    // Both combo forms report kEditorCombo in this phase; the difference stays in m_kind and comes
    // back in the check and ended phases.
    opened.kind = kEditorCombo;
    opened.editor = m_combo;
    opened.text = m_text.c_str();
    notify(opened);
    if (opened.replacement != nullptr) m_text = opened.replacement;
    const QString text = QString::fromStdString(m_text);
    if (editable) {
        m_combo->setEditText(text);
        m_combo->lineEdit()->selectAll();
        // In the editable form the keys go to the inner line edit, so the filter sits there. The
        // drop list is filtered on the combo box itself.
        m_combo->lineEdit()->installEventFilter(this);
        m_combo->show();
        m_combo->lineEdit()->setFocus();
    } else {
        // Takes the first item that begins with the text: Min among Max, Minimum, Min/max selects
        // index 1. With no match the current item stays.
        for (int i = 0; i < m_combo->count(); ++i) {
            if (m_combo->itemText(i).startsWith(text)) {
                m_combo->setCurrentIndex(i);
                break;
            }
        }
        m_combo->installEventFilter(this);
        m_combo->show();
        m_combo->setFocus();
    }
}

// Reads the editor, asks the check phase, closes the editor, reports the ended phase and then
// stores the text. A refusal also closes the editor but leaves the cell as it was. The result is
// true with no edit open, and false on a refusal or while another end is running.
bool CEditListCtrl::EndEdit() {
    QWidget* editor = GetEditor();
    if (editor == nullptr) return true;
    if (endGuard()) return false;
    endGuard() = true;
    std::string entered = m_kind == kEditorEdit ? m_edit->text().toStdString()
                                                : m_combo->currentText().toStdString();
    SEditListNotify check = m_notify;
    check.phase = kPhaseCheck;
    check.item = m_row;
    check.subitem = m_column;
    check.editor = editor;
    check.kind = m_kind;
    check.text = entered.c_str();
    check.replacement = nullptr;
    const bool accepted = notify(check) != 0;
    if (check.replacement != nullptr) entered = check.replacement;
    // Close the editor; its focus loss must not end the edit again (the guard is held).
    editor->removeEventFilter(this);
    if (m_combo != nullptr && m_combo->lineEdit() != nullptr) {
        m_combo->lineEdit()->removeEventFilter(this);
    }
    editor->hide();
    // The end can start inside the editor's own key event, through eventFilter and the moves.
    // Deleting the widget at once would destroy it while Qt is still delivering that event.
    editor->deleteLater();
    m_edit = nullptr;
    m_combo = nullptr;
    SEditListNotify ended = m_notify;
    ended.phase = kPhaseEnded;
    ended.item = m_row;
    ended.subitem = m_column;
    ended.editor = nullptr;
    ended.kind = m_kind;
    ended.text = entered.c_str();
    ended.replacement = nullptr;
    notify(ended);
    if (ended.replacement != nullptr) entered = ended.replacement;
    // The ended phase has run for a refused text as well; the cell is written just for an accepted
    // one. After a refusal m_row and m_column keep the position.
    if (accepted && m_row >= 0 && m_column >= 0) {
        SetItemText(m_row, m_column, entered);
        m_row = -1;
        m_column = -1;
    }
    m_notify = SEditListNotify{};
    m_kind = kEditorNone;
    m_lastEndAccepted = accepted;
    endGuard() = false;
    setFocus();
    return accepted;
}

// ---- moves

int CEditListCtrl::MoveNextCell() {
    // The position is saved first because an accepted EndEdit resets it to -1.
    const int row = m_row, column = m_column;
    EndEdit();
    if (GetEditor() != nullptr) return -1;
    // Walks on to the right and then to the start of the next row, skipping cells that open no
    // editor. With 3 columns, (1,2) leads to (2,0); with no position set, the walk starts at
    // (0,0).
    for (int r = row < 0 ? 0 : row, c = column + 1; r < rowCount(); ++r, c = 0) {
        for (; c < m_columnCount; ++c) {
            BeginEdit(r, c);
            if (GetEditor() != nullptr) return 0;
        }
    }
    return -1;
}

int CEditListCtrl::MovePrevCell() {
    const int row = m_row, column = m_column;
    EndEdit();
    if (GetEditor() != nullptr || row < 0) return -1;
    // The mirror walk: from (2,0) with 3 columns the inner loop is skipped and the next try is
    // (1,2).
    for (int r = row, c = column - 1; r >= 0; --r, c = m_columnCount - 1) {
        for (; c >= 0; --c) {
            BeginEdit(r, c);
            if (GetEditor() != nullptr) return 0;
        }
    }
    return -1;
}

int CEditListCtrl::MoveNextRow() {
    const int row = m_row, column = m_column;
    if (row < 0 || column < 0) return -1;
    const bool accepted = EndEdit();
    if (GetEditor() != nullptr) return -1;
    // Goes down the column and on to the top of the next one: with 4 rows, (3,1) leads to (0,2).
    // After a refused text the walk starts at the same row, so that cell is opened again.
    for (int c = column, r = accepted ? row + 1 : row; c < m_columnCount; ++c, r = 0) {
        for (; r < rowCount(); ++r) {
            BeginEdit(r, c);
            if (GetEditor() != nullptr) return 0;
        }
    }
    return -1;
}

int CEditListCtrl::MovePrevRow() {
    const int row = m_row, column = m_column;
    if (row < 0 || column < 0) return -1;
    EndEdit();
    if (GetEditor() != nullptr) return -1;
    // Upwards and then to the bottom of the column on the left: with 4 rows, (0,1) leads to (3,0).
    for (int c = column, r = row - 1; c >= 0; --c, r = rowCount() - 1) {
        for (; r >= 0; --r) {
            BeginEdit(r, c);
            if (GetEditor() != nullptr) return 0;
        }
    }
    return -1;
}

// ---- keys, clicks and scrolling

void CEditListCtrl::deselectAll() {
    clearSelection();
}

// Maps Tab, Enter and the arrows to the four moves. A result of 0 makes eventFilter swallow the
// key, while 1 lets the editor have it.
int CEditListCtrl::PreKeyDown(platform::UINT key, platform::UINT, platform::UINT flags) {
    const bool shift = (flags & kKeyShift) != 0;
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (shift || key == Qt::Key_Backtab) {
            MovePrevCell();
        } else {
            MoveNextCell();
        }
        return 0;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        deselectAll();
        if (shift) {
            MovePrevRow();
        } else {
            MoveNextRow();
        }
        return 0;
    case Qt::Key_Up:
        // Outside an edit box Up and Down are left to the table, so this answers 0 without a move.
        if (m_kind != kEditorEdit) return 0;
        deselectAll();
        MovePrevRow();
        return 1;
    case Qt::Key_Down:
        if (m_kind != kEditorEdit) return 0;
        deselectAll();
        MoveNextRow();
        return 1;
    default:
        return 1;
    }
}

bool CEditListCtrl::eventFilter(QObject* watched, QEvent* event) {
    const bool fromEdit = watched == m_edit ||
                          (m_combo != nullptr && watched == m_combo->lineEdit() && m_combo->isEditable());
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const platform::UINT flags = (key->modifiers() & Qt::ShiftModifier) ? kKeyShift : 0;
        if (fromEdit) {
            // Every key of the edit box goes to the list first; 0 consumes it.
            return PreKeyDown(key->key(), 1, flags) == 0;
        }
        // A drop list gives up just the Tab keys; arrows and Enter stay with the combo box for
        // choosing an item.
        if (watched == m_combo && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            return PreKeyDown(key->key(), 1, flags) == 0;
        }
    }
    if (event->type() == QEvent::FocusOut && watched == m_edit) {
        // Losing the focus ends the edit box's edit (not the combo box's).
        QPointer<QLineEdit> edit = m_edit;
        // The end is queued so that it runs after Qt has finished the focus change. By then
        // another edit may be open, and the comparison keeps this call from ending that one.
        QMetaObject::invokeMethod(
            this, [this, edit] {
                if (edit != nullptr && edit == m_edit) EndEdit();
            },
            Qt::QueuedConnection);
    }
    return QTableWidget::eventFilter(watched, event);
}

void CEditListCtrl::keyPressEvent(QKeyEvent* event) {
    const platform::UINT flags = (event->modifiers() & Qt::ShiftModifier) ? kKeyShift : 0;
    // Here 0 hands the key on to QTableWidget, so Up and Down with no edit box open move the
    // current row; keys answered with 1 stop here.
    if (PreKeyDown(event->key(), 1, flags) != 0) return;
    QTableWidget::keyPressEvent(event);
}

void CEditListCtrl::mousePressEvent(QMouseEvent* event) {
    // The cell is looked up before the base class handles the click, since that may scroll the
    // contents under the pointer.
    const QModelIndex index = indexAt(event->position().toPoint());
    QTableWidget::mousePressEvent(event);
    if (index.isValid()) BeginEdit(index.row(), index.column());
}

void CEditListCtrl::wheelEvent(QWheelEvent* event) {
    EndEdit();
    QTableWidget::wheelEvent(event);
}

void CEditListCtrl::scrollContentsBy(int dx, int dy) {
    // Covers scroll bars, keys and scrollTo as well as the wheel, so no editor is carried along
    // while the contents move.
    EndEdit();
    QTableWidget::scrollContentsBy(dx, dy);
}

}  // namespace chartkit
