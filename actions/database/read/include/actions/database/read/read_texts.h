// The database read module's string table: the write module's texts below id 216 (but its own page
// caption, 99), its own from 216 on (English and Japanese under each id).
#pragma once

#include "actions/database/db_texts.h"
#include "actions/database/form_param.h"

#include <cstdint>
#include <string>

namespace actions::database::read {

inline constexpr uint32_t kTextNoData = 216;
inline constexpr uint32_t kTextFolderMissing = 218;
inline constexpr uint32_t kTextCreateFolder = 219;
inline constexpr uint32_t kTextFieldDataIncorrect = 220;
inline constexpr uint32_t kTextDeviceWriteFailed = 226;
inline constexpr uint32_t kTextTableNameQuote = 227;

const platform::StringTable& readTexts();
// The text of `id` in the current language.
std::string readText(uint32_t id);
// The read module's settings page: its texts, the missing-folder question under 218 and 219, help
// "TolDbr".
PageModule readPageModule();

}  // namespace actions::database::read
