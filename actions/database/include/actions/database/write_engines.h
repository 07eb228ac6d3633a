// The two write engines of the database write action and the choice between them.
#pragma once

#include "actions/database/write_call.h"

#include <cstdint>

namespace actions::database {

// The store table's name and the statement that makes it.
inline constexpr const char* kStoreTable = "stocktable";
inline constexpr const char* kCreateStoreTable =
    "CREATE TABLE [stocktable] ([DataBaseN] text,[TableN] text,[DeviceN] text,[FieldN] text,"
    "[DataTypeN] text,[Data] text)";
// The end row that closes one write's rows.
inline constexpr const char* kEndRowDatabase = "_END_";
inline constexpr const char* kEndRowOther = "*";

// The direct write when DirectAccess is not 0, else the indirect write; their result unchanged.
int32_t DatabaseWork(WriteCall& call);

// Reads the devices of the mapping worksheet and adds one record per run of rows.
int32_t WriteDirect(WriteCall& call);

// Captures the devices of the mapping file's table into its store table, then sends the store
// table's rows to the server databases, oldest first.
int32_t WriteIndirect(WriteCall& call);

}  // namespace actions::database
