// Whole images cooked from a project file: the project-common record, the symbol and action
// images, the project pack with its node and sync sections, and a node's download head.
// Images live in CVariable blocks; callers keep the data address and free it through the
// matching delete function.
#include "planbase/npj_images.h"
#include "planbase/sync_schedule_tbl.h"

#include "chartkit/variable.h"
#include "planbase/npj_tables.h"
#include "planbase/sync_data.h"
#include "tolapi/mbcs.h"

#include <cstring>
#include <new>
#include <vector>

using namespace planbase;
using chartkit::CVariable;

namespace {

// Reads project tables row by row and lays the converted records one behind another in a growing
// block, filling in counts, sizes and section distances once they are known. A finished image
// leaves as its bare data address, so the block is freed here only on failure and otherwise by the
// matching delete function. The pack holds a node chain and then the sync data, each closed by an
// end record. CDBS20XMake needs the common record first, cooks the pack with it, finds the node by
// name inside the pack and fills the download head from both.
constexpr DWORD kPackInitialSize = 256;
constexpr DWORD kSymbolInitialSize = 80;
constexpr DWORD kActionInitialSize = 192;

// Closes the node chain and again the sync section, so a reader finds the end by the flag and
// needs no record count.
const tolapi::CChainRecordHead kEndRecord = {8, tolapi::kChainEndFlag};

void freeImage(void* data) {
    if (data == nullptr) return;
    // The caller holds only the data address; attaching it lets the block be freed by the class
    // that allocated it.
    CVariable buffer;
    buffer.Attach(data);
    buffer.Free();
}

// Reads a table with the reading protocol and appends each row through `append`; false when the
// table cannot be read or an append fails (the reading is then stopped and its handle freed).
template <class Row, class Append>
bool appendRows(int (*readOpen)(NpjTableHandle*, const char*), int (*isEOF)(NpjTableHandle),
                int (*recordRead)(NpjTableHandle, Row*), int (*close)(NpjTableHandle),
                const char* path, Append append) {
    NpjTableHandle handle = nullptr;
    if (readOpen(&handle, path) == 0) return false;
    // isEOF also moves to the next row, so it must run exactly once before each recordRead.
    while (isEOF(handle) == 0) {
        Row row;
        recordRead(handle, &row);
        if (!append(row)) {
            // close is called only when the reading stops before isEOF has reported the end.
            close(handle);
            return false;
        }
    }
    return true;
}

// Overwrites four bytes already added to the buffer. The data address is fetched anew on each
// call, so no pointer is kept while the buffer grows, and memcpy allows any alignment of the
// offset.
void setDword(CVariable& buffer, DWORD offset, DWORD value) {
    std::memcpy(buffer.GetData() + offset, &value, sizeof(value));
}

// Builds the pack into `buffer`; false when a table cannot be read or the buffer cannot grow.
bool buildPack(CVariable& buffer, const char* path, const CProjectCommon* common, bool& syncValid,
               int shortForm) {
    // The head goes in with zero distances and size, which are patched as each section begins and
    // the pack ends.
    CNpjPack head{};
    head.Kind = kNpjPackKind;
    if (!buffer.Add(&head, sizeof(head))) return false;
    // Distances count from their own field, not from the start of the pack. With a field at offset
    // 8 and a section at 24, for example, 16 is stored, and findNode gets back 8 + 16 = 24.
    setDword(buffer, offsetof(CNpjPack, NodeSectionDistance),
             buffer.GetSize() - offsetof(CNpjPack, NodeSectionDistance));

    // The allocated size and the form passed to the conversion both follow shortForm and must
    // agree, or the conversion would not fit its record.
    const DWORD nodeSize =
        shortForm != 0 ? tolapi::kNodePropertyShortSize : tolapi::kNodePropertyFullSize;
    const bool nodesRead = appendRows<CNodePropertyDB>(
        CDBNodePropertyReadOpen, CDBNodePropertyIsEOFRead, CDBNodePropertyRecordRead,
        CDBNodePropertyClose, path, [&](const CNodePropertyDB& row) {
            BYTE* record = buffer.Alloc(nodeSize);
            return record != nullptr &&
                   CDBNodePropertyDBToBin(&row, reinterpret_cast<CNodeProperty*>(record),
                                          shortForm) != 0;
        });
    if (!nodesRead || !buffer.Add(&kEndRecord, sizeof(kEndRecord))) return false;
    setDword(buffer, offsetof(CNpjPack, SyncSectionDistance),
             buffer.GetSize() - offsetof(CNpjPack, SyncSectionDistance));

    // Without a common record the sync section is just its end record and counts as valid. Sync
    // data found invalid does not fail the build: the pack is still completed, and the caller
    // decides by this flag.
    syncValid = true;
    if (common != nullptr) {
        std::vector<SyncSheetRows> sheets;
        bool dataValidity = true;
        if (!loadSyncSheetRows(path, sheets, dataValidity)) return false;
        syncValid = appendSyncData(buffer, sheets, dataValidity, *common);
    }
    if (!buffer.Add(&kEndRecord, sizeof(kEndRecord))) return false;
    // Comes last, so that the total includes both end records.
    setDword(buffer, offsetof(CNpjPack, TotalSize), buffer.GetSize());
    return true;
}

// A name may fill its field without a terminator; the copy is one byte longer and zeroed, so it
// always ends in NUL. The comparison ignores case.
bool sameName(const char* field, const char* name) {
    char text[sizeof(CNodeProperty::NodeName) + 1] = {};
    std::memcpy(text, field, sizeof(CNodeProperty::NodeName));
    return tolapi::MbsICmp(text, name) == 0;
}

// The node record named `nodeName` in the pack's node chain, or null. The walk stays inside the
// pack and stops at a record too small to be one.
const CNodeProperty* findNode(const BYTE* pack, DWORD packSize, const char* nodeName) {
    const DWORD sectionField = offsetof(CNpjPack, NodeSectionDistance);
    DWORD distance = 0;
    std::memcpy(&distance, pack + sectionField, sizeof(distance));
    size_t offset = size_t{sectionField} + distance;
    while (offset + tolapi::kNodePropertyShortSize <= packSize) {
        tolapi::CChainRecordHead chain;
        std::memcpy(&chain, pack + offset, sizeof(chain));
        // The end flag is tested before the size, because an end record is no node. The minimum
        // size also guarantees that each pass moves forward, so a zero size cannot keep the loop
        // running.
        if (chain.EndFlag != 0 || chain.Size < tolapi::kNodePropertyShortSize) return nullptr;
        // The result points into the pack and is valid only until the pack is freed.
        const auto* node = reinterpret_cast<const CNodeProperty*>(pack + offset);
        if (nodeName != nullptr && sameName(node->NodeName, nodeName)) return node;
        offset += chain.Size;
    }
    return nullptr;
}

// Every byte after the first NUL of an 8-byte password is 0.
void clearAfterTerminator(char* password, size_t size) {
    // In an 8-byte field holding "ab", length is 2 and bytes 2 to 7 are cleared; a password that
    // fills all 8 bytes has no terminator and stays as it is.
    const size_t length = strnlen(password, size);
    std::memset(password + length, 0, size - length);
}

}  // namespace

extern "C" {

// Converts a single row. On failure the result is null and *size is left untouched. The record
// comes from new, not from a CVariable block, so it needs its own delete function.
CProjectCommon* CDBCookingProjectCommon(const char* path, int* size) {
    NpjTableHandle handle = nullptr;
    if (CDBProjectCommonReadOpen(&handle, path) == 0) return nullptr;
    CProjectCommonDB row;
    if (CDBProjectCommonRecordRead(handle, &row) == 0) return nullptr;
    auto* record = new (std::nothrow) CProjectCommon;
    if (record == nullptr) return nullptr;
    CDBProjectCommonDBToBin(&row, record);
    if (size != nullptr) *size = sizeof(CProjectCommon);
    return record;
}

void CDBCookingProjectCommonDelete(CProjectCommon* record) {
    delete record;
}

void* CDBCookingSymbol(const char* path) {
    CVariable buffer(kSymbolInitialSize);
    // Holds the place of the count, which is known only after the last row. An empty table
    // therefore gives an image with count 0, not null.
    const DWORD noCount = 0;
    if (!buffer.Add(&noCount, sizeof(noCount))) {
        buffer.Free();
        return nullptr;
    }
    DWORD count = 0;
    const bool read =
        appendRows<CSymbolDB>(CDBSymbolReadOpen, CDBSymbolIsEOFRead, CDBSymbolRecordRead,
                              CDBSymbolClose, path, [&](const CSymbolDB& row) {
                                  BYTE* record = buffer.Alloc(sizeof(CSymbol));
                                  if (record == nullptr) return false;
                                  CDBSymbolDBToBin(&row, reinterpret_cast<CSymbol*>(record));
                                  ++count;
                                  return true;
                              });
    if (!read) {
        buffer.Free();
        return nullptr;
    }
    setDword(buffer, 0, count);
    return buffer.GetData();
}

void* CDBCookingAction(const char* path) {
    CVariable buffer(kActionInitialSize);
    const tolapi::CProgramACTImage noHead{};
    if (!buffer.Add(&noHead, sizeof(noHead))) {
        buffer.Free();
        return nullptr;
    }
    DWORD count = 0;
    const bool read = appendRows<CActionDB>(
        CDBActionReadOpen, CDBActionIsEOFRead, CDBActionRecordRead, CDBActionClose, path,
        [&](const CActionDB& row) {
            // Action records differ in length, so each row is asked for its own size before space
            // is taken.
            BYTE* record = buffer.Alloc(static_cast<DWORD>(GetCActionSize(&row)));
            if (record == nullptr) return false;
            CDBActionDBToBin(&row, reinterpret_cast<CAction*>(record));
            ++count;
            return true;
        });
    if (!read) {
        buffer.Free();
        return nullptr;
    }
    // The total covers the head as well as the records.
    setDword(buffer, offsetof(tolapi::CProgramACTImage, TotalSize), buffer.GetSize());
    setDword(buffer, offsetof(tolapi::CProgramACTImage, Count), count);
    return buffer.GetData();
}

void CDBCookingSymbolDelete(void* image) {
    freeImage(image);
}

void CDBCookingActionDelete(void* image) {
    freeImage(image);
}

// Null means the pack could not be built, with *size and *syncValid both 0. A returned pack may
// still carry *syncValid 0, and the caller must free it all the same.
void* CDBCookingNpjPack(const char* path, unsigned* size, const CProjectCommon* common,
                        platform::BOOL* syncValid, int shortForm) {
    if (size != nullptr) *size = 0;
    CVariable buffer(kPackInitialSize);
    bool valid = false;
    if (!buildPack(buffer, path, common, valid, shortForm)) {
        buffer.Free();
        if (syncValid != nullptr) *syncValid = 0;
        return nullptr;
    }
    if (size != nullptr) *size = buffer.GetSize();
    if (syncValid != nullptr) *syncValid = valid ? 1 : 0;
    return buffer.GetData();
}

void CDBCookingNpjPackDelete(void* pack) {
    freeImage(pack);
}

int SetS200Data(const CProjectCommon* common, const CNodeProperty* node, CS200Data* head) {
    if (common == nullptr || head == nullptr) return 0;
    head->Size = kS200DataSize;
    std::memcpy(&head->Common, common, sizeof(CProjectCommon));
    BYTE* nodePart = reinterpret_cast<BYTE*>(head) + offsetof(CS200Data, IPAdr);
    // The head from IPAdr to its end mirrors the node record from its IPAdr on, and one copy moves
    // it all. A field added or moved in one structure must be changed in the other too.
    constexpr size_t kNodePartSize = sizeof(CS200Data) - offsetof(CS200Data, IPAdr);
    if (node != nullptr) {
        std::memcpy(nodePart, reinterpret_cast<const BYTE*>(node) + offsetof(CNodeProperty, IPAdr),
                    kNodePartSize);
    } else {
        std::memset(nodePart, 0, kNodePartSize);
    }
    head->Word140 = 0;
    head->Word144 = 1;
    head->Word148 = 0;
    // An empty password in the head, as after the zero fill without a node, is replaced by the
    // project's remote password.
    if (head->Password[0] == '\0') {
        std::memcpy(head->Password, head->Common.NpjRemotePassword, sizeof(head->Password));
    }
    // Runs after the replacement, so that leftover bytes copied with the project's password are
    // cleared as well and do not leave with the head.
    clearAfterTerminator(head->Password, sizeof(head->Password));
    clearAfterTerminator(head->Common.NpjRemotePassword, sizeof(head->Common.NpjRemotePassword));
    return 1;
}

// Returns 1 on every path, so the outcome must be read from *head: null when memory ran out,
// Status kS200NotMade when a step failed, otherwise a filled head. *pack is set only in the last
// case. CDBS20XFree releases both.
int CDBS20XMake(const char* path, const char* nodeName, CS200Data** head, int* headSize,
                CNpjPack** pack, unsigned* packSize) {
    if (pack != nullptr) *pack = nullptr;
    if (packSize != nullptr) *packSize = 0;
    if (head == nullptr) return 1;
    *head = new (std::nothrow) CS200Data{};
    if (*head == nullptr) return 1;
    (*head)->Size = kS200DataSize;
    if (headSize != nullptr) *headSize = static_cast<int>(kS200DataSize);

    int commonSize = 0;
    CProjectCommon* common = CDBCookingProjectCommon(path, &commonSize);
    unsigned size = 0;
    platform::BOOL syncValid = 0;
    void* made =
        common != nullptr ? CDBCookingNpjPack(path, &size, common, &syncValid, 1) : nullptr;
    // The limit itself is excluded: a pack of exactly kNpjPackDownloadLimit bytes is refused.
    if (made != nullptr && syncValid != 0 && size < kNpjPackDownloadLimit) {
        const CNodeProperty* node = findNode(static_cast<const BYTE*>(made), size, nodeName);
        if (node != nullptr) {
            // node points into the pack, so the head must be filled before the pack can be
            // deleted.
            SetS200Data(common, node, *head);
            CDBCookingProjectCommonDelete(common);
            if (pack != nullptr) {
                *pack = static_cast<CNpjPack*>(made);
                if (packSize != nullptr) *packSize = size;
            } else {
                CDBCookingNpjPackDelete(made);
            }
            return 1;
        }
    }
    // Either pointer may be null here, depending on which step failed; both delete functions
    // accept that.
    CDBCookingNpjPackDelete(made);
    CDBCookingProjectCommonDelete(common);
    (*head)->Status = kS200NotMade;
    return 1;
}

void CDBS20XFree(CS200Data* head, CNpjPack* pack) {
    delete head;
    CDBCookingNpjPackDelete(pack);
}

// Cooks a whole short-form pack just to measure it, then frees it. When only the sync data is
// invalid, the result is 0 although *size holds the size of the built pack.
int CDBGetS201Size(const char* path, unsigned* size) {
    if (size != nullptr) *size = 0;
    int commonSize = 0;
    CProjectCommon* common = CDBCookingProjectCommon(path, &commonSize);
    if (common == nullptr) return 0;
    platform::BOOL syncValid = 0;
    void* pack = CDBCookingNpjPack(path, size, common, &syncValid, 1);
    CDBCookingProjectCommonDelete(common);
    const int result = pack != nullptr && syncValid != 0 ? 1 : 0;
    CDBCookingNpjPackDelete(pack);
    return result;
}

int CDBCheckNpjPack(const char* path) {
    planbase::CSyncScheduleTbl table;
    return table.CheckDB(path);
}

}  // extern "C"
