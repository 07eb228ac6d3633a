// Data kinds, device values and mapping file names of the database engines.
#include "actions/database/mapping.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace actions::database {
namespace {

// Turns mapping cells into data kinds, reads a device in the form its kind asks for, and makes the
// texts, dates and file names the database engines need. The kind accepted by DataKindOf selects
// both the read call and the stored type in ReadDeviceValue, so a new kind has to be added to both
// the range and the switch. Dates and expanded names are built from a LocalTime reading. Nothing
// is kept between calls.
std::string upperHex(uint32_t pattern) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", pattern);
    return text;
}

std::string trimRight(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

// On false, kind keeps its old value, so the caller has to test the result before using it.
bool DataKindOf(const automation::Variant& cell, int16_t& kind) {
    const automation::Variant& value = cell.deref();
    if (value.isEmpty() || value.isNull() || value.isArray()) return false;
    double number = 0;
    if (value.type() == automation::VarType::Text) {
        // A numeric text counts as a number; anything else does not.
        const std::string& text = value.asText();
        char* end = nullptr;
        number = std::strtod(text.c_str(), &end);
        // The whole text must be a number: "3x" and "3 " are refused because strtod stops early,
        // while " 3" passes since strtod skips leading blanks.
        if (text.empty() || end == text.c_str() || *end != '\0') return false;
    } else if (value.toDouble(&number) != automation::S_OK) {
        return false;
    }
    // strtod accepts "nan" and "inf", which must not reach the cast. The range is tested before
    // rounding, so a value slightly above the last kind is refused rather than rounded down to it.
    if (!std::isfinite(number) || number < kFirstKind || number > kLastKind) return false;
    // Thus 2.5 becomes 2 and 3.5 becomes 4.
    kind = static_cast<int16_t>(std::nearbyint(number));  // the default mode rounds half to even
    return true;
}

// Returns the code of the device call. The value is set even when that code reports an error, so
// the caller must look at the code first. An unknown kind returns kTolEasyNotBound and leaves the
// value alone.
int32_t ReadDeviceValue(TolEasyApi& easy, uint32_t handle, const std::string& node,
                        const std::string& device, int16_t kind, automation::Variant& value) {
    int32_t code = 0;
    switch (kind) {
    case 1: {
        uint16_t bit = 0;
        code = easy.ReadDeviceBitDM(handle, node, device, bit);
        value = automation::Variant(static_cast<int16_t>(bit));
        break;
    }
    case 2:
    case 3:
    case 4: {
        int16_t word = 0;
        code = easy.ReadDevice16DM(handle, node, device, word);
        if (kind == 2) value = automation::Variant(word);
        // Going through uint16_t prevents sign extension. A word of -1 is -1 for kind 2, 65535 for
        // kind 3 and "FFFF" for kind 4; hexadecimal text is not padded, so 10 gives "A".
        if (kind == 3) value = automation::Variant(static_cast<int32_t>(static_cast<uint16_t>(word)));
        if (kind == 4) value = automation::Variant(upperHex(static_cast<uint16_t>(word)));
        break;
    }
    case 5: {
        int16_t word = 0;
        code = easy.ReadDeviceBCD16DM(handle, node, device, word);
        value = automation::Variant(word);
        break;
    }
    case 6:
    case 7:
    case 8: {
        int32_t number = 0;
        code = easy.ReadDevice32DM(handle, node, device, number);
        if (kind == 6) value = automation::Variant(number);
        // An unsigned 32-bit number may exceed int32_t, and a double holds it exactly: -1 becomes
        // 4294967295.
        if (kind == 7) value = automation::Variant(static_cast<double>(static_cast<uint32_t>(number)));
        if (kind == 8) value = automation::Variant(upperHex(static_cast<uint32_t>(number)));
        break;
    }
    case 9: {
        int32_t number = 0;
        code = easy.ReadDeviceBCD32DM(handle, node, device, number);
        value = automation::Variant(number);
        break;
    }
    case 10: {
        float number = 0;
        code = easy.ReadDeviceFloatDM(handle, node, device, number);
        // A single keeps seven significant digits: 1.1f is 1.1, not 1.100000023841858.
        char text[32];
        std::snprintf(text, sizeof text, "%.7g", static_cast<double>(number));
        value = automation::Variant(std::strtod(text, nullptr));
        break;
    }
    case 11: {
        double number = 0;
        code = easy.ReadDeviceDoubleDM(handle, node, device, number);
        value = automation::Variant(number);
        break;
    }
    case kKindText: {
        // The buffer goes in at its full read length, filled with blanks and closed by a NUL.
        std::string buffer(kStringReadLength, ' ');
        buffer.push_back('\0');
        code = easy.ReadDeviceStrDM(handle, node, device, buffer);
        const size_t nul = buffer.find('\0');
        // The text ends at the first NUL and loses its trailing blanks, so "AB  " becomes "AB". A
        // device holding only blanks gives an empty text, which the direct write skips.
        value = automation::Variant(nul == 0 ? std::string() : trimRight(buffer.substr(0, nul)));
        break;
    }
    default:
        return kTolEasyNotBound;
    }
    return code;
}

std::string ValueText(const automation::Variant& value) {
    // Dates get a fixed year-first form, such as "2024-03-05 14:07:09", instead of whatever toText
    // would give.
    if (value.type() == automation::VarType::Date) {
        const automation::DateParts parts = automation::splitDate(value.asDate());
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", parts.year, parts.month,
                      parts.day, parts.hour, parts.minute, static_cast<int>(std::lround(parts.second)));
        return text;
    }
    std::string text;
    value.toText(&text);
    return text;
}

LocalTime systemLocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    // The tm structure counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
            parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

automation::Variant DateValue(const LocalTime& time) {
    return automation::Variant::date(
        automation::makeDate(time.year, time.month, time.day, time.hour, time.minute, time.second));
}

// Replaces the escapes by unpadded numbers. At 14:07:09 on 5 March 2024, "Map%Y%M%D.xls" gives
// "Map_2024_3_5.xls", and "Map%h%m%s.xls" gives "Map_1479.xls": minutes and seconds are attached
// without an underscore.
std::string ExpandFileName(const std::string& name, const Clock& clock) {
    const LocalTime now = clock();  // one reading: every escape names the same instant
    std::string result;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const char next = i + 1 < name.size() ? name[i + 1] : '\0';
        // -1 marks "no escape", because 0 is a valid hour, minute or second.
        int number = -1;
        bool joined = true;
        if (c == '%') {
            switch (next) {
            case 'Y': number = now.year; break;
            case 'M': number = now.month; break;
            case 'D': number = now.day; break;
            case 'h': number = now.hour; break;
            case 'm': number = now.minute; joined = false; break;
            case 's': number = now.second; joined = false; break;
            default: break;
            }
        }
        // An unknown escape or a "%" at the end is copied as it stands; the character after it is
        // handled in the next round.
        if (number < 0) {
            result += c;
            continue;
        }
        if (joined && !result.empty()) result += '_';
        result += std::to_string(number);
        // Skips the escape's letter, which has been used up together with the "%".
        ++i;
    }
    return result;
}

}  // namespace actions::database
