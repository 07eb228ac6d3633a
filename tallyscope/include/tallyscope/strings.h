// The launcher's string table: every text it shows, in English and Japanese, by id.
#pragma once

#include "tallyscope/export.h"

#include "platform/string_table.h"

namespace tallyscope {

inline constexpr uint32_t kStringCantOpenProgramFile = 1;  // "%s": the file's path
// The text for a refused program-file line ("%s:%s": path and line). The reader accepts every
// line, so it is never shown; it stays with the other texts of the reader.
inline constexpr uint32_t kStringProgramFileSyntax = 2;
inline constexpr uint32_t kStringCaption = 3;

CORVANE_TALLYSCOPE_EXPORT const platform::StringTable& tallyscopeStrings();

}  // namespace tallyscope
