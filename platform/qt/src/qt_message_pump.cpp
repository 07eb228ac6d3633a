// The Qt side of a thread's message queue: a notifier that dispatches waiting messages and a
// wait hook that keeps Qt events running while a message loop waits.
#include "platform_qt/qt_message_pump.h"

#include "platform/window.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <poll.h>
#include <unistd.h>

namespace platform::qt {
namespace {

// Messages dispatched per activation before Qt events get their turn again.
constexpr int kBatch = 256;

}  // namespace

QtMessagePump::QtMessagePump() {
    int fd = messageQueueFd();
    if (fd < 0) return;
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { service(); });
    setMessageWaitHook(
        [this](int queueFd, int timeoutMs) { waitRunningQtEvents(queueFd, timeoutMs); });
    // A dialog's loop run by a procedure before it answers a send sleeps in Qt, not in the queue.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        m_beforeSleep = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                                         [] { sendHeldPosts(); });
}

QtMessagePump::~QtMessagePump() {
    QObject::disconnect(m_beforeSleep);
    if (m_notifier) setMessageWaitHook({});
}

void QtMessagePump::service() {
    MSG msg;
    for (int i = 0; i < kBatch && PeekMessage(&msg, 0, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT) {
            int code = static_cast<int>(msg.wParam);
            if (QCoreApplication::instance() &&
                QThread::currentThread() == QCoreApplication::instance()->thread())
                QCoreApplication::exit(code);
            else
                QThread::currentThread()->exit(code);
            return;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

void QtMessagePump::waitRunningQtEvents(int fd, int timeoutMs) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 0) == 1) return;
    // The pump's own notifier rests meanwhile: the message loop that waits takes the messages
    // itself, with its own filter. A notifier of its own (on a duplicate) ends the wait.
    int waitFd = dup(fd);
    if (waitFd < 0) {
        poll(&ready, 1, timeoutMs);
        return;
    }
    bool wasEnabled = m_notifier->isEnabled();
    m_notifier->setEnabled(false);
    {
        QEventLoop loop;
        QSocketNotifier readable(waitFd, QSocketNotifier::Read);
        QObject::connect(&readable, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        QTimer timer;
        if (timeoutMs >= 0) {
            timer.setSingleShot(true);
            QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
            timer.start(timeoutMs);
        }
        loop.exec();
    }
    close(waitFd);
    m_notifier->setEnabled(wasEnabled);
}

}  // namespace platform::qt
