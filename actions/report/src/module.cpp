// The module's automation exports: registration of "TolExRpt.ActionContent" and its factory.
#include "report/action_content.h"

#include "automation/module.h"

CORVANE_AUTOMATION_MODULE({report::kActionProgId, "{6F1B3C2A-5E47-4D0B-9C61-2A7E3B5D1F02}",
                           &report::makeActionContent})
