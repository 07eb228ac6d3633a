// CSyncScheduleTbl: the provider sheets of a project. It loads them from the three provider
// tables (merging a second project's sheets behind its own), saves them, edits them when a node
// is renamed or deleted, checks them against the server's tables and builds their sync data.
#pragma once

#include "planbase/export.h"
#include "planbase/pvd_sheet.h"
#include "planbase/sheet_lookups.h"
#include "planbase/sync_data.h"

#include "chartkit/variable.h"
#include "platform/win_types.h"

#include <list>

namespace tolapi {
class CPitcCncSvr;
}

namespace planbase {

class CORVANE_PLANBASE_EXPORT CSyncScheduleTbl {
public:
    CSyncScheduleTbl() = default;
    virtual ~CSyncScheduleTbl() = default;
    CSyncScheduleTbl(const CSyncScheduleTbl&) = delete;
    CSyncScheduleTbl& operator=(const CSyncScheduleTbl&) = delete;

    // A nonzero flag destroys every sheet; 0 does nothing.
    void Init(DWORD flag);
    // Loads the sheets of `path`: flags nonzero replaces the sheets held, 0 appends the file's
    // sheets with their ids moved above the largest id held. Items and consumers whose sheet or
    // item is missing are dropped. A null path only resets. False when a table cannot be read
    // (what was read so far stays).
    virtual bool LoadDB(const char* path, DWORD flags);
    // Writes [SyncSchedule], [ProvidResource], [Consumner] and the version row. False at the
    // first table that cannot be written (each table is written whole or not at all).
    bool SaveDB(const char* path);
    // 1 when every [SyncSchedule] row of the file is valid (or there is none), else 0; the C
    // function CDBCheckNpjPack (npj_images.h) runs it on a temporary table.
    int CheckDB(const char* path);
    bool DataValidity() const { return dataValidity != 0; }

    // Checks every sheet (sheet numbers 1, 2, 3 ...), even after one failed; true when all pass.
    bool CheckedProperly(tolapi::CPitcCncSvr* pitcher, DeviceLookup deviceLookup, int* page);
    bool CheckedProperly(SheetLookups& lookups, int* page);

    // Appends an empty sheet and returns the list's own element.
    CPvdSheet* NewPvdSheet();
    // Destroys the sheet when it is one of the list's.
    void DeletePvdSheet(CPvdSheet* sheet);
    CPvdSheet* FindSS(long id);
    CPvdSheet* FindSS(const char* name);
    // 1 when a sheet other than `except` is named `name`.
    int FindSSEx(const char* name, const CPvdSheet* except);
    long GetSyncScheduleIDMax() const;
    CProvidResourceData* FindProvidResourceData(short sheetId, short recordNo);

    // Removes the sheets the node provides and its consumers in the other sheets.
    void DeleteNode(const char* nodeName);
    bool DeleteNodeSub(const char* nodeName);
    // Renames the node in the sheets it provides and in the consumers on it (case matters).
    void EditNode(const char* oldName, const char* newName);
    int CheckProvReceiveEventNeed(const CPvdSheet* sheet) const;
    WORD GetProvidResourceCount(const CPvdSheet* sheet) const;

    // Appends the sync blocks of the sheets to `buffer` (see appendSyncData).
    bool MakeSyncData(chartkit::CVariable& buffer, const CProjectCommon* common) const;

    BYTE dataValidity = 1;
    std::list<CPvdSheet> sheets;
};

}  // namespace planbase
