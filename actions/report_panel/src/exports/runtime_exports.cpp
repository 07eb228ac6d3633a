// The runtime panel family: a panel is a record in this process's table until it ends; its
// window lives in a host program of its own (panel_host.h), reached only by posted messages.
#include "tolprpnl/tolprpnl.h"

#include "report_panel/panel_host_args.h"
#include "report_panel/panel_layout.h"

#include "platform/log.h"
#include "platform/process.h"
#include "platform/window.h"

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace report_panel;

namespace {

// A close request that does not end the host within this time ends it by force.
constexpr platform::DWORD kEndTimeoutMs = 4000;
constexpr platform::DWORD kEndPumpSliceMs = 1;
constexpr platform::UINT kForcedExitCode = 1;
constexpr platform::WPARAM kEndingFlag = 1;

// Lives from TolPrPnl_MakeRuntimeDialog to TolPrPnl_EndRuntimeDialog. The setters fill spec, and
// TolPrPnl_CreateRuntimeDialog turns it into the host's arguments, so later changes do not reach a
// running host. The window stays 0 until the host has reported its handle, and nothing is posted
// to it before then.
struct RuntimePanel {
    RuntimePanelSpec spec;
    platform::Process host;
    platform::HWND window = 0;
};

// Guards the table itself, not the fields of the records in it. It is not recursive, so code
// holding it must not call findPanel.
std::mutex& tableMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<uint32_t, std::shared_ptr<RuntimePanel>>& panels() {
    static std::map<uint32_t, std::shared_ptr<RuntimePanel>> table;
    return table;
}

// The shared pointer keeps the record alive for the caller even if the panel is ended meanwhile.
std::shared_ptr<RuntimePanel> findPanel(uint32_t key) {
    std::lock_guard lock(tableMutex());
    const auto it = panels().find(key);
    return it != panels().end() ? it->second : nullptr;
}

// The folder this library was loaded from; the host program lies beside it.
std::filesystem::path libraryFolder() {
    Dl_info info{};
    // Looks up the library by the address of one of its own functions. If that fails, the empty
    // folder leaves just the program name to start.
    if (::dladdr(reinterpret_cast<void*>(&TolPrPnl_MakeRuntimeDialog), &info) == 0 ||
        info.dli_fname == nullptr)
        return {};
    return std::filesystem::absolute(info.dli_fname).parent_path();
}

void pumpCallerMessages() {
    platform::MSG msg;
    while (platform::PeekMessage(&msg, 0, 0, 0, platform::PM_REMOVE))
        platform::DispatchMessage(&msg);
}

// Reads the window handle the host reports; 0 when the host ended or closed the pipe first.
platform::HWND readWindow(int fd, platform::Process& host) {
    std::string text;
    // The text may arrive in pieces, so reading goes on until a newline or the end of the pipe.
    // Each poll lasts at most 100 ms, so that a host that has ended is noticed between them.
    for (;;) {
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, 100);
        if (ready < 0 && errno != EINTR) return 0;
        if (ready > 0) {
            char buffer[32];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
            if (text.find('\n') != std::string::npos) break;
        } else if (!host.isRunning()) {
            return 0;
        }
    }
    // stoul stops at the newline, and throws when no digits came, for instance when the pipe
    // closed without any text; that becomes 0.
    try {
        return static_cast<platform::HWND>(std::stoul(text));
    } catch (...) {
        return 0;
    }
}

void post(uint32_t key, platform::UINT message) {
    const auto panel = findPanel(key);
    if (panel && panel->window != 0) platform::PostMessage(panel->window, message, 0, 0);
}

// When several panels share a title, the one with the lowest key that has a window gets the
// message. Returns 1 only if it was posted.
int32_t postByTitle(const char* title, platform::UINT message) {
    if (title == nullptr) return 0;
    std::lock_guard lock(tableMutex());
    for (const auto& [key, panel] : panels()) {
        if (panel->window != 0 && panel->spec.actionName == title)
            return platform::PostMessage(panel->window, message, 0, 0) ? 1 : 0;
    }
    return 0;
}

}  // namespace

extern "C" {

// Only adds a record; no process starts yet. Key 0 is never handed out, and keys in use are
// skipped: after 4294967295 the counter wraps to 0 and the search goes on from 1.
uint32_t TolPrPnl_MakeRuntimeDialog(const char* actionName) {
    auto panel = std::make_shared<RuntimePanel>();
    panel->spec.actionName = actionName != nullptr ? actionName : "";
    std::lock_guard lock(tableMutex());
    static uint32_t next = 1;
    uint32_t key = next;
    while (key == 0 || panels().count(key) != 0) ++key;
    next = key + 1;
    panels()[key] = std::move(panel);
    return key;
}

void TolPrPnl_SetRuntimeDialogPanelPosition(uint32_t panel, int32_t x, int32_t y) {
    if (const auto p = findPanel(panel)) {
        p->spec.x = x;
        p->spec.y = y;
    }
}

void TolPrPnl_SetRuntimeDialogBunttonNum(uint32_t panel, int32_t columns, int32_t rows) {
    if (const auto p = findPanel(panel)) {
        // A temporary grid serves only to clamp the numbers by its own rules, so 0 columns become
        // 1.
        CPanelGrid grid;
        grid.SetSize(columns, rows);
        p->spec.columns = grid.columns();
        p->spec.rows = grid.rows();
    }
}

void TolPrPnl_SetRuntimeDialogProcessData(uint32_t panel, int32_t x, int32_t y, const char* name,
                                          const char* command, const char* provider,
                                          const char* /*comment*/) {
    const auto p = findPanel(panel);
    // The cell is checked without regard to the size set for this panel, so cells may be given
    // before the size. A second call for the same cell adds another entry and does not replace the
    // first.
    if (!p || !CPanelGrid::IsCell(x, y)) return;
    p->spec.cells.push_back({x, y, name != nullptr ? name : "", command != nullptr ? command : "",
                             provider != nullptr ? provider : ""});
}

// Does nothing while a host is already running. Otherwise it blocks until the host has reported
// its window, ended or closed the pipe.
void TolPrPnl_CreateRuntimeDialog(uint32_t panel) {
    const auto p = findPanel(panel);
    if (!p || p->host.isRunning()) return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    // Only the host may keep the write end: it is inherited just for the start.
    ::fcntl(fds[1], F_SETFD, 0);
    p->spec.creator = ::getpid();
    p->spec.readyFd = fds[1];
    std::vector<std::string> args = {(libraryFolder() / kPanelHostProgram).string()};
    for (std::string& a : PanelHostArguments(p->spec)) args.push_back(std::move(a));
    const bool started = p->host.start(args);
    ::close(fds[1]);
    if (!started) {
        platform::logLine("TolPrPnl: the panel host did not start: " + p->host.errorText());
        ::close(fds[0]);
        return;
    }
    // This process has closed its write end by now, so the host's exit shows as the end of the
    // pipe instead of leaving the read waiting.
    p->window = readWindow(fds[0], p->host);
    ::close(fds[0]);
}

void TolPrPnl_ShowRuntimeDialog(uint32_t panel) {
    post(panel, WM_PANEL_SHOW);
}

void TolPrPnl_HideRuntimeDialog(uint32_t panel) {
    post(panel, WM_PANEL_HIDE);
}

void TolPrPnl_ShowAction(uint32_t panel) {
    post(panel, WM_PANEL_MENU);
}

// The record leaves the table first, so no later call can find it by key or title. The wait then
// runs without the lock: it dispatches the caller's messages, and a handler that calls back into
// these functions would otherwise block on the mutex.
void TolPrPnl_EndRuntimeDialog(uint32_t panel) {
    std::shared_ptr<RuntimePanel> p;
    {
        std::lock_guard lock(tableMutex());
        const auto it = panels().find(panel);
        if (it == panels().end()) return;
        p = it->second;
        panels().erase(it);
    }
    // A panel that was never created, or whose host has already ended, needs no more than its
    // removal.
    if (!p->host.isRunning()) return;
    if (p->window != 0) platform::PostMessage(p->window, WM_CLOSE, kEndingFlag, 0);
    // Any outcome other than the host having ended, such as the timeout, leads to the forced end.
    if (p->host.waitPumping(kEndTimeoutMs, pumpCallerMessages, kEndPumpSliceMs) !=
        platform::WaitResult::Ended)
        p->host.terminate(kForcedExitCode);
}

// Finds the panel by its action name and not by key, and unlike the calls by key reports whether a
// message was posted.
int32_t TolPrPnl_ShowRuntimeDlg(const char* title) {
    return postByTitle(title, WM_PANEL_SHOW);
}

int32_t TolPrPnl_HideRuntimeDlg(const char* title) {
    return postByTitle(title, WM_PANEL_HIDE);
}

}  // extern "C"
