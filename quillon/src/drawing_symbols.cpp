// The variable file and screen-definition parsers, and the two imports over them.
#include "quillon/drawing_symbols.h"

#include "symbol_import.h"

#include "quillon/message_boxes.h"
#include "quillon/node_item.h"
#include "quillon/server_control.h"

#include "tolapi/name_helpers.h"
#include "tolapi/pitcher_requests.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace quillon {
namespace {

using namespace symbol_import;

// Turns two binary sources, a variable file and a block of screen-definition data, into symbols
// registered for one node. Each import first runs a parser that only fills a record vector and a
// truncated flag, then works out a name, a device text and a kind for each usable record and
// registers it through registerNamed. With a server present, an import deletes the node's earlier
// symbols of its own sort before it registers new ones. The records ahead of a cut are still
// imported, and the cut adds one error. The source's dates reach the node through setNodeDates.
constexpr platform::WORD kKindBit = 1;
constexpr platform::WORD kKindWordUnsigned = 3;
constexpr platform::WORD kKindDwordUnsigned = 7;
constexpr platform::WORD kKindFloat = 10;
constexpr uint8_t kQmrRecordMark = 0x80;
constexpr uint8_t kQmrIndexFollows = 0x2;
// Bounds the element index so that 1u << index fits the 16-bit FunctionBlock mask.
constexpr int kFunctionBlockElements = 16;
// Screen records: mark, form byte, then for device symbols type, an unused word, the name, the
// address and the reference count; the skipped types have 31 bytes after the type; the other form
// is 30 bytes from its form byte.
constexpr size_t kScreenMarkSize = 2;
constexpr size_t kScreenNameSize = 21;
constexpr size_t kScreenSkippedBody = 31;
constexpr size_t kScreenOtherBody = 30;
constexpr size_t kScreenReferenceSize = 4;

// Reads low byte first, so 34 12 gives 0x1234. The caller must have checked that two bytes are
// there.
uint16_t word(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint8_t highNibble(uint8_t type) {
    return static_cast<uint8_t>(type >> 4);
}

bool knownVariableType(uint8_t type) {
    const uint8_t high = highNibble(type);
    return high == kQmrBitVariable || high == kQmrIntegerVariable || high == kQmrRealVariable;
}

// One entry of the function-block table: which kinds of members and which elements a name has.
struct FunctionBlock {
    std::string name;
    bool bitMembers = false;
    bool otherMembers = false;
    // Bit n is set once a record of this name with index n has been seen.
    uint16_t mask = 0;
};

// The pointer goes into the vector, so it holds only until the next block is added.
const FunctionBlock* findBlock(const std::vector<FunctionBlock>& blocks, const std::string& name) {
    for (const FunctionBlock& block : blocks)
        if (block.name == name) return &block;
    return nullptr;
}

// Picks a member name when the block has both bit and other members and its mask matches a known
// set; otherwise the index is written in brackets, such as "(3)". 0x77 is indices 0-2 and 4-6,
// 0x7F adds index 3, and 0x4B is 0, 1, 3 and 6, which is why the timer table is empty at 2, 4 and
// 5. In a matched block an index past the table gives no suffix.
std::string elementSuffix(const FunctionBlock* block, int index) {
    static constexpr const char* kCounter[] = {".PV", ".CV", ".R", ".UP", ".QU", ".QD", ".Q"};
    static constexpr const char* kTimer[] = {".PT", ".ET", "", ".TI", "", "", ".Q"};
    if (block != nullptr && block->bitMembers && block->otherMembers) {
        if (block->mask == 0x77 || block->mask == 0x7F)
            return index < static_cast<int>(std::size(kCounter)) ? kCounter[index] : "";
        if (block->mask == 0x4B) return index < static_cast<int>(std::size(kTimer)) ? kTimer[index] : "";
    }
    char text[16];
    std::snprintf(text, sizeof text, "(%d)", index);
    return text;
}

bool registerNamed(const SymbolImportTarget& target, platform::DWORD ip, const std::string& name,
                   const std::string& device, platform::WORD kind) {
    return registerSymbol(target, makeSymbol(ip, name, device, kind, target.samplingTime));
}

// The node's dates changed through the server's node table, as every other change of a node.
void setNodeDates(CNodeItem& node, const std::function<void(CNodeItem&)>& change) {
    // Only the copy is edited here; the node itself changes through Update.
    CNodeItem edited(node);
    change(edited);
    node.Update(edited);
}

}  // namespace

// Writes date only when it returns true; short data or a wrong signature leaves it as it was.
bool ParseQmrHeader(const uint8_t* head, size_t size, uint32_t& date) {
    if (head == nullptr || size < kQmrHeaderSize) return false;
    if (std::memcmp(head + kQmrSignatureOffset, kQmrSignature, std::strlen(kQmrSignature)) != 0) return false;
    const uint8_t* p = head + kQmrDateOffset;
    // Low byte first: 78 56 34 12 gives 0x12345678. Each byte is widened before the shift so that
    // a high top byte never lands in an int's sign bit.
    date = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
    return true;
}

// Reads records of mark, type, an optional two-byte index and a zero-terminated name. With 2 in
// the type's low four bits, the bytes 03 00 41 00 after the type give index 3 and name "A". A cut
// record is dropped and sets truncated; the complete ones before it are returned.
std::vector<QmrVariable> ParseQmrRecords(const uint8_t* data, size_t size, bool& truncated) {
    std::vector<QmrVariable> records;
    truncated = false;
    size_t pos = 0;
    while (pos < size) {
        // Zero bytes between records are padding.
        if (data[pos] == 0) {
            ++pos;
            continue;
        }
        if (data[pos] != kQmrRecordMark || pos + 1 >= size || !knownVariableType(data[pos + 1])) {
            // A mark with nothing after it is a cut record; anything else simply ends the records.
            truncated = data[pos] == kQmrRecordMark && pos + 1 >= size;
            break;
        }
        QmrVariable record;
        record.type = data[pos + 1];
        pos += 2;
        if ((record.type & 0x0F) == kQmrIndexFollows) {
            // pos cannot be past size here, because the type byte was checked to exist, so the
            // subtraction does not wrap.
            if (size - pos < 2) {
                truncated = true;
                break;
            }
            // The signed cast makes FF FF into -1, and QmrSymbolTexts adds no suffix to a negative
            // index.
            record.index = static_cast<int16_t>(word(data + pos));
            pos += 2;
        }
        const void* end = std::memchr(data + pos, 0, size - pos);
        if (end == nullptr) {
            truncated = true;
            break;
        }
        const size_t length = static_cast<const uint8_t*>(end) - (data + pos);
        // The name must fit the 128-byte buffer with its terminator; a longer one is an error.
        record.bad = length > kQmrMaxName;
        if (!record.bad) record.name.assign(reinterpret_cast<const char*>(data + pos), length);
        // Moves on by the real length even for an overlong name, so the next record is still
        // found. The bad record is kept too, and ImportQmrVariables counts it as an error.
        pos += length + 1;
        records.push_back(std::move(record));
    }
    return records;
}

// Needs two passes, because a suffix depends on the full set of indices a name has anywhere in the
// file. Indices 0, 1, 3 and 6 of "T" give 1 + 2 + 8 + 64 = 0x4B, so with mixed members index 3
// becomes "T.TI", and without them "T(3)". The result has one text per record in the same order,
// which the import relies on when it pairs them.
std::vector<std::string> QmrSymbolTexts(const std::vector<QmrVariable>& records) {
    std::vector<FunctionBlock> blocks;
    for (const QmrVariable& record : records) {
        if (record.bad || record.index < 0 || record.index >= kFunctionBlockElements) continue;
        // The pointer is looked up afresh for each record, since emplace_back may move the blocks.
        FunctionBlock* block = const_cast<FunctionBlock*>(findBlock(blocks, record.name));
        if (block == nullptr) block = &blocks.emplace_back(FunctionBlock{record.name});
        (highNibble(record.type) == kQmrBitVariable ? block->bitMembers : block->otherMembers) = true;
        block->mask = static_cast<uint16_t>(block->mask | (1u << record.index));
    }
    std::vector<std::string> texts;
    texts.reserve(records.size());
    for (const QmrVariable& record : records) {
        std::string text = record.name;
        if (!record.bad && record.index >= 0) text += elementSuffix(findBlock(blocks, record.name), record.index);
        texts.push_back(std::move(text));
    }
    return texts;
}

// Steps from mark to mark and returns the records that fit completely. A device symbol takes 2 + 1
// + 2 + 29 = 34 bytes plus 4 for each reference, so 46 with three references. Bytes that are not a
// mark end the walk without setting truncated.
std::vector<ScreenSymbolRecord> WalkScreenSymbols(const uint8_t* data, size_t size, bool& truncated) {
    std::vector<ScreenSymbolRecord> records;
    truncated = false;
    size_t pos = 0;
    // Every skip is checked against what is left: a record that does not fit ends the walk.
    auto take = [&](size_t bytes) {
        if (size - pos < bytes) {
            truncated = true;
            return false;
        }
        pos += bytes;
        return true;
    };
    while (data != nullptr && size - pos >= kScreenMarkSize && data[pos] == kScreenRecordMark0 &&
           data[pos + 1] == kScreenRecordMark1) {
        // A mark without its form byte is a cut record, and reading the form byte would run past
        // the data.
        if (size - pos == kScreenMarkSize) {
            truncated = true;
            break;
        }
        const size_t start = pos;
        ScreenSymbolRecord record;
        record.device = data[pos + kScreenMarkSize] == 0;
        pos += kScreenMarkSize;
        if (record.device) {
            // Takes the form byte and the type together, so the type is the word just behind pos.
            if (!take(1 + 2)) break;
            record.type = word(data + pos - 2);
            // These types go straight on to the next mark: no name, address or reference table is
            // read for them.
            if (record.type >= 2 && record.type <= 4) {
                if (!take(kScreenSkippedBody)) break;
                records.push_back(record);
                continue;
            }
            if (!take(2 + kScreenNameSize + 4 + 2)) break;
            const uint8_t* name = data + start + kScreenMarkSize + 1 + 2 + 2;
            // A name that fills all 21 bytes has no terminator, so the length is bounded by the
            // field.
            record.name.assign(reinterpret_cast<const char*>(name), strnlen(reinterpret_cast<const char*>(name), kScreenNameSize));
            record.address.devCode = word(name + kScreenNameSize);
            record.address.address = word(name + kScreenNameSize + 2);
            record.references = word(name + kScreenNameSize + 4);
        } else {
            if (!take(kScreenOtherBody + 2)) break;
            record.references = word(data + pos - 2);
        }
        // The reference entries are skipped unread, and only their count is kept. A record whose
        // entries are cut off is not added.
        if (!take(static_cast<size_t>(record.references) * kScreenReferenceSize)) break;
        records.push_back(std::move(record));
    }
    return records;
}

// Type 1 is a bit. For type 0 the 0x80 bit of the device code decides: 0x00A0 gives the double
// word, 0x0020 the word. Any other type is a word.
platform::WORD ScreenSymbolKind(const ScreenSymbolRecord& record) {
    if (record.type == 1) return kKindBit;
    if (record.type == 0 && (record.address.devCode & 0x80) != 0) return kKindDwordUnsigned;
    return kKindWordUnsigned;
}

// Returns kQmrFileUnreadable when the file cannot be read and 0 otherwise, even if records failed.
// registered and errors are added to, not reset.
uint32_t ImportQmrVariables(const std::string& path, int& registered, int& errors, const SymbolImportTarget& target) {
    std::string content;
    if (!readWhole(path, content)) {
        ErrorBox(kStringSymbolFileOpenFailed, path);
        return kQmrFileUnreadable;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(content.data());
    // The head first: a file that is no variable file leaves the node's symbols alone.
    uint32_t date = 0;
    if (!ParseQmrHeader(bytes, content.size(), date)) {
        if (target.refreshViews) target.refreshViews();
        return 0;
    }
    const platform::DWORD ip = targetIp(target);
    if (target.server != nullptr) target.server->DeleteQMRSymbol(ip);
    bool truncated = false;
    // The header check has already proved that size is at least kQmrHeaderSize, so this
    // subtraction cannot wrap.
    const std::vector<QmrVariable> records =
        ParseQmrRecords(bytes + kQmrHeaderSize, content.size() - kQmrHeaderSize, truncated);
    const std::vector<std::string> texts = QmrSymbolTexts(records);
    // Advances only after a successful registration, so device numbers have no gaps: if the second
    // of three records fails, the others get ~QMR#1 and ~QMR#2.
    long running = 1;
    int added = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const std::string name = records[i].bad ? std::string() : checkedName(texts[i]);
        if (name.empty()) {
            ++errors;
            continue;
        }
        char deviceText[32];
        std::snprintf(deviceText, sizeof deviceText, "~QMR#%ld", running);
        const std::string device = checkedDevice(deviceText);
        if (device.empty()) {
            ++errors;
            continue;
        }
        // Bit and integer variables share the double word kind; only real ones become float.
        const platform::WORD kind = highNibble(records[i].type) == kQmrRealVariable ? kKindFloat : kKindDwordUnsigned;
        if (!registerNamed(target, ip, name, device, kind)) {
            ++errors;
            continue;
        }
        ++added;
        ++running;
    }
    if (truncated) ++errors;
    registered += added;
    // The node keeps its old date when no symbol was added.
    if (added > 0 && target.node != nullptr)
        setNodeDates(*target.node, [date](CNodeItem& node) { node.row.S100Date = static_cast<planbase::LONG>(date); });
    if (target.refreshViews) target.refreshViews();
    return 0;
}

// Returns how many records have a reference count of 0, apart from device types 2 to 4, which are
// passed over. Records that are not device symbols are counted here but never registered.
uint32_t ImportScreenSymbols(const uint8_t* data, size_t size, uint32_t s1Date, uint32_t s10002Date, int& registered,
                             int& errors, const SymbolImportTarget& target) {
    if (data == nullptr || size == 0) {
        ErrorBox(kStringScreenSymbolsMissing);
        return 0;
    }
    const platform::DWORD ip = targetIp(target);
    if (target.server != nullptr) target.server->DeleteS1Symbol(ip);
    const platform::DWORD plcType = target.node != nullptr ? static_cast<platform::DWORD>(target.node->row.PLCType) : 0;
    uint32_t undefined = 0;
    bool truncated = false;
    for (ScreenSymbolRecord& record : WalkScreenSymbols(data, size, truncated)) {
        if (!record.device) {
            if (record.references == 0) ++undefined;
            continue;
        }
        if (record.type >= 2 && record.type <= 4) continue;
        const std::string name = checkedName(record.name);
        if (name.empty()) {
            ++errors;
            continue;
        }
        const platform::WORD kind = ScreenSymbolKind(record);
        char text[40] = {};
        tolapi::CPitcCncSvr* pitcher = target.server != nullptr ? target.server->GetPitcher() : nullptr;
        // Without a pitcher, or when it cannot convert the address, the raw numbers form the
        // device: code 0x90 and address 0x1f give "~DEV#0090001f".
        if (pitcher == nullptr || !pitcher->DevAdrToStr(text, sizeof text, &record.address, plcType, kind))
            std::snprintf(text, sizeof text, "~DEV#%04x%04x", record.address.devCode, record.address.address);
        const std::string device = checkedDevice(text);
        // The two counts are independent: an unusable device on an unreferenced symbol raises both
        // errors and undefined.
        if (device.empty()) ++errors;
        if (record.references == 0) {
            ++undefined;
        } else if (!device.empty()) {
            if (registerNamed(target, ip, name, device, kind))
                ++registered;
            else
                ++errors;
        }
    }
    if (truncated) ++errors;
    if (target.refreshViews) target.refreshViews();
    // Unlike the variable import, this stores the dates even if nothing was registered.
    if (target.node != nullptr) {
        setNodeDates(*target.node, [s1Date, s10002Date](CNodeItem& node) {
            node.row.S1Date = static_cast<planbase::LONG>(s1Date);
            node.row.S10002Date = static_cast<planbase::LONG>(s10002Date);
        });
    }
    return undefined;
}

}  // namespace quillon
