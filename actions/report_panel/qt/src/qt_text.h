// The library's string table as Qt texts.
#pragma once

#include "report_panel/panel_texts.h"

#include <QString>

namespace report_panel::qt {

inline QString qText(uint32_t id) {
    return QString::fromStdString(panelText(id));
}

}  // namespace report_panel::qt
