// CDBManager, one open sampling database of the engine: its gathering settings (".#DB"), its
// data file set, its read optimiser with the sampled field table, its clients' accesses and its
// polling. The worker runs PollStep when it may have something to do: it decides by the gathering method
// (1 always, 2 schedule, 3 device change, 4 provide sheet) whether a sample is due, starts the
// optimised read, and once the read has ended writes the sample, computes the next time and
// counts missed times.
#pragma once

#include "chartkit/buffer_file.h"
#include "chartkit/gathering_property.h"
#include "dbengine/device_data_file_set.h"
#include "dbengine/engine_interface.h"
#include "dbengine/export.h"
#include "dbengine/optimaize.h"
#include "dbengine/record_cache.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dbengine {

// Warning string ids (dbengine/strings.h holds their texts).
inline constexpr DWORD kWarnFileFull = 25039;
inline constexpr DWORD kWarnProvideUnknown = 25041;
inline constexpr DWORD kWarnOlderData = 25042;
inline constexpr DWORD kWarnCannotWrite = 25044;
inline constexpr DWORD kWarnCannotAccess = 25046;

// Window kinds of the sample being read.
inline constexpr DWORD kWindowNormal = 0;
inline constexpr DWORD kWindowIntro = 1;
inline constexpr DWORD kWindowBack = 2;

// Database polling kinds (request 100 maps 0, 1, 2 to these).
inline constexpr DWORD kDbPollingNone = 0;
inline constexpr DWORD kDbPollingTest = 1;
inline constexpr DWORD kDbPollingOneTime = 2;
inline constexpr DWORD kDbPollingContinuous = 3;

// The sampling settings page of a database (the method page in its help-pane host), filled by
// the dialog library: the settings copy to edit and the settings path; IDOK when accepted.
using EditSettingsHook =
    std::function<int(chartkit::CGatheringProperty& settings, const std::string& settingsPath)>;
CORVANE_DBENGINE_EXPORT void SetEditSettingsHook(EditSettingsHook hook);

class CORVANE_DBENGINE_EXPORT CDBManager : public chartkit::CGPropertyAccess {
public:
    CDBManager();
    ~CDBManager();
    CDBManager(const CDBManager&) = delete;
    CDBManager& operator=(const CDBManager&) = delete;

    void SetEngine(CDataBaseEngine* engine) { m_engine = engine; }
    CDataBaseEngine* GetEngine() const { return m_engine; }

    // Opens the settings, the data files and the optimiser; true when the data files opened.
    bool Open(const char* settingsPath, bool create);
    // The accesses to tell that the database closes (512 is sent outside the engine lock).
    std::vector<CDBAccess*> ClosingAccesses() const { return m_accesses; }
    // Deletes all accesses and closes the data files.
    void Close();

    SDBInfo* GetDBInfo();
    CDBAccess* AddAccess(HWND window, UINT messageId);
    void RemoveAccess(CDBAccess* access);
    bool HasAccess(const CDBAccess* access) const;
    CDBAccess* FindAccessByKey(DWORD key) const;
    const std::vector<CDBAccess*>& GetAccesses() const { return m_accesses; }
    CDBAccess* FirstAccess() const { return m_accesses.empty() ? nullptr : m_accesses.front(); }
    void NotifyAll(DWORD code);
    void SendAll(DWORD code);
    void ResetAccessCaches();

    SystemErrorCode StartPolling(DWORD pollingKind);
    void StopPolling();
    void PollStep();
    // How long PollStep has nothing to do unless woken (a read's answer, a check read's answer,
    // provide data, a request), at most `longest` ms; 0 when it should run again at once.
    // Times of day are reckoned on the system clock.
    DWORD MsUntilDue(DWORD longest);
    void CancelRead();
    // Starts the read of a sample again after a field-table change cancelled it.
    void RestartRead();
    // Waits (pumping) until a cancelled read has ended.
    void WaitCancelled();
    void EvaluateCheckRead(DWORD error, const void* data, DWORD size);
    void MarkProvideTrigger();

    // Request handlers' helpers.
    SystemErrorCode ReadCurrentValues(const tolapi::CDevSpecification* spec, BYTE* out,
                                      DWORD outSize, CDBRecordCache* cache);
    SystemErrorCode WriteCurrentValues(const tolapi::CDevSpecification* spec, const void* data);
    // Deletions listed in an edit history file: applied, the database opened again, 0x100000.
    SystemErrorCode ApplyDeletions(const char* historyPath);

    DWORD GetPollingState() const { return m_info.pollingState; }
    void SetPollingState(DWORD state) { m_info.pollingState = state; }
    WORD GetCheckSequence() const { return m_checkSequence; }
    WORD GetProvideSheetId() const { return m_provideSheetId; }
    bool IsPolling() const { return m_info.pollingState >= 1 && m_info.pollingState <= 3; }
    DWORD GetScanTime() const { return m_info.scanTime; }
    DWORD GetOverrunCount() const { return m_info.overrunCount; }
    DWORD GetNextTime() const { return m_info.nextTime; }
    DWORD GetPollingKind() const { return m_pollingKind; }
    // Takes the pending warning (empty when none).
    std::string TakeWarning();
    const std::string& PeekWarning() const { return m_warning; }
    void GetStatusText(std::string& text) const;
    void GetScheduleText(std::string& text) const;
    void EditSettings();
    // True while a settings dialog of this database is open: its modal loop may serve a close
    // request on the same thread, which must not free the database under the dialog.
    bool IsEditingSettings() const { return m_settingsEditors != 0; }
    void ShowWarning(const std::string& text);

    const std::string& GetName() const { return m_name; }
    const std::string& GetBasePath() const { return m_basePath; }
    const std::string& GetSettingsPath() const { return m_settingsPath; }
    const std::string& GetDirectory() const { return m_directory; }
    CDeviceDataFileSet& Files() { return m_files; }
    COptimaize& Optimaize() { return m_optimaize; }
    CDBRecordCache& TestSample() { return m_testSample; }
    chartkit::CGatheringProperty& Settings() { return m_settings; }
    chartkit::CBufferFile* PreTriggerBuffer() { return m_preTrigger.get(); }

private:
    bool isDue(LONG now, bool* late, DWORD* windowKind);
    bool isInWindow(LONG now, DWORD intro, DWORD back, DWORD interval, DWORD* kind, LONG* time);
    SystemErrorCode issueCheckRead();
    void startSampleRead(LONG now, bool late, DWORD windowKind);
    void finishSample(LONG now, DWORD result);
    SystemErrorCode writeSample(DWORD time, const BYTE* body, DWORD size);
    void setupPreTrigger(DWORD interval, DWORD intro);
    void closePreTrigger();
    void stopFromWorker();
    void refreshCounts();
    std::string warningText(DWORD id, const std::string& argument) const;
    DWORD method() const { return m_settings.GetGatheringMethod(); }

    SDBInfo m_info{};
    CDataBaseEngine* m_engine = nullptr;
    LONG m_lastSampleTime = -1;
    LONG m_lastTriggerTime = -1;
    chartkit::CGatheringProperty m_settings;
    CDeviceDataFileSet m_files;
    std::unique_ptr<chartkit::CBufferFile> m_preTrigger;
    std::string m_basePath;
    std::string m_name;
    std::string m_settingsPath;
    std::string m_surfacePath;
    std::string m_directory;
    tolapi::CDevSpecification m_changeDevice{};
    DWORD m_lastCheckTick = 0;
    bool m_checkedOnce = false;
    DWORD m_lastDeviceState = 0;
    BYTE m_lastDeviceValue[8] = {};
    WORD m_checkSequence = 0;
    WORD m_provideSheetId = 0;
    DWORD m_triggerPending = 0;
    DWORD m_readStartTick = 0;
    DWORD m_windowKind = kWindowNormal;
    std::vector<CDBAccess*> m_accesses;
    COptimaize m_optimaize;
    DWORD m_pollingKind = kDbPollingNone;
    CDBRecordCache m_testSample;
    std::string m_warning;
    // A failed sample read is retried for the same time at most once a second, and a missed
    // time counts one overrun however often it is retried.
    DWORD m_retryNotBefore = 0;
    bool m_retryWait = false;
    LONG m_overrunCountedFor = -1;
    int m_settingsEditors = 0;
};

}  // namespace dbengine
