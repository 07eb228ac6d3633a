// The provider sync data of a project pack: the provider sheets as rows (a sheet, its provided
// items in chain order, each with its consumers), loaded from the three provider tables, and the
// sheet blocks built from them for the nodes. The provider sheets model builds its MakeSyncData on
// appendSyncData. Layouts: doc/formats/project-images.md.
#pragma once

#include "chartkit/variable.h"
#include "planbase/export.h"
#include "planbase/image_records.h"
#include "planbase/npj_records.h"

#include <vector>

namespace planbase {

struct SyncItemRows {
    CProvidResourceDB item;
    std::vector<CConsumerDB> consumers;
};

struct SyncSheetRows {
    CSyncScheduleDB sheet;
    std::vector<SyncItemRows> items;
};

// Reads [SyncSchedule], [ProvidResource] and [Consumner] of the file into `sheets` (sheets in row
// order; an item joins the first sheet with its [SyncScheduleID], a consumer the first item with
// its ([SyncScheduleID], [ProvidRecordNo]); rows without a sheet or item are dropped).
// `dataValidity` is false when a sheet was saved invalid. False when a table cannot be read.
CORVANE_PLANBASE_EXPORT bool loadSyncSheetRows(const char* path, std::vector<SyncSheetRows>& sheets,
                                               bool& dataValidity);

// 1 when some consumer of the sheet has a completion device ([ConsumerFinDev] not empty).
CORVANE_PLANBASE_EXPORT int syncSheetNeedsReceiveEvents(const SyncSheetRows& sheet);

// Appends one block per sheet (sequence numbers from 1) to `buffer`. False, with nothing appended,
// when `dataValidity` is false, a constant cannot be converted to its data kind, or the buffer
// cannot grow (the buffer then keeps what it held before).
CORVANE_PLANBASE_EXPORT bool appendSyncData(chartkit::CVariable& buffer,
                                            const std::vector<SyncSheetRows>& sheets,
                                            bool dataValidity, const CProjectCommon& common);

}  // namespace planbase
