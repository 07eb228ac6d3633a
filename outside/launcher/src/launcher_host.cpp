// The launcher host's window, its views and the input-master right.
#include "launcher/launcher_host.h"

#include "tallyscope/program_head.h"

#include "platform/log.h"
#include "platform/string_table.h"
#include "platform/window.h"
#include "platform_qt_widgets/widget_windows.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace outside::launcher {
namespace {

// Creates one hidden window that acts as parent of the views and receives their close messages and
// retry timers. Views are started from an installed program or from a file; on success their key
// is stored, and later steps look the view up again by that key. Closing runs from windowProc to
// closeView, which drops the key and ends the Qt loop once neither a view nor a visible time bar
// window is left. The input-master right is a single stored key, and closing its holder gives the
// right back.
constexpr platform::UINT kMessageClose = 0x0010;  // WM_CLOSE, posted to the time bar window

constexpr uint32_t kStringTimeBarCaption = 1;
constexpr uint32_t kStringTimeBarText = 2;

constexpr platform::StringEntry kStrings[] = {
    {kStringTimeBarCaption, "System time bar", "システムタイムバー"},
    {kStringTimeBarText, "The system time bar runs in this window.",
     "このウィンドウでシステムタイムバーが動作します。"},
};
constexpr platform::StringTable kStringTable(kStrings, std::size(kStrings));

QString text(uint32_t id) {
    return QString::fromUtf8(kStringTable.text(id).c_str());
}

void logCall(const std::string& line) {
    platform::logLine("TallyScopeLuncher: " + line);
}

}  // namespace

LauncherHost::LauncherHost() {
    // The handler captures this, so the window must not outlive the host; the destructor destroys
    // it.
    m_window = platform::CreateWindow(
        0, [this](platform::HWND, platform::UINT message, platform::WPARAM wParam,
                  platform::LPARAM) { return windowProc(message, wParam); });
    // Registered only after the window exists, because a call from the library may start a view
    // that needs it as parent.
    ts_SetTallyScopeLuncher(this);
    logCall("host window " + std::to_string(m_window));
}

LauncherHost::~LauncherHost() {
    // Unregistered first, so the library no longer holds this host as its launcher while the
    // window goes away.
    ts_SetTallyScopeLuncher(nullptr);
    if (m_window != 0) platform::DestroyWindow(m_window);
}

bool LauncherHost::run(const LaunchCommand& command) {
    switch (command.kind) {
        case LaunchCommand::Kind::ViewType:
            return startProgram(command.title, command.node) == 0;
        case LaunchCommand::Kind::ViewFile:
            return openViewFile(command.path) == 0;
        case LaunchCommand::Kind::SystemTimeBar:
            showTimeBarWindow();
            return true;
        case LaunchCommand::Kind::None:
            break;
    }
    // Reached only for Kind::None, as the other kinds return inside the switch.
    logCall("nothing to start");
    return false;
}

platform::DWORD LauncherHost::startProgram(const std::string& title, const std::string& node) {
    int count = 0;
    tallyscope::STallyScopeProgramHead* heads = nullptr;
    tls_GetTallyScopeProgramList(&count, &heads);
    for (int i = 0; i < count; ++i) {
        // The length is bounded by the array, so a title that fills it completely can still be
        // compared. The match is exact, including case, and the first of several equal titles
        // wins.
        if (title == std::string(heads[i].Title, strnlen(heads[i].Title, sizeof heads[i].Title))) {
            return startProgramAt(i, node);
        }
    }
    logCall("no installed program titled \"" + title + "\"");
    return tallyscope::kErrorProgramNotLoaded;
}

platform::DWORD LauncherHost::startProgramAt(int index, const std::string& node) {
    int count = 0;
    tallyscope::STallyScopeProgramHead* heads = nullptr;
    tls_GetTallyScopeProgramList(&count, &heads);
    // The index can come straight from ForkTallyScope, so negative values and values past the list
    // are refused before heads is indexed.
    if (index < 0 || index >= count) {
        logCall("no installed program at " + std::to_string(index));
        return tallyscope::kErrorProgramNotLoaded;
    }
    // Kept in a named variable so the bytes stay valid during the call below. An empty node still
    // gives a block of 5 bytes: the length word and the NUL.
    const std::vector<unsigned char> block = nodeStartBlock(node);
    tallyscope::STallyScope* view = nullptr;
    const platform::DWORD result = ts_WizardStart(&view, &heads[index], m_window, block.data());
    logCall("ts_WizardStart(\"" + std::string(heads[index].Title) + "\", \"" + node +
            "\") = " + std::to_string(result));
    // The view pointer is used only after result 0; on failure nothing is stored and the code goes
    // back to the caller.
    if (result == 0) added(view);
    return result;
}

platform::DWORD LauncherHost::openViewFile(const std::string& path) {
    tallyscope::STallyScope* view = nullptr;
    const platform::DWORD result = ts_LoadStart(&view, path.c_str(), m_window);
    logCall("ts_LoadStart(\"" + path + "\") = " + std::to_string(result));
    if (result == 0) added(view);
    return result;
}

void LauncherHost::showTimeBarWindow() {
    m_timeBarWindow = std::make_unique<QWidget>();
    m_timeBarWindow->setWindowTitle(text(kStringTimeBarCaption));
    auto* layout = new QVBoxLayout(m_timeBarWindow.get());
    layout->addWidget(new QLabel(text(kStringTimeBarText)));
    m_timeBarWindow->resize(360, 80);
    const platform::HWND hwnd = platform::qt::createWidgetWindow(
        m_timeBarWindow.get(),
        [this](platform::HWND, platform::UINT message, platform::WPARAM,
               platform::LPARAM) -> platform::LRESULT {
            // Returning 0 leaves other messages unhandled here, while 1 reports the close as done.
            if (message != kMessageClose) return 0;
            m_timeBarWindow->close();
            return 1;
        });
    // The unique_ptr owns the widget. If Qt deleted it on close, the pointer would dangle and the
    // widget would be deleted twice.
    m_timeBarWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    // Closed by the user as well as by WM_CLOSE; the connection goes with the window.
    QObject::connect(qApp, &QApplication::lastWindowClosed, m_timeBarWindow.get(),
                     [this] { endWhenNoWindowIsLeft(); });
    m_timeBarWindow->show();
    logCall("time bar window " + std::to_string(hwnd));
}

void LauncherHost::added(tallyscope::STallyScope* view) {
    // The key is kept instead of the pointer, so a view that has gone is found missing by lookup.
    // closeView ignores keys that are not in this list.
    m_views.push_back(view->key);
    logCall("view " + std::to_string(view->key) + " opened");
    ts_ActiveTallyScope(view);
}

// The right is granted when it is free or already held by the same view. With views 3, 5 and 7, a
// call with 5 disables 3 and 7 and returns 1; a following call with 7 returns 0, and 5 again
// returns 1.
int LauncherHost::BestowRightOfInputMaster(int value) {
    const auto key = static_cast<platform::DWORD>(value);
    int result = 0;
    tallyscope::STallyScope* master = ts_GetTallyScopeFromKey(key);
    if (master != nullptr && (m_inputMaster == 0 || m_inputMaster == key)) {
        m_inputMaster = key;
        for (platform::DWORD other : m_views) {
            if (other == key) continue;
            if (tallyscope::STallyScope* view = ts_GetTallyScopeFromKey(other)) {
                ts_EnableTallyScope(view, platform::FALSE_VALUE);
            }
        }
        ts_ActiveTallyScope(master);
        result = 1;
    }
    logCall("BestowRightOfInputMaster(" + std::to_string(value) + ") = " + std::to_string(result));
    return result;
}

// Takes no key, so it frees the right whichever view holds it. The listed views are enabled even
// when nobody held it, and only the result tells the cases apart: 1 if it was held, 0 if not.
int LauncherHost::ReleaseRightOfInputMaster() {
    for (platform::DWORD key : m_views) {
        if (tallyscope::STallyScope* view = ts_GetTallyScopeFromKey(key)) {
            ts_EnableTallyScope(view, platform::TRUE_VALUE);
        }
    }
    // Must be read before the key is cleared below.
    const int result = m_inputMaster != 0 ? 1 : 0;
    m_inputMaster = 0;
    logCall("ReleaseRightOfInputMaster() = " + std::to_string(result));
    return result;
}

int LauncherHost::ForkTallyScope(int value) {
    logCall("ForkTallyScope(" + std::to_string(value) + ")");
    // Turns the result code around: 0 means success there, while this interface reports success as
    // 1.
    return startProgramAt(value, "") == 0 ? 1 : 0;
}

platform::LRESULT LauncherHost::windowProc(platform::UINT message, platform::WPARAM wParam) {
    if (message == tallyscope::kMessageCloseTallyScope) {
        logCall("close request for view " + std::to_string(wParam));
        closeView(wParam);
        return 0;
    }
    if (message == platform::WM_TIMER) {
        closeView(wParam);  // the timer's id is the key of a busy view
        return 0;
    }
    return platform::DefWindowProc(m_window, message, wParam, 0);
}

// Reached from a close message and from the retry timer. Because the timer's id is the view's key,
// several busy views can wait side by side: if view 7 is busy, timer 7 starts and its WM_TIMER
// leads back here with key 7.
void LauncherHost::closeView(platform::DWORD key) {
    tallyscope::STallyScope* view = ts_GetTallyScopeFromKey(key);
    // A repeated request or a late timer for a view already gone ends here, and its timer is
    // stopped so it does not keep firing.
    if (view == nullptr || std::find(m_views.begin(), m_views.end(), key) == m_views.end()) {
        platform::KillTimer(m_window, key);
        return;
    }
    const int result = ts_DestroyTallyScope(view);
    logCall("ts_DestroyTallyScope(" + std::to_string(key) + ") = " + std::to_string(result));
    if (result == tallyscope::kDestroyBusy) {
        platform::SetTimer(m_window, key, kRetryMs);
        return;
    }
    platform::KillTimer(m_window, key);
    // Any result other than busy or done leaves the view in the list with no retry running; a new
    // close message is needed to try again.
    if (result != tallyscope::kDestroyDone) return;
    m_views.erase(std::remove(m_views.begin(), m_views.end(), key), m_views.end());
    // Done after the key is erased, so only the remaining views are enabled. Without it they would
    // stay disabled and the right would stay with a view that no longer exists.
    if (m_inputMaster == key) ReleaseRightOfInputMaster();
    endWhenNoWindowIsLeft();
}

// Called after a view is removed and when Qt reports its last window closed, so whichever happens
// last ends the loop.
void LauncherHost::endWhenNoWindowIsLeft() {
    if (!m_views.empty()) return;
    // A closed time bar window still exists as an object, so visibility has to be checked and not
    // just the pointer.
    if (m_timeBarWindow != nullptr && m_timeBarWindow->isVisible()) return;
    logCall("last window closed");
    QApplication::exit(0);
}

}  // namespace outside::launcher
