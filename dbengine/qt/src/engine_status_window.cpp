/*
 * Joins the database engine, reached through functions looked up by name in its library, to the Qt
 * status and detail windows. The engine's notifications arrive as messages of a platform window;
 * onMessage passes them to the form or, while there is none, straight to the model, and then
 * refreshes or closes the detail window. Commands on a database run the other way, through
 * EngineStatusSource to the engine. Messages and calls name an open database by a DWORD key, while
 * the model's rows hold a pointer; EngineStatusSource converts between the two.
 */
#include "dbengine_qt/engine_status_window.h"

#include "dbengine_qt/status_forms.h"

#include "platform/window.h"
#include "platform/window_title.h"

#include <QApplication>

#include <dlfcn.h>

#include <cstdio>

namespace dbengine_qt {

using namespace dbengine;

namespace {

// T is a function pointer type, and dlsym returns void*, hence the cast. A missing name leaves out
// null.
template <typename T>
bool bindOne(void* library, const char* name, T& out) {
    out = reinterpret_cast<T>(::dlsym(library, name));
    return out != nullptr;
}

// The most accesses the detail window lists.
constexpr DWORD kMostAccesses = 256;

}  // namespace

bool EngineExports::bind(void* library) {
    if (library == nullptr) return false;
    // &= does not short-circuit, so each name is looked up even after one has failed; && would
    // leave the later pointers untouched.
    bool all = true;
    all &= bindOne(library, kDBEngineSaveStatusName, saveStatus);
    all &= bindOne(library, kDBEngineLoadStatusName, loadStatus);
    all &= bindOne(library, kDBEngineInfoOfName, infoOf);
    all &= bindOne(library, kDBEngineSettingsPathOfName, settingsPathOf);
    all &= bindOne(library, kDBEngineCloseDataBaseOfName, closeDataBaseOf);
    all &= bindOne(library, kDBEnginePollingOfName, pollingOf);
    all &= bindOne(library, kDBEngineEditSettingsOfName, editSettingsOf);
    all &= bindOne(library, kDBEngineProbeAccessesOfName, probeAccessesOf);
    all &= bindOne(library, kDBEngineIsViewControlLockedName, isViewControlLocked);
    return all;
}

// ---- EngineStatusSource ------------------------------------------------------------------------

bool EngineStatusSource::info(void* access, SDBInfo& out) {
    return m_exports.infoOf(m_engine, keyOfRow(access), &out) == 0;
}

DWORD EngineStatusSource::openDatabase(const std::string& settingsPath) {
    // The new row comes with notification 256; the result is not shown.
    void* handle = nullptr;
    return m_engine->CreateDataBase(handle, settingsPath.c_str(),
                                    CDataBaseEngineAPI::kOpenCallerOnly, kMessageDBNotify,
                                    m_window);
}

DWORD EngineStatusSource::closeDatabase(void* access) {
    return m_exports.closeDataBaseOf(m_engine, keyOfRow(access));
}

DWORD EngineStatusSource::startPolling(void* access) {
    // The last argument selects the action: 1 starts polling, the 0 in stopPolling ends it.
    return m_exports.pollingOf(m_engine, keyOfRow(access), m_completion, 1);
}

DWORD EngineStatusSource::stopPolling(void* access) {
    return m_exports.pollingOf(m_engine, keyOfRow(access), m_completion, 0);
}

bool EngineStatusSource::viewControlLocked() {
    return m_exports.isViewControlLocked() != 0;
}

DWORD EngineStatusSource::editSettings(void* access) {
    return m_exports.editSettingsOf(m_engine, keyOfRow(access));
}

std::string EngineStatusSource::settingsPath(void* access) {
    char path[1024] = {};
    if (m_exports.settingsPathOf(m_engine, keyOfRow(access), path, sizeof path) != 0) return {};
    return path;
}

std::vector<AccessWindow> EngineStatusSource::accessWindows(void* access) {
    std::vector<SDBAccessProbe> probes(kMostAccesses);
    const DWORD count =
        m_exports.probeAccessesOf(m_engine, keyOfRow(access), probes.data(), kMostAccesses);
    // Keeps the vector within the 256 entries it was made with, whatever number comes back: 3
    // leaves 3 rows, 300 would leave 256.
    probes.resize(std::min(count, kMostAccesses));
    std::vector<AccessWindow> rows;
    for (const SDBAccessProbe& probe : probes) {
        AccessWindow row;
        row.handle = static_cast<DWORD>(probe.window);
        row.isWindow = probe.window != 0 && platform::IsWindow(probe.window) != 0;
        // The window's title; a window nobody gave a title is named by the process owning it.
        if (row.isWindow) {
            row.title = platform::GetWindowText(probe.window);
            if (row.title.empty()) {
                DWORD process = 0;
                platform::GetWindowThreadProcessId(probe.window, &process);
                row.title = "process " + std::to_string(process);
            }
        }
        row.alive = probe.alive != 0;
        rows.push_back(row);
    }
    return rows;
}

// ---- CEngineStatusWindow -----------------------------------------------------------------------

CEngineStatusWindow* CEngineStatusWindow::create(CDataBaseEngineAPI* engine, void* library) {
    // The result is null when the engine is missing or one export cannot be found, so a window
    // that exists has all its function pointers set. The caller owns it.
    EngineExports exports;
    if (engine == nullptr || !exports.bind(library)) return nullptr;
    return new CEngineStatusWindow(engine, exports);
}

CEngineStatusWindow::CEngineStatusWindow(CDataBaseEngineAPI* engine, const EngineExports& exports)
    : m_engine(engine), m_exports(exports), m_source(engine, m_exports), m_model(m_source) {
    // The handler captures this, so the platform window must not outlive the object; the
    // destructor calls DestroyWindow for that reason.
    m_window = platform::CreateWindow(
        0, [this](platform::HWND, platform::UINT message, platform::WPARAM w, platform::LPARAM l) {
            return onMessage(message, w, l);
        });
    // Comes after CreateWindow because the source needs the handle. The callback saves without
    // force, so LoadStatus can silence it through m_writing.
    m_source.attach(m_window, this, [this] { SaveStatus(m_statusPath.c_str(), false); });
}

CEngineStatusWindow::~CEngineStatusWindow() {
    DestroyWindow();
}

platform::LRESULT CEngineStatusWindow::onMessage(platform::UINT message, platform::WPARAM w,
                                                 platform::LPARAM l) {
    if (message == kMessageDBNotify) {
        const auto code = static_cast<DWORD>(w);
        void* row = EngineStatusSource::rowOfKey(static_cast<DWORD>(l));
        if (code == kNotifyAlive) return 1;
        m_model.setDetailOpen(m_detail != nullptr);
        // Without a form the model still takes the notification, so its rows are up to date when
        // form() makes the window later.
        const int result = m_form != nullptr ? m_form->OnDBNotify(code, row)
                                             : m_model.OnDBNotify(code, row);
        // Only notifications about the database shown in the detail window touch that window. On
        // kNotifyClosing it is dropped instead of refreshed, as a refresh would query an access
        // that is going away.
        if (m_detail != nullptr && row == m_detailRow) {
            if (code == kNotifyClosing) {
                m_detail.reset();
                m_detailRow = nullptr;
            } else {
                refreshDetail();
            }
        }
        return result;
    }
    if (message == kMessageStartPollingAnswer) return 1;
    return platform::DefWindowProc(m_window, message, w, l);
}

void CEngineStatusWindow::StartPollingFinish(DWORD result, void* access) {
    // On the engine's worker: handed to the window's thread, where it is answered and ignored.
    const DWORD key = access != nullptr ? static_cast<CDBAccess*>(access)->GetKey() : 0;
    platform::PostMessage(m_window, kMessageStartPollingAnswer, result, key);
}

DWORD CEngineStatusWindow::LoadStatus(const char* path) {
    // The reopening done by the load does not rewrite the file.
    const bool writing = m_writing;
    m_writing = false;
    const DWORD r =
        m_exports.loadStatus(m_engine, path != nullptr ? path : m_statusPath.c_str(), m_window);
    // Put back to its earlier value, not to true, so a load made while writing is off does not
    // switch it on.
    m_writing = writing;
    return r;
}

DWORD CEngineStatusWindow::SaveStatus(const char* path, bool force) {
    if (!m_writing && !force) return 0;
    return m_exports.saveStatus(m_engine, path != nullptr ? path : m_statusPath.c_str());
}

// Made on first use and then kept. Widgets need a QApplication, so without one the result is null
// and Display does nothing.
CDlgDBControllerForm* CEngineStatusWindow::form() {
    if (m_form == nullptr && QApplication::instance() != nullptr) {
        m_form = std::make_unique<CDlgDBControllerForm>(m_model, m_source);
        m_form->setDetailHandler([this] { openDetail(); });
    }
    return m_form.get();
}

void CEngineStatusWindow::Display() {
    if (CDlgDBControllerForm* shown = form()) {
        shown->refresh();
        shown->show();
        shown->raise();
    }
}

void CEngineStatusWindow::openDetail() {
    const int row = m_model.selected();
    if (row < 0) return;
    m_detail.reset();  // at most one detail window
    // Keeps the access pointer and not the row number, because row numbers shift when databases
    // open and close.
    m_detailRow = m_model.rows()[row].access;
    m_detail = std::make_unique<CDlgDBDetailForm>(m_source.settingsPath(m_detailRow));
    refreshDetail();
    // CDlgDBDetailForm has its own show with arguments, which hides the base class's, hence the
    // qualified call. The texts are filled in before the window appears.
    m_detail->QDialog::show();
}

void CEngineStatusWindow::refreshDetail() {
    SDBInfo info{};
    if (m_detail == nullptr || !m_source.info(m_detailRow, info)) return;
    m_detail->show(info, m_source.accessWindows(m_detailRow));
}

void CEngineStatusWindow::DestroyWindow() {
    // The detail window goes first.
    m_detail.reset();
    m_form.reset();
    // The zeroed handle makes a second call, such as the destructor's after an explicit one, skip
    // this step.
    if (m_window != 0) {
        platform::DestroyWindow(m_window);
        m_window = 0;
    }
}

}  // namespace dbengine_qt
