// The steps of one mapping row that the direct and the indirect read share: the connection, the
// table, the record with the key, the conversion by kind and the device write. Failures that end
// the read at once (a table that cannot be opened, any error of the layer or the office) are
// thrown and taken by the engine's error exit; what the row holds open is closed as they pass.
#pragma once

#include "actions/database/read/read_engines.h"

#include <cstdint>
#include <string>

namespace actions::database::read {

// The table of a row that cannot be opened: text 209 with the table, result 9821.
struct TableOpenFailed {
    std::string text;
};

class RowReader {
public:
    RowReader(ReadCall& call, uint32_t handle) : m_call(call), m_handle(handle) {}

    // Handles one row; `result` is set on a failure. `database` is the row's database name, for
    // the error exit's message 214.
    RowEnd read(const ReadRow& row, int32_t& result);

private:
    // Finds the key's record: false (result set, message logged) when none; `again` when the key
    // was made unsigned and the row is to be read once more.
    bool findRecord(ado::Recordset& table, int32_t& result, bool& again);
    // Converts and writes the field's value; false when the row stops (result set).
    bool writeValue(const ReadRow& row, int16_t kind, const automation::Variant& value, int32_t& result);

    ReadCall& m_call;
    uint32_t m_handle;
};

// The error exit's text and result for an error of the layer or the office (E1, E2).
std::string errorExitText(const ado::AdoError& error, const std::string& database, int32_t& result);

}  // namespace actions::database::read
