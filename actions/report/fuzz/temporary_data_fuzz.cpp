// Fuzz target of the settings record's two readers: the settings file's text and the parameter
// text's fields (here the input's lines). Neither reads past its data or holds more list entries
// or grid cells than it read, and a record read from a file writes a file that reads back the same.
#include "report/temporary_data.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Entries come from the data, or from the defaults (nine command lines, 70 grid cells).
void checkBounds(const report::c_TemporaryData& record, size_t size) {
    const auto held = static_cast<size_t>(record.GetGridCellsHeld());
    if (static_cast<size_t>(record.GetCommandLineCount()) > size + report::kDefaultCommandCount ||
        static_cast<size_t>(record.GetGroupCount()) > size ||
        static_cast<size_t>(record.GetProviderSheetCount()) > size ||
        held > size + report::kFullGridCells)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    report::c_TemporaryData fromFile;
    const bool read = fromFile.LoadFromText(text);
    checkBounds(fromFile, size);
    const std::string written = fromFile.SaveToText();
    report::c_TemporaryData again;
    if (read && (!again.LoadFromText(written) || again.SaveToText() != written)) std::abort();

    std::vector<std::string> fields;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        fields.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    size_t next = 0;
    report::c_TemporaryData fromParameter;
    fromParameter.ReadParameterFields([&](std::string* field) {
        if (next >= fields.size()) return false;
        *field = fields[next++];
        return true;
    });
    checkBounds(fromParameter, size);
    if (fromParameter.GetNoSettings()) std::abort();
    return 0;
}
