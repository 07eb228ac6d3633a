// The two list models of the Data Edit dialog: the item list (properties by field) and the record
// list (records by field, filled page by page through the dialog's time bar).
#include "chartkit/data_edit.h"

#include "chartkit/code_text_table.h"
#include "chartkit/common_helpers.h"
#include "chartkit/data_source.h"
#include "chartkit/device_registration.h"
#include "chartkit/edit_list_ctrl.h"
#include "chartkit/field_property.h"
#include "chartkit/strings.h"

#include "platform/message_box.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cstdio>

namespace chartkit {
namespace {

// Keeps two grids of cell text and turns cursor moves into scrolling. In both, column 0 holds
// titles or record times, and column c shows field m_left + c - 1. The property grid is rebuilt in
// one call and writes edits straight into the field. The record grid is filled row by row with
// messages pumped between reads, so m_state parks requests that arrive during a fill. Record edits
// and deletions go to m_history when one is set, and cell reads look there before the server.
// Attach comes first, as it supplies the handles and builds the file table behind record numbers.
const std::string kEmpty;

// Stands in for a combo box, so that a property which fills one can deliver its choices into a
// plain vector.
class ChoiceCollector : public ComboBoxTarget {
public:
    std::vector<std::string> items;
    // Returns how many items remain, so a caller can repeat it until it gives 0; on an empty list
    // it changes nothing.
    int DeleteFirstItem() override {
        if (!items.empty()) items.erase(items.begin());
        return static_cast<int>(items.size());
    }
    void AddString(const char* text) override { items.emplace_back(text != nullptr ? text : ""); }
};

std::string errorText(DWORD code) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, chartkitStrings().text(kStrCellError).c_str(),
                  static_cast<int>(code));
    return buffer;
}

void messageBox(UINT id) {
    platform::MessageBox(0, chartkitStrings().text(id), "", platform::MB_OK | platform::MB_TOPMOST);
}

}  // namespace

// ---------------------------------------------------------------- item list

void CFieldListCtrl::Attach(CDataSource* source, CGDBTable* table, CDlgDataSource* owner) {
    m_source = source;
    m_table = table;
    m_owner = owner;
}

// Builds column 0 only. Row 0 is the number row, so property i sits in row i + 1, which is why
// other methods use row - 1 as the property index. A null name becomes an empty cell.
void CFieldListCtrl::InitRows() {
    m_cells.clear();
    m_columns = 1;
    m_cells.push_back({chartkitStrings().text(kStrNumberColumn)});
    const DWORD properties = m_source != nullptr ? m_source->GetPropertyCount() : 0;
    for (DWORD i = 0; i < properties; ++i) {
        const char* alias = m_source->GetAbsFieldPropertyAilas(i);
        m_cells.push_back({alias != nullptr ? alias : ""});
    }
}

DWORD CFieldListCtrl::GetFieldCount() const {
    return m_table != nullptr ? m_table->GetFieldCount(kFieldTypeItem) : 0;
}

CGDBField* CFieldListCtrl::GetItemField(DWORD index) const {
    if (m_table == nullptr || index >= GetFieldCount()) return nullptr;
    return m_table->FindField(kFieldTypeItem, index);
}

// Turns a visible column into a field: with m_left 10, column 3 is field 12, counted from 0.
// Column 0 holds titles and gives null, as does a column past the last field.
CGDBField* CFieldListCtrl::GetColumnField(int column) const {
    if (column < 1) return nullptr;
    return GetItemField(static_cast<DWORD>(m_left + column - 1));
}

// Keeps the title column, so the property names need not be fetched again when the view scrolls.
void CFieldListCtrl::ClearFieldColumns() {
    for (auto& row : m_cells) row.resize(1);
    m_columns = 1;
}

// Rebuilds the field columns from the given field on; a negative value keeps the current left
// field. MoveNextCell and its sister methods rely on m_left and m_columns being current when this
// returns.
void CFieldListCtrl::ShowFields(int first) {
    if (first < 0) first = m_left;
    // One row or fewer means the property names are not loaded yet, for example because no source
    // was attached before.
    if (m_cells.size() <= 1) InitRows();
    ClearFieldColumns();
    const DWORD count = GetFieldCount();
    // A start past the end falls back to the last field: with 5 fields, 7 becomes 4 and one
    // column, numbered 5, is shown. With no fields it becomes 0.
    if (first > 0 && static_cast<DWORD>(first) >= count) first = count > 0 ? count - 1 : 0;
    for (DWORD index = first; index < first + static_cast<DWORD>(m_widthUnits) && index < count;
         ++index) {
        CGDBField* field = GetItemField(index);
        ++m_columns;
        for (auto& row : m_cells) row.resize(m_columns);
        m_cells[0][m_columns - 1] = std::to_string(index + 1);
        for (size_t row = 1; row < m_cells.size(); ++row) {
            CGDBProperty* property = m_source->GetAbsFieldProperty(field, row - 1);
            m_cells[row][m_columns - 1] = property != nullptr ? property->toString() : "";
        }
    }
    m_left = first;
    // A narrower page can lose the column being edited, so the index is dropped before it can
    // point outside the grid.
    if (m_editingColumn >= m_columns) m_editingColumn = -1;
    if (m_owner != nullptr) m_owner->OnChangedRightIndex(m_left);
}

// Returns a reference, so the out-of-range answer has to be an object that outlives the call;
// kEmpty serves for that.
const std::string& CFieldListCtrl::GetCellText(int row, int column) const {
    if (row < 0 || row >= GetRowCount() || column < 0 || column >= m_columns) return kEmpty;
    return m_cells[row][column];
}

bool CFieldListCtrl::IsOtherField(int column) const {
    CGDBField* field = GetColumnField(column);
    return field != nullptr && field->GetPropertyStatus() == 3;
}

// Bit 0 of the flags clear marks the field, but fields for which IsOtherField holds are left out,
// so the two tests are never true together.
bool CFieldListCtrl::IsUnsampledField(int column) const {
    CGDBField* field = GetColumnField(column);
    return field != nullptr && !IsOtherField(column) && (field->GetFlags() & 1) == 0;
}

// Row 0, column 0 and columns without a field all give null, so the edit methods need no range
// checks of their own before using the property.
CGDBProperty* CFieldListCtrl::cellProperty(int row, int column) const {
    if (row < 1 || m_source == nullptr) return nullptr;
    CGDBField* field = GetColumnField(column);
    return field != nullptr ? m_source->GetAbsFieldProperty(field, row - 1) : nullptr;
}

DWORD CFieldListCtrl::BeginCellEdit(int row, int column) {
    if (!m_editable || row < 1 || column < 1) return kEditorNone;
    CGDBProperty* property = cellProperty(row, column);
    if (property == nullptr) return kEditorNone;
    // Recorded before the editor is chosen, so the column becomes the current one even when its
    // property has no editor.
    m_editingColumn = column;
    switch (property->GetEditType()) {
    case kEditText:
    case kEditDeviceAddress:
        return kEditorEdit;
    case kEditComboText:
        return kEditorCombo;
    case kEditDropList:
    case kEditDropListOther:
        return kEditorDropList;
    default:
        return kEditorNone;
    }
}

std::vector<std::string> CFieldListCtrl::CellChoices(int row, int column) const {
    ChoiceCollector collector;
    if (CGDBProperty* property = cellProperty(row, column)) property->GetSelectItems(collector);
    return collector.items;
}

// CheckValue2 reports acceptance as 0, which is turned into true here. A cell without a property
// is refused.
bool CFieldListCtrl::CheckCell(int row, int column, const std::string& text) {
    CGDBProperty* property = cellProperty(row, column);
    return property != nullptr && property->CheckValue2(text.c_str(), GetColumnField(column)) == 0;
}

// Writes the text into the property and shows what the property makes of it, which may differ from
// what was typed. The result is true if the typed text differs from the old cell text, and the
// owner is told only then.
bool CFieldListCtrl::EndCellEdit(int row, int column, const std::string& text) {
    CGDBProperty* property = cellProperty(row, column);
    CGDBField* field = GetColumnField(column);
    if (property == nullptr || field == nullptr) return false;
    // Copied rather than referenced, because setCell below overwrites the cell this text comes
    // from.
    const std::string before = GetCellText(row, column);
    // Read before SetValue, since afterwards the old type is gone and CheckChangeAppKind needs
    // both.
    const WORD oldType = field->GetPropertyDeviceDataType();
    property->SetValue(text.c_str());
    if (property->GetID() == kPropDeviceDataType) {
        CDlgManualInput::CheckChangeAppKind(oldType, field->GetPropertyDeviceDataType(), field);
    }
    setCell(row, column, property->toString());
    if (text == before) return false;
    if (m_owner != nullptr) m_owner->OnEditFinish();
    return true;
}

void CFieldListCtrl::setCell(int row, int column, const std::string& text) {
    if (row >= 0 && row < GetRowCount() && column >= 0 && column < m_columns)
        m_cells[row][column] = text;
}

// Does not rebuild the grid itself, so a later ShowFields is needed to refresh the cells. The
// current column is kept unless it was the rightmost one shown.
void CFieldListCtrl::RemoveCurrentField() {
    CGDBField* field = GetCurrentField();
    if (field == nullptr) return;
    const bool last = m_editingColumn == m_columns - 1;
    m_table->RemoveField(field);
    if (last) m_editingColumn = -1;
}

// Returns 0 after a move and -1 at the end of the grid, where row and column stay as they were.
int CFieldListCtrl::MoveNextCell(int& row, int& column) {
    if (row < 0 || row >= GetRowCount()) return -1;
    if (column + 1 < m_columns) {
        ++column;
        return 0;
    }
    // Past the last visible column: one field further, else the first fields on the next row.
    if (static_cast<DWORD>(m_left + column) < GetFieldCount()) {
        ShowFields(m_left + 1);
        // After the scroll the same column number shows the next field; the limit covers a page
        // that came out narrower.
        column = std::min(column, m_columns - 1);
        return 0;
    }
    if (row + 1 >= GetRowCount()) return -1;
    ShowFields(0);
    ++row;
    column = 1;
    return 0;
}

int CFieldListCtrl::MovePrevCell(int& row, int& column) {
    if (row < 0 || row >= GetRowCount()) return -1;
    if (column - 1 >= 1) {
        --column;
        return 0;
    }
    // Before column 1: one field further left, else the last field one row up.
    if (m_left > 0) {
        ShowFields(m_left - 1);
        column = 1;
        return 0;
    }
    const DWORD count = GetFieldCount();
    if (row - 1 < 0 || count == 0) return -1;
    // Picks the start that puts the last field in the rightmost column: 10 fields and a width of 4
    // give start 6 and column 4, which is field 9. With 3 fields the start is 0 and the column 3.
    const int first = std::max(0, static_cast<int>(count) - m_widthUnits);
    ShowFields(first);
    --row;
    column = static_cast<int>(count) - first;
    return 0;
}

int CFieldListCtrl::MoveNextRow(int& row, int& column) {
    if (row + 1 < GetRowCount()) {
        ++row;
        return 0;
    }
    // Past the last row: row 0 of the next field, which comes into view when needed.
    if (column < 1 || static_cast<DWORD>(m_left + column) >= GetFieldCount()) return -1;
    if (column + 1 < m_columns) {
        ++column;
    } else {
        ShowFields(m_left + 1);
        column = std::min(column, m_columns - 1);
    }
    row = 0;
    return 0;
}

int CFieldListCtrl::MovePrevRow(int& row, int& column) {
    if (row - 1 >= 1) {
        --row;
        return 0;
    }
    // Before row 1: the last row of the previous field, brought into view when needed.
    if (column < 1 || m_left + column - 1 <= 0) return -1;
    if (column - 1 >= 1) {
        --column;
    } else {
        ShowFields(m_left - 1);
        column = 1;
    }
    row = GetRowCount() - 1;
    return 0;
}

// ---------------------------------------------------------------- record list

CRecordListCtrl::CRecordListCtrl() : m_pump(PumpWaitingMessages) {}

// The file table is built last because it reads through the calls and the time bar stored just
// above.
void CRecordListCtrl::Attach(CDataSource* source, CGDBTable* table, uint32_t server,
                             uint32_t timeBar, IDataEditCalls* calls, CDlgDataSource* owner) {
    m_source = source;
    m_table = table;
    m_server = server;
    m_timeBar = timeBar;
    m_calls = calls;
    m_owner = owner;
    BuildFileTable();
}

// Both values are kept at 1 or more, so a page has at least one row and one field however small
// the window is.
void CRecordListCtrl::SetPageGeometry(int rowsPerPage, int widthUnits) {
    m_rowsPerPage = std::max(rowsPerPage, 1);
    m_widthUnits = std::max(widthUnits, 1);
}

DWORD CRecordListCtrl::fieldCount() const {
    return m_table != nullptr ? m_table->GetFieldCount(kFieldTypeItem) : 0;
}

CGDBField* CRecordListCtrl::itemField(DWORD index) const {
    if (m_table == nullptr || index >= fieldCount()) return nullptr;
    return m_table->FindField(kFieldTypeItem, index);
}

void CRecordListCtrl::changed() {
    if (m_changed) m_changed();
}

// ---- numbering

void CRecordListCtrl::BuildFileTable() {
    m_files.clear();
    if (m_calls == nullptr || m_timeBar == 0) return;
    uint32_t files = 0;
    if (m_calls->GetMaxFileNo(m_timeBar, &files) != 0) return;
    DWORD first = 0;
    for (uint32_t file = 0; file < files; ++file) {
        uint32_t count = 0;
        // A file whose count cannot be read keeps its place with no records.
        if (m_calls->GetMaxIndex(m_timeBar, file, &count) != 0) count = 0;
        m_files.push_back({count, first});
        first += count;
    }
}

// Takes in records added since the last build. Only the last known file is counted again and new
// files are appended, so numbers already handed out keep their meaning. If the file count cannot
// be read or has dropped, the old table stays.
void CRecordListCtrl::RefreshFileTable() {
    if (m_files.empty()) {
        BuildFileTable();
        return;
    }
    uint32_t files = 0;
    if (m_calls->GetMaxFileNo(m_timeBar, &files) != 0 || files < m_files.size()) return;
    uint32_t count = 0;
    if (m_calls->GetMaxIndex(m_timeBar, static_cast<uint32_t>(m_files.size() - 1), &count) != 0)
        return;
    m_files.back().count = count;
    for (uint32_t file = static_cast<uint32_t>(m_files.size()); file < files; ++file) {
        // Stops at a failed count instead of storing 0, so the next refresh tries this file again.
        if (m_calls->GetMaxIndex(m_timeBar, file, &count) != 0) break;
        const SRecordFile& previous = m_files.back();
        m_files.push_back({count, previous.first + previous.count});
    }
}

DWORD CRecordListCtrl::GetRecordTotal() const {
    return m_files.empty() ? 0 : m_files.back().first + m_files.back().count;
}

// The comparison with first comes before the subtraction, which would otherwise wrap around in
// unsigned arithmetic. A file with no records matches nothing, so the search passes over it.
bool CRecordListCtrl::ToRecordKey(DWORD number, DWORD& file, DWORD& index) const {
    for (size_t i = 0; i < m_files.size(); ++i) {
        if (number >= m_files[i].first && number - m_files[i].first < m_files[i].count) {
            file = static_cast<DWORD>(i);
            index = number - m_files[i].first;
            return true;
        }
    }
    return false;
}

// The 64-bit result leaves room for -1 beside the full range of record numbers.
int64_t CRecordListCtrl::ToRecordNumber(DWORD file, DWORD index) const {
    if (file >= m_files.size() || index >= m_files[file].count) return -1;
    return static_cast<int64_t>(m_files[file].first) + index;
}

// ---- records

DWORD CRecordListCtrl::FindHistory(DWORD file, DWORD index, DWORD fieldId, std::string& text) {
    if (m_history == nullptr) return kHistoryNone;
    // The test comes before the decrement, so the last pass sees index 0 and an empty history
    // gives no pass at all.
    for (DWORD i = m_history->GetHistoryCount(); i-- > 0;) {
        const DWORD command = m_history->GetHistoryCommand(i);
        if (command == DB_HISTORY_DEL_RECORD) {
            SDB_HISTORY_DEL_RECORD record{};
            m_history->ReaddHistoryDelRecord(i, &record);
            if (record.dwFileNo == file && record.dwRecordIndex == index) {
                text = kDeletedCellText;
                return kHistoryDeleted;
            }
        } else if (command == DB_HISTORY_CHANGE_VALUE) {
            SDB_HISTORY_CHANGE_VALUE value{};
            if (m_history->ReadHistoryChangeValue(i, &value) && value.dwFileNo == file &&
                value.dwRecordIndex == index && value.dwFieldID == fieldId) {
                text = value.pNewText;
                return kHistoryChanged;
            }
        }
    }
    return kHistoryNone;
}

// Moves the time bar to the record as a side effect. The time stays 0 when there is no time bar,
// and the result tells whether the history marks the record as deleted.
DWORD CRecordListCtrl::GetRecordTime(int32_t* time, DWORD file, DWORD index) {
    *time = 0;
    if (m_calls != nullptr && m_timeBar != 0) {
        m_calls->SetPositionIndex(m_timeBar, file, index);
        m_calls->GetPositionTime(m_timeBar, time);
    }
    std::string unused;
    // No field has this id: only a deleted-record entry can match.
    return FindHistory(file, index, 0xFFFFFFFF, unused) == kHistoryDeleted ? kHistoryDeleted
                                                                            : kHistoryNone;
}

// With withWork set, the caller must have prepared the read and loaded this very record. Otherwise
// the time bar is moved to the record if needed and the field is read through the server. A result
// of 0 means the text is a value; a failed read puts an error text there instead.
DWORD CRecordListCtrl::GetCellText(std::string& text, DWORD file, DWORD index,
                                   const CGDBField* field, bool withWork) {
    text = "0";
    if (field == nullptr) return 1;
    switch (FindHistory(file, index, field->GetFieldID(), text)) {
    case kHistoryDeleted:
        text = kDeletedCellText;
        return kCellDeleted;
    case kHistoryChanged:
        return 0;
    default:
        break;
    }
    DWORD r = 0;
    if (withWork) {
        r = m_calls->FieldText(*field, text);
    } else {
        uint32_t atFile = 0, atIndex = 0;
        m_calls->GetPositionIndex(m_timeBar, &atFile, &atIndex);
        if (atFile != file || atIndex != index) m_calls->SetPositionIndex(m_timeBar, file, index);
        r = m_calls->ReadField(*field, m_server, text);
    }
    if (r != 0 && r != kCellDeleted) text = errorText(r);
    return r;
}

// Rows are positions on the page, not record numbers. The deletion is just noted in the history
// and shown in the cells; the record on the server is not touched here.
void CRecordListCtrl::DeleteSelectedRecords(const std::vector<int>& rows) {
    for (int row : rows) {
        if (row < 0 || row >= static_cast<int>(m_rows.size())) continue;
        DWORD file = 0, index = 0;
        if (!ToRecordKey(m_rows[row].number, file, index)) continue;
        if (m_history != nullptr) {
            std::string unused;
            // A record already marked as deleted gets no second history entry.
            if (FindHistory(file, index, 0xFFFFFFFF, unused) == kHistoryDeleted) continue;
            SDB_HISTORY_DEL_RECORD record{sizeof(SDB_HISTORY_DEL_RECORD), file, index, 0};
            m_history->AddHistoryDelRecord(&record);
        }
        auto& cells = m_rows[row].cells;
        // The leading asterisk is also what FillPage reads to see that a kept row is deleted, and
        // testing for it here avoids marking the time twice.
        if (!cells.empty() && (cells[0].empty() || cells[0][0] != '*')) {
            cells[0] = "*" + cells[0] + "*";
            for (size_t c = 1; c < cells.size(); ++c) cells[c] = kDeletedCellText;
        }
    }
    changed();
}

// ---- the page fill

void CRecordListCtrl::RequestFill(int top, int left, int reload) {
    switch (m_state) {
    case kFillIdle:
        FillPage(top, left, reload);
        return;
    case kFillRunning:
        m_pending[0] = top, m_pending[1] = left, m_pending[2] = reload;
        m_state = kFillWaiting;
        return;
    case kFillWaiting:
    case kFillPosted:
    case kFillOkWaits:
    case kFillCancelWaits:
    case kFillClosing:
        m_pending[0] = top, m_pending[1] = left;
        // A requested reload is not lost to a later request without one: a pending 1 followed by 0
        // stays 1, while top and left take the newest values.
        if (m_pending[2] <= 0) m_pending[2] = reload;
        return;
    default:
        return;
    }
}

// Runs the stored request once the interrupted fill has left the stack. In any other state the
// message is out of date and is ignored.
void CRecordListCtrl::OnRefill() {
    if (m_state != kFillPosted) return;
    m_state = kFillIdle;
    FillPage(m_pending[0], m_pending[1], m_pending[2] > 0 ? 1 : 0);
}

// Lets waiting messages run, whose handlers may change m_state. When this returns false, the fill
// must go straight to stopFill.
bool CRecordListCtrl::pumpAndCheck() {
    if (m_pump) m_pump();
    return m_state == kFillRunning;
}

// Common way out of an interrupted fill: it frees the work, then does what the new state asks for.
// The refill is posted rather than called, so FillPage can return first. The result 1 tells the
// caller that the page is unfinished.
int CRecordListCtrl::stopFill() {
    m_calls->EndRead();
    switch (m_state) {
    case kFillWaiting:
        m_state = kFillPosted;
        if (m_post) {
            m_post([this] { OnRefill(); });
        } else if (QCoreApplication::instance() != nullptr) {
            // The list may be gone when the message arrives.
            std::weak_ptr<int> alive = m_alive;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [this, alive] {
                    if (!alive.expired()) OnRefill();
                },
                Qt::QueuedConnection);
        }
        break;
    case kFillOkWaits:
        if (m_owner != nullptr) m_owner->OnOKSub();
        break;
    case kFillCancelWaits:
        if (m_owner != nullptr) m_owner->OnCancelSub();
        break;
    default:
        break;
    }
    changed();
    return 1;
}

// Returns 0 when the page is complete or there is no server, and 1 when it was interrupted.
// m_memory holds the top, the rows finished, the left field and the visible fields of the last
// fill, which decide how much can be kept.
int CRecordListCtrl::FillPage(int top, int left, int reload) {
    if (m_server == 0 || m_calls == nullptr) return 0;
    m_pending[0] = m_pending[1] = -1;
    m_pending[2] = -1;
    m_state = kFillRunning;
    ++m_fills;
    const DWORD rowsPerPage = static_cast<DWORD>(m_rowsPerPage);
    const DWORD newTop = top < 0 ? m_top : static_cast<DWORD>(top);
    DWORD newLeft = left < 0 ? m_left : static_cast<DWORD>(left);
    const DWORD fields = fieldCount();
    if (newLeft > 0 && newLeft >= fields) newLeft = fields > 0 ? fields - 1 : 0;
    const DWORD visible = std::min<DWORD>(static_cast<DWORD>(m_widthUnits),
                                          fields > newLeft ? fields - newLeft : 0);
    DWORD filled = 0;
    if (reload == 0 && newTop == m_memory[0] && newLeft == m_memory[2] && m_memory[3] >= visible) {
        // A page that only grows resumes after the rows already filled.
        filled = std::min<DWORD>(m_memory[1], static_cast<DWORD>(m_rows.size()));
    } else if (newTop == m_top && !m_rows.empty()) {
        // With the same top the record times in column 0 still hold, so just the field values are
        // dropped and read again.
        for (auto& row : m_rows) row.cells.resize(1);
    } else {
        m_rows.clear();
    }
    m_columns = static_cast<int>(visible) + 1;
    for (auto& row : m_rows) row.cells.resize(m_columns);
    m_memory[0] = newTop, m_memory[1] = filled, m_memory[2] = newLeft, m_memory[3] = visible;
    m_top = newTop;
    m_left = newLeft;
    changed();
    if (!pumpAndCheck()) return stopFill();

    m_calls->PrepareRead(*m_table, m_server, newLeft,
                         visible > 0 ? newLeft + visible - 1 : newLeft);
    const DWORD total = GetRecordTotal();
    const DWORD available = total > newTop ? total - newTop : 0;
    // One row more than fits is filled, for the partly visible row at the bottom.
    for (DWORD r = filled; r < rowsPerPage + 1 && r < available; ++r) {
        const DWORD number = newTop + r;
        DWORD file = 0, index = 0;
        if (!ToRecordKey(number, file, index)) break;
        if (!pumpAndCheck()) return stopFill();
        bool deleted = false;
        if (r >= m_rows.size()) {
            int32_t time = 0;
            deleted = GetRecordTime(&time, file, index) == kHistoryDeleted;
            const std::string when = FormatDateTime(time);
            SRecordRow row;
            row.number = number;
            row.cells.assign(m_columns, "");
            row.cells[0] = deleted ? "*" + when + "*" : when;
            m_rows.push_back(std::move(row));
        } else {
            // A kept row is not looked up in the history again; its time cell already carries the
            // mark.
            deleted = !m_rows[r].cells[0].empty() && m_rows[r].cells[0][0] == '*';
        }
        if (!pumpAndCheck()) return stopFill();
        uint32_t atFile = 0, atIndex = 0;
        m_calls->GetPositionIndex(m_timeBar, &atFile, &atIndex);
        // A kept row has not been positioned yet, and a message handled since GetRecordTime may
        // have moved the time bar, so the position is compared before reading.
        if (atFile != file || atIndex != index) {
            m_calls->SetPositionIndex(m_timeBar, file, index);
            if (!pumpAndCheck()) return stopFill();
        }
        m_calls->ReadRecord();
        for (DWORD c = 1; c <= visible; ++c) {
            std::string text;
            if (deleted) {
                text = kDeletedCellText;
            } else {
                GetCellText(text, file, index, itemField(newLeft + c - 1), true);
            }
            m_rows[r].cells[c] = text;
        }
        filled = r + 1;
        // Counted after the whole row is in place, so a resumed fill repeats an unfinished row
        // instead of skipping it.
        m_memory[1] = filled;
        changed();
    }
    // Removes kept rows that now lie past the last record.
    if (m_rows.size() > available) m_rows.resize(available);
    m_calls->EndRead();
    if (m_pump) m_pump();
    // Checked after the last pump and before going idle, so a request that arrives at the very end
    // still gets its refill.
    if (m_state != kFillRunning) return stopFill();
    m_state = kFillIdle;
    changed();
    return 0;
}

// Leaves the selection at -1 when the record is not on the current page.
void CRecordListCtrl::SelectRecord(DWORD number) {
    m_selectedRow = -1;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        if (m_rows[r].number == number) m_selectedRow = static_cast<int>(r);
    }
    changed();
}

// ---- editing

bool CRecordListCtrl::BeginCellEdit(int row, int column, std::string& prior) {
    if (!m_editMode || column < 1 || row < 0 || row >= static_cast<int>(m_rows.size()))
        return false;
    DWORD file = 0, index = 0;
    if (!ToRecordKey(m_rows[row].number, file, index)) return false;
    std::string text;
    if (GetCellText(text, file, index, itemField(m_left + column - 1), false) != 0) return false;
    m_editingColumn = column;
    m_prior = text;
    prior = text;
    return true;
}

// Stores the change in the history, from where GetCellText serves it on later fills. Unchanged
// text counts as success without an entry, and text the field cannot convert is refused with a
// message.
bool CRecordListCtrl::EndCellEdit(int row, int column, const std::string& text) {
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || column < 1 || column >= m_columns)
        return false;
    if (text == m_prior) return true;
    CGDBField* field = itemField(m_left + column - 1);
    if (field == nullptr || !field->CheckStrToBin(text.c_str())) {
        messageBox(kMsgDataEditRange);
        return false;
    }
    DWORD file = 0, index = 0;
    if (m_history != nullptr && ToRecordKey(m_rows[row].number, file, index)) {
        // The entry points into m_prior and text, so m_prior may be replaced only after the
        // history call.
        SDB_HISTORY_CHANGE_VALUE value{kChangeValueStructSize, file, index, field->GetFieldID(),
                                       0, 0, m_prior.c_str(), text.c_str()};
        m_history->AddHistoryChangeValue(&value);
    }
    m_rows[row].cells[column] = text;
    m_prior = text;
    changed();
    return true;
}

// ---- moves

bool CRecordListCtrl::ShowCell(DWORD number, DWORD field, int& row, int& column) {
    if (m_rowsPerPage <= 0 || m_widthUnits <= 0) return false;
    const DWORD rows = static_cast<DWORD>(m_rowsPerPage);
    const DWORD whole = static_cast<DWORD>(m_widthUnits);
    DWORD top = m_top;
    DWORD left = m_left;
    if (number < top) {
        top = number;
        row = 0;
    } else if (number >= top + rows) {
        top = number - rows + 1;
        row = m_rowsPerPage - 1;
    } else {
        row = static_cast<int>(number - top);
    }
    if (field < left) {
        left = field;
        column = 1;
    } else if (field >= left + whole) {
        left = field - whole + 1;
        column = m_widthUnits;
    } else {
        column = static_cast<int>(field - left + 1);
    }
    if (left != m_left) {
        if (m_owner != nullptr) {
            m_owner->UpdateShowData(static_cast<int>(top), static_cast<int>(left), 0, 1);
        } else {
            RequestFill(static_cast<int>(top), static_cast<int>(left), 0);
        }
    } else if (top != m_top) {
        // The left field is passed as -1, which FillPage takes as unchanged.
        RequestFill(static_cast<int>(top), -1, 0);
    }
    return true;
}

// Goes to the field left of the page, or from the first field to the last field of the record
// before. Record 0 has none before it and gives 0.
int CRecordListCtrl::OnLeftEdge(int& row, int& column) {
    if (m_left > 0) {
        return ShowCell(m_top + row, m_left - 1, row, column) ? 1 : 0;
    }
    const DWORD number = m_top + row;
    if (number == 0 || fieldCount() == 0) return 0;
    return ShowCell(number - 1, fieldCount() - 1, row, column) ? 1 : 0;
}

// The counterpart of OnLeftEdge: after the last field it continues at the first field of the next
// record, and it gives 0 after the last record.
int CRecordListCtrl::OnRightEdge(int& row, int& column) {
    const DWORD target = m_left + column;  // the field right of the cell
    if (target < fieldCount()) return ShowCell(m_top + row, target, row, column) ? 1 : 0;
    const DWORD next = m_top + row + 1;
    if (next >= GetRecordTotal()) return 0;
    return ShowCell(next, 0, row, column) ? 1 : 0;
}

// Above record 0 the move wraps to the last record, one field to the left. With 50 records and 4
// fields, field 0 leads to record 49, field 3.
int CRecordListCtrl::OnTopEdge(int& row, int& column) {
    if (row < 0) row = 0;
    const DWORD field = m_left + (column > 0 ? column - 1 : 0);
    if (m_top > 0) return ShowCell(m_top - 1, field, row, column) ? 1 : 0;
    const DWORD total = GetRecordTotal();
    if (total == 0 || fieldCount() == 0) return 0;
    const DWORD previous = field > 0 ? field - 1 : fieldCount() - 1;
    return ShowCell(total - 1, previous, row, column) ? 1 : 0;
}

int CRecordListCtrl::OnBottomEdge(int& row, int& column) {
    const DWORD field = m_left + (column > 0 ? column - 1 : 0);
    const DWORD below = m_top + row + 1;
    if (below < GetRecordTotal()) return ShowCell(below, field, row, column) ? 1 : 0;
    // Below the last record the move continues at record 0 of the next field; the last field has
    // no next one, so the move ends there.
    if (field + 1 >= fieldCount()) return 0;
    return ShowCell(0, field + 1, row, column) ? 1 : 0;
}

// Brings a clicked cell fully into view. The extra bottom row lies past the page height, so
// choosing it scrolls down by one.
int CRecordListCtrl::OnGoToCell(int& row, int& column) {
    if (column < 1) return 0;
    return ShowCell(m_top + row, m_left + column - 1, row, column) ? 1 : 0;
}

int CRecordListCtrl::MoveNextCell(int& row, int& column) {
    // Both limits count column 0, hence the + 1: a width of 4 allows columns up to 4.
    const int limit = std::min(m_columns, m_widthUnits + 1);
    if (column + 1 < limit) {
        ++column;
        return 0;
    }
    return OnRightEdge(row, column) ? 0 : -1;
}

int CRecordListCtrl::MovePrevCell(int& row, int& column) {
    if (column - 1 > 0) {  // column 0 is never edited
        --column;
        return 0;
    }
    return OnLeftEdge(row, column) ? 0 : -1;
}

int CRecordListCtrl::MoveNextRow(int& row, int& column) {
    // The page height is tested as well as the row count, because the extra bottom row exists in
    // m_rows but has to be scrolled into view first.
    if (row + 1 < static_cast<int>(m_rows.size()) && row + 1 < m_rowsPerPage) {
        ++row;
        return 0;
    }
    return OnBottomEdge(row, column) ? 0 : -1;
}

int CRecordListCtrl::MovePrevRow(int& row, int& column) {
    // Row 0 is a record here, unlike in the property grid, so it can be reached.
    if (row - 1 >= 0) {
        --row;
        return 0;
    }
    return OnTopEdge(row, column) ? 0 : -1;
}

}  // namespace chartkit
