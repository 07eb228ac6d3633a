// The output path of a trigger (see output_path.h).
#include "actions/csv/output_path.h"

#include "actions/csv/file_name_template.h"

namespace actions::csv {

// An empty name means not expanded yet, so the next OutputPath expands the template anew; until
// then its calls share one name.
void ResetExpandedFileName(CsvActionState& state) {
    state.ExpandedFileName.clear();
}

std::string OutputPath(CsvActionState& state, const std::string& ext) {
    if (state.ExpandedFileName.empty()) ExpandOutputFileName(state);
    const std::string& folder = state.Parameter.SaveFolder;
    const bool endsWithSeparator = !folder.empty() && folder.back() == '/';
    return folder + (endsWithSeparator ? "" : "/") + state.ExpandedFileName + ext;
}

int32_t OutputPathLength(CsvActionState& state) {
    int32_t count = 0;
    for (unsigned char c : OutputPath(state, ".csv")) {
        // Continuation bytes of UTF-8 (binary 10xxxxxx) are passed over, so a three-byte character
        // counts once and the length is in characters, not bytes.
        if ((c & 0xC0) != 0x80) ++count;
    }
    return count;
}

bool IsCsvOnly(const CsvActionState& state) {
    return state.Parameter.XlsForm == 0 && state.Parameter.CsvForm == kCheckOn;
}

}  // namespace actions::csv
