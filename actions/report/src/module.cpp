// The module's automation exports: registration of "TolExRpt.ActionContent" and its factory. Loading
// the module installs the real parts of a report action.
#include "report/action_content.h"
#include "report/report_parts.h"
#include "report_qt/form_config_form.h"

#include "automation/module.h"

namespace {
const bool g_partsInstalled = [] {
    report::setActionPartsFactory(&report::makeReportParts);
    report::qt::installSettingsForm();
    return true;
}();
}  // namespace

CORVANE_AUTOMATION_MODULE({report::kActionProgId, "{6F1B3C2A-5E47-4D0B-9C61-2A7E3B5D1F02}",
                           &report::makeActionContent})
