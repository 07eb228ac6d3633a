// The CSV action's file-name template (see file_name_template.h).
#include "actions/csv/file_name_template.h"

#include "actions/csv/csv_texts.h"

#include "automation/safe_array.h"
#include "platform/utf8.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>

namespace actions::csv {
namespace {

// Separates a device from its character count, as in "D0 .*10". Its length of 3 is repeated as a
// literal where the count is read.
constexpr const char* kCountMarker = " .*";
constexpr int32_t kStringDefaultCount = 32;
constexpr size_t kErrorLineLimit = 256;
constexpr size_t kErrorTextSize = 511;

std::string twoDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// A number by the zero rule: a leading "0" for one digit when ZeroFill is set.
std::string zeroRule(int value, int16_t zeroFill) {
    return zeroFill != 0 ? twoDigits(value) : std::to_string(value);
}

// at must not lie past the end of text, or compare throws. A remainder shorter than the word
// simply does not match.
bool startsWithAt(const std::string& text, size_t at, const char* word) {
    return text.compare(at, std::char_traits<char>::length(word), word) == 0;
}

// Changes A to Z only, so the bytes of multi-byte UTF-8 characters pass through untouched.
std::string asciiLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

size_t characterCount(const std::string& text) {
    size_t count = 0;
    for (unsigned char c : text) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so a three-byte Japanese
        // character counts as one.
        if ((c & 0xC0) != 0x80) ++count;
    }
    return count;
}

// The first element of a read's array (or the value itself when it is none).
const automation::Variant* firstElement(const automation::Variant& values) {
    // The returned pointer refers into values and is valid only while that variant lives
    // unchanged.
    if (!values.isArray()) return &values.deref();
    const automation::SafeArray* array = values.asArray();
    if (array == nullptr || array->size() == 0) return nullptr;
    return &array->elements().front();
}

std::string upperHex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%" PRIX32, value);
    return text;
}

}  // namespace

LocalTime systemLocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    // The C library counts years from 1900 and months from 0.
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
            parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

// Reads like "12abc" as 12; text without leading digits gives 0.
int64_t leadingNumber(const std::string& text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    int64_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        // Once the value reaches 2^40 further digits are skipped, not added. An endless number
        // thus stays large enough to fail the callers' range checks without overflowing.
        if (value < INT64_C(1) << 40) value = value * 10 + (text[at] - '0');  // bounded
        ++at;
    }
    return negative ? -value : value;
}

bool HasControlCode(const std::string& text) {
    for (unsigned char c : text) {
        if (c <= 25 || c == 127) return true;
    }
    return false;
}

// The path separators and the colon are included, so an inserted value cannot add a folder level
// or a drive.
bool HasFileNameForbidden(const std::string& text) {
    return text.find_first_of("\\/:*?\"<>|") != std::string::npos;
}

// Stands in for a part that could not be expanded. It contains no forbidden character, so the name
// remains usable: 5 March 2024, 07:08:09 gives "(ERROR20240305070809)".
std::string FileNameErrorMark(const LocalTime& now) {
    char text[64];
    std::snprintf(text, sizeof text, "(ERROR%04d%02d%02d%02d%02d%02d)", now.year, now.month, now.day,
                  now.hour, now.minute, now.second);
    return text;
}

// Returns 0 or the error code of the failing step. A value that was read but cannot be converted
// also returns 0 and leaves result unchanged, so callers should initialise it.
int32_t ReadDeviceText(TolEasyApi& easy, uint32_t handle, const std::string& node,
                       const std::string& designation, std::string& result) {
    if (designation.empty()) return kEmptyDesignation;
    uint16_t kind = 0;
    if (int32_t r = easy.EasyGetAppKindM(handle, node, designation, kind)) return r;
    // Bits are read under the other kind, and the switch below handles them there.
    if (kind == kKindBit) kind = kKindBitWords;

    uint16_t count = 1;
    if (kind == kKindString) {
        const size_t marker = designation.find(kCountMarker);
        // A string without a marker is read with a count of 32; "D0 .*10" asks for 10.
        const int64_t wanted = marker == std::string::npos
                                   ? kStringDefaultCount
                                   : leadingNumber(designation.substr(marker + 3));
        // A count that does not fit is skipped, as a failed step is: the count stays 1.
        if (wanted >= 0 && wanted <= INT16_MAX) count = static_cast<uint16_t>(wanted);
    }

    automation::Variant values;
    int32_t r = easy.ReadDeviceVariantDM(handle, node, designation, values, count, kind);
    // One failed read is tried again, and the code of the second attempt is what counts.
    if (r != 0) r = easy.ReadDeviceVariantDM(handle, node, designation, values, count, kind);
    if (r != 0) return r;

    const automation::Variant* first = firstElement(values);
    if (first == nullptr) return 0;  // nothing to convert: the result stays as it was
    switch (kind) {
    case kKindBitWords: {
        bool on = false;
        if (first->toBool(&on) == 0) result = on ? "1" : "0";
        break;
    }
    case kKindUnsigned16: {
        int32_t v = 0;
        // Undoes the sign of a 16-bit value: -1 becomes 65535.
        if (first->toI4(&v) == 0) result = std::to_string(v < 0 ? v + 65536 : v);
        break;
    }
    case kKindUnsigned32: {
        double v = 0;
        // Goes through double because the upper half of the unsigned range does not fit a signed
        // 32-bit number. A negative value gets 2^32 added, so -1 becomes 4294967295.
        if (first->toDouble(&v) == 0) {
            int64_t whole = static_cast<int64_t>(v);
            if (whole < 0) whole += INT64_C(4294967296);
            result = std::to_string(whole);
        }
        break;
    }
    case kKindHex16:
    case kKindHex32: {
        int32_t v = 0;
        if (first->toI4(&v) == 0) {
            // The 16-bit cast drops the extended sign: -1 gives "FFFF", not "FFFFFFFF".
            result = upperHex(kind == kKindHex16 ? static_cast<uint16_t>(v) : static_cast<uint32_t>(v));
        }
        break;
    }
    case kKindString: {
        std::string text;
        // Cuts the text at its first NUL; without one, find returns npos and the whole text is
        // kept.
        if (first->toText(&text) == 0) result = text.substr(0, text.find('\0'));
        break;
    }
    default: {
        std::string text;
        if (first->toText(&text) == 0) result = text;
        break;
    }
    }
    return 0;
}

// Always hands ExpandFileName something to insert: on a failed read or an unsuitable value it logs
// the reason and returns the error mark.
std::string DeviceValueText(CsvActionState& state, const LocalTime& now,
                            const std::string& designation) {
    std::string value;
    const int32_t r = ReadDeviceText(*state.easy, state.ServerHandle, state.NodeName, designation, value);
    if (r != 0) {
        std::string message = state.easy->EasyLoadErrorMessage(r);
        if (message.size() > kErrorTextSize) message.resize(kErrorTextSize);
        state.log(kLogError, csvTexts().text(kTextDeviceDesignationError) + message);
        return FileNameErrorMark(now);
    }
    if (HasControlCode(value) || HasFileNameForbidden(value)) {
        state.log(kLogError, csvTexts().text(kTextDeviceValueControlCode));
        return FileNameErrorMark(now);
    }
    return value;
}

// Walks the template once, copying plain text and replacing escapes. With ZeroFill set,
// "%Y%M%D%h%m%s" at 07:08:09 on 5 March 2024 gives "2024_03_05_070809"; without it,
// "2024_3_5_789".
std::string ExpandFileName(CsvActionState& state, const std::string& templ) {
    try {
        // The clock is read once, so the parts of one name cannot straddle a change of minute or
        // day.
        const LocalTime now = state.clock();
        const int16_t zeroFill = state.Parameter.ZeroFill;
        std::string out;
        auto numberWithUnderscore = [&](const std::string& number) {
            // Year, month, day and hour are set off from whatever precedes them; minute and second
            // are appended directly.
            if (!out.empty()) out += '_';
            out += number;
        };
        size_t at = 0;
        while (at < templ.size()) {
            if (templ[at] != '%') {
                out += templ[at++];
                continue;
            }
            const size_t letter = at + 1;
            if (letter >= templ.size()) {
                out += '%';
                break;
            }
            switch (templ[letter]) {
            case 'Y':
                numberWithUnderscore(std::to_string(now.year));
                at = letter + 1;
                continue;
            case 'M':
                numberWithUnderscore(zeroRule(now.month, zeroFill));
                at = letter + 1;
                continue;
            case 'h':
                numberWithUnderscore(zeroRule(now.hour, zeroFill));
                at = letter + 1;
                continue;
            case 'm':
                out += zeroRule(now.minute, zeroFill);
                at = letter + 1;
                continue;
            case 's':
                out += zeroRule(now.second, zeroFill);
                at = letter + 1;
                continue;
            case 'D':
                // Tested before the plain day, or "%DEV[" would turn into the day followed by
                // "EV[". In "%DEV[D0]" the brackets are at 4 and 7, and "D0" lies between them.
                if (startsWithAt(templ, letter, "DEV[")) {
                    const size_t open = letter + 3;
                    const size_t close = templ.find(']', open + 1);
                    if (close == std::string::npos) {
                        out += FileNameErrorMark(now);
                        state.log(kLogError, csvTexts().text(kTextNoClosingBracket));
                        at = open + 1;  // go on with the template behind the "["
                        continue;
                    }
                    out += DeviceValueText(state, now, templ.substr(open + 1, close - open - 1));
                    at = close + 1;
                    continue;
                }
                numberWithUnderscore(zeroRule(now.day, zeroFill));
                at = letter + 1;
                continue;
            case 'N':
                if (startsWithAt(templ, letter, "NODE")) {
                    // The node name is checked like a device value: it may never add a folder level.
                    if (HasControlCode(state.NodeName) || HasFileNameForbidden(state.NodeName)) {
                        state.log(kLogError, csvTexts().text(kTextDeviceValueControlCode));
                        out += FileNameErrorMark(now);
                    } else {
                        out += state.NodeName;
                    }
                    at = letter + 4;
                    continue;
                }
                break;
            default:
                break;
            }
            // An unknown escape keeps its percent sign. In "%%Y" the first sign is copied and the
            // second starts the year, giving "%_2024" for 2024.
            out += '%';
            at = letter;  // the character after "%" is ordinary text or starts an escape
        }
        return out;
    } catch (const std::exception& error) {
        std::string line = " ERR No = 0, " + std::string(error.what());
        if (line.size() > kErrorLineLimit) line = platform::utf8Truncate(line, kErrorLineLimit);
        state.log(kLogError, line);
        // An exception ends as an empty name and a log line; it does not reach the caller.
        return "";
    }
}

// Keeps the result in the state as well, so later steps can use the same name without expanding
// again at a later time.
std::string ExpandOutputFileName(CsvActionState& state) {
    state.ExpandedFileName = ExpandFileName(state, state.Parameter.FileNameTemplate);
    return state.ExpandedFileName;
}

// Estimates the length without reading a device: each designation counts as its stated number of
// characters, or 1 without a marker. "Log%DEV[D0 .*10]" gives 3 + 10 = 13. Other escapes count as
// typed.
int32_t CheckFileNameLength(const std::string& templ, std::string* withoutDevices) {
    std::string copy = templ;
    int64_t total = 0;
    size_t from = 0;
    for (;;) {
        const size_t start = copy.find("%DEV[", from);
        if (start == std::string::npos) break;
        const size_t close = copy.find(']', start + 5);
        if (close == std::string::npos) return kNameNoBracket;
        const std::string inner = copy.substr(start + 5, close - start - 5);
        int64_t count = 1;
        if (const size_t marker = inner.find(kCountMarker); marker != std::string::npos) {
            count = leadingNumber(inner.substr(marker + 3));
            if (count < 1) return kNameError;
            // Refusing a large count right here also keeps the running total small.
            if (count > static_cast<int64_t>(kMaxTemplateLength)) return kNameTooLong;
        }
        total += count;
        copy.erase(start, close - start + 1);
        // After the erase the following text begins at start, so the search resumes there and does
        // not join it with text already passed.
        from = start;
    }
    // Filled only when the scan finishes; the bracket and count errors above leave it untouched.
    if (withoutDevices != nullptr) *withoutDevices = copy;
    return static_cast<int64_t>(characterCount(copy)) + total > static_cast<int64_t>(kMaxTemplateLength)
               ? kNameTooLong
               : kNameOk;
}

void FillFileNameList(const std::string& folder, FileNameList& list) {
    const std::string typed = list.text;
    // The default template comes first and is offered even when the folder cannot be read.
    list.items.assign(1, kDefaultTemplate);
    std::error_code error;
    // With the error_code forms, a missing folder ends the loop instead of throwing.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        const std::string name = it->path().filename().string();
        // The length test keeps the subtraction from wrapping. "Daily.XLS" matches too and is
        // listed as "Daily".
        if (name.size() >= 4 && asciiLower(name.substr(name.size() - 4)) == ".xls") {
            list.items.push_back(name.substr(0, name.size() - 4));
        }
    }
    list.text = typed;
}

}  // namespace actions::csv
