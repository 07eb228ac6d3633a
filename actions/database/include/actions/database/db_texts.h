// The database write module's string table (English and Japanese under each id).
#pragma once

#include "platform/string_table.h"

#include <cstdint>

namespace actions::database {

inline constexpr uint32_t kTextFileNotFound = 207;
inline constexpr uint32_t kTextSheetNotFound = 208;
inline constexpr uint32_t kTextTableNotFound = 209;
inline constexpr uint32_t kTextParameterError = 210;
inline constexpr uint32_t kTextAuthenticationFailed = 211;
inline constexpr uint32_t kTextBadDataKind = 213;
inline constexpr uint32_t kTextDatabaseNotFound = 214;
inline constexpr uint32_t kTextFieldNotFound = 215;
inline constexpr uint32_t kTextNoServerHandle = 217;
inline constexpr uint32_t kTextDeviceReadError = 218;
inline constexpr uint32_t kTextConnectionTimeRange = 221;
inline constexpr uint32_t kTextRetryCountRange = 222;
inline constexpr uint32_t kTextDisconnectTimeRange = 223;

const platform::StringTable& dbTexts();
// The text of `id` in the current language.
std::string dbText(uint32_t id);

}  // namespace actions::database
