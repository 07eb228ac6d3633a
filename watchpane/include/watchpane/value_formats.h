// The monitor's data kinds as two radio groups, the width of a cell per kind, and the text of a
// cell from the stored value and its status byte.
#pragma once

#include "watchpane/export.h"

#include "platform/win_types.h"

#include <cstdint>
#include <string>

namespace watchpane {

// Status bytes of device offsets.
enum : platform::BYTE {
    kStatusNotRead = 0,
    kStatusBit = 1,
    kStatusWord = 2,
    kStatusDoubleWord = 3,
    kStatusFloat = 4,
    kStatusDouble = 5,
    kStatusString = 6,
    kStatusError = 0xFF,
};

// Size buttons (one group of six) in the order of the rows: row 1 Bit, 16 Bit, 32 Bit; row 2
// Float, Double, String. Format buttons: Signed, Unsigned, HEX, BCD.
enum SizeButton { kSizeNone = -1, kSizeBit, kSize16, kSize32, kSizeFloat, kSizeDouble, kSizeString };
enum FormatButton { kFormatNone = -1, kFormatSigned, kFormatUnsigned, kFormatHex, kFormatBcd };

inline constexpr int kSizeButtonIds[6] = {9846, 9844, 9845, 9849, 9847, 9848};
inline constexpr int kFormatButtonIds[4] = {9850, 9851, 9852, 9853};
inline constexpr platform::UINT kSizeButtonTexts[6] = {102, 108, 109, 106, 107, 110};
inline constexpr platform::UINT kFormatButtonTexts[4] = {103, 104, 105, 111};

struct RadioChoice {
    int size = kSizeNone;
    int format = kFormatNone;
};

// The buttons of a kind: 1 Bit; 2-5 16 Bit with Signed, Unsigned, HEX, BCD; 6-9 32 Bit likewise;
// 10 Float, 11 Double, 12 String, each with Signed. Any other kind checks nothing.
CORVANE_WATCHPANE_EXPORT RadioChoice KindToRadios(platform::WORD kind);
// The kind of the checked buttons; 0 when no size button is checked. 16 and 32 Bit without a
// format button count as Signed.
CORVANE_WATCHPANE_EXPORT platform::WORD RadiosToKind(RadioChoice choice);
// True while the format row is shown: 16 Bit or 32 Bit checked.
CORVANE_WATCHPANE_EXPORT bool FormatRowShown(RadioChoice choice);

// Cell width in characters: Bit 3; 16-bit Unsigned 5, Signed 6, HEX and BCD 4; 32-bit Unsigned
// 10, Signed 11, HEX and BCD 8; Float and Double integerPlaces + decimalPlacesPlusOne, at least
// 3; String the device's byte size (2 or 4). 0 for an unknown kind.
CORVANE_WATCHPANE_EXPORT int CellWidth(platform::WORD kind, int integerPlaces,
                                       int decimalPlacesPlusOne, int byteSize);

// The text of a 16-bit or 32-bit value in the kind's format ("%5u", "%+6d", "%04X", "%4u";
// "%10u", "%+11d", "%08X", "%8u"); signed kinds take the value as signed of their width.
CORVANE_WATCHPANE_EXPORT std::string FormatWord(platform::WORD kind, uint16_t value);
CORVANE_WATCHPANE_EXPORT std::string FormatDoubleWord(platform::WORD kind, uint32_t value);
// "?%*.*f" with width integerPlaces + decimalPlacesPlusOne and precision
// decimalPlacesPlusOne - 1, through the bounded formatter, cut to the cell width + 1: with a
// decimal point in the number part the number is shown, else the text with its leading "?" cut
// to the cell width (the sign of an overflow).
CORVANE_WATCHPANE_EXPORT std::string FormatReal(double value, int integerPlaces,
                                                int decimalPlacesPlusOne);

// "***" right-aligned in a cell of `width` characters (a cell not read yet).
CORVANE_WATCHPANE_EXPORT std::string NotReadText(int width);

}  // namespace watchpane
