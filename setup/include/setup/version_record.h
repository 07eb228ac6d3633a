// The version record that the build puts into every staged program and library (section
// ".corvane_version", doc/formats/version-record.md), read in place of a version resource.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace setup {

struct VersionRecord {
    uint16_t language = 0;  // the translation: language id and code page
    uint16_t codePage = 0;
    std::string fileVersion;     // "FileVersion"
    std::string productVersion;  // "ProductVersion"
};

// The record of the ELF file at `path`; nullopt when the file cannot be read, is no ELF file or
// holds no well-formed record. Every offset and size is checked against the file.
std::optional<VersionRecord> readVersionRecord(const std::string& path);

// The same over the bytes of a whole file.
std::optional<VersionRecord> parseVersionRecord(const std::vector<char>& file);

// Compares two version texts as the script's tests do: each read as four hexadecimal numbers
// "%X.%X.%X.%X" (missing parts 0) and printed as "%08X%08X%08X%08X"; the results compared as texts.
int compareVersionTexts(const std::string& a, const std::string& b);

}  // namespace setup
