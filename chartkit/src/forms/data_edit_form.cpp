// The Qt form of the Data Edit dialog (25058) in its help-pane host: the item list over the
// record list, the dialog's two scroll bars, the buttons; the delete confirmation (25226). The
// form draws the models' pages and hands every input to CDlgDataSource. A hidden platform
// window receives the time bar's database notices (1224).
#include "chartkit/browser_dialog.h"
#include "chartkit/browser_sheet.h"
#include "chartkit/data_edit.h"
#include "chartkit/data_source.h"
#include "chartkit/device_registration.h"
#include "chartkit/dlg_search_record.h"
#include "chartkit/edit_list_ctrl.h"
#include "chartkit/strings.h"
#include "form_texts.h"

#include "platform/message_box.h"
#include "platform/window.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <set>

namespace chartkit {
namespace {

using forms::name;
using forms::text;

constexpr UINT kStrOk = 6009;      // "OK"
constexpr UINT kStrCancel = 3183;  // "Cancel"
constexpr UINT kStrSearch = 3324;  // "Search"
constexpr UINT kStrDelete = 3006;  // "Delete"
constexpr int kRowHeight = 20;
constexpr int kLabelWidth = 150;
constexpr int kTextIndent = 6;
// The template's hidden buttons of the item list (never shown; they move its selected rows).
constexpr UINT kCtlDataEditLeft = 3007;
constexpr UINT kCtlDataEditRight = 3008;

// Both lists are drawn by their owner: every cell in the list's text and background colours
// with its text 6 pixels in; the cell of the editing column (never column 0) filled with the
// highlight colour in the highlight text colour while the list has the focus, else with the
// inactive border colour (the button face) in the list's text colour. A cell's own text colour
// (the item list's grey and blue fields) holds elsewhere. Qt's selection and focus marks are
// not drawn.
class EditingColumnDelegate : public QStyledItemDelegate {
public:
    // The editing column comes through a callback that runs at each paint, so a change in the
    // model shows at the next repaint without the delegate being told. The list is the delegate's
    // parent and so owns it.
    EditingColumnDelegate(QWidget* list, std::function<int()> editingColumn)
        : QStyledItemDelegate(list), m_list(list), m_editingColumn(std::move(editingColumn)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Colours are read from the Active group throughout, so an inactive window does not shift
        // them; focus alone decides how the editing column looks.
        const QPalette& palette = m_list->palette();
        QColor background = palette.color(QPalette::Active, QPalette::Base);
        QColor foreground = palette.color(QPalette::Active, QPalette::Text);
        const QVariant own = index.data(Qt::ForegroundRole);
        // A cell without a colour of its own gives an invalid variant, which cannot convert to a
        // brush, so the list's text colour stays.
        if (own.canConvert<QBrush>()) foreground = own.value<QBrush>().color();
        if (index.column() != 0 && index.column() == m_editingColumn()) {
            if (m_list->hasFocus()) {
                background = palette.color(QPalette::Active, QPalette::Highlight);
                foreground = palette.color(QPalette::Active, QPalette::HighlightedText);
            } else {
                background = palette.color(QPalette::Active, QPalette::Button);
                foreground = palette.color(QPalette::Active, QPalette::Text);
            }
        }
        // The painter is shared with the other cells, so its pen and clip are restored afterwards.
        // The clip keeps long text from running into the next column.
        painter->save();
        painter->setClipRect(option.rect);
        painter->fillRect(option.rect, background);
        painter->setPen(foreground);
        painter->drawText(option.rect.adjusted(kTextIndent, 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

private:
    QWidget* m_list;
    std::function<int()> m_editingColumn;
};

// Shapes the grid to the given size without filling it. Columns are rebuilt only when their count
// differs, so an ordinary refresh keeps them. With 6 columns wanted and 6 present, only the row
// count can change.
void fillRows(CEditListCtrl& list, int rows, int columns) {
    if (list.GetColumnCount() != columns) {
        list.DeleteAllColumns();
        // Column 0 is wider than the field columns so that a record's time shows whole.
        for (int c = 0; c < columns; ++c)
            list.InsertColumn(c, "", 0, c == 0 ? kLabelWidth : static_cast<int>(kColumnUnit));
    }
    if (list.rowCount() != rows) list.setRowCount(rows);
}

// The lists' own scroll bars are off because the models page through the data and the form's two
// bars drive them. The row height is fixed to kRowHeight, which rowsPerPage() divides by.
void plainList(CEditListCtrl& list) {
    list.horizontalHeader()->hide();
    list.verticalHeader()->hide();
    list.verticalHeader()->setDefaultSectionSize(kRowHeight);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.setShowGrid(true);
}

// A list whose editing column is drawn differently with and without the focus.
class FocusDrawnList : public CEditListCtrl {
public:
    using CEditListCtrl::CEditListCtrl;

protected:
    // The base class handles the event first, then the whole viewport is repainted, since the
    // editing column's fill spans every visible row and not just the current cell.
    void focusInEvent(QFocusEvent* event) override {
        CEditListCtrl::focusInEvent(event);
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        CEditListCtrl::focusOutEvent(event);
        viewport()->update();
    }
};

class FieldList : public FocusDrawnList {
public:
    FieldList(CDlgDataSource& model, QWidget* parent) : FocusDrawnList(parent), m_model(model) {}
    // Returns 1 to let an editor open and 0 to refuse it. The model chooses the kind of editor for
    // the cell, and kEditorNone means the cell takes none.
    int OnBeginCellEdit(int& item, int& subitem, DWORD& kind, DWORD& extra) override {
        // The notified column is the editing column, whether or not an editor opens.
        m_model.GetFieldList().SetEditingColumn(subitem);
        kind = m_model.GetFieldList().BeginCellEdit(item, subitem);
        extra = 0;
        return kind != kEditorNone ? 1 : 0;
    }
    int OnComboBoxOpened(QComboBox* combo, int item, int subitem, DWORD) override {
        for (const std::string& choice : m_model.GetFieldList().CellChoices(item, subitem))
            combo->addItem(QString::fromStdString(choice));
        return 1;
    }
    // Checks the text without storing it; storing is left to OnEndCellEdit. A null text is checked
    // as an empty one.
    int OnEditBoxEnd(QLineEdit*, int item, int subitem, const char* t) override {
        return m_model.GetFieldList().CheckCell(item, subitem, t != nullptr ? t : "") ? 1 : 0;
    }
    int OnComboBoxEnd(QComboBox*, int item, int subitem, const char* t) override {
        return m_model.GetFieldList().CheckCell(item, subitem, t != nullptr ? t : "") ? 1 : 0;
    }
    int OnEndCellEdit(int item, int subitem, const char* t, DWORD) override {
        // Text whose last check gave 0 is not passed on, so the model keeps its earlier value.
        if (GetLastCheckResult() == 0) return 0;
        m_model.GetFieldList().EndCellEdit(item, subitem, t != nullptr ? t : "");
        return 1;
    }
    // The list's own wrap-around moves: the model shifts the fields and names the cell.
    int MoveNextCell() override { return move(&CFieldListCtrl::MoveNextCell); }
    int MovePrevCell() override { return move(&CFieldListCtrl::MovePrevCell); }
    int MoveNextRow() override { return move(&CFieldListCtrl::MoveNextRow); }
    int MovePrevRow() override { return move(&CFieldListCtrl::MovePrevRow); }

private:
    // Shared body of the four moves. The editor is ended before the model steps, because the step
    // may shift the fields under it and the text belongs to the old cell. The step then rewrites
    // row and column through its references, and editing begins at the cell it names. The result
    // is -1 when there is no current cell, when the editor will not end or when the model returns
    // non-zero; in the first two cases the model is not asked to step.
    int move(int (CFieldListCtrl::*step)(int&, int&)) {
        int row = GetCurrentItem(), column = GetCurrentSubItem();
        if (row < 0 || column < 0) return -1;
        if (!EndEdit()) return -1;
        if ((m_model.GetFieldList().*step)(row, column) != 0) return -1;
        BeginEdit(row, column);
        return 0;
    }
    CDlgDataSource& m_model;
};

class RecordList : public FocusDrawnList {
public:
    RecordList(CDlgDataSource& model, QWidget* parent) : FocusDrawnList(parent), m_model(model) {}
    // The outputs are set only when the model accepts the cell. The text it returns in prior is
    // not used here.
    int OnBeginCellEdit(int& item, int& subitem, DWORD& kind, DWORD& extra) override {
        m_model.GetRecordList().SetEditingColumn(subitem);
        std::string prior;
        if (!m_model.GetRecordList().BeginCellEdit(item, subitem, prior)) return 0;
        kind = kEditorEdit;
        extra = 0;
        return 1;
    }
    // Unlike the field list, checking and storing are one step here: the model's EndCellEdit takes
    // the text and its answer becomes the result.
    int OnEditBoxEnd(QLineEdit*, int item, int subitem, const char* t) override {
        return m_model.GetRecordList().EndCellEdit(item, subitem, t != nullptr ? t : "") ? 1 : 0;
    }
    // The paged moves: beyond the page the model moves the page and names the cell.
    int MoveNextCell() override { return move(&CRecordListCtrl::MoveNextCell); }
    int MovePrevCell() override { return move(&CRecordListCtrl::MovePrevCell); }
    int MoveNextRow() override { return move(&CRecordListCtrl::MoveNextRow); }
    int MovePrevRow() override { return move(&CRecordListCtrl::MovePrevRow); }

private:
    // Same order as the field list's move: end the editor, step the model, begin at the new cell.
    // It differs in the result, which is 0 only if an editor is really open afterwards, since the
    // model may refuse the cell in OnBeginCellEdit.
    int move(int (CRecordListCtrl::*step)(int&, int&)) {
        int row = GetCurrentItem(), column = GetCurrentSubItem();
        if (row < 0 || column < 0) return -1;
        if (!EndEdit()) return -1;
        if ((m_model.GetRecordList().*step)(row, column) != 0) return -1;
        BeginEdit(row, column);
        return GetEditor() != nullptr ? 0 : -1;
    }
    CDlgDataSource& m_model;
};

class DataEditForm : public CBrowserChild, public IDataEditView {
public:
    // Borrows the model: the form keeps a reference, so the caller must keep the model alive
    // longer than the form.
    DataEditForm(CDlgDataSource& model) : CBrowserChild(kDlgDataSource, nullptr), m_model(model) {
        SetHelpURL(model.GetHelpURL());
    }
    // A modeless window's form owns its dialog and calls and tells the source when it goes.
    DataEditForm(std::unique_ptr<CDlgDataSource> model, std::unique_ptr<IDataEditCalls> calls,
                 CDataSource* source)
        : DataEditForm(*model) {
        // The delegated constructor has already bound m_model to the object behind the pointer.
        // Moving the unique_ptr does not move that object, so the reference stays valid.
        m_ownCalls = std::move(calls);
        m_ownModel = std::move(model);
        m_openSource = source;
    }
    ~DataEditForm() override {
        // The model is cut off first. A borrowed model can outlive the form, and both its view
        // pointer and its change callback lead back into this object.
        m_model.SetView(nullptr);
        m_model.GetRecordList().SetChanged(nullptr);
        // The handle stays 0 if OnInitDialog never ran. The window's callback uses the form and
        // the model, so it is destroyed while both still exist.
        if (m_notices != 0) platform::DestroyWindow(m_notices);
        // The lists and their delegates refer to the dialog: they go first, not with QWidget's
        // children after the dialog below.
        delete m_fields;
        delete m_records;
        m_fields = nullptr;
        m_records = nullptr;
        // The dialog (which may still hold the surface and its time bar) goes before its calls.
        m_ownModel.reset();
        m_ownCalls.reset();
        // Set only by the owning constructor. For a modal run it is null, and ShowDataEditDialog
        // clears the mark itself.
        if (m_openSource != nullptr) m_openSource->SetDataEditOpen(false);
    }

    // Sources are compared by address, so two objects describing the same data count as different.
    bool edits(const CDataSource& source) const { return m_model.GetDataSource() == &source; }
    CDlgDataSource& model() { return m_model; }

    // Copies the model's whole state to the widgets: cells, button states and scroll bars. Nothing
    // flows back from here. Before OnInitDialog has built the lists the call does nothing.
    void Refresh() override {
        if (m_fields == nullptr) return;
        CFieldListCtrl& fields = m_model.GetFieldList();
        fillRows(*m_fields, fields.GetRowCount(), fields.GetColumnCount());
        for (int r = 0; r < fields.GetRowCount(); ++r) {
            for (int c = 0; c < fields.GetColumnCount(); ++c) {
                m_fields->SetItemText(r, c, fields.GetCellText(r, c));
                QTableWidgetItem* cell = m_fields->item(r, c);
                if (cell == nullptr) continue;
                // The colour is set on every pass, also for ordinary fields, because grid cells
                // are reused: when fields shift, a cell that was blue may now hold a plain field.
                // The delegate reads it back through Qt::ForegroundRole. If a column is both an
                // other field and an unsampled one, grey wins.
                QColor colour = palette().color(QPalette::Text);
                if (fields.IsOtherField(c)) colour = palette().color(QPalette::Disabled, QPalette::Text);
                else if (fields.IsUnsampledField(c)) colour = QColor(0, 0, 255);
                cell->setForeground(colour);
            }
        }
        refreshRecords();
        m_ok->setEnabled(m_model.okEnabled);
        m_edit->setEnabled(m_model.editEnabled);
        m_edit->setChecked(m_model.editChecked);
        m_append->setEnabled(m_model.appendEnabled);
        m_delete->setEnabled(m_model.deleteEnabled);
        m_deleteRecord->setVisible(m_model.deleteRecordShown);
        setBar(m_vBar, m_model.vMax, m_model.vPage, m_model.vPos);
        setBar(m_hBar, m_model.hMax, m_model.hPage, m_model.hPos);
    }
    void EndHost(int code) override { EndDialog(code); }
    // Qt stacks override cursors, so every SetBusy(true) needs one matching SetBusy(false); two
    // calls with true and one with false leave the wait cursor on.
    void SetBusy(bool busy) override {
        if (busy) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
        } else {
            QApplication::restoreOverrideCursor();
        }
    }

    // Both editors are ended before the model acts, so text still being typed goes through the
    // usual checks and is not left behind in an open editor.
    void OnOK() override {
        m_fields->EndEdit();
        m_records->EndEdit();
        m_model.OnOK();
    }
    void OnCancel() override {
        m_fields->EndEdit();
        m_model.OnCancel();
    }

protected:
    // Builds the widgets, connects them, and only then ties the form to the model. The model's own
    // OnInitDialog comes last because it may call back into Refresh, which uses the lists, buttons
    // and bars made above.
    void OnInitDialog() override {
        setWindowTitle(text(kStrDataEditTitle));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(text(kStrDataEditSource), this));
        m_fields = new FieldList(m_model, this);
        m_fields->setObjectName(name(kCtlDataEditFieldList));
        plainList(*m_fields);
        // Room for five column units and seven rows: 7 * 20 + 4 = 144 pixels high. The extra 4 is
        // taken off again where units() and rowsPerPage() fall back to the minimum size.
        m_fields->setMinimumSize(5 * kColumnUnit + 4, 7 * kRowHeight + 4);
        // setItemDelegate does not take ownership; the delegate is freed because the list is its
        // parent.
        m_fields->setItemDelegate(new EditingColumnDelegate(
            m_fields, [this] { return m_model.GetFieldList().GetEditingColumn(); }));
        layout->addWidget(m_fields, 1);
        auto* recordsRow = new QHBoxLayout;
        m_records = new RecordList(m_model, this);
        m_records->setObjectName(name(kCtlDataEditRecordList));
        plainList(*m_records);
        // Whole rows are selected because the delete handler below asks for selectedRows(), which
        // reports a row only when all its columns are selected. Extended mode lets several records
        // be deleted at once.
        m_records->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_records->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_records->setMinimumSize(5 * kColumnUnit + 4, 10 * kRowHeight + 4);
        m_records->setItemDelegate(new EditingColumnDelegate(
            m_records, [this] { return m_model.GetRecordList().GetEditingColumn(); }));
        recordsRow->addWidget(m_records, 1);
        m_vBar = new QScrollBar(Qt::Vertical, this);
        m_vBar->setObjectName(name(kCtlDataEditVScroll));
        recordsRow->addWidget(m_vBar);
        layout->addLayout(recordsRow, 2);
        m_hBar = new QScrollBar(Qt::Horizontal, this);
        m_hBar->setObjectName(name(kCtlDataEditHScroll));
        layout->addWidget(m_hBar);
        auto* buttons = new QHBoxLayout;
        m_append = button(kCtlDataEditAppend, text(kStrAppendTitle), buttons);
        m_delete = button(kCtlDataEditDelete, text(kStrDelete), buttons);
        m_edit = button(kCtlDataEditEdit, text(kStrDataEditButton), buttons);
        m_edit->setCheckable(true);
        m_deleteRecord = button(kCtlDataEditDeleteRecord, text(kStrDeleteRecordButton), buttons);
        m_search = button(kCtlDataEditSearch, text(kStrSearch), buttons);
        buttons->addStretch();
        m_ok = button(platform::IDOK, text(kStrOk), buttons);
        m_cancel = button(platform::IDCANCEL, text(kStrCancel), buttons);
        layout->addLayout(buttons);
        // Made hidden, as the template makes them; nothing shows them.
        for (UINT id : {kCtlDataEditLeft, kCtlDataEditRight}) {
            auto* hidden = new QPushButton(id == kCtlDataEditLeft ? "Left" : "Right", this);
            hidden->setObjectName(name(id));
            hidden->hide();
            connect(hidden, &QPushButton::clicked, this, [this, id] {
                m_fields->EndEdit();
                if (id == kCtlDataEditLeft) {
                    m_fields->MoveSelectedUp();
                } else {
                    m_fields->MoveSelectedDown();
                }
            });
        }

        connect(m_append, &QPushButton::clicked, this, [this] { onAppend(); });
        connect(m_delete, &QPushButton::clicked, this, [this] {
            m_fields->EndEdit();
            // The model is told the column the list last notified before the deletion starts.
            // OnDelItem receives the confirmation as a callback, so it is the model that decides
            // whether and when to ask.
            m_model.GetFieldList().SetEditingColumn(m_fields->GetNotifiedColumn());
            m_model.OnDelItem([this] { return RunDeleteItemDialog(this); });
        });
        connect(m_edit, &QPushButton::clicked, this, [this] {
            m_fields->EndEdit();
            m_model.OnDoEdit();
            // A checkable button flips itself on a click. The refresh sets it back to the model's
            // editChecked, so the button shows the state the model really took.
            Refresh();
        });
        connect(m_deleteRecord, &QPushButton::clicked, this, [this] {
            m_fields->EndEdit();
            // Qt gives the selected rows in no promised order. The set sorts them and drops
            // duplicates: rows picked as 7, 3, 5 reach the model as 3, 5, 7.
            std::set<int> rows;
            for (const QModelIndex& index : m_records->selectionModel()->selectedRows())
                rows.insert(index.row());
            m_model.OnDelRecord({rows.begin(), rows.end()});
        });
        connect(m_search, &QPushButton::clicked, this, [this] {
            m_fields->EndEdit();
            // The model supplies the range and the form runs the search dialog. found is written
            // only after OK; on any other end the callback returns false and leaves it untouched.
            m_model.OnMoveDbPos([this](DWORD first, DWORD last, DWORD& found) {
                CDlgSearchRecord search;
                search.SetRecordRange(first, last);
                if (search.DoModal(this) != platform::IDOK) return false;
                found = search.GetFoundTime();
                return true;
            });
        });
        connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
        connect(m_vBar, &QScrollBar::actionTriggered, this, [this](int action) { onV(action); });
        // Ends a drag. While the slider is held down, onV and onH send no kScrollEnd, so the
        // release has to.
        connect(m_vBar, &QScrollBar::sliderReleased, this,
                [this] { m_model.OnVScroll(kScrollEnd, 0); });
        connect(m_hBar, &QScrollBar::actionTriggered, this, [this](int action) { onH(action); });
        connect(m_hBar, &QScrollBar::sliderReleased, this,
                [this] { m_model.OnHScroll(kScrollEnd, 0); });

        // The lambda answers one message, passing its wParam to the model as the event, and
        // returns 0 for others. The handle goes to the model before its OnInitDialog, so it is
        // known by the time the model starts.
        m_notices = platform::CreateWindow(
            0, [this](platform::HWND, UINT message, platform::WPARAM wParam, platform::LPARAM) {
                if (message == kDataEditNotifyMessage)
                    return static_cast<platform::LRESULT>(m_model.OnDBEvent(static_cast<DWORD>(wParam)));
                return platform::LRESULT{0};
            });
        m_model.SetWindow(m_notices);
        m_model.SetView(this);
        // A change in the records redraws the record list alone; the buttons, the bars and the
        // field list wait for a full Refresh.
        m_model.GetRecordList().SetChanged([this] { refreshRecords(); });
        m_model.OnInitDialog(rowsPerPage(), units(*m_fields), units(*m_records));
    }

    void resizeEvent(QResizeEvent* event) override {
        CBrowserChild::resizeEvent(event);
        // Qt can send a resize before the lists exist or before the model has a working table;
        // there is nothing to page then, so the model is not told.
        if (m_records != nullptr && m_model.GetWorkingTable() != nullptr)
            m_model.OnSize(rowsPerPage(), units(*m_fields), units(*m_records));
    }

private:
    QPushButton* button(UINT id, const QString& caption, QHBoxLayout* row) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name(id));
        row->addWidget(b);
        return b;
    }
    // Counts the columns that fit: whole units beside the label column, plus one for the label
    // column. A width of the label plus 3.5 units gives 3 + 1 = 4. Before the first layout the
    // viewport may still be tiny, so the minimum width serves as a floor, and the result is at
    // least 1.
    static int units(const CEditListCtrl& list) {
        const int width = std::max(list.viewport()->width(), list.minimumWidth() - 4);
        return std::max((width - kLabelWidth) / static_cast<int>(kColumnUnit) + 1, 1);
    }
    // Whole rows only: a viewport 215 pixels high gives 215 / 20 = 10. The floor is the minimum
    // height, (204 - 4) / 20 = 10 rows, for calls made before the layout has run.
    int rowsPerPage() const {
        const int height = std::max(m_records->viewport()->height(), m_records->minimumHeight() - 4);
        return std::max(height / kRowHeight, 1);
    }
    // Signals are blocked while the model's numbers are written, so the update is not announced as
    // a change. The range must come before the value, which Qt clamps to it: setting 30 while the
    // old maximum is 10 would leave the bar at 10. A negative maximum becomes 0 and a page is at
    // least 1.
    static void setBar(QScrollBar* bar, int max, int page, int pos) {
        const QSignalBlocker block(bar);
        bar->setRange(0, std::max(max, 0));
        bar->setPageStep(std::max(page, 1));
        bar->setValue(pos);
    }
    // Fills the grid from the model's current page of records. A row is filled as far as both its
    // own cells and the column count reach, so a short row is never read past its end.
    void refreshRecords() {
        CRecordListCtrl& records = m_model.GetRecordList();
        const auto& rows = records.GetRows();
        fillRows(*m_records, static_cast<int>(rows.size()), records.GetColumnCount());
        for (size_t r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < records.GetColumnCount() && c < static_cast<int>(rows[r].cells.size());
                 ++c) {
                m_records->SetItemText(static_cast<int>(r), c, rows[r].cells[c]);
            }
            // The record's number is kept with the grid row, since the row index counts from the
            // top of the page only.
            m_records->SetItemData(static_cast<int>(r), rows[r].number);
        }
        // A one-time request from the model: the row is selected once the grid has its rows, then
        // reset to -1 so that later refreshes leave the user's selection alone.
        if (records.GetSelectedRow() >= 0) {
            m_records->selectRow(records.GetSelectedRow());
            records.SetSelectedRow(-1);
        }
    }
    // Translates Qt's slider actions into the scroll codes the model takes. Anything else, such as
    // SliderNoAction, gives -1 and the callers drop it.
    static int scrollCode(int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: return kScrollLineUp;
        case QAbstractSlider::SliderSingleStepAdd: return kScrollLineDown;
        case QAbstractSlider::SliderPageStepSub: return kScrollPageUp;
        case QAbstractSlider::SliderPageStepAdd: return kScrollPageDown;
        case QAbstractSlider::SliderToMinimum: return kScrollTop;
        case QAbstractSlider::SliderToMaximum: return kScrollBottom;
        case QAbstractSlider::SliderMove: return kScrollThumbTrack;
        default: return -1;
        }
    }
    // Editors are ended first because scrolling changes which data the cells show, and the text
    // belongs to the old cell.
    void onV(int action) {
        m_fields->EndEdit();
        m_records->EndEdit();
        const int code = scrollCode(action);
        if (code < 0) return;
        // Qt emits actionTriggered after moving sliderPosition but before updating value, so
        // value() would still be the old position here.
        m_model.OnVScroll(code, m_vBar->sliderPosition());
        // A click or key press is a complete scroll, so its end follows at once: a page down sends
        // kScrollPageDown, then kScrollEnd. During a drag the thumb codes come alone and
        // sliderReleased sends the end.
        if (!m_vBar->isSliderDown()) m_model.OnVScroll(kScrollEnd, 0);
    }
    // The horizontal twin of onV, with the same order and the same rule for kScrollEnd.
    void onH(int action) {
        m_fields->EndEdit();
        m_records->EndEdit();
        const int code = scrollCode(action);
        if (code < 0) return;
        m_model.OnHScroll(code, m_hBar->sliderPosition());
        if (!m_hBar->isSliderDown()) m_model.OnHScroll(kScrollEnd, 0);
    }
    // The model provides the device page and the form shows it in a sheet; the callback is true
    // only when the sheet is accepted.
    void onAppend() {
        m_fields->EndEdit();
        m_model.OnAddItem([this](CDlgInputDevice& page) {
            return RunDevicePageSheet(page, this) == QDialog::Accepted;
        });
    }

    CDlgDataSource& m_model;
    FieldList* m_fields = nullptr;
    RecordList* m_records = nullptr;
    QScrollBar* m_vBar = nullptr;
    QScrollBar* m_hBar = nullptr;
    QPushButton* m_append = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_deleteRecord = nullptr;
    QPushButton* m_search = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    platform::HWND m_notices = 0;
    // Set only for a modeless window. The model holds on to the calls, so it must be destroyed
    // before them.
    std::unique_ptr<IDataEditCalls> m_ownCalls;
    std::unique_ptr<CDlgDataSource> m_ownModel;
    CDataSource* m_openSource = nullptr;
};

}  // namespace

// Asks what to do with the item's file and returns kDeleteFromFile, kRetainFile or IDCANCEL. Each
// button closes the dialog with its own id, which exec() then returns.
int RunDeleteItemDialog(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setObjectName(name(kDlgDeleteItem));
    dialog.setWindowTitle("");
    auto* layout = new QVBoxLayout(&dialog);
    auto* first = new QLabel(text(kStrDeleteItemText1), &dialog);
    first->setWordWrap(true);
    layout->addWidget(first);
    auto* second = new QLabel(text(kStrDeleteItemText2), &dialog);
    second->setWordWrap(true);
    layout->addWidget(second);
    auto* row = new QHBoxLayout;
    const std::pair<int, QString> buttons[] = {{kDeleteFromFile, text(kStrDeleteFromFile)},
                                               {kRetainFile, text(kStrRetainFile)},
                                               {platform::IDCANCEL, text(kStrCancel)}};
    for (const auto& [id, caption] : buttons) {
        auto* b = new QPushButton(caption, &dialog);
        b->setObjectName(name(id));
        // The id is copied into a named capture because a structured binding cannot be captured
        // directly before C++20.
        QObject::connect(b, &QPushButton::clicked, &dialog, [&dialog, id = id] { dialog.done(id); });
        row->addWidget(b);
    }
    layout->addLayout(row);
    dialog.setMinimumWidth(460);
    const int r = dialog.exec();
    // Escape or the close box ends the dialog with Qt's Rejected and not with a button id, so it
    // is turned into the same IDCANCEL as the Cancel button.
    return r == QDialog::Rejected ? platform::IDCANCEL : r;
}

namespace {

// One Data Edit per data source: a second request brings the open one to the front instead of
// opening another on the same items (the first to close would clear the source's open mark
// while the other still uses the source).
bool raiseOpenDataEdit(CDataSource& source) {
    // The source's mark decides whether an editor is open; the search below only finds the window
    // to raise. The function therefore returns true even if no form is found, and callers then
    // open nothing.
    if (!source.IsDataEditOpen()) return false;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (auto* form : top->findChildren<QWidget*>()) {
            // DataEditForm declares no Q_OBJECT, so findChildren cannot pick it out by type; the
            // search takes all widgets and tests each with dynamic_cast.
            auto* edit = dynamic_cast<DataEditForm*>(form);
            if (edit == nullptr || !edit->edits(source)) continue;
            top->raise();
            top->activateWindow();
            return true;
        }
    }
    return true;
}

}  // namespace

// Accepts either the form itself or a window that contains it, and returns null if neither holds.
// The pointer is borrowed and lasts no longer than the dialog's model.
CDlgDataSource* DataEditModelForTest(QWidget* window) {
    if (window == nullptr) return nullptr;
    if (auto* form = dynamic_cast<DataEditForm*>(window)) return &form->model();
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (auto* form = dynamic_cast<DataEditForm*>(child)) return &form->model();
    }
    return nullptr;
}

int ShowDataEditDialog(CDataSource& source, const std::string& path, IDataEditCalls& calls,
                       QWidget* parent) {
    if (raiseOpenDataEdit(source)) return platform::IDCANCEL;
    // The model is declared before the host and so is destroyed after it, which lets a form that
    // goes with the host still reach its model.
    CDlgDataSource model(&source, path.c_str(), calls);
    CBrowserDialog host(kDlgBrowserHost, parent);
    auto* child = new DataEditForm(model);
    host.SetBrowserChild(child);
    // The mark is held for the length of the modal loop, so a request made from inside it raises
    // this window and gets IDCANCEL.
    source.SetDataEditOpen(true);
    const int end = host.DoModal();
    source.SetDataEditOpen(false);
    return end;
}

CBrowserDialog* OpenDataEditWindow(CDataSource& source, const std::string& path,
                                   std::unique_ptr<IDataEditCalls> calls) {
    // Widgets need a QApplication; a missing application or a plain QCoreApplication both make the
    // cast null.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr || calls == nullptr)
        return nullptr;
    // Null also means that an editor was already open and has been raised. The calls passed in are
    // then freed on return.
    if (raiseOpenDataEdit(source)) return nullptr;
    auto model = std::make_unique<CDlgDataSource>(&source, path.c_str(), *calls);
    auto* host = new CBrowserDialog(kDlgBrowserHost, nullptr);
    // The form takes over the model and the calls, and remembers the source so that its destructor
    // can clear the mark set on the next line.
    host->SetBrowserChild(new DataEditForm(std::move(model), std::move(calls), &source));
    source.SetDataEditOpen(true);
    host->Create(kDlgBrowserHost, nullptr, true);
    return host;
}

int RunDefaultDataEdit(CDataSource& source, const std::string& path, bool modal) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return platform::IDCANCEL;
    std::unique_ptr<IDataEditCalls> calls = EasyDataEditCalls(source);
    // For a modeless window IDOK means only that it was opened, not that the user confirmed
    // anything. Ownership of the calls goes with it.
    if (!modal)
        return OpenDataEditWindow(source, path, std::move(calls)) != nullptr ? platform::IDOK
                                                                            : platform::IDCANCEL;
    // The modal run borrows the calls, which stay alive in this function until the dialog has
    // ended.
    return ShowDataEditDialog(source, path, *calls);
}

}  // namespace chartkit
