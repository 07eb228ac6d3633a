// Private-profile (INI) files with the Windows call semantics: case-insensitive sections and keys,
// defaults for what is missing, a null key or value to delete, whole sections. Changes keep the
// file's comments, blank lines and order and replace it atomically under a lock file, so programs
// writing the same file at once lose nothing.
#pragma once

#include "platform/export.h"
#include "platform/win_types.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// File form: UTF-8 lines; "\r\n" is read as "\n" and changed files are written with "\n".
// "[section]" starts a section; "key=value" is an entry (key and value trimmed of spaces and tabs);
// lines starting with ';' or '#', blank lines and lines without '=' are kept but are not entries.
// Entries before the first section belong to no section and are never read. When a section or key
// appears twice, the first is used. A missing or unreadable file reads as empty; files over 16 MiB
// are not read (as empty) and not written.

// The value of section/key, or `defaultValue` when the file, section or key is missing. A value
// enclosed in a pair of double or single quotes loses the quotes, as on Windows.
CORVANE_PLATFORM_EXPORT std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                                            const std::string& defaultValue,
                                                            const std::filesystem::path& file);

// The value read as an integer, Windows rules: leading blanks, an optional sign and "0x" (hex),
// "0o" (octal) or "0b" (binary) prefix, then digits up to the first other character ("12ab" is 12,
// "ab" is 0; a negative number wraps to UINT). `defaultValue` when the key is missing or empty.
CORVANE_PLATFORM_EXPORT UINT GetPrivateProfileInt(const std::string& section, const std::string& key,
                                                  int defaultValue, const std::filesystem::path& file);

// Sets section/key to `value`, adding the section (at the end of the file) or the key (after the
// section's last entry) when missing; the file and its folder are made on first write. A null `key`
// deletes the whole section (its header and every line up to the next section); a null `value`
// deletes the key. Deleting what is not there succeeds. Returns FALSE_VALUE when the file cannot be
// written, or when a name or value would not read back as written: a line break in any of them, a
// section with ']', a key with '=' or starting with '[', ';' or '#', or an empty section or key.
CORVANE_PLATFORM_EXPORT BOOL WritePrivateProfileString(const std::string& section, const char* key,
                                                       const char* value, const std::filesystem::path& file);

// Section names in file order (first spelling of each).
CORVANE_PLATFORM_EXPORT std::vector<std::string> GetPrivateProfileSectionNames(const std::filesystem::path& file);

// Key names of a section in file order; empty when the section is missing.
CORVANE_PLATFORM_EXPORT std::vector<std::string> GetPrivateProfileKeys(const std::string& section,
                                                                       const std::filesystem::path& file);

// Every entry of a section as (key, value) in file order, values as GetPrivateProfileString gives
// them; empty when the section is missing.
CORVANE_PLATFORM_EXPORT std::vector<std::pair<std::string, std::string>> GetPrivateProfileSection(
    const std::string& section, const std::filesystem::path& file);

}  // namespace platform
