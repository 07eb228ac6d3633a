// TOLLAN.EXE: the data server stand-in's program, a Qt program (offscreen without a display) for
// the windows of its database engine. Reads its options, serves until SIGTERM or SIGINT, then
// closes every connector. Prints "READY" once it serves.
#include "tollan/tollan_server.h"

#include "dbengine_qt/engine_status_window.h"
#include "dbengine_qt/status_forms.h"
#include "platform_qt_widgets/qt_message_box_presenter.h"

#include "tolapi/wyr_ctrl.h"

#include "platform/log.h"
#include "platform/system_home.h"
#include "platform/system_time.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
constexpr int kAlreadyStarted = 9358;
std::atomic<bool> g_stop{false};
// Readable once a stop signal came: it ends the serving wait, on whichever thread the signal
// arrived. Never drained: the server ends once it is readable.
int g_stopFd = -1;
// A child forked by the server shares the handler and the descriptor until it execs: a signal to
// it must not make the server's wait ready for good while the server's own flag stays clear.
pid_t g_serverPid = 0;
extern "C" void onSignal(int) {
    if (::getpid() != g_serverPid) return;
    g_stop.store(true);
    if (g_stopFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(g_stopFd, &one, sizeof one);
    }
}
// How often the serving loop lets Qt run its own events (painting, the windows' timers) while a
// window is shown, and while none is. The loop's own wait serves requests; Qt's events are
// never on the path of a request.
constexpr uint64_t kQtEventsEveryMs = 20;
constexpr uint64_t kQtEventsIdleMs = 500;

bool anyWindowShown() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) return true;
    return false;
}

// Notes that a window was shown: Qt gets its turn at once (its first painting) and then at the
// shown windows' pace.
class ShowWatcher : public QObject {
public:
    bool takeShown() { return std::exchange(m_shown, false); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow())
            m_shown = true;
        return false;
    }

private:
    bool m_shown = false;
};
}  // namespace

// A program that started this server to run beside it (the demo) names itself: the server ends
// with it, even when it is killed.
static bool endWithParent() {
    const char* parent = std::getenv("CORVANE_END_WITH_PARENT");
    if (parent == nullptr || *parent == '\0') return true;
    const long pid = std::strtol(parent, nullptr, 10);
    ::unsetenv("CORVANE_END_WITH_PARENT");
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    return ::getppid() == pid;
}

constexpr const char* kUsage =
    "usage: TOLLAN.EXE [--plant PLANT-FILE] [--port-map PORT-MAP]\n"
    "The data server of the system home (CORVANE_HOME). Without --plant it serves the plant named\n"
    "by [Plant] File= and PortMap= of Tollan.INI in the install folder. Prints READY once it\n"
    "serves; SIGTERM or SIGINT ends it. Log: run/corvane.log and the shared system log.\n";

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    if (!endWithParent()) return 1;
    outside::tollan::ServerOptions options;
    std::string error;
    if (!outside::tollan::parseServerOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "TOLLAN: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    // Without a display (a server started for tests or on a machine without a desktop) the
    // engine's windows are made offscreen.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt wants a private runtime folder; a server started without a desktop session has none,
    // so it gets one in the system's run folder instead of a warning on the terminal. The
    // environment is changed here, before the server's threads start: a setenv may move the
    // environment while another thread's getenv reads it.
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        const std::filesystem::path runtime = platform::runDir() / "qt-runtime";
        if (platform::ensurePrivateDir(runtime)) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    g_serverPid = ::getpid();
    g_stopFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    // The engine's warnings (handed to this thread by the server) in the engine's warning box,
    // which deletes itself when it is closed.
    std::vector<QPointer<QDialog>> warningBoxes;
    options.engineHooks.warningBox = [&warningBoxes](const std::string& text) {
        auto* box = new dbengine_qt::CDlgDBWarningForm(text);
        box->show();
        // Boxes closed meanwhile deleted themselves: drop their empty pointers.
        std::erase_if(warningBoxes, [](const QPointer<QDialog>& open) { return open.isNull(); });
        warningBoxes.emplace_back(box);
    };
    // The engine's status window: its notifications are served from the start, its form is made
    // when the window is first shown (Qt runs by then).
    options.engineHooks.statusWindow = [](dbengine::CDataBaseEngineAPI* engine, void* library) {
        return static_cast<dbengine::IDBStatusWindow*>(
            dbengine_qt::CEngineStatusWindow::create(engine, library));
    };
    outside::tollan::TollanServer server(options);
    server.setWakeFd(g_stopFd);
    const int code = server.start(error);
    if (code != 0) {
        const std::string text =
            "TOLLAN: cannot start (" + std::to_string(code) + "): " + error;
        // A server a client started that finds another one serving lost a start race: that is
        // no news for whoever watches the terminal.
        const char* byClient = std::getenv(tolapi::kStartedByClientVariable);
        if (code == kAlreadyStarted && byClient != nullptr && *byClient == '1')
            platform::logLine(text);
        else
            std::fprintf(stderr, "%s\n", text.c_str());
        return 1;
    }
    // Qt starts once the server serves: a server that lost a start race ends without it, and
    // the engine's windows are made from the serving loop, which runs after this.
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);  // the server ends by signal only
    // Without a display the boxes go to the log and standard error and take their default button.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        platform::qt::installQtMessageBoxPresenter();

    // A modal window of the engine (the status window's Property dialog) runs Qt's own loop
    // until it ends. As a dialog's loop dispatches the server's messages on Windows, requests
    // are served from that loop meanwhile; the loop below runs Qt's events without a loop of
    // its own (level 0), so the timer serves only inside a modal one.
    // A box opened while a request is served runs a modal loop too: the request in hand is not
    // served into again from there.
    bool serving = false;
    auto serve = [&server, &serving](int waitMs) {
        if (serving) return;
        serving = true;
        server.serveOnce(waitMs);
        serving = false;
    };
    QTimer servingInModal;
    servingInModal.setInterval(2);
    QObject::connect(&servingInModal, &QTimer::timeout, [&serve] {
        if (QThread::currentThread()->loopLevel() == 0) return;
        if (g_stop.load()) {
            // Asked to end while a modal window is open: it is closed (one a tick, innermost
            // first), so the loop below sees the stop and ends the server the usual way.
            if (QWidget* modal = QApplication::activeModalWidget()) {
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
            return;
        }
        serve(0);
    });
    servingInModal.start();

    ShowWatcher showWatcher;
    application.installEventFilter(&showWatcher);

    std::printf("READY\n");
    std::fflush(stdout);
    // The loop sleeps until there is work: a request or a window message (each ends the wait),
    // the next look for dead clients, Qt's next turn, or a stop signal.
    uint64_t lastQt = 0;
    uint64_t qtEvery = kQtEventsEveryMs;
    while (!g_stop.load()) {
        if (showWatcher.takeShown()) {
            qtEvery = kQtEventsEveryMs;
            lastQt = 0;
        }
        const uint64_t sinceQt = platform::GetTickCount64() - lastQt;
        if (sinceQt >= qtEvery) {
            lastQt = platform::GetTickCount64();
            QApplication::processEvents();
            qtEvery = anyWindowShown() ? kQtEventsEveryMs : kQtEventsIdleMs;
            continue;
        }
        serve(static_cast<int>(qtEvery - sinceQt));
    }
    server.stop();
    // Warning boxes still open go before Qt does.
    for (QPointer<QDialog>& box : warningBoxes) delete box.data();
    return 0;
}
