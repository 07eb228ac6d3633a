// The images the server and the nodes take instead of the project file, exported with C linkage:
// single rows to and from the published binary records, and whole images cooked from a project
// file (project-common record, symbol image, action image, project pack, per-node download head).
// Every image is allocated here and freed only through its delete function. No function shows a
// message; failure is a null image, a 0 result or the head status kS200NotMade.
#pragma once

#include "planbase/export.h"
#include "planbase/image_records.h"
#include "planbase/npj_records.h"

extern "C" {

// Row <-> record. Texts are cut to their fields without splitting a character and always
// terminated; passwords keep at most 8 bytes, zero-padded. Each returns 1, or 0 for a null
// argument. [ID] is neither carried nor changed.

// Clears the record (88 bytes when shortForm is nonzero, else 356; a short record's buffer need
// hold only 88) and fills it from the row.
CORVANE_PLANBASE_EXPORT int CDBNodePropertyDBToBin(const planbase::CNodePropertyDB* row,
                                                   tolapi::CNodeProperty* out, int shortForm);
// From a full (356-byte) record.
CORVANE_PLANBASE_EXPORT int CDBNodePropertyBinToDB(planbase::CNodePropertyDB* out,
                                                   const tolapi::CNodeProperty* record);
CORVANE_PLANBASE_EXPORT int CDBSymbolDBToBin(const planbase::CSymbolDB* row, tolapi::CSymbol* out);
CORVANE_PLANBASE_EXPORT int CDBSymbolBinToDB(planbase::CSymbolDB* out,
                                             const tolapi::CSymbol* record);
// `out` must hold GetCActionSize(row) bytes. The parameter text is carried whole.
CORVANE_PLANBASE_EXPORT int CDBActionDBToBin(const planbase::CActionDB* row, tolapi::CAction* out);
// The parameter text is read within the record's own size.
CORVANE_PLANBASE_EXPORT int CDBActionBinToDB(planbase::CActionDB* out,
                                             const tolapi::CAction* record);
CORVANE_PLANBASE_EXPORT int CDBProjectCommonDBToBin(const planbase::CProjectCommonDB* row,
                                                    tolapi::CProjectCommon* out);
CORVANE_PLANBASE_EXPORT int CDBProjectCommonBinToDB(planbase::CProjectCommonDB* out,
                                                    const tolapi::CProjectCommon* record);
// Provider rows have no single-record form: these do nothing and return 1 and 0.
CORVANE_PLANBASE_EXPORT int CDBProvidResourceDBToBin(const planbase::CProvidResourceDB* row,
                                                     void* out);
CORVANE_PLANBASE_EXPORT int CDBSyncScheduleDBToBin(const planbase::CSyncScheduleDB* row, void* out);

// The [ProjectCommon] row as a new record (*size = 68), or null when the table cannot be read.
CORVANE_PLANBASE_EXPORT tolapi::CProjectCommon* CDBCookingProjectCommon(const char* path,
                                                                        int* size);
CORVANE_PLANBASE_EXPORT void CDBCookingProjectCommonDelete(tolapi::CProjectCommon* record);

// DWORD count, then the 76-byte CSymbol records in row order; null on failure.
CORVANE_PLANBASE_EXPORT void* CDBCookingSymbol(const char* path);
// DWORD total size, DWORD count, then the CAction records back to back; null on failure.
CORVANE_PLANBASE_EXPORT void* CDBCookingAction(const char* path);
// Frees either image (null allowed).
CORVANE_PLANBASE_EXPORT void CDBCookingSymbolDelete(void* image);
CORVANE_PLANBASE_EXPORT void CDBCookingActionDelete(void* image);

// The project pack: head, node section (short or full records), sync section. With `common` null
// the sync section is only its end record. *size receives the size (0 on failure); *syncValid,
// when given, whether the sync data could be made (every provider sheet valid). Null on failure.
CORVANE_PLANBASE_EXPORT void* CDBCookingNpjPack(const char* path, unsigned* size,
                                                const tolapi::CProjectCommon* common,
                                                platform::BOOL* syncValid, int shortForm);
CORVANE_PLANBASE_EXPORT void CDBCookingNpjPackDelete(void* pack);

// The download images of one node (found without regard to case). Always returns 1; success is a
// head whose Status is 0 with *pack set; otherwise Status is kS200NotMade, *pack null and
// *packSize 0 (no head, no node, invalid sheets, or a pack of 61440 bytes or more). *head is
// allocated in both cases; free both with CDBS20XFree.
CORVANE_PLANBASE_EXPORT int CDBS20XMake(const char* path, const char* nodeName,
                                        planbase::CS200Data** head, int* headSize,
                                        planbase::CNpjPack** pack, unsigned* packSize);
CORVANE_PLANBASE_EXPORT void CDBS20XFree(planbase::CS200Data* head, planbase::CNpjPack* pack);

// Fills a download head from a project-common record and a node's short record (node may be null);
// 1, or 0 when common or head is null.
CORVANE_PLANBASE_EXPORT int SetS200Data(const tolapi::CProjectCommon* common,
                                        const tolapi::CNodeProperty* node,
                                        planbase::CS200Data* head);

// Builds the download pack once to learn its size (*size as CDBCookingNpjPack sets it): 1 when it
// could be built and its sync data are valid, else 0. The size limit is the caller's to check.
CORVANE_PLANBASE_EXPORT int CDBGetS201Size(const char* path, unsigned* size);

// 1 when every [SyncSchedule] row has [Validity] set (also with no row); 0 when one is invalid or
// the table cannot be read.
CORVANE_PLANBASE_EXPORT int CDBCheckNpjPack(const char* path);

}  // extern "C"
