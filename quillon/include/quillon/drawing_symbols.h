// Symbols from a node's drawing-software project: the variable file of a QMR controller panel
// (".~QMR#n" devices) and the device symbols of the screen definitions ("~DEV#" or the
// controller's notation). The byte layouts are in doc/formats/drawing-symbols.md. The parsers
// below take bytes only, so the fuzz target and the tests drive them without a server.
#pragma once

#include "quillon/export.h"
#include "quillon/symbol_files.h"

#include "tolapi/device_access_record.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon {

inline constexpr uint32_t kStringScreenSymbolsMissing = 62005;
inline constexpr uint32_t kStringUndefinedScreenSymbols = 62012;  // "%d": the undefined count

// The variable file's head: 74 bytes, the date at 10, the signature at 16.
inline constexpr size_t kQmrHeaderSize = 74;
inline constexpr size_t kQmrDateOffset = 10;
inline constexpr size_t kQmrSignatureOffset = 16;
inline constexpr const char* kQmrSignature = "SLX Symbol File";
// The longest variable name the file may hold, without its terminator.
inline constexpr size_t kQmrMaxName = 127;
// ImportQmrVariables' result for a file that cannot be opened.
inline constexpr uint32_t kQmrFileUnreadable = 4;

// The variable types (high nibble of the type byte); low nibble 2: an element index follows.
inline constexpr uint8_t kQmrBitVariable = 0x8;
inline constexpr uint8_t kQmrIntegerVariable = 0xD;
inline constexpr uint8_t kQmrRealVariable = 0x5;

struct QmrVariable {
    std::string name;
    uint8_t type = 0;     // the whole type byte
    int16_t index = -1;   // -1: no element index
    bool bad = false;     // an error record (a name of 128 bytes or more): counted, not registered
};

// True with the date when `head` is a variable file's head (74 bytes and the signature).
CORVANE_QUILLON_EXPORT bool ParseQmrHeader(const uint8_t* head, size_t size, uint32_t& date);
// The records after the head; `truncated` when the last one ran past the end of the data.
CORVANE_QUILLON_EXPORT std::vector<QmrVariable> ParseQmrRecords(const uint8_t* data, size_t size, bool& truncated);
// The symbol texts of the records in order: the name, with ".PV".. for counters, ".PT".. for
// timers and "(n)" for other elements (the function-block table of the records decides).
CORVANE_QUILLON_EXPORT std::vector<std::string> QmrSymbolTexts(const std::vector<QmrVariable>& records);

// One record of the screen-definition data.
struct ScreenSymbolRecord {
    bool device = false;        // the device-symbol form (byte 0 after the mark)
    uint16_t type = 0;          // device symbols: 0 word, 1 bit, 2..4 skipped, above word
    std::string name;
    tolapi::DEVADRSTR address{};
    uint16_t references = 0;
};
inline constexpr uint8_t kScreenRecordMark0 = 0x7F;
inline constexpr uint8_t kScreenRecordMark1 = 0x41;
// Every record that fits in the data, in order; the walk stops at the first that does not begin
// with the mark or does not fit (`truncated`).
CORVANE_QUILLON_EXPORT std::vector<ScreenSymbolRecord> WalkScreenSymbols(const uint8_t* data, size_t size,
                                                                         bool& truncated);
// The kind of a device symbol: bit 1; word 3, or 7 when bit 7 of the code's low byte is set.
CORVANE_QUILLON_EXPORT platform::WORD ScreenSymbolKind(const ScreenSymbolRecord& record);

// Slot 17: the variable file `path` as QMR symbols of the target's node (or global ones). The head
// is checked before anything changes: a file that cannot be opened shows 11498 and gives 4; one
// with another signature changes nothing and gives 0. Otherwise the node's QMR symbols are replaced.
CORVANE_QUILLON_EXPORT uint32_t ImportQmrVariables(const std::string& path, int& registered, int& errors,
                                                   const SymbolImportTarget& target);
// Slot 18: the screen-definition data as the node's screen symbols; the dates go to the node.
// Returns the number of undefined symbols (reference count 0); no data: 62005 and 0.
CORVANE_QUILLON_EXPORT uint32_t ImportScreenSymbols(const uint8_t* data, size_t size, uint32_t s1Date,
                                                    uint32_t s10002Date, int& registered, int& errors,
                                                    const SymbolImportTarget& target);

}  // namespace quillon
