// SIGTERM and SIGINT close a program's windows as the user closes them (each window's own close
// steps run), through a pipe that the Qt event loop watches; with no window left visible the
// program quits. One object per program, on the Qt application's thread, while its event loop
// runs.
#pragma once

#include "platform_qt_widgets/export.h"

#include <memory>

class QSocketNotifier;

namespace platform::qt {

class CORVANE_PLATFORM_QT_WIDGETS_EXPORT CloseOnTermination {
public:
    CloseOnTermination();
    ~CloseOnTermination();
    CloseOnTermination(const CloseOnTermination&) = delete;
    CloseOnTermination& operator=(const CloseOnTermination&) = delete;

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace platform::qt
