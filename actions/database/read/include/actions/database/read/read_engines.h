// One trigger of the database read action: its own state (the write engines' call with the key
// and the trigger's data kind), the two engines and the steps of one mapping row they share.
#pragma once

#include "actions/database/write_call.h"

#include "automation/variant.h"

#include <cstdint>
#include <string>

namespace actions::database::read {

// The key column every read table is searched by.
inline constexpr const char* kKeyField = "SEQNO";
// Run-time error 6 (Overflow): a mapping sheet of more rows than a 16-bit counter holds.
inline constexpr int32_t kErrOverflowRows = 6;
inline constexpr int32_t kMaxMappingRows = 32767;

// A trigger's state. The engines may change RecordKey for the rest of the trigger (a text key cut
// at its first NUL, a negative 16- or 32-bit key made unsigned); nothing outside the call sees it.
struct ReadCall : WriteCall {
    automation::Variant RecordKey;
    int16_t TriggerKind = 0;
};

// The read with a mapping book when DirectAccess is not 0, else with a mapping file; their result.
int32_t ReadDatabaseWork(ReadCall& call);
int32_t ReadDirect(ReadCall& call);
int32_t ReadIndirect(ReadCall& call);

// True when the text holds a double quote anywhere.
bool TableNameHasQuote(const std::string& text);

// The leading number of a text as a double: blanks, a sign, digits, one decimal point and an
// exponent, read up to the first other character; 0 when there is none.
double LeadingNumber(const std::string& text);

// One mapping row as both engines read it.
struct ReadRow {
    std::string database;
    std::string table;
    std::string device;
    std::string field;
    automation::Variant kind;
};

enum class RowEnd {
    Written,   // on with the next row
    Again,     // the same row once more (a negative key made unsigned)
    LeaveLoop  // the read ends here with the result set
};

}  // namespace actions::database::read
