// The exported C table functions: each makes or takes a handle of its table class and runs the
// reading or writing protocol on it, freeing the handle where the protocol says so.
#include "planbase/npj_tables.h"

#include "npj_table_sets.h"
#include "tolapi/mbcs.h"

#include <cstring>
#include <memory>

namespace planbase {
namespace {

// Implements the C interface to the project tables on top of the table set classes. A caller opens
// a handle for reading or writing, passes rows one at a time, and ends with the call that frees
// the handle: the end-of-file test when reading, Close or a failed write when writing. Project
// settings hold one record, so there the record call itself closes and frees. The version and
// download-flag functions keep their set on the stack and hand out no handle. Results are 1 or 0,
// except for the version difference and the action size.
ActiveVersionDBs* fromHandle(NpjTableHandle handle) {
    return static_cast<ActiveVersionDBs*>(handle);
}

// The handle as the table class it must be; null for a handle of another table.
template <class Set>
Set* asSet(NpjTableHandle handle) {
    // Handles are stored as base class pointers, so the cast must go back to that same base before
    // the run-time check of the table class; a null handle stays null.
    return dynamic_cast<Set*>(fromHandle(handle));
}

// Gives a handle only on success; on failure the set frees itself and the caller's handle is null.
template <class Set>
int readOpen(NpjTableHandle* out, const char* path) {
    if (out == nullptr) return 0;
    *out = nullptr;
    auto set = std::make_unique<Set>();
    set->connect(path);
    if (!set->openRead()) return 0;
    *out = static_cast<ActiveVersionDBs*>(set.release());
    return 1;
}

// Frees the handle when the rows are used up, so after a 1 it must not be used again, not even for
// Close. A null handle also counts as the end, which lets a reading loop stop.
int isEOFRead(NpjTableHandle handle) {
    ActiveVersionDBs* set = fromHandle(handle);
    if (set == nullptr) return 1;
    if (!set->isEOFRead()) return 0;
    delete set;
    return 1;
}

// Moves the current row out and counts it as read, so each row can be fetched once. A handle of
// another table gives 0 and is not freed.
template <class Set, class Row>
int recordRead(NpjTableHandle handle, Row* out) {
    Set* set = asSet<Set>(handle);
    if (set == nullptr || out == nullptr) return 0;
    set->takeCurrentRow(*out);
    return 1;
}

template <class Set>
int writeOpen(NpjTableHandle* out, const char* path) {
    if (out == nullptr) return 0;
    *out = nullptr;
    auto set = std::make_unique<Set>();
    set->connect(path);
    if (!set->openWrite()) return 0;
    *out = static_cast<ActiveVersionDBs*>(set.release());
    return 1;
}

// A failed write, or a null row, frees the handle, so Close may follow only after a 1. A handle of
// another table gives 0 but stays alive.
template <class Set, class Row>
int recordWrite(NpjTableHandle handle, const Row* row) {
    Set* set = asSet<Set>(handle);
    if (set == nullptr) return 0;
    if (row == nullptr || !set->writeRow(*row)) {
        delete set;
        return 0;
    }
    return 1;
}

// Frees the handle even when closing the recordset fails; the 0 then reports the failure, and
// there is nothing left to close again.
int closeHandle(NpjTableHandle handle) {
    ActiveVersionDBs* set = fromHandle(handle);
    if (set == nullptr) return 0;
    const bool ok = set->closeRecordset();
    delete set;
    return ok ? 1 : 0;
}

}  // namespace
}  // namespace planbase

using namespace planbase;

// Pastes Word into six exported names, so Action yields CDBActionReadOpen and so on. The row type
// of the record functions is deduced from the pointer argument.
#define PLANBASE_TABLE_FUNCTIONS(Word, Set, Row)                        \
    int CDB##Word##ReadOpen(NpjTableHandle* out, const char* path) {    \
        return readOpen<Set>(out, path);                                \
    }                                                                   \
    int CDB##Word##IsEOFRead(NpjTableHandle handle) {                   \
        return isEOFRead(handle);                                       \
    }                                                                   \
    int CDB##Word##RecordRead(NpjTableHandle handle, Row* out) {        \
        return recordRead<Set>(handle, out);                            \
    }                                                                   \
    int CDB##Word##WriteOpen(NpjTableHandle* out, const char* path) {   \
        return writeOpen<Set>(out, path);                               \
    }                                                                   \
    int CDB##Word##RecordWrite(NpjTableHandle handle, const Row* row) { \
        return recordWrite<Set>(handle, row);                           \
    }                                                                   \
    int CDB##Word##Close(NpjTableHandle handle) {                       \
        return closeHandle(handle);                                     \
    }

extern "C" {

PLANBASE_TABLE_FUNCTIONS(Action, CActionSet, CActionDB)
PLANBASE_TABLE_FUNCTIONS(Consumer, CConsumerSet, CConsumerDB)
PLANBASE_TABLE_FUNCTIONS(NodeProperty, CNodePropertySet, CNodePropertyDB)
PLANBASE_TABLE_FUNCTIONS(ProvidResource, CProvidResourceSet, CProvidResourceDB)
PLANBASE_TABLE_FUNCTIONS(Symbol, CSymbolSet, CSymbolDB)
PLANBASE_TABLE_FUNCTIONS(SyncSchedule, CSyncScheduleSet, CSyncScheduleDB)

int CDBProjectCommonReadOpen(NpjTableHandle* out, const char* path) {
    return readOpen<CProjectCommonSet>(out, path);
}

// Reads the single record and ends the reading: the handle is freed even when out is null.
int CDBProjectCommonRecordRead(NpjTableHandle handle, CProjectCommonDB* out) {
    CProjectCommonSet* set = asSet<CProjectCommonSet>(handle);
    if (set == nullptr) return 0;
    // The handle stands on the first row without an IsEOFRead; an empty table gives the defaults.
    if (out != nullptr) *out = set->currentRow();
    set->closeRecordset();
    delete set;
    return out != nullptr ? 1 : 0;
}

int CDBProjectCommonWriteOpen(NpjTableHandle* out, const char* path) {
    return writeOpen<CProjectCommonSet>(out, path);
}

int CDBProjectCommonRecordWrite(NpjTableHandle handle, const CProjectCommonDB* row) {
    CProjectCommonSet* set = asSet<CProjectCommonSet>(handle);
    if (set == nullptr) return 0;
    // Stops at the first failing step, so the recordset is closed only after a successful write;
    // the handle is freed either way.
    const bool ok = row != nullptr && set->writeRow(*row) && set->closeRecordset();
    delete set;
    return ok ? 1 : 0;
}

// For a handle that has not been passed to the record functions, since those have already freed
// theirs.
int CDBProjectCommonClose(NpjTableHandle handle) {
    return closeHandle(handle);
}

// Returns the file's version minus the library's: 0 when equal, negative when the file is older.
int CDBVersionRead(const char* path) {
    // Equals -2147483647, far below what three bytes can yield, since the packed file version lies
    // between 0 and 16777215.
    constexpr int kNoVersion = static_cast<int>(0x80000001u);
    CVersionSet set;
    set.connect(path);
    if (!set.openRead() || set.tableMissing() || set.isEOFRead()) return kNoVersion;
    const CVersionDB& row = set.currentRow();
    // Version 1.2.3 packs to 65536 + 512 + 3 = 66051.
    const int version = row.Major * 65536 + row.Minor * 256 + row.Provisional;
    set.closeRecordset();
    return version - (kNpjVersionMajor * 65536 + kNpjVersionMinor * 256 + kNpjVersionProvisional);
}

int CDBVersionWrite(const char* path) {
    CVersionSet set;
    set.connect(path);
    if (!set.openWrite()) return 0;
    CVersionDB row;
    row.Major = kNpjVersionMajor;
    row.Minor = kNpjVersionMinor;
    row.Provisional = kNpjVersionProvisional;
    const bool written = set.writeRow(row);
    // Closed even after a failed write; success needs both steps.
    const bool closed = set.closeRecordset();
    return written && closed ? 1 : 0;
}

int CDBNodePropertySetDownLoadFlag(const char* path, const char* nodeName) {
    if (nodeName == nullptr) return 0;
    CNodePropertySet set;
    set.connect(path);
    if (set.tableMissing() || !set.openRead()) return 0;
    while (!set.isEOFRead()) {
        const CNodePropertyDB& row = set.currentRow();
        if (tolapi::MbsICmp(row.My.c_str(), nodeName) != 0) {
            // Moves past a row that does not match; without it the loop would test the same row
            // again.
            set.countRowRead();
            continue;
        }
        bool ok = true;
        // An older file without the column has no flag to set; the node is still found.
        bool hasColumn = false;
        for (const NpjFieldBinding& binding : set.bindings()) {
            if (binding.name == "[DownLoadFlag]") hasColumn = binding.bound != 0;
        }
        // A flag that is already set is not written again, and the call still reports success.
        if (hasColumn && row.DownLoadFlag == 0) ok = set.updateCurrent("DownLoadFlag", 1);
        set.closeRecordset();
        return ok ? 1 : 0;
    }
    return 0;
}

// A fixed 184 bytes plus the parameter text: "AB" gives 186, a null row gives 184.
int GetCActionSize(const CActionDB* row) {
    if (row == nullptr) return 184;
    // The binary record carries the text up to its first NUL.
    return 184 + static_cast<int>(std::strlen(row->Parameter.c_str()));
}

void NpjInit() {}
void CDBSyncScheduleDelete() {}
void NpjTerm() {}

}  // extern "C"
