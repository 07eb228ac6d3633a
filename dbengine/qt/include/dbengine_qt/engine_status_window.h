// The engine's status window as the data server makes it (`CWyrApiServer::CreateStatusWindow`):
// `IDBStatusWindow` over a platform window that receives the engine's notifications (message
// 1224), the status window's model and, once Qt runs, its form. It reaches the engine through the
// 16 slots and the helpers the engine library exports by name (`EngineExports`, bound from the
// library handle the server loaded the engine with), never through a second copy of the engine.
// The window's rows are named by access keys (lParam of 1224), so a late notification cannot
// reach a freed access.
#pragma once

#include "dbengine_qt/status_models.h"

#include "dbengine/engine_interface.h"

#include <memory>
#include <string>

namespace dbengine_qt {

class CDlgDBControllerForm;
class CDlgDBDetailForm;

// The engine's status-window helpers, bound by name.
struct EngineExports {
    dbengine::PFN_DBEngineSaveStatus saveStatus = nullptr;
    dbengine::PFN_DBEngineLoadStatus loadStatus = nullptr;
    dbengine::PFN_DBEngineInfoOf infoOf = nullptr;
    dbengine::PFN_DBEngineSettingsPathOf settingsPathOf = nullptr;
    dbengine::PFN_DBEngineCloseDataBaseOf closeDataBaseOf = nullptr;
    dbengine::PFN_DBEnginePollingOf pollingOf = nullptr;
    dbengine::PFN_DBEngineEditSettingsOf editSettingsOf = nullptr;
    dbengine::PFN_DBEngineProbeAccessesOf probeAccessesOf = nullptr;
    dbengine::PFN_DBEngineIsViewControlLocked isViewControlLocked = nullptr;

    // Binds every helper from a dlopen handle of the engine library; false when one is missing.
    bool bind(void* library);
};

// What the window asks of the engine, by access key (`void*` rows carry the key).
class EngineStatusSource : public StatusSource {
public:
    EngineStatusSource(dbengine::CDataBaseEngineAPI* engine, const EngineExports& exports)
        : m_engine(engine), m_exports(exports) {}
    void attach(platform::HWND window, dbengine::IDBCtrlBlock* completion,
                std::function<void()> changed) {
        m_window = window;
        m_completion = completion;
        m_changed = std::move(changed);
    }

    static void* rowOfKey(DWORD key) { return reinterpret_cast<void*>(static_cast<uintptr_t>(key)); }
    static DWORD keyOfRow(void* row) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(row)); }

    bool info(void* access, dbengine::SDBInfo& out) override;
    DWORD openDatabase(const std::string& settingsPath) override;
    DWORD closeDatabase(void* access) override;
    DWORD startPolling(void* access) override;
    DWORD stopPolling(void* access) override;
    bool viewControlLocked() override;
    DWORD editSettings(void* access) override;
    void statusChanged() override {
        if (m_changed) m_changed();
    }
    // The detail window's parts: the settings path and the probed accesses of a database.
    std::string settingsPath(void* access);
    std::vector<AccessWindow> accessWindows(void* access);

private:
    dbengine::CDataBaseEngineAPI* m_engine;
    const EngineExports& m_exports;
    platform::HWND m_window = 0;
    dbengine::IDBCtrlBlock* m_completion = nullptr;
    std::function<void()> m_changed;
};

class CEngineStatusWindow : public dbengine::IDBStatusWindow, public dbengine::IDBCtrlBlock {
public:
    // Made on the thread that creates the engine, which then runs its messages. Null when the
    // library lacks a helper (the engine then keeps its status file without a window).
    static CEngineStatusWindow* create(dbengine::CDataBaseEngineAPI* engine, void* library);
    ~CEngineStatusWindow() override;
    CEngineStatusWindow(const CEngineStatusWindow&) = delete;
    CEngineStatusWindow& operator=(const CEngineStatusWindow&) = delete;

    // ---- IDBStatusWindow ------------------------------------------------------------------
    platform::HWND GetWindowHandle() override { return m_window; }
    dbengine::IDBCtrlBlock* GetCompletion() override { return this; }
    void SetStatusPath(const std::string& path) override { m_statusPath = path; }
    void SetWriting(bool on) override { m_writing = on; }
    bool IsWriting() const override { return m_writing; }
    DWORD LoadStatus(const char* path) override;
    DWORD SaveStatus(const char* path, bool force) override;
    // Shows the form (made now when Qt runs and it does not exist yet) and raises it.
    void Display() override;
    void DestroyWindow() override;

    // ---- IDBCtrlBlock: nothing, except that a start's answer is posted as 1225 ---------------
    void UpdateSurfaceFinish(DWORD) override {}
    void DBCtrlFinish(DWORD, void*) override {}
    void LockSurfaceFinish(DWORD, void*) override {}
    void ReadDeviceDBFinish(DWORD, platform::LONG, DWORD, DWORD, void*, DWORD) override {}
    void WriteDeviceDBFinish(DWORD, platform::LONG, DWORD, DWORD) override {}
    void FindRecordFinish(DWORD, platform::LONG, DWORD, DWORD) override {}
    void GetCatalogFinish(DWORD, platform::BYTE*, DWORD) override {}
    void NextReadTLDBItems() override {}
    void StartPollingFinish(DWORD result, void* access) override;
    void StopPollingFinish(DWORD, void*) override {}
    void GetMaxFileNoFinish(DWORD, DWORD) override {}
    void GetMaxIndexFinish(DWORD, DWORD) override {}
    void GetPositionFinish(DWORD, platform::LONG, DWORD, DWORD) override {}

    CDlgDBControllerModel& model() { return m_model; }
    EngineStatusSource& source() { return m_source; }
    // The form, once made (Display, or `form()` while Qt runs); null before.
    CDlgDBControllerForm* form();
    CDlgDBDetailForm* detail() const { return m_detail.get(); }
    const std::string& statusPath() const { return m_statusPath; }

private:
    CEngineStatusWindow(dbengine::CDataBaseEngineAPI* engine, const EngineExports& exports);
    platform::LRESULT onMessage(platform::UINT message, platform::WPARAM w, platform::LPARAM l);
    void openDetail();
    void refreshDetail();

    dbengine::CDataBaseEngineAPI* m_engine;
    EngineExports m_exports;
    EngineStatusSource m_source;
    CDlgDBControllerModel m_model;
    platform::HWND m_window = 0;
    std::string m_statusPath;
    bool m_writing = false;
    std::unique_ptr<CDlgDBControllerForm> m_form;
    std::unique_ptr<CDlgDBDetailForm> m_detail;
    void* m_detailRow = nullptr;
};

}  // namespace dbengine_qt
