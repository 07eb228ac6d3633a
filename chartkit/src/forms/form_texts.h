// The forms' texts and control names: a string of ChartKit's table as a QString, and a control
// id as the object name tests find the control by.
#pragma once

#include "chartkit/strings.h"

#include <QString>

namespace chartkit::forms {

inline QString text(platform::UINT id) {
    return QString::fromStdString(chartkitStrings().text(id));
}

inline QString name(platform::UINT id) {
    return QString::number(id);
}

}  // namespace chartkit::forms
