// Copying a text into a caller's buffer of a given size: cut (never inside a UTF-8 character) to
// fit with its terminator.
#pragma once

#include <cstdint>
#include <string_view>

namespace toleasy {

// 0 when the whole text fit, kTolEasyTextTooLong when it was cut, kTolEasyIllegalParameter for a
// null buffer or size 0 (nothing written then).
int32_t copyText(std::string_view text, char* out, uint32_t size);

}  // namespace toleasy
