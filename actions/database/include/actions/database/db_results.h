// Result codes of the database actions.
#pragma once

#include <cstdint>

namespace actions::database {

inline constexpr int32_t kResultOk = 0;
inline constexpr int32_t kResultParameterError = 9800;
inline constexpr int32_t kResultDatabaseNotFound = 9820;
inline constexpr int32_t kResultTableNotFound = 9821;
inline constexpr int32_t kResultFieldNotFound = 9822;
inline constexpr int32_t kResultNoRecord = 9823;        // read: no record has the key
inline constexpr int32_t kResultNotConvertible = 9824;  // read: the field value does not convert
inline constexpr int32_t kResultAuthenticationFailed = 9825;
inline constexpr int32_t kResultOtherError = 9826;
inline constexpr int32_t kResultNoServerHandle = 9827;

}  // namespace actions::database
