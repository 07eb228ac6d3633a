// The fixed table of file kinds the fetches know.
#include "report_panel/card_fetch.h"

namespace report_panel {
namespace {

// Holds one row per file kind, found by position, so kind 3 is the ZF row and inserting a row
// would renumber those after it.
constexpr CardFileKindRow kKinds[kCardFileKindCount] = {
    {0, "", nullptr, ""},
    {0, "", nullptr, ""},
    {0, "", nullptr, ""},
    {1, "ZF", "FILE", ".bin"},
    {2, "ZL", "LOG", ".csv"},
    {3, "ZT", "TREND", ".csv"},
    {4, "ZS", "TREND", ".csv"},
    {5, "ZA", "ALARM", ".csv"},
    {6, "ZH", "ALARM", ".csv"},
    {7, "ZG", "ALARM", ".csv"},
    {0, "ZR", "FILE", ".csv"},
    {0, "CP", "CAPTURE", ".jpg"},
    {0, "", nullptr, ""},
    {0, "VM", "CAPTURE", ".jpg"},
};

}  // namespace

// Null means out of range only; a blank row such as kind 0 is still returned.
const CardFileKindRow* CardFileKind(int32_t kind) {
    if (kind < 0 || kind >= kCardFileKindCount) return nullptr;
    return &kKinds[kind];
}

}  // namespace report_panel
