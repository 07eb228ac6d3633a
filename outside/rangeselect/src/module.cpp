// TolExcelOcx: the in-process server of the action-area control.
#include "rangeselect/control.h"

#include "automation/module.h"

CORVANE_AUTOMATION_MODULE({outside::rangeselect::kRangeSelectProgId,
                           "{6E0C3B52-41A8-4D51-9F0B-2D7A5C1E7B31}",
                           &outside::rangeselect::makeRangeSelectInfo})
