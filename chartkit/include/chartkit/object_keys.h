// Per-process keys for objects whose address crosses a 32-bit value (an automation argument, a
// message word): the owner registers the object under a kind and passes the key; the receiver
// turns the key back into the object of that kind. Keys are never 0 and never reused; a key
// that is unknown, forgotten or of another kind gives null.
#pragma once

#include "chartkit/export.h"

#include "platform/win_types.h"

namespace chartkit {

// Kinds of the keys handed to outside components.
inline constexpr const char* kKeyKindFramework = "CChartKit";
inline constexpr const char* kKeyKindDeviceContext = "CDC";

// The key of `object` as `kind` (the same key while it stays registered); 0 for null.
CORVANE_CHARTKIT_EXPORT platform::DWORD ObjectKey(void* object, const char* kind);
// The object of `key` when it was registered as `kind`, else null.
CORVANE_CHARTKIT_EXPORT void* ObjectOfKey(platform::DWORD key, const char* kind);
// Forgets every key of `object` (call before it is destroyed).
CORVANE_CHARTKIT_EXPORT void ForgetObjectKey(void* object);

}  // namespace chartkit
