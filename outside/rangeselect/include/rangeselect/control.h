// The action-area control "TolExcelOcx.RangeSelectInfo.1": an automation object whose properties
// (properties.h) live in its carrier's text on the sheet, and whose own `Object` takes the methods
// (ShowPropertyDlg, DataChangeOCX, the Get_..String texts, Advise, CheckCarrier).
//
// The carrier is reached through a site object that the spreadsheet layer hands over with
// `SetCarrier` when it makes the control for an embedded object. A site offers: `Text` (get/put,
// the packed properties), `Exists`, `TopLeftCell`, `BottomRightCell` (addresses such as "B2"),
// `Width`, `Height`, `BookCarrierCount` and `BookCarrierText(index)` (every carrier of the book).
// A control reads its carrier's text once, writes it once per change, and a new control (an empty
// text) starts with the initial values and a `GroupInOrder` above the highest in its book.
//
// Events go to a sink registered with `Advise` (an object with the methods GotResizeMessage,
// GotMoveMessage, GotUpdateDataMessage, GotDeleteOCXMessage): update after the property dialog's
// OK and after DataChangeOCX; resize, move and delete when `CheckCarrier` finds the carrier's
// size or cells changed since it last looked, or the carrier gone.
#pragma once

#include "rangeselect/export.h"
#include "rangeselect/property_dialog_model.h"

#include "automation/dispatch_ptr.h"

#include <functional>

namespace outside::rangeselect {

inline constexpr const char* kRangeSelectProgId = "TolExcelOcx.RangeSelectInfo.1";

// Shows the property dialog over `model`; true when the user pressed OK. A GUI program installs
// one (rangeselect_qt); without one ShowPropertyDlg raises an error.
using PropertyDialogPresenter = std::function<bool(PropertyDialogModel& model)>;
CORVANE_RANGESELECT_EXPORT PropertyDialogPresenter
setPropertyDialogPresenter(PropertyDialogPresenter presenter);

// A new control without a carrier (its properties live in memory until SetCarrier).
CORVANE_RANGESELECT_EXPORT automation::DispatchPtr makeRangeSelectInfo();

}  // namespace outside::rangeselect
