// Finds the version record section of a 64- or 32-bit little-endian ELF file by its name.
#include "setup/version_record.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include <elf.h>

namespace setup {
namespace {

// Reads language, code page and two version texts from a named section of an ELF file, and
// compares such texts. readVersionRecord() loads the file, parseVersionRecord() checks the ELF
// identification and picks the 32- or 64-bit layout, and findRecord() walks the section headers. A
// file that does not fit gives nullopt rather than an error text. Offsets taken from the file are
// checked against its size before use.
constexpr char kSectionName[] = ".corvane_version";
constexpr char kMagic[8] = {'C', 'V', 'V', 'E', 'R', 'S', '1', '\0'};
constexpr size_t kTextSize = 48;
// magic, language, code page, reserved, FileVersion, ProductVersion.
constexpr size_t kRecordSize = 8 + 2 + 2 + 4 + kTextSize + kTextSize;
// One GiB, tested before the buffer for the whole file is allocated.
constexpr size_t kMaxFileSize = size_t{1} << 30;

// Subtracting from the size avoids a sum that could wrap for a huge offset. memcpy is used because
// the offset need not be aligned for T.
template <typename T>
bool readAt(const std::vector<char>& file, uint64_t offset, T& out) {
    if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
    std::memcpy(&out, file.data() + offset, sizeof(T));
    return true;
}

// A text that fills all 48 bytes has no closing NUL, so the length is capped at the field size.
std::string fixedText(const char* data) {
    return std::string(data, strnlen(data, kTextSize));
}

template <typename Ehdr, typename Shdr>
std::optional<VersionRecord> findRecord(const std::vector<char>& file) {
    Ehdr header{};
    // The table is stepped through by sizeof(Shdr), so a file with another entry size cannot be
    // read.
    if (!readAt(file, 0, header) || header.e_shentsize != sizeof(Shdr)) return std::nullopt;
    Shdr names{};
    if (header.e_shstrndx >= header.e_shnum ||
        !readAt(file, header.e_shoff + uint64_t{header.e_shstrndx} * sizeof(Shdr), names))
        return std::nullopt;
    for (uint64_t i = 0; i < header.e_shnum; ++i) {
        Shdr section{};
        if (!readAt(file, header.e_shoff + i * sizeof(Shdr), section)) return std::nullopt;
        const uint64_t nameOffset = uint64_t{names.sh_offset} + section.sh_name;
        // The table offset is tested on its own because a 64-bit sum could wrap to a small value.
        // A bad name skips just this section.
        if (names.sh_offset > file.size() || nameOffset >= file.size()) continue;
        const size_t room = file.size() - nameOffset;
        // strnlen() equal to `room` means no NUL before the end of the file; strcmp() must not run
        // then, or it would read past the buffer.
        if (strnlen(file.data() + nameOffset, room) == room ||
            std::strcmp(file.data() + nameOffset, kSectionName) != 0)
            continue;
        // SHT_NOBITS sections have no bytes in the file. Once the name matches, a bad section ends
        // the search; later ones are not tried.
        if (section.sh_type == SHT_NOBITS || section.sh_size < kRecordSize ||
            section.sh_offset > file.size() || file.size() - section.sh_offset < kRecordSize)
            return std::nullopt;
        const char* record = file.data() + section.sh_offset;
        if (std::memcmp(record, kMagic, sizeof(kMagic)) != 0) return std::nullopt;
        VersionRecord result;
        // After the 8-byte magic come language at 8, code page at 10, four reserved bytes, and the
        // texts at 16 and 64.
        std::memcpy(&result.language, record + 8, 2);
        std::memcpy(&result.codePage, record + 10, 2);
        result.fileVersion = fixedText(record + 16);
        result.productVersion = fixedText(record + 16 + kTextSize);
        return result;
    }
    return std::nullopt;
}

// sscanf("%X.%X.%X.%X") as the tests read a version: stops at the first part that is no number.
void readVersionParts(const std::string& text, unsigned parts[4]) {
    const char* p = text.c_str();
    for (int i = 0; i < 4; ++i) parts[i] = 0;
    for (int i = 0; i < 4; ++i) {
        while (*p == ' ' || *p == '\t') ++p;
        // "0x" is skipped only before a hex digit; otherwise the 0 is read as the number and
        // reading stops at the x.
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2])))
            p += 2;
        if (!std::isxdigit(static_cast<unsigned char>(*p))) return;
        unsigned value = 0;
        while (std::isxdigit(static_cast<unsigned char>(*p))) {
            const char c = *p++;
            const unsigned digit = (c <= '9') ? unsigned(c - '0') : unsigned((c | 0x20) - 'a' + 10);
            value = value * 16 + digit;  // wraps past 32 bits, as the conversion does
        }
        parts[i] = value;
        if (*p != '.') return;
        ++p;
    }
}

// Eight upper-case hex digits per part make text order equal number order: "1.A" sorts above
// "1.9". The 32 digits and the NUL fit in the buffer.
std::string versionKey(const std::string& text) {
    unsigned parts[4];
    readVersionParts(text, parts);
    char buffer[40];
    std::snprintf(buffer, sizeof(buffer), "%08X%08X%08X%08X", parts[0], parts[1], parts[2], parts[3]);
    return buffer;
}

}  // namespace

std::optional<VersionRecord> readVersionRecord(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg() gives -1 on failure, which the lower bound also catches.
    if (size < EI_NIDENT || static_cast<uint64_t>(size) > kMaxFileSize) return std::nullopt;
    std::vector<char> file(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(file.data(), size)) return std::nullopt;
    return parseVersionRecord(file);
}

std::optional<VersionRecord> parseVersionRecord(const std::vector<char>& file) {
    if (file.size() < EI_NIDENT) return std::nullopt;
    if (std::memcmp(file.data(), ELFMAG, SELFMAG) != 0 || file[EI_DATA] != ELFDATA2LSB)
        return std::nullopt;
    if (file[EI_CLASS] == ELFCLASS64) return findRecord<Elf64_Ehdr, Elf64_Shdr>(file);
    if (file[EI_CLASS] == ELFCLASS32) return findRecord<Elf32_Ehdr, Elf32_Shdr>(file);
    return std::nullopt;
}

// Negative, zero or positive as a is older than, equal to or newer than b. A text without a
// leading number counts as 0.0.0.0.
int compareVersionTexts(const std::string& a, const std::string& b) {
    return versionKey(a).compare(versionKey(b));
}

}  // namespace setup
