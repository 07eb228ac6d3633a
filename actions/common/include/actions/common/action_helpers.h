// Small procedures every action module with settings pages carries: one folder with an error box,
// the larger and smaller of two numbers, the module's help file from the registry, a registry text
// read, cutting a text at its first NUL, and a file's attributes without failing.
#pragma once

#include "platform/string_table.h"

#include <cstdint>
#include <string>

namespace actions {

// The text the folder box shows after "Error " and its number (each module's table has it).
inline constexpr uint32_t kTextFolderNameIncorrect = 522;

// Attributes GetFileAttrib reports.
inline constexpr int16_t kAttribFolder = 16;
inline constexpr int16_t kAttribWritableFile = 32;
inline constexpr int16_t kAttribReadOnlyFile = 33;  // read-only (1) + archive (32)
inline constexpr int16_t kAttribUnreadable = 99;

// The key whose "Dir" value names the install folder.
inline constexpr const char* kEnvironmentKey = "Software\\VANTARO\\Corvane_Net\\Environment";

// Creates one folder level (its parent must exist): true when created. On any failure shows
// "Error " + the system error number + CR + text 522 of `texts` with an OK button, and returns
// false. Any thread.
bool MakeOneFolder(const std::string& path, const platform::StringTable& texts);

// a when a is not less than b, else b.
int32_t Max(int32_t a, int32_t b);
// a when a is less than b, else b.
int32_t Min(int32_t a, int32_t b);

// The install folder's "Content/<name>/<name>.hlp" ("Dir" as stored, nothing put between it and
// "Content/"), or "" when "Dir" is missing or not a text value.
std::string GetHelpPath(const std::string& moduleName);

// Reads the text value `valueName` of `key` under HKEY_CURRENT_USER into `text` (cut at its first
// NUL): true when a text value was read; otherwise false and `text` is left as it was.
bool GetRegString(const std::string& key, const std::string& valueName, std::string& text);

// The text up to its first NUL character, or the whole text when it has none.
std::string TrimNull(const std::string& text);

// 16 for a folder, 32 for a file the user may write, 33 for one they may not (or one without any
// write permission, like the read-only attribute), 99 when the path
// cannot be read (missing, bad path, no permission to look).
int16_t GetFileAttrib(const std::string& path);

}  // namespace actions
