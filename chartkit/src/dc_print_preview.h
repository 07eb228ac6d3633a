// The preview window of CDCPrint (dialog 25057), run modally; it sets the object's state.
#pragma once

#include "chartkit/dc_print.h"

namespace chartkit {

// Runs the preview window over `print`'s preview picture with state kPreviewClosed; returns when
// the user ended it (the state says how).
void RunPreviewWindow(CDCPrint& print, QWidget* parent);

}  // namespace chartkit
