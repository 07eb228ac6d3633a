// Numbered names on UTF-8: only ASCII digits count, so a multi-byte character ends a digit run.
#include "quillon/text_functions.h"

#include <string>

namespace quillon {
namespace {

// More digits than this could overflow 32 bits; the leading ones stay in the prefix.
constexpr size_t kMaxDigits = 9;

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

bool SplitTrailingNumber(const std::string& text, std::string& prefix, uint32_t& number) {
    // Bytes of a multi-byte UTF-8 character are all >= 0x80, so scanning bytes backwards never
    // takes part of one for a digit.
    size_t start = text.size();
    while (start > 0 && isAsciiDigit(text[start - 1]) && text.size() - start < kMaxDigits) --start;
    if (start == text.size()) {
        prefix = text;
        number = 0;
        return false;
    }
    number = static_cast<uint32_t>(std::stoul(text.substr(start)));
    prefix = text.substr(0, start);
    return true;
}

void NextNumberedName(std::string& text) {
    std::string prefix;
    uint32_t number = 0;
    SplitTrailingNumber(text, prefix, number);
    text = prefix + std::to_string(static_cast<uint64_t>(number) + 1);
}

int DeviceTextWidth(uint32_t kindPack, bool wide) {
    switch (kindPack) {
    case 255:
    case 511:
    case 767:
    case 1023:
    case 1279:
        return wide ? 12 : 6;
    default:
        return wide ? 10 : 4;
    }
}

}  // namespace quillon
