// The table functions of the network project file, exported with C linkage: open one table for
// reading and step through its rows, or open it for writing (which empties it) and append rows.
//
// Reading:  if (CDBSymbolReadOpen(&h, path))
//               while (!CDBSymbolIsEOFRead(h)) CDBSymbolRecordRead(h, &row);
//           IsEOFRead frees the handle when it reports the end; call Close only to stop early.
// Writing:  CDBSymbolWriteOpen(&h, path); CDBSymbolRecordWrite(h, &row) per row; CDBSymbolClose(h).
//           The rows of one writing become visible together when Close returns nonzero; a failed
//           RecordWrite frees the handle and leaves the table as it was before WriteOpen.
// ProjectCommon: one RecordRead or one RecordWrite consumes the handle; no Close follows.
//
// A handle is used by one thread at a time. Open functions show the database error box on failure
// (the project file path and the engine's error, never a value of a row).
#pragma once

#include "planbase/export.h"
#include "planbase/npj_records.h"

extern "C" {

// An opaque handle of one open table.
typedef void* NpjTableHandle;

#define CORVANE_PLANBASE_TABLE_FUNCTIONS(Word, Row)                                               \
    CORVANE_PLANBASE_EXPORT int CDB##Word##ReadOpen(NpjTableHandle* out, const char* path);       \
    CORVANE_PLANBASE_EXPORT int CDB##Word##IsEOFRead(NpjTableHandle handle);                      \
    CORVANE_PLANBASE_EXPORT int CDB##Word##RecordRead(NpjTableHandle handle, planbase::Row* out); \
    CORVANE_PLANBASE_EXPORT int CDB##Word##WriteOpen(NpjTableHandle* out, const char* path);      \
    CORVANE_PLANBASE_EXPORT int CDB##Word##RecordWrite(NpjTableHandle handle,                     \
                                                       const planbase::Row* row);                 \
    CORVANE_PLANBASE_EXPORT int CDB##Word##Close(NpjTableHandle handle);

// ReadOpen: nonzero when the table can be read (a missing Action table reads as empty); 0 with
//   *out null otherwise.
// IsEOFRead: 0 when a row is ready for RecordRead; nonzero at the end, the handle then freed.
// RecordRead: copies the current row; 1, or 0 for a null handle or a handle of another table.
// WriteOpen: nonzero with the table emptied (inside the writing, not yet visible to others);
//   0 with *out null otherwise.
// RecordWrite: nonzero when the row was appended ([ID] numbered 1, 2, 3 ... in writing order);
//   0 on failure, the handle then freed and the writing abandoned.
// Close: frees the handle; for a writing handle it makes the rows written visible. Nonzero when
//   that succeeded (a reading handle always closes well); 0 when the rows could not be committed.
CORVANE_PLANBASE_TABLE_FUNCTIONS(Action, CActionDB)
CORVANE_PLANBASE_TABLE_FUNCTIONS(Consumer, CConsumerDB)
CORVANE_PLANBASE_TABLE_FUNCTIONS(NodeProperty, CNodePropertyDB)
CORVANE_PLANBASE_TABLE_FUNCTIONS(ProvidResource, CProvidResourceDB)
CORVANE_PLANBASE_TABLE_FUNCTIONS(Symbol, CSymbolDB)
CORVANE_PLANBASE_TABLE_FUNCTIONS(SyncSchedule, CSyncScheduleDB)
#undef CORVANE_PLANBASE_TABLE_FUNCTIONS

// [ProjectCommon] holds one row and has no IsEOFRead.
CORVANE_PLANBASE_EXPORT int CDBProjectCommonReadOpen(NpjTableHandle* out, const char* path);
// Reads the first row (the defaults when the table is empty) and frees the handle; 0 for null.
CORVANE_PLANBASE_EXPORT int CDBProjectCommonRecordRead(NpjTableHandle handle,
                                                       planbase::CProjectCommonDB* out);
CORVANE_PLANBASE_EXPORT int CDBProjectCommonWriteOpen(NpjTableHandle* out, const char* path);
// Appends the row, commits it and frees the handle in every case; nonzero when the row is stored.
CORVANE_PLANBASE_EXPORT int CDBProjectCommonRecordWrite(NpjTableHandle handle,
                                                        const planbase::CProjectCommonDB* row);
CORVANE_PLANBASE_EXPORT int CDBProjectCommonClose(NpjTableHandle handle);

// ((Major * 65536 + Minor * 256 + Provisional) - 0x040A00): 0 for 4.10.0, negative for an older
// file; 0x80000001 when [Version] is missing, empty or unreadable.
CORVANE_PLANBASE_EXPORT int CDBVersionRead(const char* path);
// Replaces [Version] with the one row 4.10.0; nonzero when stored.
CORVANE_PLANBASE_EXPORT int CDBVersionWrite(const char* path);

// Sets [DownLoadFlag] of the first node whose [My] equals nodeName without regard to case;
// 1 when the node was found (and its flag is set), else 0.
CORVANE_PLANBASE_EXPORT int CDBNodePropertySetDownLoadFlag(const char* path, const char* nodeName);

// 184 plus the byte length of the parameter text: the size of the action's binary record.
CORVANE_PLANBASE_EXPORT int GetCActionSize(const planbase::CActionDB* row);

// Kept for callers that bracket their use of the library; the library holds no state between
// handles (each handle owns its own connection), so there is nothing to start or end.
CORVANE_PLANBASE_EXPORT void NpjInit();
CORVANE_PLANBASE_EXPORT void CDBSyncScheduleDelete();
CORVANE_PLANBASE_EXPORT void NpjTerm();

}  // extern "C"
