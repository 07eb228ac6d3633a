// The parts of a new report action: its output book (with the sheet commands on the office and the
// node file fetch of its own command-panel library), its spreadsheet application, its node reader
// over TolEasy and its settings record. The module installs makeReportParts as the parts factory
// when it is loaded.
#pragma once

#include "report/action_parts.h"

namespace report {

ActionParts makeReportParts();

}  // namespace report
