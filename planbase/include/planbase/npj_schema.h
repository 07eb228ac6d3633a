// The one definition of the network project file's tables: their names, columns and column types
// in binding order, and which tables may be missing from older files ("quiet" tables). The table
// handles bind their members from it, and the base project is created from it.
#pragma once

#include "planbase/export.h"

#include <cstddef>
#include <span>

namespace planbase {

// How a column's value is held in a row record.
enum class NpjFieldType : int {
    Long = 0,   // 32-bit signed
    Short = 1,  // 16-bit signed
    Text = 2,   // a string, stored whole
    Byte = 3,   // 8-bit unsigned
    Bool = 4,   // a 32-bit BOOL, 0 or 1
};

struct NpjColumnDef {
    const char* name;  // as the file spells it, without brackets
    NpjFieldType type;
};

struct NpjTableDef {
    const char* name;  // as the file spells it, without brackets ("Consumner" included)
    bool quiet;        // an older file may lack the table; it then reads as empty
    std::span<const NpjColumnDef> columns;
};

// The eight tables in name order: Action, Consumner, NodeProperty, ProjectCommon, ProvidResource,
// Symbol, SyncSchedule, Version.
CORVANE_PLANBASE_EXPORT std::span<const NpjTableDef> npjTables();

// The table of that name (exact spelling), or nullptr.
CORVANE_PLANBASE_EXPORT const NpjTableDef* findNpjTable(const char* name);

// The version the library writes into [Version] and compares files against (4.10.0).
inline constexpr int kNpjVersionMajor = 4;
inline constexpr int kNpjVersionMinor = 10;
inline constexpr int kNpjVersionProvisional = 0;

}  // namespace planbase
