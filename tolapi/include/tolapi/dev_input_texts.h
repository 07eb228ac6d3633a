// The texts of TolApi's dialog resources (captions, labels, radio buttons, the data-exchange
// warnings) in English and Japanese. They sit in a table of their own, apart from the error
// texts, because dialog and control ids reuse numbers that are result codes there.
#pragma once

#include "platform/string_table.h"
#include "platform/win_types.h"
#include "tolapi/export.h"

namespace tolapi {

// Captions are under the dialog id (9800, 9801), radio buttons under their control id
// (9844-9853), OK and Cancel under 1 and 2. Labels of the fields and groups, which have no id
// of their own, are under the field's id plus kDialogLabelOffset.
inline constexpr platform::UINT kDialogLabelOffset = 100;
inline constexpr platform::UINT kLabelSizeGroup = 9946;
inline constexpr platform::UINT kLabelFormatGroup = 9950;
// The warnings of the data exchange.
inline constexpr platform::UINT kTextEnterInteger = 0xF110;
inline constexpr platform::UINT kTextEnterPositiveInteger = 0xF111;

CORVANE_TOLAPI_EXPORT const platform::StringTable& tolapiDialogTexts();

}  // namespace tolapi
