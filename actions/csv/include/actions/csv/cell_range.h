// Cell addresses of the write range: "A1" .. "IV65536" to row and column numbers and back, and the
// one-cell move that makes room for the time stamp.
#pragma once

#include "actions/csv/csv_action_state.h"

#include <cstdint>
#include <string>

namespace actions::csv {

inline constexpr int32_t kSheetRows = 65536;
inline constexpr int32_t kSheetColumns = 256;  // "IV"

// StartCell into StartColumn and StartRow. An invalid address sets nothing, or the column alone
// (callers set the four numbers to 0 first).
void ParseStartCell(CsvActionState& state);
// EndCell into EndColumn and EndRow; for a valid end cell then the time-stamp shift: with
// TimeStampUsed -1 the start moves one column right (patterns 1 and 2, else one row down) when
// the range has room, and StampColumnShift / StampRowShift say which.
void ParseEndCell(CsvActionState& state);
// "A1" for (1, 1), "AA1" for (27, 1), "IV65536" for (256, 65536).
std::string CellAddressText(int32_t column, int32_t row);

}  // namespace actions::csv
