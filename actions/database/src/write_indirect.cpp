// The indirect write: one trigger's values captured into the mapping file's store table, then the
// store table sent to the server databases record by record. A record's rows leave the store only
// once the record was written, so a refused record loses nothing; a bad mapping row leaves none of
// this trigger's rows behind (they are appended only when every mapping row was good).
#include "actions/common/action_helpers.h"
#include "actions/database/db_results.h"
#include "actions/database/db_texts.h"
#include "actions/database/write_engines.h"

#include <optional>
#include <vector>

namespace actions::database {
namespace {

using automation::Variant;

// Store columns by position.
constexpr int32_t kStoreDatabase = 0;
constexpr int32_t kStoreTableColumn = 1;
constexpr int32_t kStoreDevice = 2;
constexpr int32_t kStoreField = 3;
constexpr int32_t kStoreKind = 4;
constexpr int32_t kStoreData = 5;

// Each cell is held as text, because append passes plain strings to the store table and sendGroup
// turns the kind back into a number through DataKindOf.
struct StoreRow {
    std::string database, table, device, field, kind, data;
};

// A failure that ends the write through the failure exit with its message and result.
struct Exit {
    // Goes to the error log, while result becomes what run returns. capture hands its Exit back
    // through an optional; sendGroup and writeRecord throw theirs up to run.
    std::string message;
    int32_t result;
};

// Null and Empty both come out as an empty text, so code that must tell a Null cell from an empty
// one tests the Variant itself, as capture does.
std::string textOf(const Variant& value) {
    std::string text;
    if (!value.isNull() && !value.isEmpty()) value.toText(&text);
    return text;
}

// One object serves one call. run captures the mapped device values in memory, appends them with
// an end row to the store table, then sends from the head of that table, where records that an
// earlier call could not deliver may still stand and so go first.
class IndirectWrite {
public:
    explicit IndirectWrite(WriteCall& call) : m_call(call), m_taken(call) {}

    int32_t run();

private:
    void capture(std::vector<StoreRow>& rows, std::optional<Exit>& bad);
    void append(const StoreRow& row);
    void send();
    void sendGroup(bool& stopped, bool& again);
    bool writeRecord(std::vector<std::string>& rowsOfRecord);
    Exit mapError(const ado::AdoError& error) const;
    int32_t failureExit(const Exit& exit);
    void closeAll();

    WriteCall& m_call;
    ado::Connection m_mapping;  // the call's own mapping connection
    ado::Recordset m_mapTable;
    ado::Recordset m_store;
    // Opened on m_taken's connection for one table group at a time, so it has to be closed before
    // that connection is released.
    ado::Recordset m_server;
    TakenConnection m_taken;
    // 0 means that no handle is held. It goes back to 0 after each release, so that failureExit
    // cannot free the same handle twice.
    uint32_t m_handle = 0;
    std::string m_database;  // of the mapping or store row being handled
    // Keeps the last failure that did not end the call through an Exit, such as an unread device.
    // Later successes do not reset it.
    int32_t m_result = kResultOk;
};

// Translates the errors that no inner handler caught. When the mapping file itself cannot be
// opened, no row has been handled yet and the name between the parentheses stays blank.
Exit IndirectWrite::mapError(const ado::AdoError& error) const {
    switch (error.number()) {
    case ado::kErrFail:
        return {dbText(kTextDatabaseNotFound) + "( " + m_database + " )", kResultDatabaseNotFound};
    case ado::kErrParamNotOptional:
        return {dbText(kTextParameterError), kResultParameterError};
    case ado::kErrErrorsInCommand:
        return {dbText(kTextTableNotFound), kResultTableNotFound};
    case ado::kErrAuthFailed:
        return {dbText(kTextAuthenticationFailed), kResultAuthenticationFailed};
    case ado::kErrItemNotFound:
        return {dbText(kTextFieldNotFound), kResultFieldNotFound};
    default:
        return {errLine(error.number(), error.description()), kResultOtherError};
    }
}

// May be called with only some of the members open. Each recordset is closed before the connection
// it was opened on: m_server before m_taken, the store and mapping tables before m_mapping.
void IndirectWrite::closeAll() {
    // Closing calls fail quietly here: what they report changes nothing any more.
    try {
        m_server.CancelUpdate();
    } catch (const ado::AdoError&) {
    }
    m_server.Close();
    m_taken.release();
    m_store.Close();
    m_mapTable.Close();
    m_mapping.Close();
}

// Can be reached before a handle exists, for instance when the mapping table does not open, hence
// the test for 0.
int32_t IndirectWrite::failureExit(const Exit& exit) {
    m_call.log(kLogError, exit.message);
    if (m_handle != 0) m_call.easy.DeleteTollanHandle(m_handle);
    m_handle = 0;
    closeAll();
    return exit.result;
}

int32_t IndirectWrite::run() {
    const DbActionParameter& p = m_call.Parameter;
    const std::string path = joinPath(p.Folder, ExpandFileName(p.MappingFile, m_call.clock));
    // Tested before anything is opened, so this return has nothing to close.
    if (GetFileAttrib(path) == kAttribUnreadable) {
        m_call.log(kLogError, dbText(kTextFileNotFound));
        return kResultParameterError;
    }
    try {
        m_mapping.Provider = ado::kProviderJet;
        m_mapping.Open(path);
        try {
            // The name goes as a table name, never as SQL text.
            m_mapTable.Open(ado::quoteIdentifier(p.TableName), m_mapping);
        } catch (const ado::AdoError&) {
            return failureExit({dbText(kTextTableNotFound) + "( " + p.TableName + " )", kResultTableNotFound});
        }
        // A mapping table without rows gives the same result as one that cannot be opened.
        if (m_mapTable.Eof()) {
            m_call.log(kLogError, dbText(kTextTableNotFound));
            closeAll();
            return kResultTableNotFound;
        }
        m_handle = m_call.easy.CreateTollanHandle();
        // capture reads the devices through this handle, so failing to get one ends the call
        // before the store table is touched.
        if (m_handle == 0) {
            m_call.log(kLogError, dbText(kTextNoServerHandle));
            closeAll();
            return kResultNoServerHandle;
        }
        try {
            // A create that fails for another reason under the same error number shows up at the
            // Open below, which fails when the table is missing.
            m_mapping.Execute(kCreateStoreTable);
        } catch (const ado::AdoError& error) {
            if (error.number() != ado::kErrErrorsInCommand) throw;  // an existing table is fine
        }
        m_store.Open(kStoreTable, m_mapping);

        std::vector<StoreRow> rows;
        std::optional<Exit> bad;
        capture(rows, bad);
        // rows may already hold the good mapping rows that came before the bad one. Returning here
        // drops them with the vector, and records waiting from earlier calls are not sent this
        // time either.
        if (bad) {
            m_call.log(kLogError, bad->message);
            m_call.easy.DeleteTollanHandle(m_handle);
            m_handle = 0;
            closeAll();
            return bad->result;
        }
        for (const StoreRow& row : rows) append(row);
        // Closes this trigger's record. Without it, two triggers writing to the same table would
        // run together in sendGroup, and the later values would replace the earlier ones in a
        // single record.
        append({kEndRowDatabase, kEndRowOther, kEndRowOther, kEndRowOther, kEndRowOther, kEndRowOther});
        send();
    } catch (const ado::AdoError& error) {
        return failureExit(mapError(error));
    } catch (const Exit& exit) {
        return failureExit(exit);
    }
    m_call.easy.DeleteTollanHandle(m_handle);
    m_handle = 0;
    closeAll();
    return m_result;
}

// Stops at the first bad mapping row by filling bad; otherwise each mapping row adds one to three
// store rows. Two mapping rows with both the node name and the time switched on give six rows, and
// the end row from run makes seven.
void IndirectWrite::capture(std::vector<StoreRow>& rows, std::optional<Exit>& bad) {
    const DbActionParameter& p = m_call.Parameter;
    for (; !m_mapTable.Eof(); m_mapTable.MoveNext()) {
        // The kColumn constants count from 1, field() from 0.
        const Variant database = m_mapTable.field(kColumnDatabase - 1).Value();
        const Variant table = m_mapTable.field(kColumnTable - 1).Value();
        const Variant device = m_mapTable.field(kColumnDevice - 1).Value();
        const Variant field = m_mapTable.field(kColumnField - 1).Value();
        const Variant kindCell = m_mapTable.field(kColumnKind - 1).Value();
        m_database = textOf(database);
        int16_t kind = 0;
        // The order decides which message is given when several cells are Null: database, table,
        // device, field, and last the data kind.
        if (database.isNull()) {
            bad = Exit{dbText(kTextDatabaseNotFound) + "(  )", kResultDatabaseNotFound};
        } else if (table.isNull()) {
            bad = Exit{dbText(kTextTableNotFound) + "(  )", kResultTableNotFound};
        } else if (device.isNull()) {
            bad = Exit{dbText(kTextParameterError), kResultParameterError};
        } else if (field.isNull()) {
            bad = Exit{dbText(kTextFieldNotFound), kResultFieldNotFound};
        } else if (!DataKindOf(kindCell, kind)) {
            bad = Exit{dbText(kTextBadDataKind), kResultParameterError};
        }
        if (bad) return;

        StoreRow row{textOf(database), textOf(table), textOf(device), textOf(field), std::to_string(kind), {}};
        Variant value;
        int32_t code = 0;
        // RetryCount counts the repeats after the first read: 2 allows three reads, 0 still allows
        // one.
        for (int32_t attempt = 0; attempt <= p.RetryCount; ++attempt) {
            code = ReadDeviceValue(m_call.easy, m_handle, m_call.NodeName, row.device, kind, value);
            if (code == 0) break;
        }
        row.data = ValueText(value);
        // An unread device does not end the call. Its row is stored with kKindUnread, which
        // DataKindOf refuses at sending, so the record still goes out with that column left unset.
        if (code != 0) {
            m_call.log(kLogError, dbText(kTextDeviceReadError));
            m_result = code;
            row.kind = std::to_string(kKindUnread);
        } else if (!(kind == kKindText && row.data.empty())) {
            m_call.log(kLogInformation, "DB Write Data:" + m_call.NodeName + "," + row.device + "," +
                                            row.data + ",Ret=" + std::to_string(code));
        }
        rows.push_back(row);
        if (p.WriteNodeName == kCheckOn) {
            // Added for each mapping row, so when one trigger fills two tables, both records carry
            // the node name. Within one record the repeats just set the same column again.
            rows.push_back({row.database, row.table, row.device, p.NodeNameField, "12", m_call.NodeName});
        }
        if (p.WriteTime == kCheckOn) {
            // The clock is read anew for each mapping row; within a record the last reading is the
            // one written.
            rows.push_back({row.database, row.table, row.device, p.TimeField, "12",
                            ValueText(DateValue(m_call.clock()))});
        }
    }
}

// sendGroup depends on reading the rows back in the order they were appended, since only their
// sequence shows where a record stops.
void IndirectWrite::append(const StoreRow& row) {
    m_store.AddNew();
    m_store.field(kStoreDatabase).setValue(Variant(row.database));
    m_store.field(kStoreTableColumn).setValue(Variant(row.table));
    m_store.field(kStoreDevice).setValue(Variant(row.device));
    m_store.field(kStoreField).setValue(Variant(row.field));
    m_store.field(kStoreKind).setValue(Variant(row.kind));
    m_store.field(kStoreData).setValue(Variant(row.data));
    m_store.Update();
}

// Reads the current row, so the callers test Eof first.
bool isEndRow(ado::Recordset& store) {
    return textOf(store.field(kStoreDatabase).Value()) == kEndRowDatabase;
}

// Starts from the head on each pass, because written rows are deleted and the next group then
// becomes the head. It ends when the table is empty, when sendGroup reports a stop, or when an
// exception leaves it.
void IndirectWrite::send() {
    for (;;) {
        m_store.MoveFirst();
        // An end row at the head closes rows that are no longer there.
        while (!m_store.Eof() && isEndRow(m_store)) {
            m_store.Delete();
            m_store.MoveFirst();
        }
        if (m_store.Eof()) return;
        bool stopped = false;
        bool again = false;
        sendGroup(stopped, again);
        if (stopped) return;
    }
}

// Sends the table group at the head of the store table. `again`: the head changed while the
// connection was taken (a trigger run inside the wait sent it); the caller looks at it afresh.
void IndirectWrite::sendGroup(bool& stopped, bool& again) {
    // Copied before the connection is taken, because afterwards the head may be a different row.
    const std::string database = textOf(m_store.field(kStoreDatabase).Value());
    const std::string table = textOf(m_store.field(kStoreTableColumn).Value());
    m_database = database;
    bool triedStale = false;
    for (;;) {
        const int32_t code = m_taken.take(database);
        // A connection that cannot be had stops the sending without an exception: the rows stay in
        // the store and the code becomes the result of run.
        if (code != 0) {
            m_result = code;
            stopped = true;
            return;
        }
        // The wait for the connection may have run other triggers: read the head again.
        m_store.MoveFirst();
        if (m_store.Eof() || isEndRow(m_store) ||
            textOf(m_store.field(kStoreDatabase).Value()) != database ||
            textOf(m_store.field(kStoreTableColumn).Value()) != table) {
            m_taken.release();
            again = true;
            return;
        }
        try {
            m_server.Open(ado::quoteIdentifier(table), m_taken.connection());
            break;
        } catch (const ado::AdoError&) {
            // A connection kept open since an earlier use may have died, which shows only when the
            // table is opened. It is dropped and taken again once; triedStale keeps a table that
            // is really missing from looping forever.
            if (m_call.Parameter.ContinuousConnection != 0 && m_taken.wasOpen() && !triedStale) {
                m_taken.dropStale();
                triedStale = true;
                continue;
            }
            throw Exit{dbText(kTextTableNotFound) + "( " + table + " )", kResultTableNotFound};
        }
    }

    // A group also ends where the database or table changes without an end row between: one
    // trigger that fills tables A and B gives two records.
    auto belongs = [&] {
        return !m_store.Eof() && !isEndRow(m_store) &&
               textOf(m_store.field(kStoreDatabase).Value()) == database &&
               textOf(m_store.field(kStoreTableColumn).Value()) == table;
    };
    std::vector<std::string> rowsOfRecord;
    m_server.AddNew();
    while (belongs()) {
        const std::string fieldName = textOf(m_store.field(kStoreField).Value());
        int16_t kind = 0;
        const std::string kindText = textOf(m_store.field(kStoreKind).Value());
        const bool known = DataKindOf(Variant(kindText), kind);
        const Variant data = m_store.field(kStoreData).Value();
        ado::Field* target = nullptr;
        // Looking the column up with field(name) would not do the same, as that matches without
        // regard to case.
        for (int32_t i = 0; i < m_server.fieldCount(); ++i) {
            if (m_server.field(i).Name() == fieldName) {  // exact, case-sensitive
                target = &m_server.field(i);
                break;
            }
        }
        // Ends the whole send, not just this record. Records of the group written before it have
        // already left the store; this one keeps its rows, and its pending insert is cancelled
        // below.
        if (target == nullptr) {
            m_call.log(kLogError, dbText(kTextFieldNotFound));
            m_result = kResultFieldNotFound;
            stopped = true;
            break;
        }
        const bool unread = !known;  // kind -1: the device could not be read at capture
        if (!unread && !(kind == kKindText && textOf(data).empty())) target->setValue(Variant(textOf(data)));
        // Remembered because the cursor moves on while the deletion has to wait for the write.
        rowsOfRecord.push_back(m_store.Bookmark());
        m_store.MoveNext();
        if (m_store.Eof()) break;
        if (isEndRow(m_store)) {
            // The end row is removed together with the record it closes. If rows for the same
            // table follow, they are the next record and this one is written now; otherwise the
            // loop ends and the write after it takes this record.
            rowsOfRecord.push_back(m_store.Bookmark());
            m_store.MoveNext();
            if (belongs()) {
                writeRecord(rowsOfRecord);
                m_server.AddNew();
            }
        }
    }
    if (stopped) {
        m_server.CancelUpdate();
    } else {
        // At least one row is pending here: the head was checked against the group after the take,
        // so the loop ran.
        writeRecord(rowsOfRecord);
    }
    m_server.Close();
    m_taken.release();
}

// Writes the pending record, then removes its rows from the store table.
bool IndirectWrite::writeRecord(std::vector<std::string>& rowsOfRecord) {
    try {
        // A refusal is thrown with the error's own description and does not pass through mapError,
        // so the result is kResultOtherError whatever the error number.
        m_server.Update();
    } catch (const ado::AdoError& error) {
        throw Exit{errLine(error.number(), error.description()), kResultOtherError};
    }
    for (const std::string& bookmark : rowsOfRecord) {
        if (m_store.setBookmark(bookmark)) m_store.Delete();
    }
    // Emptied so that the next record of the group does not carry bookmarks of deleted rows.
    rowsOfRecord.clear();
    // Stand on the row after the record again: the head of what is left.
    m_store.MoveFirst();
    return true;
}

}  // namespace

// The object lives for this call only; what carries over to the next call is the store table in
// the mapping file.
int32_t WriteIndirect(WriteCall& call) {
    IndirectWrite write(call);
    return write.run();
}

// Any DirectAccess other than 0 selects the direct write.
int32_t DatabaseWork(WriteCall& call) {
    return call.Parameter.DirectAccess != 0 ? WriteDirect(call) : WriteIndirect(call);
}

}  // namespace actions::database
