// The Data Edit dialog of a view (25058): the view's items beside the records its database holds,
// one column per item field. CFieldListCtrl is the item list's model (rows are properties),
// CRecordListCtrl the record list's (rows are records, read page by page through the dialog's
// own server time bar), CDlgDataSource the dialog's. The models need no window: every server
// and view-framework call goes through IDataEditCalls, and the Qt form (ShowDataEditDialog)
// draws the models' pages.
//
// A page fill lets waiting messages run between rows, so the dialog's handlers run inside it;
// they only change the fill state or remember a request, and the fill stops at its next check.
#pragma once

#include "chartkit/device_registration.h"
#include "chartkit/edit_history.h"
#include "chartkit/export.h"
#include "chartkit/gdb_field.h"
#include "chartkit/scroll_codes.h"

#include "platform/win_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace chartkit {

class CDataSource;
class CDlgDataSource;
class CBrowserDialog;

using platform::UINT;

constexpr UINT kDlgDataSource = 25058;
constexpr UINT kCtlDataEditFieldList = 3005;
constexpr UINT kCtlDataEditRecordList = 3014;
constexpr UINT kCtlDataEditVScroll = 3017;
constexpr UINT kCtlDataEditHScroll = 3018;
constexpr UINT kCtlDataEditAppend = 3003;
constexpr UINT kCtlDataEditDelete = 3006;
constexpr UINT kCtlDataEditEdit = 3190;
constexpr UINT kCtlDataEditDeleteRecord = 3206;
constexpr UINT kCtlDataEditSearch = 3207;
constexpr UINT kStrDataEditTitle = 25058;     // "Data Edit"
constexpr UINT kStrDataEditSource = 25062;    // "Data Source"
constexpr UINT kStrDataEditButton = 25063;    // "Edit"
constexpr UINT kStrDeleteRecordButton = 25064;  // "Delete Record"
constexpr UINT kMsgDataEditNoMemory = 25190;
constexpr UINT kMsgDataEditRange = 25191;
constexpr UINT kMsgDataEditOpenFailed = 25193;
constexpr UINT kMsgDataEditWriteFailed = 25194;
constexpr UINT kMsgDataEditLocked = 25195;
constexpr UINT kMsgDataEditStopPolling = 25196;
constexpr UINT kMsgDeleteOtherItem = 25225;
constexpr UINT kStrCellError = 25089;  // "Error(%d)"
// The delete confirmation 25226 and its answers.
constexpr UINT kDlgDeleteItem = 25226;
constexpr UINT kStrDeleteItemText1 = 25233;
constexpr UINT kStrDeleteItemText2 = 25234;
constexpr UINT kStrDeleteFromFile = 25235;   // "Delete from Polling File"
constexpr UINT kStrRetainFile = 25236;       // "Retain Polling File"
constexpr int kDeleteFromFile = 4;
constexpr int kRetainFile = 3212;
// Database notices the dialog reacts to (a sample was taken) and two it never does.
constexpr DWORD kNoticeSampleBits = 0x10000 | 0x20000 | 0x40000;
constexpr DWORD kNoticeIgnoredA = 512;
constexpr DWORD kNoticeIgnoredB = 4096;
constexpr UINT kDataEditNotifyMessage = 1224;
constexpr uint32_t kDataEditTimeBarStyle = 7;
constexpr DWORD kColumnUnit = 128;  // pixels per column of both lists
// Results of FindHistory and GetCellText.
constexpr DWORD kHistoryNone = 0;
constexpr DWORD kHistoryDeleted = DB_HISTORY_DEL_RECORD;      // 5
constexpr DWORD kHistoryChanged = DB_HISTORY_CHANGE_VALUE;    // 7
constexpr DWORD kCellDeleted = 9593;
constexpr const char* kDeletedCellText = "*****";
// Results of the engine's hand-over of deleted records.
constexpr DWORD kUpdateOpenFailed = 9569;
constexpr DWORD kUpdateWriteFailed = 9571;
constexpr DWORD kUpdateNoMemory = 9579;

// Fill states of the record list.
enum ERecordFillState : DWORD {
    kFillIdle = 0,
    kFillRunning = 1,
    kFillWaiting = 2,   // a request came during the fill
    kFillPosted = 3,    // the waiting request is posted
    kFillOkWaits = 7,
    kFillCancelWaits = 8,
    kFillClosing = 9,
};

// The server and view-framework calls of the dialog. EasyDataEditCalls goes to TolEasy and the
// source's CChartKit; tests give their own database.
class IDataEditCalls {
public:
    virtual ~IDataEditCalls() = default;
    virtual uint32_t CreateServer() = 0;
    virtual void DeleteServer(uint32_t server) = 0;
    virtual void SetWaitType(uint32_t server) = 0;
    virtual int32_t CreateTimeBar(uint32_t* timeBar, const char* path, platform::HWND owner) = 0;
    virtual void DestroyTimeBar(uint32_t timeBar) = 0;
    virtual void Link(uint32_t server, uint32_t timeBar) = 0;
    virtual void Unlink(uint32_t server, uint32_t timeBar) = 0;
    virtual void SetWriteMode(uint32_t server) = 0;
    // 0 when the surface lock is now held by `owner`.
    virtual int32_t LockSurface(uint32_t timeBar, platform::HWND owner) = 0;
    virtual DWORD LoadSurface(CGDBTable& table, const char* path, CDataSource* source) = 0;
    virtual int32_t GetPollingStatus(uint32_t timeBar, uint32_t* status) = 0;
    virtual int32_t PollingStop(uint32_t timeBar) = 0;
    virtual int32_t GetMaxFileNo(uint32_t timeBar, uint32_t* count) = 0;
    virtual int32_t GetMaxIndex(uint32_t timeBar, uint32_t file, uint32_t* count) = 0;
    virtual int32_t SetPositionIndex(uint32_t timeBar, uint32_t file, uint32_t index) = 0;
    virtual int32_t GetPositionIndex(uint32_t timeBar, uint32_t* file, uint32_t* index) = 0;
    virtual int32_t SetPositionTime(uint32_t timeBar, int32_t time) = 0;
    virtual int32_t GetPositionTime(uint32_t timeBar, int32_t* time) = 0;
    virtual void BackwardConfirmation(uint32_t timeBar) = 0;
    // One read of the item fields at positions first..last of the record the time bar is at.
    virtual bool PrepareRead(CGDBTable& table, uint32_t server, DWORD first, DWORD last) = 0;
    virtual DWORD ReadRecord() = 0;
    virtual DWORD FieldText(const CGDBField& field, std::string& text) = 0;
    virtual void EndRead() = 0;
    // A field's values of the record the time bar is at, without a prepared read.
    virtual DWORD ReadField(const CGDBField& field, uint32_t server, std::string& text) = 0;
    virtual DWORD Overwrite(CGDBField& field, uint32_t server, const char* text) = 0;
    // The view framework.
    virtual DWORD UpdateAndUnlockSurface(platform::HWND window) = 0;
    virtual DWORD UnlockCancelSurface(platform::HWND window) = 0;
    virtual DWORD UpdateDataRecord(const BYTE* name, DWORD length) = 0;
    virtual void Recalculate() = 0;
    // The view's document holds changes (OK copied the edited items into it).
    virtual void MarkViewModified() = 0;
};

// TolEasy's calls and the framework of `source`'s view.
CORVANE_CHARTKIT_EXPORT std::unique_ptr<IDataEditCalls> EasyDataEditCalls(CDataSource& source);

// The item list: row 0 "Number", then one row per property of the source; column 0 the labels,
// then one column per visible item field.
class CORVANE_CHARTKIT_EXPORT CFieldListCtrl {
public:
    void Attach(CDataSource* source, CGDBTable* table, CDlgDataSource* owner);
    void SetWidthUnits(int units) { m_widthUnits = units < 1 ? 1 : units; }
    int GetWidthUnits() const { return m_widthUnits; }
    void InitRows();
    // From field `first` (-1 keeps the left field); tells the owner the left field.
    void ShowFields(int first);
    void ClearFieldColumns();
    DWORD GetFieldCount() const;
    // The item field at that index; null beyond.
    CGDBField* GetItemField(DWORD index) const;
    CGDBField* GetColumnField(int column) const;
    CGDBField* GetCurrentField() const { return GetColumnField(m_editingColumn); }
    void RemoveCurrentField();
    void SetEditable(bool editable) { m_editable = editable; }
    bool IsEditable() const { return m_editable; }
    int GetLeft() const { return m_left; }
    // The column of the cell whose edit was last begun.
    int GetEditingColumn() const { return m_editingColumn; }
    void SetEditingColumn(int column) { m_editingColumn = column; }

    // In-place editing: the editor kind of a cell (kEditorNone .. kEditorDropList), its choices,
    // the property's check (true: accepted) and the end (the property takes the text; true when
    // the text changed, after which the owner refreshes).
    DWORD BeginCellEdit(int row, int column);
    std::vector<std::string> CellChoices(int row, int column) const;
    bool CheckCell(int row, int column, const std::string& text);
    bool EndCellEdit(int row, int column, const std::string& text);

    // The list's own moves (Tab, Enter, arrows): past the visible columns the fields shift by
    // one; past the last field the move wraps to the first field of the next row, past the last
    // row to row 0 of the next field (and back the other way). 0 and the new cell, or -1.
    int MoveNextCell(int& row, int& column);
    int MovePrevCell(int& row, int& column);
    int MoveNextRow(int& row, int& column);
    int MovePrevRow(int& row, int& column);

    int GetRowCount() const { return static_cast<int>(m_cells.size()); }
    int GetColumnCount() const { return m_columns; }
    const std::string& GetCellText(int row, int column) const;
    // Item status 3 ("other") is drawn grey, a field not in the database's table blue.
    bool IsOtherField(int column) const;
    bool IsUnsampledField(int column) const;

private:
    CGDBProperty* cellProperty(int row, int column) const;
    void setCell(int row, int column, const std::string& text);

    CDataSource* m_source = nullptr;
    CGDBTable* m_table = nullptr;
    CDlgDataSource* m_owner = nullptr;
    int m_left = 0;
    bool m_editable = false;
    int m_widthUnits = 4;
    int m_columns = 0;  // with column 0
    int m_editingColumn = -1;
    std::vector<std::vector<std::string>> m_cells;
};

// One data file of the database in the record numbering.
struct SRecordFile {
    DWORD count = 0;
    DWORD first = 0;
};

// One row of the record list's page: its record number and its cells (column 0 the time).
struct SRecordRow {
    DWORD number = 0;
    std::vector<std::string> cells;
};

class CORVANE_CHARTKIT_EXPORT CRecordListCtrl {
public:
    using Pump = std::function<void()>;
    using Post = std::function<void(std::function<void()>)>;

    CRecordListCtrl();
    // Binds and builds the file table.
    void Attach(CDataSource* source, CGDBTable* table, uint32_t server, uint32_t timeBar,
                IDataEditCalls* calls, CDlgDataSource* owner);
    // The page: rows that fit and the columns that fit (the list's width / 128).
    void SetPageGeometry(int rowsPerPage, int widthUnits);
    int GetRowsPerPage() const { return m_rowsPerPage; }
    int GetWidthUnits() const { return m_widthUnits; }
    void SetHistory(CDBEditHistory* history) { m_history = history; }
    void SetEditMode(bool on) { m_editMode = on; }
    bool IsEditMode() const { return m_editMode; }
    // What runs between the rows of a fill (the thread's waiting messages by default), how the
    // refill message is posted (Qt's queue when there is an application), what is told after
    // each row.
    void SetPump(Pump pump) { m_pump = std::move(pump); }
    void SetPost(Post post) { m_post = std::move(post); }
    void SetChanged(std::function<void()> changed) { m_changed = std::move(changed); }

    // ---- the page fill
    void RequestFill(int top, int left, int reload);
    void OnRefill();
    // 0 when the fill completed, 1 when it stopped.
    int FillPage(int top, int left, int reload);
    DWORD GetState() const { return m_state; }
    void SetState(DWORD state) { m_state = state; }

    // ---- the numbering
    void BuildFileTable();
    void RefreshFileTable();
    DWORD GetRecordTotal() const;
    const std::vector<SRecordFile>& GetFileTable() const { return m_files; }
    // False when the number lies beyond the table.
    bool ToRecordKey(DWORD number, DWORD& file, DWORD& index) const;
    // -1 when the index is not below the file's count.
    int64_t ToRecordNumber(DWORD file, DWORD index) const;

    // ---- records
    // The record's time through the time bar; kHistoryDeleted for a deleted record, else 0.
    DWORD GetRecordTime(int32_t* time, DWORD file, DWORD index);
    DWORD FindHistory(DWORD file, DWORD index, DWORD fieldId, std::string& text);
    // 0, kCellDeleted or the read's code (the text then "Error(%d)"); 1 without a field.
    DWORD GetCellText(std::string& text, DWORD file, DWORD index, const CGDBField* field,
                      bool withWork);
    void DeleteSelectedRecords(const std::vector<int>& rows);

    // ---- editing (page rows and columns)
    // True when an edit box may open on the cell; `prior` gets its text.
    bool BeginCellEdit(int row, int column, std::string& prior);
    // The edit's end: true when accepted (the cell shows the text, a change goes to the history);
    // false (box 25191) when the field refuses the text.
    bool EndCellEdit(int row, int column, const std::string& text);

    // ---- moves beyond the page (row, column of the page; 0 when there is nowhere to go)
    int OnLeftEdge(int& row, int& column);
    int OnRightEdge(int& row, int& column);
    int OnTopEdge(int& row, int& column);
    int OnBottomEdge(int& row, int& column);
    int OnGoToCell(int& row, int& column);
    // Brings record `number`, field `field` onto the page; `row` and `column` become its cell.
    bool ShowCell(DWORD number, DWORD field, int& row, int& column);
    // The paged moves the list's keys make: 0 and the new cell, or -1.
    int MoveNextCell(int& row, int& column);
    int MovePrevCell(int& row, int& column);
    int MoveNextRow(int& row, int& column);
    int MovePrevRow(int& row, int& column);

    // ---- the page as shown
    const std::vector<SRecordRow>& GetRows() const { return m_rows; }
    int GetColumnCount() const { return m_columns; }
    DWORD GetTop() const { return m_top; }
    DWORD GetLeft() const { return m_left; }
    void SetEditingColumn(int column) { m_editingColumn = column; }
    int GetEditingColumn() const { return m_editingColumn; }
    int GetSelectedRow() const { return m_selectedRow; }
    void SetSelectedRow(int row) { m_selectedRow = row; }
    // Selects the row of that record when it is on the page.
    void SelectRecord(DWORD number);
    int GetFillCount() const { return m_fills; }

private:
    DWORD fieldCount() const;
    CGDBField* itemField(DWORD index) const;
    bool pumpAndCheck();
    int stopFill();
    void changed();

    CDataSource* m_source = nullptr;
    CGDBTable* m_table = nullptr;
    IDataEditCalls* m_calls = nullptr;
    CDlgDataSource* m_owner = nullptr;
    DWORD m_left = 0;
    DWORD m_top = 0;
    uint32_t m_server = 0;
    uint32_t m_timeBar = 0;
    CDBEditHistory* m_history = nullptr;
    bool m_editMode = false;
    std::string m_prior;
    // The last fill: top, rows filled, left, visible field columns.
    DWORD m_memory[4] = {0xFFFFFFFF, 0, 0xFFFFFFFF, 0};
    std::vector<SRecordFile> m_files;
    // A request that has to wait: top, left, reload (reload -1: none remembered).
    int m_pending[3] = {-1, -1, -1};
    DWORD m_state = kFillIdle;
    int m_rowsPerPage = 10;
    int m_widthUnits = 4;
    int m_columns = 0;
    int m_editingColumn = -1;
    int m_selectedRow = -1;
    int m_fills = 0;
    std::vector<SRecordRow> m_rows;
    Pump m_pump;
    Post m_post;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::function<void()> m_changed;
};

// What the dialog asks of its window: boxes are platform::MessageBox; the rest is here.
class IDataEditView {
public:
    virtual ~IDataEditView() = default;
    // The models changed (buttons, scroll bars, lists).
    virtual void Refresh() = 0;
    // The host ends with IDOK or IDCANCEL.
    virtual void EndHost(int code) = 0;
    virtual void SetBusy(bool busy) = 0;
};

class CORVANE_CHARTKIT_EXPORT CDlgDataSource {
public:
    using DevicePageRunner = std::function<bool(CDlgInputDevice& page)>;
    using DeleteItemAsker = std::function<int()>;  // 4, 3212 or 2
    // The search dialog: given the first and last record times, true with the chosen time.
    using SearchRunner = std::function<bool(DWORD first, DWORD last, DWORD& found)>;

    CDlgDataSource(CDataSource* source, const char* databasePath, IDataEditCalls& calls);
    ~CDlgDataSource();
    CDlgDataSource(const CDlgDataSource&) = delete;
    CDlgDataSource& operator=(const CDlgDataSource&) = delete;

    void SetView(IDataEditView* view) { m_view = view; }
    void SetWindow(platform::HWND window) { m_window = window; }
    // Steps 2 to 8 of the opening (the form lays out first and gives the page geometry).
    void OnInitDialog(int rowsPerPage, int fieldWidthUnits, int recordWidthUnits);
    void UpdateShowData(int top, int left, int reload, int wait);
    void SetScrPos(int position);
    void OnVScroll(int code, int track);
    void OnHScroll(int code, int track);
    // The lists were resized.
    void OnSize(int rowsPerPage, int fieldWidthUnits, int recordWidthUnits);
    void OnChangedRightIndex(int left);
    void OnEditFinish();

    void OnAddItem(const DevicePageRunner& runDevicePage);
    void OnDelItem(const DeleteItemAsker& askDeleteItem);
    void OnDoEdit();
    void OnDelRecord(const std::vector<int>& rows);
    void OnMoveDbPos(const SearchRunner& search);
    // 1 when handled.
    int OnDBEvent(DWORD code);
    void OnOK();
    void OnCancel();
    void OnOKSub();
    void OnCancelSub();

    CFieldListCtrl& GetFieldList() { return m_fieldList; }
    CRecordListCtrl& GetRecordList() { return m_recordList; }
    CGDBTable* GetWorkingTable() const { return m_table; }
    CDataSource* GetDataSource() const { return m_source; }
    CDBEditHistory* GetHistory() const { return m_history.get(); }
    const std::string& GetDatabasePath() const { return m_path; }
    uint32_t GetTimeBar() const { return m_timeBar; }
    uint32_t GetServer() const { return m_server; }
    bool HoldsSurface() const { return !m_noSurface; }
    std::string GetHelpURL() const;

    // Buttons and bars as the form shows them.
    bool okEnabled = true, editEnabled = true, appendEnabled = true, deleteEnabled = true;
    bool editChecked = false, deleteRecordShown = false;
    int vMax = 0, vPage = 1, vPos = 0;
    int hMax = 0, hPage = 1, hPos = 0;
    // The search dialog's range while it is open (the last time follows new records).
    bool searchOpen = false;
    DWORD searchFirst = 0, searchLast = 0;
    // The host's end code once ended (0 before).
    int endCode = 0;
    int okRuns = 0;

private:
    void InitializeList();
    void refresh();
    void deleteItem(CGDBField* field);
    void message(UINT id);
    int clampV(int position) const;
    int clampH(int position) const;

    CGDBTable* m_table = nullptr;
    CDataSource* m_source;
    IDataEditCalls& m_calls;
    uint32_t m_server = 0;
    uint32_t m_timeBar = 0;
    std::string m_path;
    std::unique_ptr<CDBEditHistory> m_history;
    bool m_noSurface = true;
    CRecordListCtrl m_recordList;
    CFieldListCtrl m_fieldList;
    IDataEditView* m_view = nullptr;
    platform::HWND m_window = 0;
};

// The delete confirmation (25226): 4 "Delete from Polling File", 3212 "Retain Polling File",
// 2 Cancel.
CORVANE_CHARTKIT_EXPORT int RunDeleteItemDialog(QWidget* parent = nullptr);

// Shows the dialog for `source` in its help-pane host: the host's end code.
CORVANE_CHARTKIT_EXPORT int ShowDataEditDialog(CDataSource& source, const std::string& path,
                                               IDataEditCalls& calls, QWidget* parent = nullptr);
// The dialog for `source` in a modeless help-pane host made without parent that frees itself
// (with the dialog, its calls and its working table) when it ends; the source counts as having
// its Data Edit open until then. The host, shown; null without a widget application.
CORVANE_CHARTKIT_EXPORT CBrowserDialog* OpenDataEditWindow(CDataSource& source,
                                                          const std::string& path,
                                                          std::unique_ptr<IDataEditCalls> calls);
// The dialog whose form `window` shows (the host or the form itself), for tests that drive the
// form and look at what the dialog holds (its edit history, its surface); null when none.
CORVANE_CHARTKIT_EXPORT CDlgDataSource* DataEditModelForTest(QWidget* window);
// What CDataSource::OnShowSourceWindow runs when no hook is set: the dialog over TolEasy when
// the process has a widget application (IDCANCEL without one); modal: the host's end code;
// modeless: the window opened (IDOK) or not (IDCANCEL).
CORVANE_CHARTKIT_EXPORT int RunDefaultDataEdit(CDataSource& source, const std::string& path,
                                               bool modal = true);

}  // namespace chartkit
