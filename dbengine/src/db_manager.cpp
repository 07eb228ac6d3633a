// CDBManager: opening a database, its accesses and notifications, and the polling step of the
// four gathering methods.
#include "dbengine/db_manager.h"

#include "dbengine/data_base_engine.h"
#include "dbengine/engine_clock.h"
#include "dbengine/engine_helpers.h"
#include "dbengine/engine_log.h"
#include "dbengine/strings.h"
#include "dbengine/system_error_codes.h"

#include "chartkit/dlg_method_setting.h"
#include "chartkit/edit_history.h"
#include "platform/message_box.h"
#include "platform/text_format.h"
#include "tolapi/message_boxes.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>

// Accesses are deleted by their database directly: the class has no virtual destructor (the
// server calls only its operation slots) and no subclass.
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"

namespace dbengine {
namespace {

constexpr char kLogTag[] = "Tollan DB";
constexpr platform::BYTE kLogWarning = 2;
// Stands for no time. A cast to DWORD and back through asLong gives -1 again, so it can be stored
// in m_info.nextTime.
constexpr LONG kNone = -1;
constexpr DWORD kMessageReadSettingsFailed = 283;
constexpr int kIdOk = 1;
// The engine's help-pane host dialog ("Wizard"), in which the settings are edited.
constexpr platform::UINT kDlgMethodHost = 25035;

std::mutex g_hookLock;
EditSettingsHook& editHook() {
    static EditSettingsHook hook;
    return hook;
}

LONG asLong(DWORD v) { return static_cast<LONG>(v); }

}  // namespace

// An empty hook brings back the default dialog, since EditSettings falls back to it when it finds
// none.
void SetEditSettingsHook(EditSettingsHook hook) {
    std::lock_guard<std::mutex> hold(g_hookLock);
    editHook() = std::move(hook);
}

// m_files is given the address of a property inside m_settings, so m_settings has to be
// constructed before m_files and destroyed after it.
CDBManager::CDBManager() : m_files(m_settings.GetFileSizeProperty()) {
    m_info.size = sizeof(SDBInfo);
    m_info.oldestTime = m_info.newestTime = kNoRecord;
    m_info.nextTime = kNoRecord;
    InitGPAccess(&m_settings);
}

CDBManager::~CDBManager() {
    for (CDBAccess* access : m_accesses) delete access;
    m_accesses.clear();
    closePreTrigger();
}

// The paths and the name are set even when opening fails, so that EditSettings and StartPolling
// have a settings path to work with. A false result means that the settings or the data files
// could not be opened.
bool CDBManager::Open(const char* settingsPath, bool /*create*/) {
    const std::filesystem::path given(settingsPath != nullptr ? settingsPath : "");
    m_directory = given.parent_path().string();
    std::filesystem::path settings = given;
    // The name as it is on disk, whatever letter case the caller gave.
    const std::string found = FileExistsNoCase(given.string(), m_directory, "*.#DB");
    // If the caller gives plant.#db and the disk has Plant.#DB, the name becomes Plant, and the
    // base path and the surface path follow that spelling.
    if (!found.empty()) settings = given.parent_path() / found;
    m_name = settings.stem().string();
    m_basePath = (settings.parent_path() / m_name).string();
    std::memset(m_info.basePath, 0, sizeof(m_info.basePath));
    // One byte less than the field is copied, so the zero from the memset always ends the text; a
    // longer path is cut.
    std::strncpy(m_info.basePath, m_basePath.c_str(), sizeof(m_info.basePath) - 1);
    m_settingsPath = found.empty() ? m_basePath + ".#DB" : settings.string();
    bool opened = false;
    // The settings are loaded before the files are opened, because m_files works with the file
    // size property held in m_settings.
    if (!found.empty() && m_settings.LoadPermancenc(m_settingsPath.c_str(), nullptr, false) == 0) {
        m_surfacePath = m_basePath + ".#SR";
        opened = m_files.Open(m_settingsPath);
        if (opened) GetDBInfo();
    }
    // This runs whether or not the files opened. m_engine has to be set before Open, or the server
    // passed here is null.
    m_optimaize.Setup(m_basePath, m_engine != nullptr ? m_engine->GetServer() : nullptr,
                      m_engine);
    return opened;
}

// Unlike StopPolling, this neither waits for a cancelled read nor notifies the clients, whose
// accesses are deleted just below.
void CDBManager::Close() {
    if (IsPolling()) {
        m_optimaize.CancelRead();
        closePreTrigger();
        m_info.pollingState = kStateStopped;
        chartkit::SetReadOnlyMark(m_settingsPath, false);
    }
    for (CDBAccess* access : m_accesses) delete access;
    m_accesses.clear();
    m_files.Close();
}

// Returns the address of m_info, not a copy. The figures are as of this call, and the next refresh
// changes them under the caller.
SDBInfo* CDBManager::GetDBInfo() {
    m_info.oldestTime = m_files.GetSetOldestTime();
    m_info.newestTime = m_files.GetSetNewestTime();
    m_info.recordCount = m_files.GetTotalRecords();
    m_info.accessCount = static_cast<DWORD>(m_accesses.size());
    m_info.fileMode = m_files.GetModeInForce();
    return &m_info;
}

void CDBManager::refreshCounts() {
    m_info.oldestTime = m_files.GetSetOldestTime();
    m_info.newestTime = m_files.GetSetNewestTime();
    m_info.recordCount = m_files.GetTotalRecords();
}

// ---- Accesses ----------------------------------------------------------------------------------

CDBAccess* CDBManager::AddAccess(HWND window, UINT messageId) {
    // There is one access for each window: a second call with the same window returns the existing
    // access and leaves its message number unchanged. The result is null when memory runs out. The
    // notice goes to a new access as well, since it is already in the list.
    CDBAccess* access = nullptr;
    for (CDBAccess* existing : m_accesses)
        if (existing->GetNotifyWindow() == window) access = existing;
    if (access == nullptr) {
        access = new (std::nothrow) CDBAccess;
        if (access != nullptr) {
            access->SetNotify(window, messageId);
            access->Attach(m_engine, this, m_engine != nullptr ? m_engine->GetDBMsgQ() : nullptr);
            m_accesses.push_back(access);
        }
    }
    m_info.accessCount = static_cast<DWORD>(m_accesses.size());
    NotifyAll(kNotifyAccessesChanged);
    return access;
}

void CDBManager::RemoveAccess(CDBAccess* access) {
    auto at = std::find(m_accesses.begin(), m_accesses.end(), access);
    if (at != m_accesses.end()) {
        // The access is deleted and taken out of the list before NotifyAll walks it. A pointer
        // that is not in the list is only compared, never followed.
        delete *at;
        m_accesses.erase(at);
    }
    m_info.accessCount = static_cast<DWORD>(m_accesses.size());
    NotifyAll(kNotifyAccessesChanged);
}

bool CDBManager::HasAccess(const CDBAccess* access) const {
    return std::find(m_accesses.begin(), m_accesses.end(), access) != m_accesses.end();
}

// Looks among the accesses of this database only, while DBAccessOfKey searches the whole process.
CDBAccess* CDBManager::FindAccessByKey(DWORD key) const {
    for (CDBAccess* access : m_accesses)
        if (access->GetKey() == key) return access;
    return nullptr;
}

void CDBManager::NotifyAll(DWORD code) {
    for (CDBAccess* access : m_accesses) access->PostNotify(code);
}

// The clients are served one after another, each with its own wait: three that do not answer can
// hold this up for three times ClosingNoticeTimeout.
void CDBManager::SendAll(DWORD code) {
    for (CDBAccess* access : m_accesses) access->SendNotify(code);
}

void CDBManager::ResetAccessCaches() {
    for (CDBAccess* access : m_accesses) access->GetCache()->Reset();
}

// ---- Warnings and texts ------------------------------------------------------------------------

std::string CDBManager::warningText(DWORD id, const std::string& argument) const {
    const std::string format = dbengineStrings().text(id);
    return platform::formatText(format, {platform::TextArg(argument)});
}

void CDBManager::ShowWarning(const std::string& text) {
    std::string line = text;
    // The log gets the warning as one line, while m_warning keeps the line breaks for display.
    line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }),
               line.end());
    EasyOutputLog(kLogWarning, kLogTag, "%s", line.c_str());
    // There is room for one warning; a new one replaces a text that TakeWarning has not fetched
    // yet.
    m_warning = text;
}

// The swap leaves m_warning empty, so each warning is handed out once.
std::string CDBManager::TakeWarning() {
    std::string text;
    text.swap(m_warning);
    return text;
}

void CDBManager::GetStatusText(std::string& text) const {
    switch (m_info.pollingState) {
        case kStateStopped:
            text = dbengineStrings().text(25014);
            break;
        case kStatePolling:
            text = dbengineStrings().text(25016);
            break;
        case kStateSampling:
            text = dbengineStrings().text(25017);
            break;
        // In other states, such as kStateCancelling, the caller's text is left as it was.
        default:
            break;
    }
}

void CDBManager::GetScheduleText(std::string& text) const {
    text = m_info.nextTime == kNoRecord ? dbengineStrings().text(25037)
                                        : TimeToText(asLong(m_info.nextTime));
}

void CDBManager::EditSettings() {
    // Counted, not flagged: the dialog's loop may open this database's dialog once more.
    struct Editing {
        int& count;
        explicit Editing(int& c) : count(c) { ++count; }
        ~Editing() { --count; }
    } editing(m_settingsEditors);
    // The dialog works on a copy, so cancelling it leaves the settings in force untouched.
    chartkit::CGatheringProperty copy;
    if (copy.LoadPermancenc(m_settingsPath.c_str(), nullptr, false) != 0) {
        tolapi::ResErrorBox(dbengineStrings(), kMessageReadSettingsFailed, m_settingsPath);
        return;
    }
    EditSettingsHook hook;
    {
        // The hook is copied under the lock and run without it; otherwise SetEditSettingsHook
        // would be blocked for as long as the dialog is open.
        std::lock_guard<std::mutex> hold(g_hookLock);
        hook = editHook();
    }
    if (!hook) {
        // ChartKit's sampling-method dialog as the one page of the engine's own help-pane host
        // (dialog 25035), without the file choice (IDCANCEL without widgets).
        hook = [](chartkit::CGatheringProperty& settings, const std::string& path) {
            std::string shown = path;
            return chartkit::RunDefaultMethodSetting(
                shown, settings, 0, {kDlgMethodHost, dbengineStrings().text(kDlgMethodHost)});
        };
    }
    if (hook(copy, m_settingsPath) != kIdOk) return;
    // The settings come from the file again and not from the copy, so a hook has to save its
    // changes before it returns kIdOk.
    if (m_settings.LoadPermancenc(m_settingsPath.c_str(), nullptr, false) != 0)
        tolapi::ResErrorBox(dbengineStrings(), kMessageReadSettingsFailed, m_settingsPath);
}

// ---- Starting and stopping ---------------------------------------------------------------------

SystemErrorCode CDBManager::StartPolling(DWORD pollingKind) {
    // Checks everything that can refuse the start first, and only then changes the polling state.
    // After that point the start can still raise a warning but no longer fails.
    const LONG now = EngineClock().Now();
    if (m_info.pollingState == kStatePolling || m_info.pollingState == kStateSampling)
        return kErrorAlreadyPolling;
    bool locked = false;
    const DWORD loaded = m_settings.LoadPermancenc(m_settingsPath.c_str(), &locked, true);
    auto refuse = [&](DWORD warning, const std::string& argument, SystemErrorCode result) {
        // The lock mark set for this start goes again, whatever failed.
        chartkit::SetReadOnlyMark(m_settingsPath, false);
        ShowWarning(warningText(warning, argument));
        return result;
    };
    if (loaded != 0) return refuse(kWarnCannotAccess, m_basePath, loaded);
    if (method() == chartkit::kGatheringNone)
        return refuse(kWarnCannotWrite, m_basePath, kErrorPollingNotSet);
    // The files are opened again so that they follow the settings just loaded.
    m_files.Close();
    if (!m_files.Open(m_settingsPath)) return refuse(kWarnCannotWrite, m_basePath, kErrorPollingNotSet);
    chartkit::CFileMaxSizeProperty* size = m_settings.GetFileSizeProperty();
    // With a maximum of 5, the start is refused once the newest file holds 5 times
    // GetOneMegaDefinition() bytes or more.
    if (size->GetLimitation() == 2 && size->GetSubMethod(2) == 3 &&
        m_files.GetNewestFileLength() >=
            uint64_t{size->GetMaxFileSize()} * GetOneMegaDefinition())
        return refuse(kWarnFileFull, m_settingsPath, kErrorFileSizeExceeded);

    m_info.pollingState = kStatePolling;
    LONG next = kNone;
    // These cases take their first sample at once; the others ask the settings for the next time,
    // and kNone means that there is none.
    if (method() == chartkit::kGatheringAlways || pollingKind == kDbPollingTest ||
        pollingKind == kDbPollingOneTime) {
        next = now;
    } else if (!m_settings.GetNextPollingTime(next, now, now, 1)) {
        next = kNone;
    }
    m_info.nextTime = static_cast<DWORD>(next);
    CWyrApiServer* server = m_engine != nullptr ? m_engine->GetServer() : nullptr;
    if (method() == chartkit::kGatheringDeviceChange) {
        chartkit::CDeviceChangeProperty* dc = m_settings.GetDeviceChangeProperty();
        // Whatever the previous run saw must not trigger this one. State 0 means that no value has
        // been seen yet, so the first check read only sets the starting point.
        m_triggerPending = 0;
        m_checkSequence = 0;
        m_lastDeviceState = 0;
        m_info.nextTime = kNoRecord;
        tolapi::CDevSpecification spec{};
        if (server != nullptr &&
            server->ResolveDevice(dc->GetNodeName(), dc->GetDeviceName(), dc->GetDeviceType(), 0,
                                  &spec) == 0)
            m_changeDevice = spec;
        if (dc->GetIntervalToGather() != 0)
            setupPreTrigger(dc->GetIntervalToGather(), dc->GetIntroPriorityTime());
        // Makes the first check read go out at once instead of after a full check interval.
        m_checkedOnce = false;
    }
    if (method() == chartkit::kGatheringOnProvide) {
        chartkit::CGatheringOnRecvProvideProperty* provide = m_settings.GetProvideProperty();
        m_provideSheetId = server != nullptr ? server->GetProvideSheetId(provide->GetProvideName()) : 0;
        // An unknown name does not refuse the start. Continuous polling then runs without ever
        // being due, hence the warning; a test or a one-time read does not need the sheet.
        if (m_provideSheetId == 0 && pollingKind != kDbPollingTest &&
            pollingKind != kDbPollingOneTime)
            ShowWarning(warningText(kWarnProvideUnknown, provide->GetProvideName()));
        if (provide->GetPollingInterval() != 0)
            setupPreTrigger(provide->GetPollingInterval(), provide->GetIntroPriorityTime());
    }
    m_optimaize.UpdateSurface(nullptr);
    m_pollingKind = pollingKind;
    m_retryWait = false;
    // Forgets which late time was counted last, so the first late time of this run is counted.
    m_overrunCountedFor = kNone;
    NotifyAll(kNotifyPollingStarted);
    return 0;
}

// A running read is cancelled and waited for before the pre-trigger buffer goes and the state
// becomes stopped. The notice comes last, so clients that react to it find the final state.
void CDBManager::StopPolling() {
    if (!IsPolling()) return;
    if (m_info.pollingState == kStateSampling) CancelRead();
    WaitCancelled();
    closePreTrigger();
    m_info.pollingState = kStateStopped;
    m_info.nextTime = kNoRecord;
    chartkit::SetReadOnlyMark(m_settingsPath, false);
    m_pollingKind = kDbPollingNone;
    NotifyAll(kNotifyPollingStopped);
}

// A read that has already finished is not cancelled and the state stays as it is, so WaitCancelled
// then returns at once.
void CDBManager::CancelRead() {
    if ((m_info.pollingState == kStatePolling || m_info.pollingState == kStateSampling) &&
        !m_optimaize.IsReadDone(nullptr)) {
        m_optimaize.CancelRead();
        m_info.pollingState = kStateCancelling;
    }
}

void CDBManager::WaitCancelled() {
    // Only PollStep leads out of kStateCancelling, so the loop has to call it itself. PumpMessages
    // runs in between so that messages are still handled during the wait.
    while (m_info.pollingState == kStateCancelling) {
        PollStep();
        PumpMessages(1);
    }
}

// Reads again for the same m_info.nextTime. StartRead gets the largest DWORD here, where
// startSampleRead passes a gathering interval times 1000.
void CDBManager::RestartRead() {
    m_readStartTick = EngineClock().Ticks();
    m_info.pollingState = kStateSampling;
    m_optimaize.StartRead(0xFFFFFFFFu);
}

// The stop goes through the engine when there is an access to name as its origin; without one, the
// database stops itself directly.
void CDBManager::stopFromWorker() {
    if (m_engine != nullptr && FirstAccess() != nullptr) {
        m_engine->StopPolling(nullptr, FirstAccess());
    } else {
        StopPolling();
    }
}

void CDBManager::setupPreTrigger(DWORD interval, DWORD intro) {
    closePreTrigger();
    auto buffer = std::make_unique<chartkit::CBufferFile>();
    // Room for one entry for each interval in the intro time, both ends included: an intro of 10
    // and an interval of 3 give 10 / 3 + 1 = 4 entries, for 0, 3, 6 and 9 seconds back.
    const DWORD limit = interval == 0 ? 1 : intro / interval + 1;
    // If the buffer cannot be created, m_preTrigger stays empty and finishSample goes on without
    // the intro records.
    if (buffer->CreateBufferFile(limit, nullptr)) m_preTrigger = std::move(buffer);
}

void CDBManager::closePreTrigger() {
    if (m_preTrigger) m_preTrigger->CloseBufferFile(1);
    m_preTrigger.reset();
}

// Only sets a flag, which isDue takes up at the next step. Several marks before that step give one
// sample.
void CDBManager::MarkProvideTrigger() {
    if (method() == chartkit::kGatheringOnProvide) m_triggerPending = 1;
}

// ---- The polling step --------------------------------------------------------------------------

void CDBManager::PollStep() {
    // Each call moves the state machine on by at most one step: polling starts a read when one is
    // due, sampling stores a finished read, and cancelling waits for the read to end. The worker
    // calls it again after the time given by MsUntilDue.
    const LONG now = EngineClock().Now();
    switch (m_info.pollingState) {
        case kStatePolling: {
            // A failed read is tried again for its time at most once a second.
            if (m_retryWait &&
                static_cast<int32_t>(EngineClock().Ticks() - m_retryNotBefore) < 0)
                return;
            bool late = false;
            DWORD windowKind = kWindowNormal;
            if (!isDue(now, &late, &windowKind)) return;
            m_retryWait = false;
            // Intro and back reads of the trigger methods must not count as triggers. The back
            // window is measured from m_lastTriggerTime, so its own reads would keep it open
            // without end.
            if (method() == chartkit::kGatheringAlways || method() == chartkit::kGatheringSchedule ||
                windowKind == kWindowNormal)
                m_lastTriggerTime = now;
            startSampleRead(now, late, windowKind);
            break;
        }
        case kStateSampling: {
            DWORD result = 0;
            if (m_optimaize.IsReadDone(&result)) finishSample(now, result);
            break;
        }
        case kStateCancelling:
            // The result of the cancelled read is dropped and m_info.nextTime stays, so the same
            // time can become due again.
            if (m_optimaize.IsReadDone(nullptr)) m_info.pollingState = kStatePolling;
            break;
        default:
            break;
    }
}

namespace {

// Milliseconds from now until the time of day `second` begins (0 when it has begun).
DWORD msUntilSecond(LONG second, DWORD longest) {
    const int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    const int64_t left = int64_t{second} * 1000 - nowMs;
    // With 400 ms gone in the second before the wanted one, 600 is returned; a time already
    // reached gives 0.
    if (left <= 0) return 0;
    return static_cast<DWORD>(std::min<int64_t>(left, longest));
}

// Milliseconds until tick `at` (0 when it has come).
DWORD msUntilTick(DWORD at, DWORD longest) {
    // The signed difference stays right when the tick counter wraps: at = 0x10 and a current tick
    // of 0xFFFFFFF0 give 32 ms, not a huge number.
    const auto left = static_cast<int32_t>(at - EngineClock().Ticks());
    if (left <= 0) return 0;
    return std::min<DWORD>(static_cast<DWORD>(left), longest);
}

}  // namespace

// Tells how long the worker may sleep and has to follow the rules of isDue. Too short a wait costs
// an empty step, whereas too long a wait delays a sample. longest is the upper limit and also the
// answer when no time is known.
DWORD CDBManager::MsUntilDue(DWORD longest) {
    switch (m_info.pollingState) {
        case kStatePolling:
            break;
        case kStateSampling:
        case kStateCancelling:
            // The read's answers wake the worker; one that ended without them is stored now.
            return m_optimaize.IsReadDone(nullptr) ? 0 : longest;
        default:
            return longest;
    }
    // A retry time that has passed gives 0 and falls through, so the usual rules of the method
    // decide.
    if (m_retryWait) {
        const DWORD retry = msUntilTick(m_retryNotBefore, longest);
        if (retry != 0) return retry;
    }
    const LONG now = EngineClock().Now();
    switch (method()) {
        case chartkit::kGatheringAlways:
        case chartkit::kGatheringSchedule: {
            const LONG next = asLong(m_info.nextTime);
            return next == kNone ? longest : msUntilSecond(next, longest);
        }
        case chartkit::kGatheringDeviceChange: {
            if (m_pollingKind == kDbPollingTest || m_pollingKind == kDbPollingOneTime) return 0;
            // The trigger and the intro/back windows are decided by the second; the check read
            // goes out by its own interval.
            DWORD wait = msUntilSecond(now + 1, longest);
            // While a check read is unanswered, isDue does not send another, so the check interval
            // plays no part and only the change of second counts.
            if (m_checkSequence == 0) {
                const DWORD interval = m_settings.GetDeviceChangeProperty()->GetIntervalToCheck();
                wait = !m_checkedOnce ? 0
                                      : std::min(wait, msUntilTick(m_lastCheckTick + interval,
                                                                   longest));
            }
            return wait;
        }
        case chartkit::kGatheringOnProvide:
            if (m_pollingKind == kDbPollingTest || m_pollingKind == kDbPollingOneTime ||
                m_triggerPending != 0)
                return 0;
            // Without a known sheet isDue never reports a continuous run as due, so there is
            // nothing to wake up for.
            return m_provideSheetId == 0 ? longest : msUntilSecond(now + 1, longest);
        default:
            return longest;
    }
}

bool CDBManager::isDue(LONG now, bool* late, DWORD* windowKind) {
    *late = false;
    *windowKind = kWindowNormal;
    // Decides whether a read starts now and leaves the time stamp of the sample in
    // m_info.nextTime. The call has side effects: it uses up triggers, counts missed times and
    // sends the check reads, so it belongs to PollStep alone.
    const LONG next = asLong(m_info.nextTime);
    switch (method()) {
        case chartkit::kGatheringAlways:
        case chartkit::kGatheringSchedule: {
            if (next == kNone) return false;
            if (now < next) return false;
            // A sample is stamped with its scheduled time: one read later than the following
            // scheduled time (a failed read retried after the node was gone for a while) would
            // give that time values of another. The times passed are skipped as missed, and the
            // read is for the newest scheduled time not after now.
            LONG at = next;
            // With times every 10 seconds, next at 100 and now at 125, the loop passes 110 and 120
            // and stops at 130. The read is then for 120, with skipped at 2 for the times 100 and
            // 110.
            DWORD skipped = 0;
            for (;;) {
                LONG following = at;
                // A following time that does not move forward ends the loop, which would otherwise
                // never finish.
                if (!m_settings.GetNextPollingTime(following, at, 0, 1) || following == kNone ||
                    following <= at || following > now)
                    break;
                at = following;
                ++skipped;
            }
            // If 100 was already tried late and counted, the two skipped times 100 and 110 add
            // only one more overrun.
            if (skipped != 0) {
                // A late try of the first time passed already counted it.
                const DWORD missed = m_overrunCountedFor == next ? skipped - 1 : skipped;
                m_info.nextTime = static_cast<DWORD>(at);
                if (missed != 0) {
                    m_info.overrunCount += missed;
                    NotifyAll(kNotifyOverrun);
                }
            }
            *late = now > at;
            // The time chosen can itself be late, as 120 is at 125; startSampleRead then counts it
            // separately.
            return true;
        }
        case chartkit::kGatheringDeviceChange: {
            if (m_pollingKind == kDbPollingTest || m_pollingKind == kDbPollingOneTime) {
                m_info.nextTime = static_cast<DWORD>(now);
                return true;
            }
            // Nothing is due until the check read is answered, because the answer decides whether
            // there is a trigger.
            if (m_checkSequence != 0) return false;
            const DWORD tick = EngineClock().Ticks();
            chartkit::CDeviceChangeProperty* dc = m_settings.GetDeviceChangeProperty();
            bool due = false;
            if (m_triggerPending != 0) {
                const DWORD type = dc->GetChangeType();
                // Stamps are whole seconds, so a new sample needs a time later than the newest one
                // stored.
                LONG earliest = asLong(m_files.GetSetNewestTime());
                if (type == 3 || type == 4) {
                    if (m_lastTriggerTime != kNone) {
                        // For types 3 and 4 the trigger lasts as long as the condition, so samples
                        // are spaced by the gathering interval: with the last trigger at 100 and
                        // an interval of 5, earliest is 104 and the next sample comes at 105.
                        const LONG gather =
                            static_cast<LONG>(std::max<DWORD>(1, dc->GetIntervalToGather()));
                        earliest = std::max(earliest, m_lastTriggerTime + gather - 1);
                    }
                } else {
                    // The other types trigger on a change, which is used up here even if no sample
                    // can be taken in this second.
                    m_triggerPending = 0;
                }
                if (earliest < now) {
                    due = true;
                    m_info.nextTime = static_cast<DWORD>(now);
                }
            } else {
                DWORD kind = 0;
                LONG time = kNone;
                // Without a trigger, a read can still be due for the records before a trigger
                // (intro) or after one (back).
                if (isInWindow(now, dc->GetIntroPriorityTime(), dc->GetBackPriorityTime(),
                               dc->GetIntervalToGather(), &kind, &time)) {
                    due = true;
                    m_info.nextTime = static_cast<DWORD>(time);
                    *windowKind = kind == 1 ? kWindowIntro : kWindowBack;
                }
            }
            // The unsigned difference of the ticks stays right across a wrap. The check goes out
            // after the decision above, so its answer counts for a later step.
            if (!m_checkedOnce || tick - m_lastCheckTick >= dc->GetIntervalToCheck()) {
                issueCheckRead();
                m_lastCheckTick = tick;
                m_checkedOnce = true;
            }
            return due;
        }
        case chartkit::kGatheringOnProvide: {
            // m_info.nextTime already holds the start time, which StartPolling set for these two
            // kinds.
            if (m_pollingKind == kDbPollingTest || m_pollingKind == kDbPollingOneTime) return true;
            if (m_provideSheetId == 0) return false;
            if (m_triggerPending != 0) {
                // The flag is cleared before the read, so a mark that arrives while the read is
                // running leads to another sample.
                m_triggerPending = 0;
                m_info.nextTime = static_cast<DWORD>(now);
                return true;
            }
            chartkit::CGatheringOnRecvProvideProperty* provide = m_settings.GetProvideProperty();
            DWORD kind = 0;
            LONG time = kNone;
            if (!isInWindow(now, provide->GetIntroPriorityTime(), provide->GetBackPriorityTime(),
                            provide->GetPollingInterval(), &kind, &time))
                return false;
            m_info.nextTime = static_cast<DWORD>(time);
            *windowKind = kind == 1 ? kWindowIntro : kWindowBack;
            return true;
        }
        default:
            return false;
    }
}

// Sets kind to 0 for the back window and 1 for the intro. With a trigger and a sample at 100, a
// back time of 30 and an interval of 10, the next read is due at 110, and from 131 on the back
// window is closed. An interval of 0 turns both windows off.
bool CDBManager::isInWindow(LONG now, DWORD intro, DWORD back, DWORD interval, DWORD* kind,
                            LONG* time) {
    if (interval == 0) return false;
    // The sums are made in 64 bits, since a large DWORD interval added to a time could overflow a
    // LONG.
    const int64_t step = interval;
    if (m_lastTriggerTime != kNone && m_lastTriggerTime < now &&
        int64_t{now} - m_lastTriggerTime <= int64_t{back}) {
        *time = static_cast<LONG>(int64_t{m_lastSampleTime} + step);
        *kind = 0;
        if (m_lastSampleTime < now && int64_t{m_lastSampleTime} + step <= now) return true;
    }
    // Nobody knows when the next trigger will come, so intro reads go on at each interval;
    // finishSample later picks those that fall within the intro time.
    if (intro == 0) return false;
    // With no sample so far there is nothing to measure from, so the first intro read is due at
    // once.
    if (m_lastSampleTime == kNone) {
        *kind = 1;
        *time = now;
        return true;
    }
    *time = static_cast<LONG>(int64_t{m_lastSampleTime} + step);
    *kind = 1;
    return int64_t{m_lastSampleTime} + step <= now;
}

SystemErrorCode CDBManager::issueCheckRead() {
    CWyrApiServer* server = m_engine != nullptr ? m_engine->GetServer() : nullptr;
    if (server == nullptr || server->IsStopping()) return kErrorTerminated;
    const WORD sequence = NextReadSequence();
    // The number is stored before the request leaves. If the answer came during the call, storing
    // it afterwards would undo the reset to 0 in EvaluateCheckRead and block further checks.
    m_checkSequence = sequence;
    CScheduleItemHead head{};
    head.kind[0] = 7;
    head.kind[1] = head.kind[2] = head.kind[3] = 1;
    head.type = 5;
    head.senderId = GetSenderId();
    head.requestId = kRequestCheckRead;
    head.sequence = sequence;
    const DWORD sent = server->ReadDevice(kRequestCheckRead, head, m_changeDevice);
    // A check read the server refused is never answered: it must not hold the next one back.
    if (sent != 0 && m_checkSequence == sequence) m_checkSequence = 0;
    return sent;
}

namespace {

// On means not zero, over the value's width (a shorter answer counts what it holds).
bool deviceIsOn(const tolapi::CDevSpecification& spec, const BYTE* value, DWORD size) {
    auto anySet = [&](DWORD width) {
        for (DWORD i = 0; i < std::min(width, size); ++i)
            if (value[i] != 0) return true;
        return false;
    };
    switch (spec.deviceClass) {
        case 0:
            // Only the lowest bit counts for this class: a value of 2 is off.
            return size >= 1 && (value[0] & 1) != 0;
        case 1:
        case 3:
            return anySet(2);
        case 2:
        case 4:
            return anySet(4);
        case 5:
            return anySet(1);
        case 6: {
            // Compared as a number and not by its bytes: negative zero has a bit set but is still
            // off. The copy avoids reading a float from an unaligned address.
            float v = 0;
            if (size < 4) return false;
            std::memcpy(&v, value, 4);
            return v != 0;
        }
        case 7: {
            double v = 0;
            if (size < 8) return false;
            std::memcpy(&v, value, 8);
            return v != 0;
        }
        default:
            return false;
    }
}

// Compares with the last value and keeps the new one; true when it changed.
bool deviceChanged(const tolapi::CDevSpecification& spec, const BYTE* value, DWORD size,
                   BYTE last[8]) {
    // Finds how many bytes belong to the value, so that anything behind them in the answer cannot
    // look like a change. With packUnit 0 only the lowest bit is compared.
    DWORD width = 0;
    if (spec.packUnit == 0) {
        width = 2;
    } else {
        switch (spec.deviceClass) {
            case 1:
            case 3:
                width = 2;
                break;
            case 2:
            case 4:
            case 6:
                width = 4;
                break;
            case 5:
                width = 1;
                break;
            case 7:
                width = 8;
                break;
            default:
                // For an unknown class nothing is compared and the last value is kept.
                return false;
        }
    }
    // A shorter answer is compared over the bytes it has; an empty one is no change and leaves the
    // last value alone.
    width = std::min(width, size);
    if (width == 0) return false;
    bool changed;
    if (spec.packUnit == 0) {
        changed = ((value[0] ^ last[0]) & 1) != 0;
    } else {
        // The bytes are compared whatever the type, so a change from 0.0 to negative zero counts
        // as a change.
        changed = std::memcmp(value, last, width) != 0;
    }
    std::memset(last, 0, 8);
    std::memcpy(last, value, width);
    return changed;
}

}  // namespace

// Turns the answer of a check read into a trigger for isDue. Each path sets m_checkSequence to 0,
// because isDue sends no further check until then. An error also withdraws a waiting trigger but
// keeps the last state, so the next good answer is compared with the value before the error.
void CDBManager::EvaluateCheckRead(DWORD error, const void* data, DWORD size) {
    if (error != 0 || method() != chartkit::kGatheringDeviceChange || data == nullptr) {
        m_triggerPending = 0;
        m_checkSequence = 0;
        return;
    }
    const auto* value = static_cast<const BYTE*>(data);
    const DWORD type = m_settings.GetDeviceChangeProperty()->GetChangeType();
    if (type == 2) {
        const bool changed = deviceChanged(m_changeDevice, value, size, m_lastDeviceValue);
        // The first value after the start has nothing to be compared with. It is kept as the
        // starting point and does not trigger, even if deviceChanged reports a difference.
        if (m_lastDeviceState == 0) {
            m_lastDeviceState = changed ? 1 : 2;
        } else if (!changed) {
            m_lastDeviceState = 2;
        } else {
            m_triggerPending = 1;
            m_lastDeviceState = 1;
        }
    } else {
        const bool on = deviceIsOn(m_changeDevice, value, size);
        const DWORD state = on ? 1 : 2;
        // Type 0 triggers when off (2) becomes on, and type 1 when on (1) becomes off. State 0
        // fits neither, so a device that is already on at the start does not trigger type 0.
        switch (type) {
            case 0:
                if (m_lastDeviceState == 2 && on) m_triggerPending = 1;
                break;
            case 1:
                if (m_lastDeviceState == 1 && !on) m_triggerPending = 1;
                break;
            case 3:
                // Types 3 and 4 follow the state itself, so a trigger still waiting is withdrawn
                // as soon as the condition ends.
                m_triggerPending = on ? 1 : 0;
                break;
            case 4:
                m_triggerPending = on ? 0 : 1;
                break;
            default:
                break;
        }
        m_lastDeviceState = state;
    }
    m_checkSequence = 0;
}

void CDBManager::startSampleRead(LONG now, bool late, DWORD windowKind) {
    // An age of 0 remains for the schedule method, for methods that do not use the cache and for
    // test polling.
    DWORD age = 0;
    if (m_pollingKind != kDbPollingTest) {
        switch (method()) {
            case chartkit::kGatheringAlways:
                if (m_settings.GetAlwaysGatheringInterval()->IsUsingCache())
                    age = m_settings.GetAlwaysGatheringInterval()->GetGatheringInterval();
                break;
            case chartkit::kGatheringDeviceChange:
                if (m_settings.GetDeviceChangeProperty()->IsUsingCache())
                    age = m_settings.GetDeviceChangeProperty()->GetIntervalToGather();
                break;
            case chartkit::kGatheringOnProvide:
                if (m_settings.GetProvideProperty()->IsUsingCache())
                    age = m_settings.GetProvideProperty()->GetPollingInterval();
                break;
            default:
                break;
        }
    }
    m_readStartTick = EngineClock().Ticks();
    // This is the time at which the read starts, not the scheduled one; isInWindow measures the
    // next intro or back read from here.
    m_lastSampleTime = now;
    m_windowKind = windowKind;
    m_info.pollingState = kStateSampling;
    // The interval in seconds becomes milliseconds: 5 gives 5000.
    m_optimaize.StartRead(age * 1000);
    // One missed time counts once, however often its read is tried.
    if (late && m_overrunCountedFor != asLong(m_info.nextTime)) {
        m_overrunCountedFor = asLong(m_info.nextTime);
        ++m_info.overrunCount;
        NotifyAll(kNotifyOverrun);
    }
    NotifyAll(kNotifySampleStarted);
}

// Stores the finished read under m_info.nextTime, moves on to the next time and reports to the
// clients. Intro reads go only to the pre-trigger buffer; others go to the test sample or the
// database. After a failed read the time stays and is tried again.
void CDBManager::finishSample(LONG now, DWORD readResult) {
    m_info.scanTime = EngineClock().Ticks() - m_readStartTick;
    const BYTE* body = nullptr;
    DWORD size = 0;
    m_optimaize.GetReadData(&body, &size);
    const LONG next = asLong(m_info.nextTime);
    if (m_windowKind == kWindowIntro) {
        m_info.pollingState = kStatePolling;
        m_windowKind = kWindowNormal;
        if (readResult == 0 && m_preTrigger) {
            // An entry is the 4-byte time stamp followed by the body, so a body of 20 bytes takes
            // 24; the loop below takes it apart in the same way.
            std::vector<BYTE> entry(4 + size_t{size});
            const DWORD stamp = static_cast<DWORD>(next);
            std::memcpy(entry.data(), &stamp, 4);
            if (size != 0) std::memcpy(entry.data() + 4, body, size);
            m_preTrigger->AddRecord(entry.data(), static_cast<DWORD>(entry.size()));
        }
        // An intro read ends here without a done notice, and a failed one is not repeated for its
        // time; the next one comes by the interval.
        return;
    }
    SystemErrorCode result = readResult;
    // The buffered records are older than the sample of the trigger, so they are written before it
    // to keep the times in the database ascending.
    if (readResult == 0 && m_windowKind == kWindowNormal && m_preTrigger &&
        m_preTrigger->GetRecordCount() != 0) {
        const DWORD intro = method() == chartkit::kGatheringDeviceChange
                                ? m_settings.GetDeviceChangeProperty()->GetIntroPriorityTime()
                                : m_settings.GetProvideProperty()->GetIntroPriorityTime();
        for (DWORD i = 0; i < m_preTrigger->GetRecordCount(); ++i) {
            void* data = nullptr;
            DWORD length = 0;
            if (!m_preTrigger->ReadRecord(&data, &length, i) || length < 4) continue;
            DWORD stamp = 0;
            std::memcpy(&stamp, data, 4);
            const DWORD newest = m_files.GetSetNewestTime();
            const LONG t = asLong(stamp);
            // Entries are not removed from the buffer here. This test keeps a record already
            // stored after an earlier trigger from being written twice.
            if (newest != kNoRecord && t <= asLong(newest)) continue;
            // With the trigger at 100 and an intro of 10, stamps 90 to 99 are taken; older ones,
            // and those at or after the trigger, are left out.
            if (int64_t{t} < int64_t{next} - intro || t >= next) continue;
            const std::vector<BYTE> copy(static_cast<BYTE*>(data) + 4,
                                         static_cast<BYTE*>(data) + length);
            result = writeSample(stamp, copy.data(), static_cast<DWORD>(copy.size()));
        }
    }
    if (readResult == 0) {
        // A test sample is kept in memory only and adds no record to the database.
        if (m_pollingKind == kDbPollingTest) {
            m_testSample.Store(body, size, kNoRecord, kNoRecord, static_cast<DWORD>(next), 0);
        } else if (static_cast<DWORD>(next) != m_files.GetSetNewestTime()) {
            result = writeSample(static_cast<DWORD>(next), body, size);
            m_testSample.Reset();
        }
    }
    if (result == 0) {
        LONG advanced = next;
        if (!m_settings.GetNextPollingTime(advanced, next, 0, 1)) advanced = kNone;
        DWORD skipped = 0;
        // With times every 10 seconds, next at 100 and now at 125, advanced goes from 110 to 120
        // to 130 and skipped is 2. A time equal to now is not skipped, as it can still be read on
        // time.
        while (advanced != kNone && advanced < now) {
            LONG again = advanced;
            if (!m_settings.GetNextPollingTime(again, advanced, 0, 1)) {
                advanced = kNone;
                break;
            }
            advanced = again;
            ++skipped;
        }
        m_info.nextTime = static_cast<DWORD>(advanced);
        if (skipped != 0) {
            m_info.overrunCount += skipped;
            NotifyAll(kNotifyOverrun);
        }
    } else if (readResult != 0) {
        // Only a failed read waits for a second attempt, 1000 ms from now; m_info.nextTime is
        // unchanged, so it is for the same time.
        m_retryWait = true;
        m_retryNotBefore = EngineClock().Ticks() + 1000;
    }
    // writeSample may have stopped polling by now, and that state must not be set back to polling.
    if (m_info.pollingState == kStateSampling) m_info.pollingState = kStatePolling;
    m_windowKind = kWindowNormal;
    switch (m_pollingKind) {
        case kDbPollingTest:
            // The done notice goes out before the stop, so clients see it ahead of the notice that
            // polling has ended. One attempt is all there is: the run also stops when the read
            // failed.
            NotifyAll(kNotifyTestDone);
            stopFromWorker();
            break;
        case kDbPollingOneTime:
            NotifyAll(kNotifyOneTimeDone);
            stopFromWorker();
            break;
        case kDbPollingContinuous:
            NotifyAll(kNotifySampleDone);
            break;
        default:
            break;
    }
}

SystemErrorCode CDBManager::writeSample(DWORD time, const BYTE* body, DWORD size) {
    // For the three errors handled below, polling stops and a warning is left, since later samples
    // would meet the same obstacle. Other errors are only returned to finishSample.
    const SystemErrorCode r = m_files.WriteRecord(time, body, size);
    if (r == kErrorFileWrite) {
        stopFromWorker();
        ShowWarning(warningText(kWarnCannotWrite, m_basePath));
    } else if (r == kErrorOlderRecord) {
        stopFromWorker();
        ShowWarning(dbengineStrings().text(kWarnOlderData));
    } else if (r == kErrorFileSizeExceeded) {
        stopFromWorker();
        ShowWarning(warningText(kWarnFileFull, m_settingsPath));
    }
    // The figures are refreshed after a failure too, so m_info matches what the files hold.
    refreshCounts();
    return r;
}

// ---- Request helpers ---------------------------------------------------------------------------

SystemErrorCode CDBManager::ReadCurrentValues(const tolapi::CDevSpecification* spec, BYTE* out,
                                              DWORD outSize, CDBRecordCache* cache) {
    // Works on the record at which m_files currently stands, so the caller has to position it
    // first. The whole body is read even if spec asks for a few values, which lets the cache keep
    // the complete record.
    const DWORD length = m_files.GetBodyLength();
    std::vector<BYTE> body;
    try {
        body.resize(length);
    } catch (const std::bad_alloc&) {
        return kErrorNoMemory;
    }
    if (m_files.ReadBody(body.data(), length) < length) return kErrorCorrupted;
    if (cache != nullptr) {
        DWORD file = 0;
        DWORD index = 0;
        const DWORD time = m_files.GetCurrentTime();
        file = m_files.GetCurrentFileNumber();
        // The index counts from the oldest record still present: serial 57 with 50 as the oldest
        // gives 7.
        index = m_files.GetCurrentSerial() - m_files.GetOldestSerial();
        cache->Store(body.data(), length, file, index, time, 0);
    }
    return m_optimaize.ExtractValues(body.data(), length, spec, out, outSize);
}

SystemErrorCode CDBManager::WriteCurrentValues(const tolapi::CDevSpecification* spec,
                                               const void* data) {
    // The whole record is read, the values named by spec are replaced and the record is written
    // back, so its other values stay as they were. As in ReadCurrentValues, m_files must already
    // stand at the record.
    const DWORD length = m_files.GetBodyLength();
    std::vector<BYTE> body;
    try {
        body.resize(length);
    } catch (const std::bad_alloc&) {
        return kErrorNoMemory;
    }
    if (m_files.ReadBody(body.data(), length) < length) return kErrorCorrupted;
    if (SystemErrorCode r = m_optimaize.ReplaceValues(body.data(), length, spec, data)) return r;
    if (!m_files.RewriteBody(body.data(), length)) return kErrorFileWrite;
    // The caches of all the accesses may hold the old body of this record, so they are emptied
    // once the new one is written.
    ResetAccessCaches();
    return 0;
}

SystemErrorCode CDBManager::ApplyDeletions(const char* historyPath) {
    chartkit::CDBEditHistory history;
    SystemErrorCode result = 0;
    std::vector<std::pair<DWORD, DWORD>> deletions;
    // Read-only: the data edit dialog that handed the file over still holds it open for writing.
    if (historyPath != nullptr && history.OpenHistoryFile(historyPath, 1)) {
        // The deletions are taken into memory and the history file is closed before the database
        // files are changed.
        deletions = CDeviceDataFileSet::TakeDeletions(history);
        history.CloseHistoryFile();
    } else {
        result = kErrorFileOpen;
    }
    if (result == 0) result = m_files.ApplyDeletions(std::move(deletions));
    // The database opens again in place, and its clients learn of it, in every case.
    ResetAccessCaches();
    m_files.Close();
    m_files.Open(m_settingsPath);
    // The counts are brought up to date before the notice, so a client that asks on receiving it
    // gets the figures after the deletions.
    refreshCounts();
    NotifyAll(kNotifyReopened);
    return result;
}

}  // namespace dbengine
