// CSV export of a view's database: CDBExporter runs one export through its own server time bar
// (records of a time range, one row per record, one column per device of the selected item
// fields) and CDlgExportProgress is its progress dialog's model. The exporter needs no window:
// tests run it with a recording progress and their own time-bar calls.
//
// The file is written beside the target under a temporary name and renamed over the target
// only when the run succeeds, so a failed or cancelled run leaves the old file (or none).
#pragma once

#include "chartkit/export.h"
#include "chartkit/gdb_field.h"

#include "platform/win_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace chartkit {

using platform::BYTE;
using platform::DWORD;

// Message and text ids of the export.
constexpr platform::UINT kStrHeaderNode = 253;         // "Node"
constexpr platform::UINT kStrHeaderDevice = 254;       // "Device"
constexpr platform::UINT kStrHeaderDeviceType = 294;   // "Device type"
constexpr platform::UINT kStrHeaderItemName = 295;     // "Item name"
constexpr platform::UINT kStrHeaderPollingTime = 296;  // "Polling time"
constexpr platform::UINT kStrHeaderDeviceCount = 297;  // "Device count"
constexpr platform::UINT kMsgExportBadName = 298;
constexpr platform::UINT kMsgExportNoName = 299;
constexpr platform::UINT kMsgExportNoCondition = 300;
constexpr platform::UINT kMsgExportBadRange = 301;
constexpr platform::UINT kMsgExportNoDatabase = 302;
constexpr platform::UINT kMsgExportCreateFailed = 304;
constexpr platform::UINT kMsgExportAccessFailed = 305;
constexpr platform::UINT kMsgExportOverwrite = 306;
constexpr platform::UINT kMsgExportNoData = 307;
constexpr platform::UINT kMsgExportNoViewName = 308;
constexpr platform::UINT kFilterExportCsv = 309;
constexpr platform::UINT kMsgExportError = 310;
constexpr platform::UINT kStatusExportHeader = 311;
constexpr platform::UINT kStatusExportData = 312;
constexpr platform::UINT kMsgExportCanceled = 313;
constexpr platform::UINT kMsgExportDone = 314;
constexpr platform::UINT kMsgExportRingBuffer = 315;
// Run results besides the message ids: 0 done, 1 ended after its own message (or by the user).
constexpr DWORD kExportDone = 0;
constexpr DWORD kExportStopped = 1;
// Device condition bits of an item field's status 0 (valid), 1 (keyword), 2 (invalid), 3 (other).
constexpr DWORD kExportValid = 0x1;
constexpr DWORD kExportKeyword = 0x10;
constexpr DWORD kExportInvalid = 0x100;
constexpr DWORD kExportOther = 0x1000;
constexpr size_t kExportNameMax = 260;
constexpr platform::UINT kDlgExportProgress = 3323;
constexpr platform::UINT kCtlExportBar = 3106;
constexpr platform::UINT kCtlExportCounter = 3108;
constexpr platform::UINT kCtlExportStatus = 3105;
// TolEasy's answer for a time outside the data.
constexpr int32_t kEasyTimeOutsideData = 9416;

// The bit an item field's status selects; 0 for a status that is never exported.
CORVANE_CHARTKIT_EXPORT DWORD ExportConditionBit(DWORD status);

// The server calls of one run (TolEasy's time bar, server handle and extraction). The default
// (EasyExportCalls) goes to TolEasy; tests give their own database.
class IExportCalls {
public:
    virtual ~IExportCalls() = default;
    virtual uint32_t CreateServer() = 0;
    virtual void DeleteServer(uint32_t server) = 0;
    virtual int32_t CreateTimeBar(uint32_t* timeBar, uint32_t* openResult, const char* path,
                                  platform::HWND owner) = 0;
    virtual void DestroyTimeBar(uint32_t timeBar) = 0;
    virtual int32_t Link(uint32_t server, uint32_t timeBar) = 0;
    virtual void Unlink(uint32_t server, uint32_t timeBar) = 0;
    virtual int32_t GetRange(uint32_t timeBar, int32_t* first, int32_t* last) = 0;
    virtual int32_t GetGatheringStatus(uint32_t timeBar, uint32_t* first) = 0;
    virtual int32_t GetPollingStatus(uint32_t timeBar, uint32_t* status) = 0;
    virtual int32_t SetPositionTime(uint32_t timeBar, int32_t time) = 0;
    virtual int32_t BackwardConfirmation(uint32_t timeBar, int32_t span) = 0;
    virtual int32_t GetPositionIndex(uint32_t timeBar, uint32_t* file, uint32_t* index) = 0;
    virtual int32_t GetMaxIndex(uint32_t timeBar, uint32_t file, uint32_t* count) = 0;
    virtual int32_t SetPositionIndex(uint32_t timeBar, uint32_t file, uint32_t index) = 0;
    virtual int32_t GetPositionTime(uint32_t timeBar, int32_t* time) = 0;
    // The name of the device `offset` units of `kind` after `start` on `node`.
    virtual int32_t AddDevName(const char* node, const char* start, std::string& name,
                               int32_t offset, WORD kind) = 0;
    virtual std::string ErrorText(int32_t code) = 0;
    // Prepares the extraction of every item field of `table` through `server`; false when out
    // of memory.
    virtual bool PrepareExtraction(CGDBTable& table, uint32_t server) = 0;
    // Reads the current record's values; 0 or the read's status.
    virtual DWORD ReadRecord() = 0;
    // A field's values of the last read as text; 0 or the field's status.
    virtual DWORD FieldText(const CGDBField& field, std::string& text) = 0;
    virtual void EndExtraction() = 0;
};

// TolEasy's calls (one object per run: it holds the extraction work).
CORVANE_CHARTKIT_EXPORT std::unique_ptr<IExportCalls> EasyExportCalls();

// What the run tells its progress dialog and the host window.
class IExportProgress {
public:
    virtual ~IExportProgress() = default;
    virtual void Start(DWORD total) = 0;
    virtual void SetStatus(platform::UINT id) = 0;
    // Shows the count and lets waiting messages run (Cancel).
    virtual void SetProgress(DWORD done) = 0;
    virtual bool IsCancelled() const = 0;
    virtual void End() = 0;
    // The host window hidden while the run writes, shown again at the end.
    virtual void ShowHost(bool show) = 0;
    // The save-file dialog of Browse with `name`; false when cancelled.
    virtual bool ChooseFile(std::string& name) = 0;
};

// The progress dialog's model (template 3323): the bar over the total (0 .. 0x7FFFFFFF for
// totals of 2^31 or more), the counter text, the status text and the cancel flag.
class IExportProgressView {
public:
    virtual ~IExportProgressView() = default;
    virtual void Refresh() = 0;
};

class CORVANE_CHARTKIT_EXPORT CDlgExportProgress {
public:
    static constexpr DWORD kLargeTotal = 0x80000000u;
    static constexpr DWORD kBarMax = 0x7FFFFFFFu;

    // Makes its Qt form (modeless, shown) when the process has a widget application.
    explicit CDlgExportProgress(DWORD total);
    ~CDlgExportProgress();
    CDlgExportProgress(const CDlgExportProgress&) = delete;
    CDlgExportProgress& operator=(const CDlgExportProgress&) = delete;

    // The bar, "%10d / %ld : %3d %%" (the percentage in 64 bits), then waiting messages.
    void SetProgress(DWORD done);
    void SetStatus(platform::UINT id);
    void OnCancel() { m_cancel = 1; }

    bool IsCancelled() const { return m_cancel != 0; }
    DWORD GetTotal() const { return m_total; }
    DWORD GetBarMax() const { return m_total >= kLargeTotal ? kBarMax : m_total; }
    DWORD GetBarPos() const { return m_barPos; }
    const std::string& GetCounterText() const { return m_counter; }
    const std::string& GetStatusText() const { return m_status; }
    bool HasWindow() const { return m_view != nullptr; }

    // The counter text and the bar position of `done` out of `total`.
    static std::string CounterText(DWORD done, DWORD total);
    static DWORD BarPosition(DWORD done, DWORD total);

private:
    DWORD m_total;
    BYTE m_cancel = 0;
    DWORD m_barPos = 0;
    std::string m_counter;
    std::string m_status;
    std::unique_ptr<IExportProgressView> m_view;
};

std::unique_ptr<IExportProgressView> MakeExportProgressForm(CDlgExportProgress& model);

// The run's progress as a user sees it: the progress dialog made at the start, the host window
// hidden and shown through `showHost`, and the save-file dialog for another name.
class CORVANE_CHARTKIT_EXPORT CExportProgressWindow : public IExportProgress {
public:
    explicit CExportProgressWindow(std::function<void(bool)> showHost);
    ~CExportProgressWindow() override;
    void Start(DWORD total) override;
    void SetStatus(platform::UINT id) override;
    void SetProgress(DWORD done) override;
    bool IsCancelled() const override;
    void End() override;
    void ShowHost(bool show) override;
    bool ChooseFile(std::string& name) override;
    CDlgExportProgress* GetDialog() const { return m_dialog.get(); }
    // Called with the dialog right after it is made (tests press its Cancel).
    void SetStartedHook(std::function<void(CDlgExportProgress&)> hook) { m_started = std::move(hook); }

private:
    std::function<void(bool)> m_showHost;
    std::unique_ptr<CDlgExportProgress> m_dialog;
    std::function<void(CDlgExportProgress&)> m_started;
};

// The settings of one run.
struct SExportRequest {
    std::string fileName;
    std::string databasePath;
    DWORD condition = kExportValid;
    int32_t start = 0;  // 0: from the first record
    int32_t end = 0;    // 0: to the last record
    bool header = true;
    platform::HWND owner = 0;
};

class CORVANE_CHARTKIT_EXPORT CDBExporter {
public:
    // `table` is the view's field table; `calls` and `progress` are not owned.
    CDBExporter(const SExportRequest& request, CGDBTable& table, IExportCalls& calls,
                IExportProgress& progress);
    ~CDBExporter();
    CDBExporter(const CDBExporter&) = delete;
    CDBExporter& operator=(const CDBExporter&) = delete;

    // One run: 0, 1 (stopped after its own message or by the user) or a message id for the
    // caller to show. Only a successful run leaves the file at its name.
    DWORD Run();
    // Ends the run's resources (also done by the destructor).
    void Release();

    // The file name the run wrote (after a chosen other name).
    const std::string& GetFinalFileName() const { return m_fileName; }
    DWORD GetRecordCount() const { return m_count; }
    DWORD GetColumnCount() const { return m_columns; }
    // The first and last record of the range (file, index) the last run found.
    uint32_t GetStartFile() const { return m_startFile; }
    uint32_t GetStartIndex() const { return m_startIndex; }
    uint32_t GetEndFile() const { return m_endFile; }
    uint32_t GetEndIndex() const { return m_endIndex; }

private:
    DWORD OpenDatabase();
    DWORD FindEnd();
    DWORD FindStart();
    DWORD CollectFields();
    DWORD CountRecords();
    DWORD OpenOutput();
    void WriteHeader();
    DWORD WriteRecord();
    DWORD FinishOutput();
    void DiscardOutput();
    DWORD OuterError(int32_t code);
    void writeLine(const std::string& line);

    SExportRequest m_request;
    std::string m_fileName;
    CGDBTable& m_table;
    IExportCalls& m_calls;
    IExportProgress& m_progress;
    uint32_t m_server = 0;
    uint32_t m_timeBar = 0;
    bool m_linked = false;
    bool m_hostHidden = false;
    bool m_extracting = false;
    int32_t m_span = 1;
    DWORD m_columns = 0;
    DWORD m_count = 0;
    uint32_t m_startFile = 0, m_startIndex = 0, m_endFile = 0, m_endIndex = 0;
    std::vector<CGDBField*> m_fields;
    int m_output = -1;  // the temporary file's descriptor
    std::string m_tempName;
    std::string m_buffer;
    bool m_writeFailed = false;
};

}  // namespace chartkit
