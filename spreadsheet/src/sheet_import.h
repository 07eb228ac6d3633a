// Sheet copies between two books of one office, made inside the office under its global lock.
#pragma once

#include "office_session.h"

#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>

#include <string>

namespace spreadsheet::detail {

// Copies the sheet `name` of `source` into `target` at `position` (0-based; the sheet count
// appends) and returns the copy's index. The office's own import call does not take the office's
// global lock and races with its repainting (a crash now and then), so the call is made by a
// small Basic function in the office's application library: Basic holds that lock while it runs.
// Throws StatusError when the office reports a failure.
sal_Int32 importSheetLocked(OfficeSession& session,
                            const css::uno::Reference<css::sheet::XSpreadsheetDocument>& target,
                            const css::uno::Reference<css::sheet::XSpreadsheetDocument>& source,
                            const std::string& name, sal_Int16 position);

// The office's import call made directly over the bridge, without the lock: kept only so the
// benchmark can hold the locked path against it.
sal_Int32 importSheetUnlocked(const css::uno::Reference<css::sheet::XSpreadsheetDocument>& target,
                              const css::uno::Reference<css::sheet::XSpreadsheetDocument>& source,
                              const std::string& name, sal_Int16 position);

}  // namespace spreadsheet::detail
