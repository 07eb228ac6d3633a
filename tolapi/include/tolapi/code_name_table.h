// Code/name tables: arrays of {name, code} closed by an entry whose name is null. The data-kind
// suffixes of device command lines are kept this way.
#pragma once

#include "platform/win_types.h"
#include "tolapi/export.h"

namespace tolapi {

struct CodeNameEntry {
    const char* name;
    platform::WORD code;
};

// The code of the first entry whose name equals `name` exactly; 0 when none, for a null table or
// a null name.
CORVANE_TOLAPI_EXPORT platform::WORD LookupCodeByName(const CodeNameEntry* table, const char* name);

// The name of the first entry with `code`; an empty text when none. The text belongs to the table.
CORVANE_TOLAPI_EXPORT const char* LookupNameByCode(const CodeNameEntry* table, platform::WORD code);

}  // namespace tolapi
