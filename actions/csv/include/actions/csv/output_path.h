// The output path of a trigger: the save folder, the name expanded once per trigger, an
// extension; and the checks WriteAction makes on it.
#pragma once

#include "actions/csv/csv_action_state.h"

#include <cstdint>
#include <string>

namespace actions::csv {

// Longest output path with ".csv" a trigger accepts.
inline constexpr int32_t kMaxOutputPathLength = 256;

// ExpandedFileName = "".
void ResetExpandedFileName(CsvActionState& state);
// SaveFolder, a "/" unless it ends with one, ExpandedFileName (expanded first when empty), `ext`.
std::string OutputPath(CsvActionState& state, const std::string& ext);
// Characters of OutputPath(".csv"), whatever the output form.
int32_t OutputPathLength(CsvActionState& state);
// XlsForm 0 and CsvForm 1.
bool IsCsvOnly(const CsvActionState& state);

}  // namespace actions::csv
