// Runs a thread's window messages from its Qt event loop, and Qt events from within a message
// loop: a QSocketNotifier on the queue descriptor dispatches what waits, and a GetMessage of the
// thread that pumps every message runs the Qt events while it waits.
#pragma once

#include "platform_qt/export.h"

#include <QMetaObject>

#include <memory>

class QEventLoop;
class QSocketNotifier;

namespace platform::qt {

class CORVANE_PLATFORM_QT_EXPORT QtMessagePump {
public:
    // Attaches to the calling thread's queue and Qt event loop; a QCoreApplication must exist.
    // One pump per thread; it must be destroyed on the same thread.
    QtMessagePump();
    ~QtMessagePump();
    QtMessagePump(const QtMessagePump&) = delete;
    QtMessagePump& operator=(const QtMessagePump&) = delete;

    // False when the thread's queue could not be made; the pump then does nothing.
    bool isValid() const { return m_notifier != nullptr; }

private:
    // Dispatches the waiting messages (a bounded batch, so Qt events keep their turn). WM_QUIT
    // ends the thread's running Qt loop with its exit code.
    void service();
    // The wait of a GetMessage with no filter: runs Qt events until the queue has something.
    void waitRunningQtEvents(int fd, int timeoutMs);

    std::unique_ptr<QSocketNotifier> m_notifier;
    QMetaObject::Connection m_beforeSleep;  // posts held for an answer go before Qt sleeps
};

}  // namespace platform::qt
