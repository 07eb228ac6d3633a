// CDlgDBExport, the "Export" dialog (template 3320) of a graph view: file name with its macros,
// time range, device condition and header choice, remembered in the view framework after a
// successful export. The model holds every check and the Export flow; the Qt form
// (ShowDBExportDialog) is a help-pane child shown modally in its host.
#pragma once

#include "chartkit/db_exporter.h"
#include "chartkit/export.h"

#include <ctime>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace chartkit {

class CChartKit;
class CDataSource;

constexpr platform::UINT kDlgDBExport = 3320;
constexpr const char* kHelpDBExport = "./TallyScope/UnitScope/IDD_DLG_DB_EXPORT.htm";
// Controls.
constexpr platform::UINT kCtlExportStartDate = 3068;
constexpr platform::UINT kCtlExportStartTime = 3054;
constexpr platform::UINT kCtlExportEndDate = 3143;
constexpr platform::UINT kCtlExportEndTime = 3144;
constexpr platform::UINT kCtlExportFileName = 3191;
constexpr platform::UINT kCtlExportInvalid = 3190;
constexpr platform::UINT kCtlExportBrowse = 3192;
constexpr platform::UINT kCtlExportValid = 3193;
constexpr platform::UINT kCtlExportKeyword = 3198;
constexpr platform::UINT kCtlExportOther = 3200;
constexpr platform::UINT kCtlExportStartFirst = 3197;
constexpr platform::UINT kCtlExportStartTimed = 3201;
constexpr platform::UINT kCtlExportEndLast = 3202;
constexpr platform::UINT kCtlExportEndTimed = 3203;
constexpr platform::UINT kCtlExportHeaderYes = 3204;
constexpr platform::UINT kCtlExportHeaderNo = 3205;
// Texts of the form.
constexpr platform::UINT kStrExportFileGroup = 3330;
constexpr platform::UINT kStrExportStartGroup = 3331;
constexpr platform::UINT kStrExportEndGroup = 3332;
constexpr platform::UINT kStrExportConditionGroup = 3333;
constexpr platform::UINT kStrExportHeaderGroup = 3334;
constexpr platform::UINT kStrExportButton = 3335;

// The framework's export settings.
struct SExportSettings {
    bool initial = false;
    std::string fileName;
    DWORD start = 0;  // 0: from the first record
    DWORD end = 0;    // 0: to the last record
    DWORD deviceStatus = kExportValid;
    WORD header = 0;
};

// What the dialog takes from the view: its framework's time bar, database, view file, table and
// export settings, and where the settings go after a successful export.
struct SExportContext {
    uint32_t timeBar = 0;
    std::string databasePath;
    std::string viewPath;
    CGDBTable* table = nullptr;
    SExportSettings settings;
    std::function<void(const SExportSettings&)> storeSettings;
};

// The context of a view's framework (settings stored back into it).
CORVANE_CHARTKIT_EXPORT SExportContext ExportContextOf(CChartKit& framework);

// The form's side of the model.
class IDlgDBExportView {
public:
    virtual ~IDlgDBExportView() = default;
    // The model changed its values (pickers after a clamp, modes, name).
    virtual void Refresh() = 0;
    virtual void EnableControls(bool enable) = 0;
};

class CORVANE_CHARTKIT_EXPORT CDlgDBExport {
public:
    explicit CDlgDBExport(SExportContext context);
    ~CDlgDBExport();

    // The dialog's opening: file name, range (both the current time when empty), pickers and
    // modes. `calls` reach the framework's time bar.
    void OnInitDialog(IExportCalls& calls);
    // The start or end pair after a change: kept inside the range.
    void ClampStart();
    void ClampEnd();
    // Export: every check, then the run through `calls` (a fresh object per run) with
    // `progress`; IDOK when the host is to end, 0 when the dialog stays.
    int OnExport(IExportCalls& frameworkCalls, IExportCalls& runCalls, IExportProgress& progress);

    // Expands the macros of `name`: 0, 302 (no database name for %DBNAME) or 308 (no view name
    // for %TSNAME). `now` gives the date and time macros.
    static DWORD ExpandFileName(std::string& name, const std::string& viewName,
                                const std::string& databaseName, std::time_t now);

    // ---- the controls' values
    std::string fileName;
    bool invalid = false;
    bool keyword = false;
    bool valid = true;
    bool other = false;
    int startMode = 0;   // 0 the first record, 1 the pickers
    int endMode = 0;     // 0 the last record, 1 the pickers
    int headerMode = 0;  // 0 with header rows
    int32_t startTime = 0;  // the start pickers' moment
    int32_t endTime = 0;

    int32_t GetRangeStart() const { return m_rangeStart; }
    int32_t GetRangeEnd() const { return m_rangeEnd; }
    const SExportContext& GetContext() const { return m_context; }
    // After a successful export: the file written.
    const std::string& GetFinalFileName() const { return m_finalName; }
    void SetView(IDlgDBExportView* view) { m_view = view; }
    // The clock of the name macros (tests set their own).
    void SetClock(std::function<std::time_t()> clock) { m_clock = std::move(clock); }
    // The start and end modes' pickers are enabled only in mode 1.
    void ApplyModes();

private:
    DWORD CheckAndRun(IExportCalls& frameworkCalls, IExportCalls& runCalls,
                      IExportProgress& progress);
    void enable(bool on);
    void refresh();

    SExportContext m_context;
    int32_t m_rangeStart = 0;
    int32_t m_rangeEnd = 0;
    std::string m_finalName;
    IDlgDBExportView* m_view = nullptr;
    std::function<std::time_t()> m_clock;
};

// The dialog of a view inside a modal help-pane host (the frame's Data Export); the host's end
// code.
CORVANE_CHARTKIT_EXPORT int ShowDBExportDialog(CChartKit& framework, QWidget* parent);
// The same over a given model and calls (tests).
CORVANE_CHARTKIT_EXPORT int ShowDBExportDialog(CDlgDBExport& model, IExportCalls& frameworkCalls,
                                               std::function<std::unique_ptr<IExportCalls>()> runCalls,
                                               QWidget* parent);

}  // namespace chartkit
