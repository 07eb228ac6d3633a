// The dialog-data check of an IP-address field.
#include "tolapi/ip_field_check.h"

#include "tolapi/message_boxes.h"
#include "tolapi/node_address.h"

namespace tolapi {

// Converts an address field's text when the dialog is saving, shows an error box naming the field
// if that fails, and writes the address only on success.
bool DDV_IPAdr(bool saveAndValidate, const std::string& text, platform::DWORD flags,
               const platform::StringTable& strings, platform::UINT fieldNameId, platform::DWORD* address) {
    // While the dialog is being filled there is nothing to check, so it passes.
    if (!saveAndValidate) return true;
    platform::DWORD value = 0;
    SystemErrorCode code = wd_ToIPAdr(text.c_str(), &value, flags);
    if (code != kSuccess) {
        ResErrorBox2(strings, code, fieldNameId);
        return false;
    }
    if (address != nullptr) *address = value;
    return true;
}

}  // namespace tolapi
