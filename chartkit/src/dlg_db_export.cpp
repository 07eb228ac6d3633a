// The export dialog's model: its opening values, the pickers kept in the range, the file-name
// macros and the Export flow around one CDBExporter run.
#include "chartkit/dlg_db_export.h"

#include "chartkit/chart_kit.h"
#include "chartkit/strings.h"

#include "platform/message_box.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace chartkit {
namespace {

namespace fs = std::filesystem;

// Turns the choices of the export dialog into one CDBExporter run. ExportContextOf collects paths,
// table and last settings from the framework. OnInitDialog has to run before the other steps,
// because it loads the range that ApplyModes, the clamps and the export rely on. OnExport checks
// the input, expands the file name, disables the controls, runs the exporter and stores the
// settings for the next opening. A failed check is passed back as the id of the text to show.
constexpr DWORD kGatheringRingBuffer = 2;

void TopmostBox(const std::string& message) {
    platform::MessageBox(0, message, "", platform::MB_OK | platform::MB_TOPMOST);
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Replaces every `macro` (compared ignoring case when `blind`) by `value`.
void ReplaceAll(std::string& name, const std::string& macro, const std::string& value, bool blind) {
    const std::string key = blind ? Lower(macro) : macro;
    size_t at = 0;
    for (;;) {
        // Lowered again in each round because `name` has changed. Lower keeps the length, so a
        // position found in the copy fits `name`.
        const std::string hay = blind ? Lower(name) : name;
        at = hay.find(key, at);
        if (at == std::string::npos) return;
        name.replace(at, macro.size(), value);
        // The search goes on behind the inserted value, so a value that itself contains the macro
        // is not expanded again and the loop ends.
        at += value.size();
    }
}

bool Contains(const std::string& name, const std::string& macro) {
    return Lower(name).find(Lower(macro)) != std::string::npos;
}

std::string Stem(const std::string& path) {
    return path.empty() ? std::string() : fs::path(path).stem().string();
}

}  // namespace

SExportContext ExportContextOf(CChartKit& framework) {
    SExportContext context;
    if (CDSHndle* screen = framework.DisplayScreenTypeToDSHnale(0)) context.timeBar = screen->timeBar;
    context.databasePath = framework.GetDatabasePath();
    context.viewPath = framework.GetTallyScopeFileName();
    if (CDataSource* source = framework.GetDataSource()) context.table = &source->GetTable();
    context.settings.initial = framework.IsExportInitial();
    context.settings.fileName = framework.GetExportFileName();
    context.settings.start = framework.GetExportStartTime();
    context.settings.end = framework.GetExportEndTime();
    context.settings.deviceStatus = framework.GetExportDevStatus();
    context.settings.header = framework.GetExportHeader();
    CChartKit* kit = &framework;
    // The callback holds a plain pointer, so the framework must outlive the context and each
    // dialog that has taken it.
    context.storeSettings = [kit](const SExportSettings& s) {
        kit->SetExportSettings(s.fileName, s.start, s.end, s.deviceStatus, s.header);
    };
    return context;
}

CDlgDBExport::CDlgDBExport(SExportContext context) : m_context(std::move(context)) {
    const SExportSettings& s = m_context.settings;
    // Without stored settings the members keep their defaults. A stored time of 0 means that this
    // end follows the range, hence mode 0.
    if (s.initial) {
        valid = (s.deviceStatus & kExportValid) != 0;
        keyword = (s.deviceStatus & kExportKeyword) != 0;
        invalid = (s.deviceStatus & kExportInvalid) != 0;
        other = (s.deviceStatus & kExportOther) != 0;
        startMode = s.start != 0 ? 1 : 0;
        endMode = s.end != 0 ? 1 : 0;
        headerMode = s.header;
    }
    m_clock = [] { return std::time(nullptr); };
}

CDlgDBExport::~CDlgDBExport() = default;

void CDlgDBExport::OnInitDialog(IExportCalls& calls) {
    const SExportSettings& s = m_context.settings;
    if (s.initial) {
        fileName = s.fileName;
    } else if (!m_context.viewPath.empty()) {
        // The view's name is placed in the current folder: with /work as that folder,
        // /views/line1.abc gives /work/line1.csv.
        std::error_code ec;
        std::string folder = fs::current_path(ec).string();
        if (folder.empty() || folder.back() != '/') folder += '/';
        fileName = folder + Stem(m_context.viewPath) + ".csv";
    } else {
        fileName.clear();
    }
    m_rangeStart = 0;
    m_rangeEnd = 0;
    if (m_context.timeBar != 0) calls.GetRange(m_context.timeBar, &m_rangeStart, &m_rangeEnd);
    // With no time bar or an empty range both ends become the present time, so the pickers do not
    // start at the epoch.
    if (m_rangeStart == 0 && m_rangeEnd == 0) {
        m_rangeStart = m_rangeEnd = static_cast<int32_t>(m_clock());
    }
    // A stored time goes before the range; ApplyModes then puts the range's ends back wherever the
    // mode is 0.
    startTime = s.initial && s.start != 0 ? static_cast<int32_t>(s.start) : m_rangeStart;
    endTime = s.initial && s.end != 0 ? static_cast<int32_t>(s.end) : m_rangeEnd;
    ApplyModes();
}

// Mode 0 overwrites a picked time with the end of the range, while mode 1 keeps it.
void CDlgDBExport::ApplyModes() {
    if (startMode == 0) startTime = m_rangeStart;
    if (endMode == 0) endTime = m_rangeEnd;
    refresh();
}

void CDlgDBExport::ClampStart() {
    // std::clamp needs an upper bound not below the lower one. The max ensures this for a reversed
    // range, where the time becomes m_rangeStart.
    startTime = std::clamp(startTime, m_rangeStart, std::max(m_rangeStart, m_rangeEnd));
    refresh();
}

void CDlgDBExport::ClampEnd() {
    endTime = std::clamp(endTime, m_rangeStart, std::max(m_rangeStart, m_rangeEnd));
    refresh();
}

// Works on `name` in place and returns 0 or a message id. A failure at the second macro leaves the
// first one already replaced, so pass a copy.
DWORD CDlgDBExport::ExpandFileName(std::string& name, const std::string& viewName,
                                   const std::string& databaseName, std::time_t now) {
    if (name.find('%') == std::string::npos) return 0;
    // The long macros go first, because %D would otherwise eat the start of %DBNAME. They ignore
    // case; the one-letter ones cannot, as %M is the month and %m the minute.
    if (Contains(name, "%TSNAME")) {
        const std::string view = Stem(viewName);
        if (view.empty()) return kMsgExportNoViewName;
        ReplaceAll(name, "%TSNAME", view, true);
    }
    if (Contains(name, "%DBNAME")) {
        const std::string database = Stem(databaseName);
        if (database.empty()) return kMsgExportNoDatabase;
        ReplaceAll(name, "%DBNAME", database, true);
    }
    std::tm local{};
    localtime_r(&now, &local);
    auto number = [](const char* format, int value) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, format, value);
        return std::string(buffer);
    };
    // At 07:08:09, log_%h%m%s becomes log_070809. tm_year counts from 1900 and tm_mon from 0,
    // hence the additions.
    ReplaceAll(name, "%Y", number("%04d", local.tm_year + 1900), false);
    ReplaceAll(name, "%M", number("%02d", local.tm_mon + 1), false);
    ReplaceAll(name, "%D", number("%02d", local.tm_mday), false);
    ReplaceAll(name, "%h", number("%02d", local.tm_hour), false);
    ReplaceAll(name, "%m", number("%02d", local.tm_min), false);
    ReplaceAll(name, "%s", number("%02d", local.tm_sec), false);
    return 0;
}

int CDlgDBExport::OnExport(IExportCalls& frameworkCalls, IExportCalls& runCalls,
                           IExportProgress& progress) {
    const DWORD r = CheckAndRun(frameworkCalls, runCalls, progress);
    if (r == kExportDone) return platform::IDOK;
    // Framework errors were already shown in CheckAndRun and come back as kExportStopped, so they
    // get no second box.
    if (r != kExportStopped) TopmostBox(chartkitStrings().text(r));
    // The run may have ended with the controls disabled; success leaves them so and returns IDOK.
    enable(true);
    ApplyModes();
    return 0;
}

// Disables no control and creates no exporter before all checks have passed, so a refused export
// has nothing to undo.
DWORD CDlgDBExport::CheckAndRun(IExportCalls& frameworkCalls, IExportCalls& runCalls,
                                IExportProgress& progress) {
    const uint32_t bar = m_context.timeBar;
    if (bar == 0) return kMsgExportNoDatabase;
    uint32_t gathering = 0;
    if (int32_t r = frameworkCalls.GetGatheringStatus(bar, &gathering)) {
        TopmostBox(chartkitStrings().text(kMsgExportError) + frameworkCalls.ErrorText(r));
        return kExportStopped;
    }
    // This gathering state blocks the export only while polling is nonzero; other states go on
    // without that query.
    if (gathering == kGatheringRingBuffer) {
        uint32_t polling = 0;
        if (int32_t r = frameworkCalls.GetPollingStatus(bar, &polling)) {
            TopmostBox(chartkitStrings().text(kMsgExportError) + frameworkCalls.ErrorText(r));
            return kExportStopped;
        }
        if (polling != 0) return kMsgExportRingBuffer;
    }
    if (fileName.empty()) return kMsgExportNoName;
    // The boxes become bits of one mask, which is also stored as deviceStatus and split again by
    // the constructor.
    const DWORD condition = (valid ? kExportValid : 0) | (keyword ? kExportKeyword : 0) |
                            (invalid ? kExportInvalid : 0) | (other ? kExportOther : 0);
    if (condition == 0) return kMsgExportNoCondition;
    if (m_context.databasePath.empty()) return kMsgExportNoDatabase;
    // Only this copy is expanded, so after a refusal the dialog still shows the macros.
    std::string name = fileName;
    if (DWORD r = ExpandFileName(name, m_context.viewPath, m_context.databasePath, m_clock()))
        return r;
    // Compared without case: LOG.CSV stays as it is, while log.txt becomes log.txt.csv.
    if (name.size() < 4 || Lower(name.substr(name.size() - 4)) != ".csv") name += ".csv";
    // A name whose file part is only the extension names no file.
    if (fs::path(name).stem().empty() || name.back() == '/' ||
        fs::path(name).filename().string() == ".csv")
        return kMsgExportBadName;
    const int32_t start = startMode == 0 ? m_rangeStart : startTime;
    const int32_t end = endMode == 0 ? m_rangeEnd : endTime;
    // An end of 0 skips the order test.
    if (end != 0 && start > end) return kMsgExportBadRange;
    if (m_context.table == nullptr) return kMsgExportNoData;

    enable(false);
    SExportRequest request;
    request.fileName = name;
    request.databasePath = m_context.databasePath;
    request.condition = condition;
    request.start = start;
    request.end = end;
    // Header mode 0 asks for a header, so the stored number and this flag run opposite ways.
    request.header = headerMode == 0;
    CDBExporter exporter(request, *m_context.table, runCalls, progress);
    const DWORD result = exporter.Run();
    if (result != kExportDone) {
        exporter.Release();
        return result;
    }
    // Read before Release. This name is stored, so the next opening shows the finished name and
    // not the macros.
    m_finalName = exporter.GetFinalFileName();
    exporter.Release();
    progress.ShowHost(false);
    SExportSettings settings;
    settings.initial = true;
    settings.fileName = m_finalName;
    // A time is kept only if the user picked it; the 0 for mode 0 lets the next dialog follow its
    // own range.
    settings.start = startMode == 1 ? static_cast<DWORD>(start) : 0;
    settings.end = endMode == 1 ? static_cast<DWORD>(end) : 0;
    settings.deviceStatus = condition;
    settings.header = static_cast<WORD>(headerMode);
    m_context.settings = settings;
    if (m_context.storeSettings) m_context.storeSettings(settings);
    TopmostBox(chartkitStrings().text(kMsgExportDone));
    return kExportDone;
}

void CDlgDBExport::enable(bool on) {
    // Without a view this and refresh do nothing, so the model can run with no window.
    if (m_view) m_view->EnableControls(on);
}

void CDlgDBExport::refresh() {
    if (m_view) m_view->Refresh();
}

}  // namespace chartkit
