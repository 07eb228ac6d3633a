// Basic functions of ours kept in the office's application library: work that takes many calls
// over the bridge made in one call, inside the office.
#pragma once

#include "office_session.h"

#include <com/sun/star/script/provider/XScript.hpp>

namespace spreadsheet::detail {

// The function `function` of module `module` (Basic text `source`) in the application library
// `library`, set up in the office at the first use and kept in `slot` for the office's life.
// The module always gets our own text: a profile copied from elsewhere may hold an older one.
// Throws StatusError when the office does not give the function.
const css::uno::Reference<css::script::provider::XScript>& basicFunction(
    OfficeSession& session, css::uno::Reference<css::script::provider::XScript>& slot,
    const char* library, const char* module, const char* source, const char* function);

}  // namespace spreadsheet::detail
