// The dialog-data check of an IP-address field: a refused text is shown to the user with the
// field's name, and the exchange fails so that the field keeps the focus.
#pragma once

#include "platform/string_table.h"
#include "platform/win_types.h"
#include "tolapi/export.h"

#include <string>

namespace tolapi {

// Only when `saveAndValidate` (the dialog is taking its fields): reads `text` with wd_ToIPAdr and
// `flags`. On a code, shows the code's text with the field's name (string fieldNameId of
// `strings`) as its "%s" in a top-most warning box (ResErrorBox2) and returns false. Otherwise
// true, with the address in *address when given and read.
CORVANE_TOLAPI_EXPORT bool DDV_IPAdr(bool saveAndValidate, const std::string& text, platform::DWORD flags,
                                     const platform::StringTable& strings, platform::UINT fieldNameId,
                                     platform::DWORD* address = nullptr);

}  // namespace tolapi
