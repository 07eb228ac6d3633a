// The provider sheets of a project: loading (and merging) them from the three provider tables,
// saving them back, finding and editing them, and their sync data for the nodes.
#include "planbase/sync_schedule_tbl.h"

#include "planbase/npj_tables.h"
#include "table_reading.h"

#include <algorithm>
#include <cstring>

namespace planbase {
namespace {

bool sameName(const std::string& held, const char* name) {
    return name != nullptr && held == name;
}

// Writes the rows that `each` hands to its callback; false when the table could not be written
// (a failed RecordWrite has freed the handle already).
template <class Row, class Each>
bool writeTable(int (*writeOpen)(NpjTableHandle*, const char*),
                int (*recordWrite)(NpjTableHandle, const Row*), int (*close)(NpjTableHandle),
                const char* path, Each each) {
    NpjTableHandle handle = nullptr;
    if (writeOpen(&handle, path) == 0) return false;
    bool written = true;
    each([&](const Row& row) {
        if (written && recordWrite(handle, &row) == 0) written = false;
    });
    if (!written) return false;
    return close(handle) != 0;
}

// Moves an id read from a merged file above the ids held; the columns are 16-bit.
SHORT shifted(SHORT id, long base) {
    return static_cast<SHORT>(id + base);
}

}  // namespace

void CSyncScheduleTbl::Init(DWORD flag) {
    if (flag != 0) sheets.clear();
}

bool CSyncScheduleTbl::LoadDB(const char* path, DWORD flags) {
    dataValidity = 1;
    Init(flags);
    if (path == nullptr) return true;
    const long base = GetSyncScheduleIDMax();
    const bool merging = flags == 0;

    if (!readTable(CDBSyncScheduleReadOpen, CDBSyncScheduleIsEOFRead, CDBSyncScheduleRecordRead,
                   path, [&](CSyncScheduleDB& row) {
                       if (merging) row.SyncScheduleID += base;
                       if (row.Validity == 0) dataValidity = 0;
                       NewPvdSheet()->InitDB(&row);
                   }))
        return false;
    if (!readTable(CDBProvidResourceReadOpen, CDBProvidResourceIsEOFRead,
                   CDBProvidResourceRecordRead, path, [&](CProvidResourceDB& row) {
                       if (merging) row.SyncScheduleID = shifted(row.SyncScheduleID, base);
                       if (CPvdSheet* sheet = FindSS(static_cast<long>(row.SyncScheduleID)))
                           sheet->AddProvidResourceData(&row);
                   }))
        return false;
    return readTable(CDBConsumerReadOpen, CDBConsumerIsEOFRead, CDBConsumerRecordRead, path,
                     [&](CConsumerDB& row) {
                         if (merging) row.SyncScheduleID = shifted(row.SyncScheduleID, base);
                         if (CProvidResourceData* item =
                                 FindProvidResourceData(row.SyncScheduleID, row.ProvidRecordNo))
                             item->AddConsumerData(&row);
                     });
}

bool CSyncScheduleTbl::SaveDB(const char* path) {
    if (path == nullptr) return false;
    const bool sheetsWritten = writeTable<CSyncScheduleDB>(
        CDBSyncScheduleWriteOpen, CDBSyncScheduleRecordWrite, CDBSyncScheduleClose, path,
        [&](auto write) {
            for (const CPvdSheet& sheet : sheets) write(sheet);
        });
    if (!sheetsWritten) return false;
    const bool itemsWritten = writeTable<CProvidResourceDB>(
        CDBProvidResourceWriteOpen, CDBProvidResourceRecordWrite, CDBProvidResourceClose, path,
        [&](auto write) {
            for (const CPvdSheet& sheet : sheets)
                for (const CProvidResourceData* item = sheet.firstItem; item; item = item->next)
                    write(*item);
        });
    if (!itemsWritten) return false;
    const bool consumersWritten = writeTable<CConsumerDB>(
        CDBConsumerWriteOpen, CDBConsumerRecordWrite, CDBConsumerClose, path, [&](auto write) {
            for (const CPvdSheet& sheet : sheets)
                for (const CProvidResourceData* item = sheet.firstItem; item; item = item->next)
                    for (const CConsumerData* c = item->firstConsumer; c; c = c->next) write(*c);
        });
    if (!consumersWritten) return false;
    return CDBVersionWrite(path) != 0;
}

int CSyncScheduleTbl::CheckDB(const char* path) {
    bool allValid = true;
    if (!readTable(CDBSyncScheduleReadOpen, CDBSyncScheduleIsEOFRead, CDBSyncScheduleRecordRead,
                   path, [&](const CSyncScheduleDB& row) {
                       if (row.Validity == 0) allValid = false;
                   }))
        return 0;
    return allValid ? 1 : 0;
}

bool CSyncScheduleTbl::CheckedProperly(SheetLookups& lookups, int* page) {
    bool allPassed = true;
    long sheetNo = 1;
    for (CPvdSheet& sheet : sheets) {
        if (!sheet.CheckedProperly(lookups, sheetNo++, page)) allPassed = false;
    }
    return allPassed;
}

bool CSyncScheduleTbl::CheckedProperly(tolapi::CPitcCncSvr* pitcher, DeviceLookup deviceLookup,
                                       int* page) {
    const std::unique_ptr<SheetLookups> lookups = makeWyrCtrlSheetLookups(pitcher, deviceLookup);
    return CheckedProperly(*lookups, page);
}

CPvdSheet* CSyncScheduleTbl::NewPvdSheet() {
    return &sheets.emplace_back();
}

void CSyncScheduleTbl::DeletePvdSheet(CPvdSheet* sheet) {
    for (auto it = sheets.begin(); it != sheets.end(); ++it) {
        if (&*it == sheet) {
            sheets.erase(it);
            return;
        }
    }
}

CPvdSheet* CSyncScheduleTbl::FindSS(long id) {
    for (CPvdSheet& sheet : sheets)
        if (sheet.SyncScheduleID == id) return &sheet;
    return nullptr;
}

CPvdSheet* CSyncScheduleTbl::FindSS(const char* name) {
    for (CPvdSheet& sheet : sheets)
        if (sameName(sheet.SheetName, name)) return &sheet;
    return nullptr;
}

int CSyncScheduleTbl::FindSSEx(const char* name, const CPvdSheet* except) {
    for (const CPvdSheet& sheet : sheets)
        if (&sheet != except && sameName(sheet.SheetName, name)) return 1;
    return 0;
}

long CSyncScheduleTbl::GetSyncScheduleIDMax() const {
    long largest = 0;
    for (const CPvdSheet& sheet : sheets) largest = std::max<long>(largest, sheet.SyncScheduleID);
    return largest;
}

CProvidResourceData* CSyncScheduleTbl::FindProvidResourceData(short sheetId, short recordNo) {
    CPvdSheet* sheet = FindSS(static_cast<long>(sheetId));
    if (sheet == nullptr) return nullptr;
    for (CProvidResourceData* item = sheet->firstItem; item != nullptr; item = item->next)
        if (item->ProvidRecordNo == recordNo) return item;
    return nullptr;
}

void CSyncScheduleTbl::DeleteNode(const char* nodeName) {
    while (DeleteNodeSub(nodeName)) {
    }
    for (CPvdSheet& sheet : sheets) {
        for (CProvidResourceData* item = sheet.firstItem; item != nullptr; item = item->next) {
            CConsumerData** at = &item->firstConsumer;
            while (*at != nullptr) {
                CConsumerData* consumer = *at;
                if (sameName(consumer->ConsumerNodeName, nodeName)) {
                    *at = consumer->next;
                    delete consumer;
                } else {
                    at = &consumer->next;
                }
            }
        }
    }
}

bool CSyncScheduleTbl::DeleteNodeSub(const char* nodeName) {
    for (CPvdSheet& sheet : sheets) {
        if (sameName(sheet.PorivdNodeName, nodeName)) {
            DeletePvdSheet(&sheet);
            return true;
        }
    }
    return false;
}

void CSyncScheduleTbl::EditNode(const char* oldName, const char* newName) {
    if (oldName == nullptr || newName == nullptr) return;
    for (CPvdSheet& sheet : sheets) {
        if (sameName(sheet.PorivdNodeName, oldName)) sheet.PorivdNodeName = newName;
        for (CProvidResourceData* item = sheet.firstItem; item != nullptr; item = item->next)
            for (CConsumerData* c = item->firstConsumer; c != nullptr; c = c->next)
                if (sameName(c->ConsumerNodeName, oldName)) c->ConsumerNodeName = newName;
    }
}

int CSyncScheduleTbl::CheckProvReceiveEventNeed(const CPvdSheet* sheet) const {
    if (sheet == nullptr) return 0;
    for (const CProvidResourceData* item = sheet->firstItem; item != nullptr; item = item->next)
        for (const CConsumerData* c = item->firstConsumer; c != nullptr; c = c->next)
            if (!c->ConsumerFinDev.empty()) return 1;
    return 0;
}

WORD CSyncScheduleTbl::GetProvidResourceCount(const CPvdSheet* sheet) const {
    WORD count = 0;
    if (sheet == nullptr) return 0;
    for (const CProvidResourceData* item = sheet->firstItem; item != nullptr; item = item->next)
        ++count;
    return count;
}

bool CSyncScheduleTbl::MakeSyncData(chartkit::CVariable& buffer,
                                    const CProjectCommon* common) const {
    if (common == nullptr) return false;
    std::vector<SyncSheetRows> rows;
    rows.reserve(sheets.size());
    for (const CPvdSheet& sheet : sheets) {
        SyncSheetRows& sheetRows = rows.emplace_back();
        sheetRows.sheet = sheet;
        for (const CProvidResourceData* item = sheet.firstItem; item; item = item->next) {
            SyncItemRows& itemRows = sheetRows.items.emplace_back();
            itemRows.item = *item;
            for (const CConsumerData* c = item->firstConsumer; c; c = c->next)
                itemRows.consumers.push_back(*c);
        }
    }
    return appendSyncData(buffer, rows, dataValidity != 0, *common);
}

}  // namespace planbase
