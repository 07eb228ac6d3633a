// Kinds and radio buttons, cell widths and the number formats of the monitor's cells.
#include "watchpane/value_formats.h"

#include "platform/text_format.h"

#include <algorithm>

namespace watchpane {

using platform::WORD;

// Maps a kind number to the radio buttons that stand for it and back, and turns numbers into cell
// text of a known width. Kinds 2 to 5 are the formats of a 16-bit value and 6 to 9 those of a
// 32-bit one, so the format is the distance from the size's first kind: kind 8 gives kSize32 with
// format 2, and RadiosToKind adds 6 to get 8 again. CellWidth must agree with the format strings
// below it, since the grid spaces its columns by it.
RadioChoice KindToRadios(WORD kind) {
    switch (kind) {
        case 1:
            return {kSizeBit, kFormatSigned};
        case 2:
        case 3:
        case 4:
        case 5:
            return {kSize16, kind - 2};
        case 6:
        case 7:
        case 8:
        case 9:
            return {kSize32, kind - 6};
        case 10:
            return {kSizeFloat, kFormatSigned};
        case 11:
            return {kSizeDouble, kFormatSigned};
        case 12:
            return {kSizeString, kFormatSigned};
        default:
            return {};
    }
}

WORD RadiosToKind(RadioChoice choice) {
    // A format out of range, such as the -1 of a group with nothing checked, counts as Signed, so
    // the sum stays within the kinds of its size.
    const int format = choice.format >= kFormatSigned && choice.format <= kFormatBcd
                           ? choice.format
                           : kFormatSigned;
    switch (choice.size) {
        case kSizeBit:
            return 1;
        case kSize16:
            return static_cast<WORD>(2 + format);
        case kSize32:
            return static_cast<WORD>(6 + format);
        case kSizeFloat:
            return 10;
        case kSizeDouble:
            return 11;
        case kSizeString:
            return 12;
        default:
            return 0;
    }
}

bool FormatRowShown(RadioChoice choice) {
    return choice.size == kSize16 || choice.size == kSize32;
}

int CellWidth(WORD kind, int integerPlaces, int decimalPlacesPlusOne, int byteSize) {
    // Indexed by kind and wide enough for the extremes: -32768 takes 6 characters for kind 2, and
    // 4294967295 takes 10 for kind 7.
    static constexpr int kWidths[] = {0, 3, 6, 5, 4, 4, 11, 10, 8, 8};
    if (kind >= 1 && kind <= 9) return kWidths[kind];
    if (kind == 10 || kind == 11) return std::max(3, integerPlaces + decimalPlacesPlusOne);
    if (kind == 12) return byteSize;
    return 0;
}

std::string FormatWord(WORD kind, uint16_t value) {
    switch (kind) {
        case 2:
            return platform::formatText("%+6d", {static_cast<int16_t>(value)});
        case 3:
            return platform::formatText("%5u", {value});
        case 4:
            return platform::formatText("%04X", {value});
        default:
            return platform::formatText("%4u", {value});
    }
}

std::string FormatDoubleWord(WORD kind, uint32_t value) {
    switch (kind) {
        case 6:
            return platform::formatText("%+11d", {static_cast<int32_t>(value)});
        case 7:
            return platform::formatText("%10u", {value});
        case 8:
            return platform::formatText("%08X", {value});
        default:
            return platform::formatText("%8u", {value});
    }
}

std::string FormatReal(double value, int integerPlaces, int decimalPlacesPlusOne) {
    const int width = std::max(3, integerPlaces + decimalPlacesPlusOne);
    // The leading ? stays when no decimal point is left after the cut. With 5 integer places and 3
    // for point and decimals the width is 8: 3.14159 becomes "?    3.14" and loses the ?, while
    // 123456789.5 is cut to "?12345678", has no point, and ends as "?1234567".
    std::string text = platform::formatText(
        "?%*.*f", {integerPlaces + decimalPlacesPlusOne, decimalPlacesPlusOne - 1, value});
    if (text.size() > static_cast<size_t>(width) + 1) text.resize(static_cast<size_t>(width) + 1);
    if (text.find('.', 1) != std::string::npos) return text.substr(1);
    text.resize(std::min(text.size(), static_cast<size_t>(width)));
    return text;
}

std::string NotReadText(int width) {
    return platform::formatText("%*s", {width, "***"});
}

}  // namespace watchpane
