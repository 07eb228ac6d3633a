// Cell addresses of the write range (see cell_range.h).
#include "actions/csv/cell_range.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace actions::csv {

namespace {

// The value of a text that is numeric as a whole (blanks around it allowed), like a number the
// user typed; nullopt otherwise.
std::optional<double> numericValue(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    const size_t last = text.find_last_not_of(' ');
    const std::string core = text.substr(first, last - first + 1);
    // The filter keeps out words and hexadecimal forms that strtod would accept, such as "inf",
    // "nan" or "0x10".
    for (char c : core)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-' ||
              c == 'e' || c == 'E'))
            return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(core.c_str(), &end);
    // The whole text must be used up, which refuses "1-2", and the value must be finite, which
    // refuses "1e999".
    if (end != core.c_str() + core.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Parses `address` into column and row; true when both were set (a valid address).
bool parseCell(const std::string& address, int32_t& column, int32_t& row) {
    std::string text;
    // Upper and lower case give the same cell. The cast to unsigned char is needed because tolower
    // is undefined for negative char values.
    for (char c : address) text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text.size() < 2) return false;
    const auto first = static_cast<unsigned char>(text[0]);
    // Letters only: a byte of a multi-byte character, like a code below "a", sets nothing.
    if (first < 'a' || first > 'z') return false;
    // The code of "a" is 97, so "a" gives 1 and "z" gives 26.
    column = first - 96;
    const auto second = static_cast<unsigned char>(text[1]);
    if (std::isdigit(second)) {
        const auto value = numericValue(text.substr(1));
        if (!value || *value > kSheetRows) return false;
        // Fractions are rounded, in the default mode to the even neighbour at a half: "a2.5" gives
        // row 2.
        row = static_cast<int32_t>(std::nearbyint(*value));
        return true;
    }
    if (text.size() < 3 || second < 'a' || second > 'z') return false;
    const auto value = numericValue(text.substr(2));
    // "iv" gives 9 * 26 + 22 = 256.
    const int32_t twoLetters = column * 26 + (second - 96);
    if (!value || *value > kSheetRows || twoLetters > kSheetColumns) return false;
    column = twoLetters;
    row = static_cast<int32_t>(std::nearbyint(*value));
    return true;
}

}  // namespace

void ParseStartCell(CsvActionState& state) {
    CsvActionParameter& p = state.Parameter;
    parseCell(p.StartCell, p.StartColumn, p.StartRow);
}

// Call ParseStartCell before this on each run: reserving room for the time stamp moves the start
// by one, and a second call without it would move it again.
void ParseEndCell(CsvActionState& state) {
    CsvActionParameter& p = state.Parameter;
    if (!parseCell(p.EndCell, p.EndColumn, p.EndRow)) return;
    state.StampColumnShift = 0;
    state.StampRowShift = 0;
    if (p.TimeStampUsed != kOptionOn) return;
    // Patterns 1 and 2 reserve a column for the stamp first, other patterns a row.
    const bool alongRows = p.DataWritePattern == 1 || p.DataWritePattern == 2;
    const auto shiftColumn = [&] {
        // A range one column wide has no room to give up, so the start stays and the caller tries
        // the other direction.
        if (p.StartColumn >= p.EndColumn) return false;
        p.StartColumn += 1;
        state.StampColumnShift = 1;
        return true;
    };
    const auto shiftRow = [&] {
        if (p.StartRow >= p.EndRow) return false;
        p.StartRow += 1;
        state.StampRowShift = 1;
        return true;
    };
    if (alongRows) {
        // For A1:A10 the column cannot move, so the start row becomes 2 and StampRowShift 1. A
        // single cell moves in neither direction.
        if (!shiftColumn()) shiftRow();
    } else {
        if (!shiftRow()) shiftColumn();
    }
}

// Works for columns 1 to 702, that is A to ZZ, as at most two letters are made.
std::string CellAddressText(int32_t column, int32_t row) {
    std::string letters;
    if (column <= 26) {
        letters = static_cast<char>('A' + column - 1);
    } else {
        int32_t high = column / 26;
        int32_t low = column % 26;
        // There is no letter for 0, so a multiple of 26 borrows from the first letter: 52 gives 2
        // and 0, then 1 and 26, which is AZ.
        if (low == 0) {
            high -= 1;
            low = 26;
        }
        letters = std::string(1, static_cast<char>('A' + high - 1)) + static_cast<char>('A' + low - 1);
    }
    return letters + std::to_string(row);
}

}  // namespace actions::csv
