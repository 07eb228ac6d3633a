// The file steps that turn the intermediate CSV file into the CSV copy, shared by the output's
// end step and the book flows.
#pragma once

#include "actions/csv/csv_action_state.h"

#include <string>

namespace actions::csv {

// SaveFolder with a separator at its end.
std::string saveFolderOf(const CsvActionState& state);
// Every line of `from` added to `to` (made when missing) with CR LF; then `from` is deleted.
void appendAndDelete(const std::string& from, const std::string& to);
// `to` replaced by `from` (renamed).
void replaceWith(const std::string& from, const std::string& to);

}  // namespace actions::csv
