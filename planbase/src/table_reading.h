// Reading a whole project table row by row through its "CDB" read functions, for the code that
// loads the provider tables.
#pragma once

#include "planbase/npj_tables.h"

namespace planbase {

// Opens the table of `path` with `readOpen`, hands every row to `visit` and returns true; false
// when the table cannot be opened.
template <class Row, class Visit>
bool readTable(int (*readOpen)(NpjTableHandle*, const char*), int (*isEOF)(NpjTableHandle),
               int (*recordRead)(NpjTableHandle, Row*), const char* path, Visit visit) {
    NpjTableHandle handle = nullptr;
    if (readOpen(&handle, path) == 0) return false;
    while (isEOF(handle) == 0) {
        Row row;
        recordRead(handle, &row);
        visit(row);
    }
    return true;
}

}  // namespace planbase
