// Lookups in code/name tables closed by a null name.
#include "tolapi/code_name_table.h"

#include <cstring>

namespace tolapi {

// Scans up to the null name, comparing case-sensitively; the first of duplicate names wins. A miss
// returns 0, so an entry with code 0 looks the same.
platform::WORD LookupCodeByName(const CodeNameEntry* table, const char* name) {
    if (table == nullptr || name == nullptr) return 0;
    for (const CodeNameEntry* e = table; e->name != nullptr; ++e) {
        if (std::strcmp(e->name, name) == 0) return e->code;
    }
    return 0;
}

// Returns the table's own string, or an empty one instead of null on a miss.
const char* LookupNameByCode(const CodeNameEntry* table, platform::WORD code) {
    if (table == nullptr) return "";
    for (const CodeNameEntry* e = table; e->name != nullptr; ++e) {
        if (e->code == code) return e->name;
    }
    return "";
}

}  // namespace tolapi
