// A provider sheet in memory: the sheet's row with its chain of provided items, each item with its
// chain of consumers, and the tree item of the editor that shows the sheet. The checks against the
// server's nodes, symbols and device limits fill the codes and ids of the rows.
#pragma once

#include "planbase/export.h"
#include "planbase/npj_records.h"
#include "planbase/sheet_lookups.h"

#include <string>

namespace tolapi {
class CPitcCncSvr;
}

namespace planbase {

// The editor's tree item of a sheet; the sheet calls DeleteThis when it is destroyed.
class CORVANE_PLANBASE_EXPORT CTreeItemLink {
public:
    virtual void DeleteThis() {}

protected:
    ~CTreeItemLink() = default;
};

// One consumer: a [Consumner] row and the next consumer of the same item.
class CORVANE_PLANBASE_EXPORT CConsumerData : public CConsumerDB {
public:
    CConsumerData() = default;
    ~CConsumerData() = default;
    CConsumerData(const CConsumerData&) = delete;
    CConsumerData& operator=(const CConsumerData&) = delete;

    void InitDB(const CConsumerDB* row);
    // Resolves the consumer's devices; false with `message` set (page 2 on a completion-device
    // parse error).
    bool CheckedProperly(SheetLookups& lookups, std::string& message, WORD providerKind,
                         WORD providerCount, short sheetNo, short recordNo, int* page);

    CConsumerData* next = nullptr;
};

// One provided item: a [ProvidResource] row and its consumers (owned).
class CORVANE_PLANBASE_EXPORT CProvidResourceData : public CProvidResourceDB {
public:
    CProvidResourceData() = default;
    ~CProvidResourceData();  // deletes the consumer chain
    CProvidResourceData(const CProvidResourceData&) = delete;
    CProvidResourceData& operator=(const CProvidResourceData&) = delete;

    void InitDB(const CProvidResourceDB* row);
    // Appends a consumer built from the row at the end of the chain and returns it.
    CConsumerData* AddConsumerData(const CConsumerDB* row);
    // Checks the item and all its consumers; false with `message` set.
    bool CheckedProperly(SheetLookups& lookups, std::string& message, const char* providerNode,
                         short sheetNo, short recordNo, int* page);

    CProvidResourceData* next = nullptr;
    CConsumerData* firstConsumer = nullptr;
};

// One provider sheet: a [SyncSchedule] row and its items (owned).
class CORVANE_PLANBASE_EXPORT CPvdSheet : public CSyncScheduleDB {
public:
    CPvdSheet() = default;
    // Deletes the items, then lets the tree item go (DeleteThis).
    ~CPvdSheet();
    // A copy owns copies of the items and has no tree item, so that each destructor frees only
    // its own items and the tree item goes once.
    CPvdSheet(const CPvdSheet& other);
    CPvdSheet& operator=(const CPvdSheet& other);

    // Deletes all items and consumers.
    void RemoveData();
    void InitDB(const CSyncScheduleDB* row);
    // Appends an item built from the row at the end of the chain and returns it.
    CProvidResourceData* AddProvidResourceData(const CProvidResourceDB* row);

    // Checks the sheet as sheet number `sheetNo` through the editor's pitcher. True when valid;
    // otherwise [Validity] 0, an exclamation box "'<sheet>' Error:<message>", and *page (when not
    // null) the provider dialog page to open (0 trigger, 1 completion, 2 consumers) if the failure
    // belongs to one.
    bool CheckedProperly(tolapi::CPitcCncSvr* pitcher, DeviceLookup deviceLookup, long sheetNo,
                         int* page);
    bool CheckedProperly(SheetLookups& lookups, long sheetNo, int* page);

    CTreeItemLink* link = nullptr;
    DWORD itemCount = 0;
    CProvidResourceData* firstItem = nullptr;

private:
    bool checkHead(SheetLookups& lookups, std::string& message, int* page);
    void copyItemsFrom(const CPvdSheet& other);
};

}  // namespace planbase
