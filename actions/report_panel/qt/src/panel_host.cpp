// The runtime panel's host program.
#include "report_panel_qt/panel_host.h"

#include "report_panel/panel_host_args.h"
#include "report_panel/panel_send.h"
#include "report_panel_qt/panel_layout_form.h"

#include "toleasy/toleasy.h"

#include "platform_qt/qt_message_pump.h"
#include "platform_qt_widgets/qt_message_box_presenter.h"
#include "platform_qt_widgets/widget_windows.h"

#include "platform/log.h"
#include "platform/window.h"

#include <QApplication>
#include <QCursor>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/syscall.h>
#include <unistd.h>

namespace report_panel::qt {

namespace {

// Runs a runtime panel as its own process on behalf of the process that created it. RunPanelHost
// parses the arguments, watches the creator through a process descriptor, fills the model and
// builds the form, then makes a window whose handler answers show, hide, menu and close messages.
// The window's number is written to the creator before the server handle is opened and the event
// loop starts. A close message with a non-zero wParam or the end of the creator asks the
// application to quit.
constexpr int kExitBadArguments = 2;
constexpr int kExitNoWindow = 3;

// Does nothing unless the variable names a file. The file is opened and closed for each line, so
// earlier lines survive an abrupt end of the process.
void trace(const std::string& line) {
    const char* file = std::getenv(kHostTraceVariable);
    if (file == nullptr || *file == '\0') return;
    std::ofstream(file, std::ios::app) << line << '\n';
}

// The descriptor becomes readable when the process ends, which the socket notifier below relies
// on. The result is negative if the process cannot be opened.
int openPidFd(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

}  // namespace

int RunPanelHost(int argc, char** argv) {
    // Skips the program name, so argc must be at least 1.
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::optional<RuntimePanelSpec> spec = ParsePanelHostArguments(args);
    if (!spec || spec->creator <= 0) {
        std::fprintf(stderr, "TolPrPnlHost: bad arguments\n");
        return kExitBadArguments;
    }
    // The creator may already have gone; then there is nothing to serve.
    const int creatorFd = openPidFd(spec->creator);
    if (creatorFd < 0) return 0;
    // Without a display the panel still runs, unseen.
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Must come after the platform variable is set, because QApplication picks its platform plugin
    // while it is constructed.
    QApplication app(argc, argv);
    // A hidden panel is still in service, so the loss of its last visible window must not end the
    // program.
    QApplication::setQuitOnLastWindowClosed(false);
    platform::qt::installQtMessageBoxPresenter();
    platform::qt::QtMessagePump pump;
    trace("start " + std::to_string(::getpid()));

    // The server handle is made once the window is reported: the creator (the server itself when
    // the action opens its panel) waits for the window without serving, so a handle asked for
    // before that would wait on it for ever.
    CPanelLayoutModel model(spec->actionName);
    model.SetPanelPosition(spec->x, spec->y);
    model.SetRuntimeGridSize(spec->columns, spec->rows);
    for (const RuntimePanelCell& cell : spec->cells)
        model.SetRuntimeCell(cell.column, cell.row, cell.name, cell.command, cell.providerName);
    int exitCode = 0;
    {
        // The form and the link live in this inner block so that both are destroyed before
        // EasyTerm is called.
        CDialogPanelLayout form(model);
        TolEasyPanelLink link;
        form.setCommandSender([&](const std::string& text) {
            SendPanelCommand(link, model.actionName(), text);
        });
        form.move(spec->x, spec->y);
        // With this variable set, a close message with a non-zero wParam is traced and otherwise
        // has no effect.
        const bool ignoreClose = std::getenv(kHostIgnoreCloseVariable) != nullptr;
        const platform::HWND window = platform::qt::createWidgetWindow(
            &form, [&](platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                       platform::LPARAM lParam) -> platform::LRESULT {
                switch (message) {
                case WM_PANEL_SHOW:
                    form.show();
                    trace("show " + std::to_string(form.isVisible()));
                    return 0;
                case WM_PANEL_HIDE:
                    form.hide();
                    trace("hide " + std::to_string(form.isVisible()));
                    return 0;
                case WM_PANEL_MENU:
                    form.showMenu(QCursor::pos());
                    trace("menu");
                    return 0;
                case WM_CLOSE:
                    trace("close");
                    // wParam separates two kinds of close: 0 hides the panel, and any other value
                    // ends it. SetEnding comes before quit because the form's closeEvent would
                    // otherwise turn a close into a hide.
                    if (wParam != 0 && !ignoreClose) {
                        model.SetEnding(true);
                        QApplication::quit();
                    } else if (wParam == 0) {
                        form.hide();
                    }
                    return 0;
                default:
                    return platform::DefWindowProc(hwnd, message, wParam, lParam);
                }
            });
        if (window == 0) {
            exitCode = kExitNoWindow;
        } else {
            // Watches for reading, since that is how a process descriptor signals the end of its
            // process.
            QSocketNotifier creatorGone(creatorFd, QSocketNotifier::Read);
            QObject::connect(&creatorGone, &QSocketNotifier::activated, [&] {
                trace("creator gone");
                // The descriptor stays readable from now on, so the notifier would keep firing if
                // left enabled.
                creatorGone.setEnabled(false);
                QApplication::quit();
            });
            trace("ready " + std::to_string(form.isVisible()));
            // The number is sent as decimal text ended by a newline: window 37 is written as "37"
            // and a line feed.
            const std::string ready = std::to_string(window) + "\n";
            if (spec->readyFd >= 0) {
                // A failed write is only logged; the panel goes on running and the descriptor is
                // closed either way.
                if (::write(spec->readyFd, ready.data(), ready.size()) < 0)
                    platform::logLine("TolPrPnlHost: the creator did not take the window");
                ::close(spec->readyFd);
            }
            link.OpenOwnHandle();
            QApplication::exec();
        }
    }
    ::close(creatorFd);
    EasyTerm();
    return exitCode;
}

}  // namespace report_panel::qt
