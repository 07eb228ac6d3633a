// The termination signals as a close of every window (close_on_termination.h).
#include "platform_qt_widgets/close_on_termination.h"

#include <QApplication>
#include <QSocketNotifier>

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
        if (QApplication::topLevelWidgets().isEmpty()) QApplication::quit();
        QApplication::closeAllWindows();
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
