// Card folders, card paths, logged-file names and DOS file times.
#include "nodes/card_folders.h"

#include <cstdio>
#include <ctime>

namespace outside::nodes {

namespace {

// Maps ASCII letters only and passes every other character through, so the result does not depend
// on the locale. Folder and prefix comparisons in this file go through it.
char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isLetter(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Which folder keeps the files of each prefix.
struct PrefixFolder {
    std::string_view prefix;
    std::string_view folder;
};
constexpr PrefixFolder kPrefixFolders[] = {
    {"ZF", "FILE"},  {"ZR", "FILE"},  {"ZL", "LOG"},   {"ZT", "TREND"},   {"ZS", "TREND"},
    {"ZA", "ALARM"}, {"ZH", "ALARM"}, {"ZG", "ALARM"}, {"CP", "CAPTURE"}, {"VM", "CAPTURE"},
};

}  // namespace

// Accepts 1 to kMaxCardName characters from letters, digits, dot, underscore and hyphen. A slash
// is refused, so a name can never bring in a further folder level, and canonicalCardPath relies on
// that.
bool isValidCardName(std::string_view name) {
    if (name.empty() || name.size() > kMaxCardName) return false;
    if (name == "." || name == "..") return false;
    for (char c : name) {
        const bool ok = isLetter(static_cast<uint8_t>(c)) || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// Upper-cases the text and looks it up among the known folders. Empty text succeeds with an empty
// string, while an unknown folder gives nullopt, so callers must tell the two apart.
std::optional<std::string> cardFolder(std::string_view text) {
    std::string up;
    for (char c : text) up.push_back(upper(c));
    if (up.empty()) return up;
    for (std::string_view folder : kCardFolders)
        if (up == folder) return up;
    return std::nullopt;
}

// Only the folder part is upper-cased; the file name keeps its case. With two slashes, as in
// "A/B/C", the name becomes "B/C" and is refused.
std::optional<std::string> canonicalCardPath(std::string_view path) {
    const size_t slash = path.find('/');
    if (slash == std::string_view::npos) {
        if (!isValidCardName(path)) return std::nullopt;
        return std::string(path);
    }
    auto folder = cardFolder(path.substr(0, slash));
    const std::string_view name = path.substr(slash + 1);
    // An empty folder passes cardFolder, so it is refused here; otherwise "/X.CSV" would be a
    // second spelling of "X.CSV".
    if (!folder || folder->empty() || !isValidCardName(name)) return std::nullopt;
    return *folder + "/" + std::string(name);
}

// Splits at the first slash without checking either part, so it expects a path in the form
// canonicalCardPath returns.
void splitCardPath(const std::string& path, std::string& folder, std::string& name) {
    const size_t slash = path.find('/');
    if (slash == std::string::npos) {
        folder.clear();
        name = path;
    } else {
        folder = path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

std::optional<std::string> prefixOfKindCode(uint16_t code) {
    // The low byte holds the first letter: 0x4C5A gives 0x5A 'Z', then 0x4C 'L', so the prefix is
    // "ZL".
    const auto first = static_cast<uint8_t>(code & 0xFF);
    const auto second = static_cast<uint8_t>(code >> 8);
    if (!isLetter(first) || !isLetter(second)) return std::nullopt;
    return std::string{upper(static_cast<char>(first)), upper(static_cast<char>(second))};
}

std::string folderOfPrefix(std::string_view prefix) {
    std::string up;
    for (char c : prefix) up.push_back(upper(c));
    for (const auto& entry : kPrefixFolders)
        if (entry.prefix == up) return std::string(entry.folder);
    return {};
}

// Reads the digits between prefix and dot: "ZL00012.CSV" with "ZL" gives 12. "ZL.CSV" has no
// digits and "ZL12" has no dot, so both give nullopt.
std::optional<uint32_t> numberOfCardFile(std::string_view name, std::string_view prefix) {
    if (prefix.empty() || name.size() <= prefix.size()) return std::nullopt;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (upper(name[i]) != upper(prefix[i])) return std::nullopt;
    size_t i = prefix.size();
    uint64_t number = 0;
    size_t digits = 0;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i, ++digits) {
        number = number * 10 + static_cast<uint64_t>(name[i] - '0');
        // Checked after each digit, so the 64-bit sum cannot overflow however many digits the name
        // has.
        if (number > 0xFFFFFFFFull) return std::nullopt;
    }
    if (digits == 0 || i >= name.size() || name[i] != '.') return std::nullopt;
    return static_cast<uint32_t>(number);
}

std::string cardFileName(std::string_view prefix, uint32_t number, std::string_view extension) {
    char digits[16];
    // Five digits is a minimum width: 12 becomes "00012", while 123456 keeps all six digits.
    std::snprintf(digits, sizeof digits, "%05u", number);
    return std::string(prefix) + digits + std::string(extension);
}

namespace {
// Packs year since 1980, month and day into 7, 4 and 5 bits, and hour, minute and half seconds
// into 5, 6 and 5. 2026-12-01 08:00:10 gives date 0x5D81 and time 0x4005.
DosTime makeDosTime(int year, int month, int day, int hour, int minute, int second) {
    // 0x21 is month 1, day 1 of year 0, so earlier times become midnight on 1980-01-01.
    if (year < 1980) return DosTime{0x21, 0};
    // Seven bits hold at most 127 years after 1980, so later times become the last moment that can
    // be stored.
    if (year > 2107) {
        year = 2107;
        month = 12;
        day = 31;
        hour = 23;
        minute = 59;
        second = 58;
    }
    DosTime t;
    t.date = static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
    t.time = static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
    return t;
}
}  // namespace

// Converts through the machine's local time zone, so the same instant can give different stamps on
// differently configured machines.
DosTime dosTimeOf(int64_t msSinceEpoch) {
    const std::time_t seconds = static_cast<std::time_t>(msSinceEpoch / 1000);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) return DosTime{};
    return makeDosTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                       local.tm_min, local.tm_sec);
}

std::optional<DosTime> parseDosTime(std::string_view text) {
    const std::string s(text);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char extra = 0;
    // The seventh conversion matches only when something follows the seconds, so a result of
    // exactly 6 also rules out trailing text.
    if (std::sscanf(s.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &year, &month, &day, &hour, &minute,
                    &second, &extra) != 6)
        return std::nullopt;
    // February is allowed 29 days here; the leap-year test below refuses the 29th in other years.
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before it indexes kDays. The tests for negative values are needed
    // because %2d also accepts a sign.
    if (year < 1980 || year > 2107 || month < 1 || month > 12 || day < 1 ||
        day > kDays[month - 1] || hour > 23 || minute > 59 || second > 59 || hour < 0 ||
        minute < 0 || second < 0)
        return std::nullopt;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) return std::nullopt;
    return makeDosTime(year, month, day, hour, minute, second);
}

}  // namespace outside::nodes
