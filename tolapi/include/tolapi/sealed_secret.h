// Secrets other settings keep (a database password in an action's parameter text), sealed the
// way the access codes are: libsodium's secret box under the system home's per-user key, so the
// editor that writes them and the server that reads them share one key and none is built in.
#pragma once

#include "tolapi/export.h"

#include <optional>
#include <string>

namespace tolapi {

// The sealed text of `secret` (base64); nullopt when the key cannot be read or made.
CORVANE_TOLAPI_EXPORT std::optional<std::string> sealSecret(const std::string& secret);

// The secret of a sealed text; nullopt when `sealed` is not a box sealed under this home's key.
CORVANE_TOLAPI_EXPORT std::optional<std::string> openSealedSecret(const std::string& sealed);

}  // namespace tolapi
