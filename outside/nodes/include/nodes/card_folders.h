// The memory card's folders and file names: a card file lies in the card's root or in one of the
// folders FILE, LOG, TREND, ALARM and CAPTURE ("LOG/ZL00007.CSV"); logged files are named by a
// two-letter prefix, a number of at least five digits and an extension. Also the DOS date and
// time every card file carries. Shared by the node and its clients.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace outside::nodes {

inline constexpr size_t kMaxCardName = 64;
inline constexpr size_t kMaxCardFolder = 7;                                // "CAPTURE"
inline constexpr size_t kMaxCardPath = kMaxCardFolder + 1 + kMaxCardName;  // folder, '/', name
static_assert(kMaxCardPath == 72);

// The card's folders, upper case as the node shows them.
inline constexpr std::string_view kCardFolders[] = {"FILE", "LOG", "TREND", "ALARM", "CAPTURE"};

// A card file name: 1-64 letters, digits, '.', '_' or '-', and not "." or "..".
bool isValidCardName(std::string_view name);
// A folder of kCardFolders given in any case, upper-cased; nothing for any other text. The empty
// text is the card's root and gives "".
std::optional<std::string> cardFolder(std::string_view text);
// A card path: a name, or a folder, '/' and a name. Gives the path with the folder upper-cased;
// nothing when it is neither.
std::optional<std::string> canonicalCardPath(std::string_view path);
// Splits a valid card path into its folder ("" for the root) and name.
void splitCardPath(const std::string& path, std::string& folder, std::string& name);

// The prefix of a card kind code: its two bytes, first character in the low byte (0x4C5A is
// "ZL", 0x4D56 "VM"). Nothing when either byte is no letter.
std::optional<std::string> prefixOfKindCode(uint16_t code);
// The folder where files of a prefix are kept ("ZL" -> "LOG", "VM" -> "CAPTURE"); "" (the root)
// for a prefix the card has no folder for.
std::string folderOfPrefix(std::string_view prefix);
// The number of a file named prefix + digits + '.' + extension (prefix without regard to case);
// nothing for any other name or a number above 0xFFFFFFFF.
std::optional<uint32_t> numberOfCardFile(std::string_view name, std::string_view prefix);
// prefix + the number with at least five digits + extension: ("VM", 1, ".JPG") is "VM00001.JPG".
std::string cardFileName(std::string_view prefix, uint32_t number, std::string_view extension);

// A file's time as DOS keeps it: date ((year - 1980) << 9 | month << 5 | day) and time
// (hour << 11 | minute << 5 | second / 2).
struct DosTime {
    uint16_t date = 0x21;  // 1980-01-01
    uint16_t time = 0;
    bool operator==(const DosTime&) const = default;
};
// Local time of `msSinceEpoch`; years outside 1980-2107 are clamped to those ends.
DosTime dosTimeOf(int64_t msSinceEpoch);
// "YYYY-MM-DD hh:mm:ss" (seconds rounded down to even); nothing when malformed or out of range.
std::optional<DosTime> parseDosTime(std::string_view text);

}  // namespace outside::nodes
