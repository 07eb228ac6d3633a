// The automation object "Quillon.ProviderWizardServer" that the editor offers: the members of
// CProviderWizardServer (quillon/provider_wizard_server.h) by name and by position 1 to 8, its
// errors raised as (source, description, code).
#pragma once

#include "quillon_qt/export.h"

#include "automation/dispatch_ptr.h"

namespace quillon {
class CQuillonApp;
}

namespace quillon_qt {

// A new object over the application's document of the moment; `app` outlives it.
CORVANE_QUILLON_QT_EXPORT automation::DispatchPtr makeProviderWizardObject(quillon::CQuillonApp& app);

}  // namespace quillon_qt
