// Loading the provider sheets as rows and building their blocks for the sync section of a pack:
// a 152-byte head, the item blocks with their consumers and constants, and the receive-event
// tables of the consumers that have a completion device.
#include "planbase/sync_data.h"

#include "fixed_fields.h"
#include "table_reading.h"
#include "planbase/npj_tables.h"
#include "tolapi/device_access_record.h"
#include "tolapi/node_value_conversion.h"

#include <algorithm>
#include <cstring>

namespace planbase {
namespace {

// Reads provider sheets, items and consumers from a project file, joins them in memory and lays
// them out as one run of binary blocks. Loading must come first; appendSyncData then takes the
// rows and the validity result, and builds each sheet as a head, its items and, where needed, its
// receive-event tables. Blocks refer to each other by distances, not addresses, so the finished
// bytes can be moved freely. The byte vector grows during the work, which is why positions are
// kept as offsets and head pointers are fetched again after growth. A failure while building
// leaves the target buffer untouched.
constexpr WORD kConstantItemBit = 0x100;
constexpr BYTE kKindBcd16 = 5;
constexpr BYTE kKindBcd32 = 9;

// Adding 3 and clearing the two low bits moves up to the next multiple of 4: 5 becomes 8, while 0
// and 8 stay as they are.
size_t roundUp4(size_t bytes) {
    return (bytes + 3) & ~size_t{3};
}

// The decimal digits of `value`, one per 4 bits, lowest digit lowest; digits beyond the width drop.
uint32_t toBcd(uint32_t value) {
    uint32_t bcd = 0;
    // For 1234 the loop places 4, 3, 2 and 1 at shifts 0, 4, 8 and 12, giving 0x1234. It ends
    // after eight digits, so 123456789 gives 0x23456789.
    for (int shift = 0; shift < 32 && value != 0; shift += 4) {
        bcd |= (value % 10) << shift;
        value /= 10;
    }
    return bcd;
}

// A constant item's value as the nodes take it; false when [ConstData] does not convert.
bool constantBytes(const CProvidResourceDB& item, std::vector<BYTE>& out) {
    // The low byte selects the conversion, and the bit above it marks the item as a constant:
    // 0x105 is a constant of kind 5.
    const WORD kind = static_cast<WORD>(item.ProvidAppKind) & 0xFF;
    // Negative counts are treated as 0 here and in the pack size below, since a cast to an
    // unsigned type would turn them into very large ones.
    const WORD count = static_cast<WORD>(std::max<SHORT>(item.ProcidAppCount, 0));
    const size_t packSize = tolapi::wd_GetDataPackSize(
        item.ProvidDataPack, static_cast<DWORD>(std::max<SHORT>(item.ProvidCount, 0)));
    const size_t convertedSize = tolapi::SizeofBinData(kind, count);
    // The conversion and the final pack may need different sizes, so the buffer takes the larger
    // one. With 4 converted bytes and a pack of 6, the last 2 bytes stay zero.
    std::vector<BYTE> converted(std::max(packSize, convertedSize), 0);
    DWORD error = 0;
    tolapi::StrToBinData(item.ConstData.c_str(), kind, count, converted.data(), &error);
    // Returns before the output is assigned, so the caller's vector keeps its contents.
    if (error != 0) return false;
    if (kind == kKindBcd16) {
        // Covers just the converted bytes and not the padding. The bound i + 2 also keeps an odd
        // byte at the end from being read as half a word.
        for (size_t i = 0; i + 2 <= convertedSize; i += 2) {
            uint16_t value;
            std::memcpy(&value, converted.data() + i, 2);
            // The cast keeps four digits: 12345 becomes 0x12345 and is stored as 0x2345.
            value = static_cast<uint16_t>(toBcd(value));
            std::memcpy(converted.data() + i, &value, 2);
        }
    } else if (kind == kKindBcd32) {
        for (size_t i = 0; i + 4 <= convertedSize; i += 4) {
            uint32_t value;
            std::memcpy(&value, converted.data() + i, 4);
            value = toBcd(value);
            std::memcpy(converted.data() + i, &value, 4);
        }
    }
    // Brings the result to the pack size, cutting surplus bytes or keeping the zero padding.
    converted.resize(packSize);
    out = std::move(converted);
    return true;
}

// The pointer is good until the vector next grows; after a resize it has to be fetched again from
// the offset.
template <class Record>
Record* at(std::vector<BYTE>& bytes, size_t offset) {
    return reinterpret_cast<Record*>(bytes.data() + offset);
}

void putWord(std::vector<BYTE>& bytes, size_t offset, WORD value) {
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
}

void putDword(std::vector<BYTE>& bytes, size_t offset, DWORD value) {
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
}

void fillHead(CSyncSheetHead& head, const CSyncScheduleDB& sheet, WORD sequenceNo,
              const CProjectCommon& common) {
    head.Constant8[0] = 7;
    head.Constant8[1] = 10;
    head.Constant8[2] = 10;
    head.Constant8[3] = 1;
    head.Constant12 = 1;
    head.ProjectID = common.ProjectID;
    head.Constant20 = 0x10000;
    head.SequenceNo = sequenceNo;
    head.ProvidIPAdr = static_cast<DWORD>(sheet.ProvidIPAdr);
    head.FirstTrigger = sheet.FirstTrigger;
    head.Cyclic = static_cast<DWORD>(sheet.Cyclic);
    head.StartHour = sheet.StartHour;
    head.StartMinute = sheet.StartMinute;
    head.EndHour = sheet.EndHour;
    head.EndMinute = sheet.EndMinute;
    // With first trigger 6 the next run is taken from the start time, whatever the row's next time
    // says: a start of 8:30 gives a next time of 8:30.
    const bool dailyTerm = sheet.FirstTrigger == 6;
    head.NextHour = dailyTerm ? sheet.StartHour : sheet.NextHour;
    head.NextMinute = dailyTerm ? sheet.StartMinute : sheet.NextMinute;
    head.SecondTrigger = sheet.SecondTrigger;
    head.T2DevDevCode = static_cast<DWORD>(sheet.T2DevDevCode);
    head.T2DataPack = sheet.T2DataPack;
    head.T2DataKind = sheet.T2DataKind;
    head.T2Count = static_cast<WORD>(sheet.T2Count);
}

// The sheet's completion, result and error devices and its time-out, each with its flag.
void setReliabilityMembers(CSyncSheetHead& head, const CSyncScheduleDB& sheet) {
    // Flags are gathered locally and assigned as a whole at the end, replacing what the head held.
    // This must therefore run before the receive-event flag is added to the head.
    WORD flags = 0;
    if (!sheet.SheetName.empty()) {
        putTextField(head.SheetName, sizeof(head.SheetName), sheet.SheetName);
        flags |= kSheetHasName;
    }
    const BYTE second = sheet.SecondTrigger;
    // With second trigger 104 or 105 a completion device is left out even if the sheet names one;
    // its members stay zero and its flag stays clear.
    if (!sheet.FinishDev.empty() && second != 104 && second != 105) {
        head.FinishDevCode = static_cast<DWORD>(sheet.FinishDevCode);
        head.FinishDataPack = sheet.FinishDataPack;
        head.FinishDataKind = sheet.FinishDataKind;
        WORD mode = static_cast<WORD>(sheet.FinishDevMode);
        // Bit 0x02 survives only for second triggers 102 and 103. With another trigger, a mode of
        // 3 is stored as 1.
        if (second != 102 && second != 103) mode &= static_cast<WORD>(~0x02);
        head.FinishDevMode = mode;
        flags |= kSheetHasFinishDev;
    }
    if (!sheet.ResultDev.empty()) {
        head.ResultDevCode = static_cast<DWORD>(sheet.ResultDevCode);
        head.ResultDataPack = sheet.ResultDataPack;
        head.ResultDataKind = sheet.ResultDataKind;
        flags |= kSheetHasResultDev;
    }
    if (!sheet.ErrCodeDev.empty()) {
        head.ErrCodeDevCode = static_cast<DWORD>(sheet.ErrCodeDevCode);
        head.ErrCodeDataPack = sheet.ErrCodeDataPack;
        head.ErrCodeDataKind = sheet.ErrCodeDataKind;
        flags |= kSheetHasErrCodeDev;
    }
    if (!sheet.ErrIPAdrDev.empty()) {
        head.ErrIPAdrDevCode = static_cast<DWORD>(sheet.ErrIPAdrDevCode);
        head.ErrIPAdrDataPack = sheet.ErrIPAdrDataPack;
        head.ErrIPAdrDataKind = sheet.ErrIPAdrDataKind;
        flags |= kSheetHasErrIPAdrDev;
    }
    if (sheet.TimeOut != 0) {
        head.TimeOut = static_cast<DWORD>(sheet.TimeOut);
        flags |= kSheetHasTimeOut;
    }
    head.Flags = flags;
}

// Appends one item as a head, its consumers and then the constant's bytes, padded to a multiple of
// 4.
bool appendItem(std::vector<BYTE>& block, const SyncItemRows& rows) {
    const CProvidResourceDB& item = rows.item;
    std::vector<BYTE> constant;
    const bool isConstant = (static_cast<WORD>(item.ProvidAppKind) & kConstantItemBit) != 0;
    // Converted before the block grows, both because the constant's length is part of the item
    // size and because a failure then adds nothing for this item.
    if (isConstant && !constantBytes(item, constant)) return false;

    const size_t consumersSize = rows.consumers.size() * sizeof(CSyncConsumer);
    const size_t start = block.size();
    const size_t size = roundUp4(sizeof(CSyncItemHead) + consumersSize + constant.size());
    // Grows once to the final size, so the pointers taken below stay valid until the function
    // returns. The new bytes are zero, which also supplies the padding.
    block.resize(start + size, 0);

    CSyncItemHead* head = at<CSyncItemHead>(block, start);
    // Counted from the start of this item to the start of the next. appendSheet later resets it to
    // 0 for the last item.
    head->NextDistance = static_cast<WORD>(size);
    head->IsConstant = static_cast<WORD>((static_cast<WORD>(item.ProvidAppKind) >> 8) & 0xFF);
    // Counted from this member's own position to the first byte after the consumers. It is filled
    // in for items without a constant too, so IsConstant tells whether data is there.
    head->ConstDataDistance = static_cast<WORD>(sizeof(CSyncItemHead) + consumersSize -
                                                offsetof(CSyncItemHead, ConstDataDistance));
    head->ProvidDevCode = static_cast<DWORD>(item.ProvidDevCode);
    head->ProvidDataPack = item.ProvidDataPack;
    head->ProvidDataKind = item.ProvidDataKind;
    head->ProvidCount = static_cast<WORD>(item.ProvidCount);
    head->HowTo_Provid = static_cast<WORD>(item.HowTo_Provid);
    // Retries are dropped when bit 0x01 is set without bit 0x02: a value of 1 stores a count of 0,
    // while 0, 2 and 3 keep the row's count.
    const bool noRetry = (item.HowTo_Provid & 0x01) != 0 && (item.HowTo_Provid & 0x02) == 0;
    head->RetryCount = noRetry ? 0 : static_cast<WORD>(item.RetryCount);
    head->RetryWaitTime = static_cast<DWORD>(item.RetryWaitTime);
    head->ConsumerCount = static_cast<DWORD>(rows.consumers.size());

    size_t offset = start + sizeof(CSyncItemHead);
    for (const CConsumerDB& consumer : rows.consumers) {
        CSyncConsumer* entry = at<CSyncConsumer>(block, offset);
        entry->ConsumerIPAdr = static_cast<DWORD>(consumer.ConsumerIPAdr);
        entry->ConsumerDevCode = static_cast<DWORD>(consumer.ConsumerDevCode);
        entry->ConsumerDataPack = consumer.ConsumerDataPack;
        entry->ConsumerDataKind = consumer.ConsumerDataKind;
        entry->ConsumerCount = static_cast<WORD>(consumer.ConsumerCount);
        offset += sizeof(CSyncConsumer);
    }
    // After the loop the offset stands just past the last consumer, the same place
    // ConstDataDistance points to.
    if (!constant.empty()) std::memcpy(block.data() + offset, constant.data(), constant.size());
    return true;
}

// The table of 16-bit distances, one per item, then each item's consumers with a completion device.
void appendReceiveEvents(std::vector<BYTE>& block, const SyncSheetRows& sheet) {
    const size_t entries = block.size();
    // Space for the distances is reserved before any table is written. Three items need 6 bytes,
    // rounded up to 8, so the first table starts 8 bytes in.
    block.resize(entries + roundUp4(sheet.items.size() * sizeof(WORD)), 0);
    for (size_t i = 0; i < sheet.items.size(); ++i) {
        const size_t entry = entries + i * sizeof(WORD);
        const size_t table = block.size();
        // Each distance is counted from its own entry. With three items and no events for the
        // first, that table is a 4-byte count at 8, so the second starts at 12 and its entry at 2
        // holds 10.
        putWord(block, entry, static_cast<WORD>(table - entry));
        DWORD count = 0;
        // The count's place is taken now and filled after the loop, when the number is known. An
        // item without completion devices still gets a table, with count 0, so entries match items
        // by index.
        block.resize(table + sizeof(DWORD), 0);
        for (const CConsumerDB& consumer : sheet.items[i].consumers) {
            if (consumer.ConsumerFinDev.empty()) continue;
            // This local hides the function template of the same name, hence the direct cast
            // below.
            const size_t at = block.size();
            block.resize(at + sizeof(CSyncReceiveEvent), 0);
            CSyncReceiveEvent* event = reinterpret_cast<CSyncReceiveEvent*>(block.data() + at);
            event->ConsumerIPAdr = static_cast<DWORD>(consumer.ConsumerIPAdr);
            event->ConsumerFinDevCode = static_cast<DWORD>(consumer.ConsumerFinDevCode);
            event->ConsumerFinDataPack = consumer.ConsumerFinDataPack;
            event->ConsumerFinDataKind = consumer.ConsumerFinDataKind;
            event->One = 1;
            ++count;
        }
        putDword(block, table, count);
    }
}

// Appends one sheet and completes its head last, because the distances and sizes depend on what
// follows it. On failure the vector is left with a partial sheet, which the caller discards.
bool appendSheet(std::vector<BYTE>& bytes, const SyncSheetRows& sheet, WORD sequenceNo,
                 const CProjectCommon& common) {
    const size_t start = bytes.size();
    bytes.resize(start + sizeof(CSyncSheetHead), 0);
    fillHead(*at<CSyncSheetHead>(bytes, start), sheet.sheet, sequenceNo, common);
    setReliabilityMembers(*at<CSyncSheetHead>(bytes, start), sheet.sheet);

    size_t lastItem = 0;
    for (const SyncItemRows& item : sheet.items) {
        lastItem = bytes.size();
        if (!appendItem(bytes, item)) return false;
    }
    // A sheet without items keeps a first-item distance of 0 from the zero fill. Otherwise the
    // chain is closed by clearing the last item's next distance.
    if (!sheet.items.empty()) {
        at<CSyncSheetHead>(bytes, start)->FirstItemDistance =
            static_cast<WORD>(sizeof(CSyncSheetHead) - offsetof(CSyncSheetHead, FirstItemDistance));
        at<CSyncItemHead>(bytes, lastItem)->NextDistance = 0;
    }
    if (syncSheetNeedsReceiveEvents(sheet) != 0) {
        const size_t tables = bytes.size();
        appendReceiveEvents(bytes, sheet);
        // Fetched after the tables are appended, since that growth may have moved the bytes.
        CSyncSheetHead* head = at<CSyncSheetHead>(bytes, start);
        head->ReceiveEventDistance =
            static_cast<WORD>(tables - start - offsetof(CSyncSheetHead, ReceiveEventDistance));
        head->Flags |= kSheetHasReceiveEvents;
    }
    CSyncSheetHead* head = at<CSyncSheetHead>(bytes, start);
    // Measures this sheet alone, from its head to the current end, including any event tables. A
    // sheet with no items is just the 152-byte head, so the two members become 152 and 120.
    const DWORD size = static_cast<DWORD>(bytes.size() - start);
    head->BlockSize = size;
    head->BlockSizeLess32 = size - 32;
    return true;
}

}  // namespace

// Reads the tables from parent to child, because each row is attached to a parent already loaded.
// Returns false as soon as one table cannot be read, and the rows gathered so far then remain in
// the output.
bool loadSyncSheetRows(const char* path, std::vector<SyncSheetRows>& sheets, bool& dataValidity) {
    sheets.clear();
    dataValidity = true;
    // The pointer leads into the vector, so it is used only in the second and third passes, when
    // no more sheets are added. If ids repeat, the first sheet is found.
    auto findSheet = [&sheets](LONG id) -> SyncSheetRows* {
        for (SyncSheetRows& sheet : sheets) {
            if (sheet.sheet.SyncScheduleID == id) return &sheet;
        }
        return nullptr;
    };
    if (!readTable<CSyncScheduleDB>(CDBSyncScheduleReadOpen, CDBSyncScheduleIsEOFRead,
                                    CDBSyncScheduleRecordRead, path, [&](CSyncScheduleDB& row) {
                                        // One sheet with Validity 0 clears the result for the
                                        // whole set. The test precedes the move, which gives the
                                        // row away.
                                        if (row.Validity == 0) dataValidity = false;
                                        sheets.push_back({std::move(row), {}});
                                    })) {
        return false;
    }
    if (!readTable<CProvidResourceDB>(
            CDBProvidResourceReadOpen, CDBProvidResourceIsEOFRead, CDBProvidResourceRecordRead,
            path, [&](CProvidResourceDB& row) {
                // Items whose schedule id matches no loaded sheet are skipped without an error.
                if (SyncSheetRows* sheet = findSheet(row.SyncScheduleID)) {
                    sheet->items.push_back({std::move(row), {}});
                }
            })) {
        return false;
    }
    return readTable<CConsumerDB>(CDBConsumerReadOpen, CDBConsumerIsEOFRead, CDBConsumerRecordRead,
                                  path, [&](CConsumerDB& row) {
                                      SyncSheetRows* sheet = findSheet(row.SyncScheduleID);
                                      if (sheet == nullptr) return;
                                      for (SyncItemRows& item : sheet->items) {
                                          // A consumer needs both the schedule id and the record
                                          // number to match. The first matching item takes the
                                          // row, and the return ends the search because the row
                                          // has been moved from.
                                          if (item.item.ProvidRecordNo == row.ProvidRecordNo) {
                                              item.consumers.push_back(std::move(row));
                                              return;
                                          }
                                      }
                                  });
}

// One consumer with a completion device is enough for the sheet to get tables covering every item.
int syncSheetNeedsReceiveEvents(const SyncSheetRows& sheet) {
    for (const SyncItemRows& item : sheet.items) {
        for (const CConsumerDB& consumer : item.consumers) {
            if (!consumer.ConsumerFinDev.empty()) return 1;
        }
    }
    return 0;
}

// Collects the sheets in a local vector and hands them over in a single Add, so a sheet that fails
// leaves nothing behind in the buffer. Rows marked invalid at loading are refused at once.
bool appendSyncData(chartkit::CVariable& buffer, const std::vector<SyncSheetRows>& sheets,
                    bool dataValidity, const CProjectCommon& common) {
    if (!dataValidity) return false;
    std::vector<BYTE> bytes;
    WORD sequenceNo = 1;
    for (const SyncSheetRows& sheet : sheets) {
        // Sequence numbers start at 1 and follow the order of the sheets in the vector.
        if (!appendSheet(bytes, sheet, sequenceNo++, common)) return false;
    }
    // Having no sheets counts as success, and the buffer is left as it was.
    if (bytes.empty()) return true;
    return buffer.Add(bytes.data(), static_cast<DWORD>(bytes.size()));
}

}  // namespace planbase
