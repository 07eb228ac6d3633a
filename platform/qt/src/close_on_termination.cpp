// The termination signals as a close of every window (close_on_termination.h).
#include "platform_qt_widgets/close_on_termination.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <algorithm>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace platform::qt {

namespace {

int s_pipe[2] = {-1, -1};

void noteSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &byte, 1);
}

}  // namespace

CloseOnTermination::CloseOnTermination() {
    if (::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    m_notifier = std::make_unique<QSocketNotifier>(s_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [] {
        char byte = 0;
        while (::read(s_pipe[0], &byte, 1) > 0) {
        }
        QApplication::closeAllWindows();
        // A window hidden while its dialog ran is no window the user could still close: with
        // nothing visible left the program quits (every loop, a dialog's own included), or the
        // dialog's caller would show its window again and the program would go on.
        const QWidgetList windows = QApplication::topLevelWidgets();
        if (std::none_of(windows.begin(), windows.end(), [](QWidget* w) { return w->isVisible(); }))
            QApplication::quit();
    });
}

CloseOnTermination::~CloseOnTermination() {
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    m_notifier.reset();
    for (int& fd : s_pipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

}  // namespace platform::qt
