// Fuzz target of the command-string parser: any text ends, every item's fields stay within the
// text, and no code outside the table is given.
#include "report/write_data_ana.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    report::CWriteDataAna parser;
    parser.Ready(text);
    for (size_t items = 0;; ++items) {
        const int16_t code = parser.Analysis();
        if (code == report::kCmdNone) break;
        const bool known = (code >= 1 && code <= 13 && code != 7) || code == report::kCmdUnknown;
        if (!known || parser.Cmd().empty() || parser.Cmd().size() > size ||
            parser.Param1().size() > size || parser.Param2().size() > size || items > size)
            std::abort();
    }
    return 0;
}
