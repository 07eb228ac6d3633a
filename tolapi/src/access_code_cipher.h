// The protected form of the access codes: each code sealed with libsodium's secret box under a
// per-user key (a fresh nonce per value, padded so the length shows only in blocks of 16 bytes),
// and the logon mode masked with a value derived from the same key.
#pragma once

#include "platform/win_types.h"

#include <optional>
#include <string>

namespace tolapi::access_code {

// The stored text of `code` (base64 of nonce and sealed box); nullopt when the key cannot be
// read or made.
std::optional<std::string> seal(const std::string& code);

// The code of a stored text; nullopt when the text is not a box sealed under this home's key.
std::optional<std::string> open(const std::string& stored);

// The logon mode as stored and back; nullopt when the key cannot be read or made.
std::optional<platform::DWORD> maskMode(platform::DWORD mode);
std::optional<platform::DWORD> unmaskMode(platform::DWORD stored);

}  // namespace tolapi::access_code
