// CDlgDataSource, the Data Edit dialog's model: a working copy of the view's field table, the
// dialog's own time bar and surface lock, the item and record lists, Edit, OK and Cancel.
#include "chartkit/data_edit.h"

#include "chartkit/data_source.h"
#include "chartkit/device_registration.h"
#include "chartkit/strings.h"

#include "platform/message_box.h"

#include <algorithm>
#include <cstdio>

namespace chartkit {
namespace {

// Runs the Data Edit dialog on a clone of the source's field table, so field changes reach the
// source only through OnOKSub. OnInitDialog opens the server and time bar, tries to lock the
// surface and attaches both lists to the clone. Scrolling, item changes and database notices then
// go through UpdateShowData, which refills the lists. OnDoEdit adds a history that collects record
// edits until OK writes them. OK and Cancel act at once only while the record list is idle, and
// both end by closing the host view.
constexpr uint32_t kPollingSampling = 1;
constexpr uint32_t kPollingSamplingNow = 2;
constexpr DWORD kItemStatusOther = 3;

int ask(UINT id) {
    return platform::MessageBox(0, chartkitStrings().text(id), "",
                                platform::MB_YESNO | platform::MB_TOPMOST);
}

}  // namespace

// Only stores its arguments; handles and the table clone are made in OnInitDialog. A null path
// becomes an empty one, which OnInitDialog treats as having no database.
CDlgDataSource::CDlgDataSource(CDataSource* source, const char* databasePath,
                               IDataEditCalls& calls)
    : m_source(source), m_calls(calls), m_path(databasePath != nullptr ? databasePath : "") {}

CDlgDataSource::~CDlgDataSource() {
    m_recordList.SetState(kFillClosing);
    delete m_table;
    // Linked only if both handles exist, as in OnInitDialog, and unlinked before either handle is
    // destroyed.
    if (m_server != 0 && m_timeBar != 0) m_calls.Unlink(m_server, m_timeBar);
    if (m_server != 0) m_calls.DeleteServer(m_server);
    if (m_timeBar != 0) m_calls.DestroyTimeBar(m_timeBar);
    // The buffer file deletes a history file that is still open.
    m_history.reset();
}

std::string CDlgDataSource::GetHelpURL() const {
    return "./TallyScope/UnitScope/IDD_DLG_DATA_SOURCE.htm";
}

void CDlgDataSource::message(UINT id) {
    platform::MessageBox(0, chartkitStrings().text(id), "", platform::MB_OK | platform::MB_TOPMOST);
}

void CDlgDataSource::refresh() {
    if (m_view != nullptr) m_view->Refresh();
}

// Ends in one of three modes: without a path, fields are editable but there is no surface; with a
// failed lock, nothing is editable and OK is disabled; with the lock held, fields are editable.
// Record editing is off in all three until OnDoEdit. m_noSurface tells OnOKSub and OnCancelSub
// whether there is a lock to give back.
void CDlgDataSource::OnInitDialog(int rowsPerPage, int fieldWidthUnits, int recordWidthUnits) {
    m_table = m_source->GetTable().clone();
    m_recordList.SetPageGeometry(rowsPerPage, recordWidthUnits);
    m_fieldList.SetWidthUnits(fieldWidthUnits);
    if (m_path.empty()) {
        m_noSurface = true;
        m_fieldList.SetEditable(true);
        m_recordList.SetEditMode(false);
    } else {
        m_server = m_calls.CreateServer();
        m_calls.SetWaitType(m_server);
        if (m_calls.CreateTimeBar(&m_timeBar, m_path.c_str(), m_window) != 0) m_timeBar = 0;
        if (m_server != 0 && m_timeBar != 0) m_calls.Link(m_server, m_timeBar);
        m_calls.SetWriteMode(m_server);
        // A missing time bar is handled like a refused lock; the test order keeps LockSurface from
        // being called with a zero handle.
        if (m_timeBar == 0 || m_calls.LockSurface(m_timeBar, m_window) != 0) {
            message(kMsgDataEditLocked);
            okEnabled = editEnabled = appendEnabled = deleteEnabled = false;
            m_noSurface = true;
            m_fieldList.SetEditable(false);
            m_recordList.SetEditMode(false);
        } else {
            m_noSurface = false;
            m_fieldList.SetEditable(true);
            m_recordList.SetEditMode(false);
            // A failed load only shows the message. The lock is still held, so m_noSurface stays
            // false and closing releases it.
            if (m_calls.LoadSurface(*m_table, m_path.c_str(), m_source) != 0)
                message(kMsgDataEditLocked);
        }
    }
    InitializeList();
    hPage = std::max(fieldWidthUnits - 1, 1);
    vPage = rowsPerPage;
    deleteRecordShown = false;
    refresh();
}

void CDlgDataSource::InitializeList() {
    m_fieldList.Attach(m_source, m_table, this);
    m_fieldList.InitRows();
    m_recordList.Attach(m_source, m_table, m_server, m_timeBar, &m_calls, this);
    const DWORD fields = m_fieldList.GetFieldCount();
    // The last valid field index: 5 fields give 4, and an empty table gives 0 rather than -1.
    hMax = fields > 0 ? static_cast<int>(fields) - 1 : 0;
    vMax = static_cast<int>(m_recordList.GetRecordTotal());
    UpdateShowData(0, 0, 1, 1);
}

// Callers pass -1 for a direction they are not moving. With wait set, the view is marked busy for
// the duration of both list calls.
void CDlgDataSource::UpdateShowData(int top, int left, int reload, int wait) {
    if (wait && m_view != nullptr) m_view->SetBusy(true);
    m_fieldList.ShowFields(left);
    m_recordList.RequestFill(top, left, reload);
    if (wait && m_view != nullptr) m_view->SetBusy(false);
    refresh();
}

// Refills the records only when the left column really changed, then passes on the field list's
// editing column so both lists agree on it.
void CDlgDataSource::OnChangedRightIndex(int left) {
    if (static_cast<DWORD>(left) != m_recordList.GetLeft()) {
        m_recordList.RequestFill(-1, left, 0);
        m_recordList.SetEditingColumn(m_fieldList.GetEditingColumn());
    }
    hPos = left;
}

void CDlgDataSource::OnEditFinish() {
    UpdateShowData(-1, -1, 1, 1);
}

int CDlgDataSource::clampV(int position) const {
    // The inner max keeps the upper bound from dropping below 0, since std::clamp requires low <=
    // high.
    return std::clamp(position, 0, std::max(vMax, 0));
}

int CDlgDataSource::clampH(int position) const {
    return std::clamp(position, 0, std::max(hMax, 0));
}

// Moves only the scroll position and redraws; the records are requested once, at kScrollEnd, so
// dragging does not load every position passed.
void CDlgDataSource::OnVScroll(int code, int track) {
    // A page step keeps one row in common: with 20 rows it moves 19. It is at least 1, so an empty
    // list still gives a valid step.
    const int step = std::max(static_cast<int>(m_recordList.GetRows().size()) - 1, 1);
    switch (code) {
    case kScrollLineUp: vPos = clampV(vPos - 1); break;
    case kScrollLineDown: vPos = clampV(vPos + 1); break;
    case kScrollPageUp: vPos = clampV(vPos - step); break;
    case kScrollPageDown: vPos = clampV(vPos + step); break;
    case kScrollThumbPosition:
    case kScrollThumbTrack: vPos = clampV(track); break;
    case kScrollTop:
        if (vPos < vMax) vPos = 0;
        break;
    case kScrollBottom: vPos = vMax; break;
    case kScrollEnd: UpdateShowData(vPos, -1, 0, 1); return;
    default: return;
    }
    refresh();
}

void CDlgDataSource::SetScrPos(int position) {
    // The page shrinks near the right end: with 6 width units and hMax 10, position 0 gives 5,
    // position 7 gives 3 and position 10 gives the minimum of 1.
    const int page = std::max(std::min(m_fieldList.GetWidthUnits() - 1, hMax - position), 1);
    if (page != hPage) hPage = page;
    hPos = clampH(position);
}

// Like OnVScroll, moves just the position until kScrollEnd asks for the fill, but goes through
// SetScrPos so that hPage follows.
void CDlgDataSource::OnHScroll(int code, int track) {
    const int fields = static_cast<int>(m_fieldList.GetFieldCount());
    const int step = std::max(fields - 1, 1);
    switch (code) {
    case kScrollLineUp: SetScrPos(clampH(hPos - 1)); break;
    case kScrollLineDown: SetScrPos(clampH(hPos + 1)); break;
    case kScrollPageUp: SetScrPos(clampH(hPos - step)); break;
    case kScrollPageDown: SetScrPos(clampH(hPos + step)); break;
    case kScrollThumbPosition:
    case kScrollThumbTrack: SetScrPos(clampH(track)); break;
    case kScrollTop:
        if (hPos < hMax) SetScrPos(0);
        break;
    case kScrollBottom: SetScrPos(hMax); break;
    case kScrollEnd: UpdateShowData(-1, hPos, 0, 1); return;
    default: return;
    }
    refresh();
}

void CDlgDataSource::OnSize(int rowsPerPage, int fieldWidthUnits, int recordWidthUnits) {
    m_recordList.SetPageGeometry(rowsPerPage, recordWidthUnits);
    m_fieldList.SetWidthUnits(fieldWidthUnits);
    vPage = rowsPerPage;
    // A size can arrive before OnInitDialog has made the clone; the geometry is stored by then,
    // and there is nothing to show yet.
    if (m_table == nullptr) return;
    UpdateShowData(-1, hPos, 0, 0);
    hPage = std::max(std::min(fieldWidthUnits - 1, hMax - hPos), 1);
    refresh();
}

void CDlgDataSource::OnAddItem(const DevicePageRunner& runDevicePage) {
    if (m_source == nullptr || m_table == nullptr) return;
    switch (static_cast<DWORD>(m_source->GetLgcType())) {
    case 1: {
        auto calls = EasyRegistrationCalls();
        CDlgInputDevice page(m_source, 0, *calls);
        // The page works on the dialog's clone, so a field added there is dropped on Cancel like
        // other field changes.
        page.SetFieldTable(m_table);
        if (!runDevicePage || !runDevicePage(page)) return;
        UpdateShowData(-1, hPos, 1, 1);
        break;
    }
    case 0: {
        CGDBField* field = nullptr;
        // AddField returns 0 on success; only then does the source fill in the new field's
        // properties.
        if (m_table->AddField(kFieldTypeItem, field) == 0 && field != nullptr)
            m_source->InitFieldProperties(field);
        UpdateShowData(-1, -1, 0, 1);
        break;
    }
    default:
        UpdateShowData(-1, -1, 0, 1);
        break;
    }
    const DWORD fields = m_fieldList.GetFieldCount();
    hMax = fields > 0 ? static_cast<int>(fields) - 1 : 0;
    refresh();
}

void CDlgDataSource::deleteItem(CGDBField* field) {
    m_table->RemoveField(field);
    // Editing ends when the edited column was the last one or beyond: with 5 columns, column 4 is
    // reset to -1 while column 3 is kept.
    if (m_fieldList.GetEditingColumn() >= m_fieldList.GetColumnCount() - 1)
        m_fieldList.SetEditingColumn(-1);
    UpdateShowData(-1, -1, 1, 1);
    const DWORD fields = m_fieldList.GetFieldCount();
    hMax = fields > 0 ? static_cast<int>(fields) - 1 : 0;
    // Must follow the new hMax: when the last of 5 fields goes while hPos is 4, hMax becomes 3 and
    // hPos is pulled back to 3.
    hPos = clampH(hPos);
    refresh();
}

// A field with status kItemStatusOther needs a yes; one with flag bit 0 set needs a choice between
// deleting and retaining; the rest go without a question. A missing asker counts as Cancel.
void CDlgDataSource::OnDelItem(const DeleteItemAsker& askDeleteItem) {
    CGDBField* field = m_fieldList.GetCurrentField();
    if (field == nullptr) return;
    if (field->GetPropertyStatus() == kItemStatusOther) {
        if (ask(kMsgDeleteOtherItem) != platform::IDYES) return;
    } else if ((field->GetFlags() & 1) != 0) {
        switch (askDeleteItem ? askDeleteItem() : platform::IDCANCEL) {
        case kDeleteFromFile: break;
        case kRetainFile:
            // The retained field is only marked and stays in the clone. OnOKSub copies it to the
            // source table before calling RemoveOtherField there.
            field->SetOther();
            m_fieldList.ShowFields(-1);
            refresh();
            return;
        default: return;
        }
    }
    deleteItem(field);
}

// Switches from field editing to record editing. Sampling has to be stopped first, and the history
// must exist before the record list enters edit mode. Each early exit clears editChecked, so the
// check mark does not claim a mode that was not entered.
void CDlgDataSource::OnDoEdit() {
    uint32_t status = 0;
    if (m_timeBar != 0 && m_calls.GetPollingStatus(m_timeBar, &status) == 0 &&
        (status == kPollingSampling || status == kPollingSamplingNow)) {
        if (ask(kMsgDataEditStopPolling) != platform::IDYES) {
            editChecked = false;
            refresh();
            return;
        }
        m_calls.PollingStop(m_timeBar);
    }
    m_history = std::make_unique<CDBEditHistory>();
    if (!m_history->CreateHistoryFile(nullptr)) {
        m_history.reset();
        message(kMsgDataEditNoMemory);
        editChecked = false;
        refresh();
        return;
    }
    // The list gets a plain pointer while m_history keeps ownership, so the list must be detached
    // before the history is destroyed, as OnOKSub does.
    m_recordList.SetHistory(m_history.get());
    m_fieldList.SetEditable(false);
    m_recordList.SetEditMode(true);
    editChecked = true;
    deleteRecordShown = true;
    editEnabled = appendEnabled = deleteEnabled = false;
    refresh();
}

void CDlgDataSource::OnDelRecord(const std::vector<int>& rows) {
    if (m_recordList.GetState() == kFillClosing) return;
    m_recordList.DeleteSelectedRecords(rows);
    refresh();
}

// Offers the time range of the first to the last record to the search, then turns the chosen time
// into a file and index through the time bar, and that into a record number to show and select.
void CDlgDataSource::OnMoveDbPos(const SearchRunner& search) {
    const DWORD total = m_recordList.GetRecordTotal();
    if (m_timeBar == 0 || total == 0 || !search) return;
    int32_t first = 0, last = 0;
    DWORD file = 0, index = 0;
    m_recordList.GetRecordTime(&first, 0, 0);
    if (m_recordList.ToRecordKey(total - 1, file, index))
        m_recordList.GetRecordTime(&last, file, index);
    searchFirst = static_cast<DWORD>(first);
    searchLast = static_cast<DWORD>(last);
    // While this is set, OnDBEvent moves searchLast forward as new records arrive.
    searchOpen = true;
    DWORD found = 0;
    const bool chosen = search(searchFirst, searchLast, found);
    searchOpen = false;
    if (!chosen) return;
    m_calls.BackwardConfirmation(m_timeBar);
    m_calls.SetPositionTime(m_timeBar, static_cast<int32_t>(found));
    uint32_t atFile = 0, atIndex = 0;
    m_calls.GetPositionIndex(m_timeBar, &atFile, &atIndex);
    const int64_t number = m_recordList.ToRecordNumber(atFile, atIndex);
    if (number < 0) return;
    const int64_t half = m_recordList.GetRowsPerPage() / 2;
    // Puts the record in the middle of the page: record 100 with 20 rows gives top 90, and record
    // 5 gives 0.
    const int top = number > half ? static_cast<int>(number - half) : 0;
    vPos = clampV(top);
    UpdateShowData(top, -1, 0, 1);
    m_recordList.SelectRecord(static_cast<DWORD>(number));
    refresh();
}

int CDlgDataSource::OnDBEvent(DWORD code) {
    if ((code & kNoticeSampleBits) == 0 || code == kNoticeIgnoredA || code == kNoticeIgnoredB)
        return 0;
    // The file table comes first, because the record total and the refill below are read from it.
    m_recordList.RefreshFileTable();
    vMax = static_cast<int>(m_recordList.GetRecordTotal());
    UpdateShowData(vPos, hPos, 0, 1);
    if (searchOpen) {
        const DWORD total = m_recordList.GetRecordTotal();
        DWORD file = 0, index = 0;
        int32_t last = 0;
        if (total > 0 && m_recordList.ToRecordKey(total - 1, file, index)) {
            m_recordList.GetRecordTime(&last, file, index);
            searchLast = static_cast<DWORD>(last);
        }
    }
    refresh();
    return 1;
}

// Runs at once only when the list is idle; otherwise the request is left in the list's state.
// kFillClosing means that OK or Cancel has already begun, so a second press does nothing.
void CDlgDataSource::OnOK() {
    switch (m_recordList.GetState()) {
    case kFillClosing: return;
    case kFillIdle: OnOKSub(); return;
    default: m_recordList.SetState(kFillOkWaits); return;
    }
}

void CDlgDataSource::OnCancel() {
    switch (m_recordList.GetState()) {
    case kFillClosing: return;
    case kFillIdle: OnCancelSub(); return;
    default: m_recordList.SetState(kFillCancelWaits); return;
    }
}

// The order matters: the clone goes to the source, the surface is updated and unlocked, changed
// values are written one by one, and the remaining history entries are handed over as a file.
// Closing the host comes last, after endCode is set.
void CDlgDataSource::OnOKSub() {
    m_recordList.SetState(kFillClosing);
    ++okRuns;
    m_table->CopyTo(m_source->GetTable());
    // A modeless window has no caller to mark the view changed on OK; a modal one's caller
    // marking it again does no harm.
    m_calls.MarkViewModified();
    if (!m_noSurface) m_calls.UpdateAndUnlockSurface(m_window);
    if (m_recordList.IsEditMode() && m_history) {
        DWORD i = 0;
        bool writeFailed = false;
        // The index advances only past entries that are not handled here. For change, delete,
        // change: the first is written and removed at 0, the delete is passed at 0, the last is
        // removed at 1, and one entry remains for the hand-over.
        while (i < m_history->GetHistoryCount()) {
            SDB_HISTORY_CHANGE_VALUE value{};
            if (m_history->GetHistoryCommand(i) != DB_HISTORY_CHANGE_VALUE ||
                !m_history->ReadHistoryChangeValue(i, &value)) {
                ++i;
                continue;
            }
            const std::string text = value.pNewText;
            // A change to a field no longer in the clone is discarded without writing, and its
            // entry is still removed.
            if (CGDBField* field = m_table->FindField(value.dwFieldID)) {
                // A record that cannot be reached is not written: the handle would write at
                // whatever record the time bar still stands on.
                if (m_calls.SetPositionIndex(m_timeBar, value.dwFileNo, value.dwRecordIndex) != 0 ||
                    m_calls.Overwrite(*field, m_server, text.c_str()) != 0)
                    writeFailed = true;
            }
            m_history->DelHistory(i);  // the next entry moves into its place
        }
        if (writeFailed) message(kMsgDataEditWriteFailed);
        if (m_history->GetHistoryCount() > 0) {
            m_history->SaveFile(nullptr);
            const std::string name = m_history->GetHistoryFileName();
            // The size includes the terminating zero, hence the + 1.
            const DWORD r = m_calls.UpdateDataRecord(reinterpret_cast<const BYTE*>(name.c_str()),
                                                     static_cast<DWORD>(name.size() + 1));
            // The values and the table already reached the database and the view: after a
            // failed hand-over the message is shown and the dialog ends as OK does.
            switch (r) {
            case 0: break;
            case kUpdateOpenFailed: message(kMsgDataEditOpenFailed); break;
            case kUpdateNoMemory: message(kMsgDataEditNoMemory); break;
            default: message(kMsgDataEditWriteFailed); break;
            }
        }
        // The name is read before closing because the file is removed by name afterwards.
        const std::string name = m_history->GetHistoryFileName();
        m_history->CloseHistoryFile();
        if (!name.empty()) std::remove(name.c_str());
        m_recordList.SetHistory(nullptr);
        m_history.reset();
    }
    m_source->GetTable().RemoveOtherField();
    m_calls.Recalculate();
    endCode = platform::IDOK;
    if (m_view != nullptr) m_view->EndHost(platform::IDOK);
}

// The source table was never touched, so only the surface lock has to be released. The clone, the
// handles and any open history are left to the destructor.
void CDlgDataSource::OnCancelSub() {
    m_recordList.SetState(kFillClosing);
    if (!m_noSurface) m_calls.UnlockCancelSurface(m_window);
    endCode = platform::IDCANCEL;
    if (m_view != nullptr) m_view->EndHost(platform::IDCANCEL);
}

}  // namespace chartkit
