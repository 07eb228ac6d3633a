// The modules' calls into the spreadsheet program by member name (actions/common), under the
// name the CSV action's flows use.
#pragma once

#include "actions/common/office_calls.h"

namespace actions::csv {
namespace office = actions::office;
}  // namespace actions::csv
