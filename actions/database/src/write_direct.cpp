// The direct write: the mapping worksheet of a workbook, read in one call, gives runs of rows with
// one database and table; each run's devices are read from the node and added as one record. The
// spreadsheet program is quit on every path.
#include "actions/common/action_helpers.h"
#include "actions/database/db_results.h"
#include "actions/database/db_texts.h"
#include "actions/database/office_calls.h"
#include "actions/database/write_engines.h"


namespace actions::database {
namespace {

using automation::Variant;

// Adds one record to a database table for each run of mapping rows. run() reads the mapping and
// creates the server handle, then calls writeRun until it returns false; each completed call moves
// the row to the next run. Handle and result are shared between them: writeRun leaves its outcome
// in m_result, and closing(), the way out on a database error, deletes the handle and zeroes it so
// that run() does not delete it twice.
class DirectWrite {
public:
    explicit DirectWrite(WriteCall& call) : m_call(call) {}
    int32_t run();

private:
    // Writes the run starting at `row`; false when the write ends here.
    bool writeRun(const MappingBlock& block, int32_t& row);
    ado::Field* findField(ado::Recordset& table, const std::string& name);
    void closing(const std::string& message, int32_t result, ado::Recordset& table, TakenConnection& taken);
    std::string mapMessage(const ado::AdoError& error, const std::string& key, int32_t& result) const;

    WriteCall& m_call;
    uint32_t m_handle = 0;
    // Keeps the latest failure; a later run that succeeds does not set it back.
    int32_t m_result = kResultOk;
};

// Compares names exactly, including case. A missing field comes back as null instead of an
// exception, so the caller can log it and cancel the record.
ado::Field* DirectWrite::findField(ado::Recordset& table, const std::string& name) {
    for (int32_t i = 0; i < table.fieldCount(); ++i) {
        if (table.field(i).Name() == name) return &table.field(i);
    }
    return nullptr;
}

// Serves errors that reach writeRun's outer handler. Failures in opening the table and in Update
// are reported where they occur and do not pass through here.
std::string DirectWrite::mapMessage(const ado::AdoError& error, const std::string& key, int32_t& result) const {
    switch (error.number()) {
    case ado::kErrAuthFailed:
        result = kResultAuthenticationFailed;
        return dbText(kTextAuthenticationFailed);
    case ado::kErrItemNotFound:
        result = kResultFieldNotFound;
        return dbText(kTextFieldNotFound);
    case ado::kErrErrorsInCommand:
        result = kResultTableNotFound;
        return dbText(kTextTableNotFound);
    case ado::kErrFail:
        result = kResultDatabaseNotFound;
        return dbText(kTextDatabaseNotFound) + "( " + key + " )";
    case ado::kErrParamNotOptional:
        result = kResultParameterError;
        return dbText(kTextParameterError);
    default:
        result = kResultOtherError;
        return errLine(error.number(), error.description());
    }
}

void DirectWrite::closing(const std::string& message, int32_t result, ado::Recordset& table,
                          TakenConnection& taken) {
    m_call.log(kLogError, message);
    m_result = result;
    // The handle is deleted here because every caller of closing() ends the whole write, not just
    // this run.
    if (m_handle != 0) m_call.easy.DeleteTollanHandle(m_handle);
    m_handle = 0;
    try {
        // A pending new record has to be dropped before the table is closed. The call may fail
        // when none is pending, for instance after a failed open, and that error must not hide the
        // one just logged.
        table.CancelUpdate();
    } catch (const ado::AdoError&) {
    }
    table.Close();
    taken.release();
}

bool DirectWrite::writeRun(const MappingBlock& block, int32_t& row) {
    const DbActionParameter& p = m_call.Parameter;
    const std::string key = textOf(block.cell(row, kColumnDatabase));
    const std::string tableName = textOf(block.cell(row, kColumnTable));
    TakenConnection taken(m_call);
    ado::Recordset table;
    try {
        bool retried = false;
        for (;;) {
            // A failed take leaves no table to close, so closing() is not needed; run() deletes
            // the handle.
            if (const int32_t code = taken.take(key); code != 0) {
                m_result = code;
                return false;
            }
            try {
                // Quoted because the name comes from a worksheet cell and may hold blanks or other
                // special characters.
                table.Open(ado::quoteIdentifier(tableName), taken.connection());
                break;
            } catch (const ado::AdoError&) {
                // Only a connection that was already open before this take can be stale. If a
                // freshly opened one fails, the table itself is taken to be the cause, and retried
                // limits the loop to one repeat.
                if (p.ContinuousConnection != 0 && taken.wasOpen() && !retried) {
                    // A kept connection the database dropped: close it and open afresh once.
                    taken.dropStale();  // logs the stop line
                    retried = true;
                    continue;
                }
                closing(dbText(kTextTableNotFound) + "( " + tableName + " )", kResultTableNotFound, table, taken);
                return false;
            }
        }
        table.AddNew();
        bool failed = false;
        int32_t last = row;
        for (int32_t i = row; i <= block.rows(); ++i) {
            // A run is a block of adjacent rows. If rows 2 and 3 name the same database and table
            // and row 4 another, rows 2 and 3 form one record, last is 3 and the next run starts
            // at 4. The same pair appearing again further down starts a record of its own.
            if (i > row && (textOf(block.cell(i, kColumnDatabase)) != key ||
                            textOf(block.cell(i, kColumnTable)) != tableName)) {
                break;
            }
            last = i;
            const std::string device = textOf(block.cell(i, kColumnDevice));
            const std::string fieldName = textOf(block.cell(i, kColumnField));
            int16_t kind = 0;
            // A bad kind or an unknown field is an error in the mapping, so the whole record is
            // given up, unlike a failed device read below.
            if (!DataKindOf(block.cell(i, kColumnKind), kind)) {
                m_call.log(kLogError, dbText(kTextBadDataKind));
                m_result = kResultParameterError;
                failed = true;
                break;
            }
            ado::Field* field = findField(table, fieldName);
            if (field == nullptr) {
                m_call.log(kLogError, dbText(kTextFieldNotFound));
                m_result = kResultFieldNotFound;
                failed = true;
                break;
            }
            Variant value;
            int32_t code = 0;
            // RetryCount counts repeats after the first read: with 2, a device is read up to three
            // times.
            for (int32_t attempt = 0; attempt <= p.RetryCount; ++attempt) {
                code = ReadDeviceValue(m_call.easy, m_handle, m_call.NodeName, device, kind, value);
                if (code == 0) break;
            }
            if (code != 0) {
                m_call.log(kLogError, dbText(kTextDeviceReadError));
                m_result = code;
                // Only this field is left out. The record is still written with the others, and
                // the read code remains as the result.
                continue;
            }
            // A blank text leaves the field as AddNew made it instead of storing an empty text.
            if (kind == kKindText && textOf(value).empty()) continue;
            m_call.log(kLogInformation, "DB Write Data:" + m_call.NodeName + "," + device + "," +
                                            ValueText(value) + ",Ret=" + std::to_string(code));
            field->setValue(value);
        }
        // The node name goes in after the device values, so it replaces a mapped value if both
        // name the same field.
        if (!failed && p.WriteNodeName == kCheckOn) {
            if (ado::Field* field = findField(table, p.NodeNameField)) {
                field->setValue(Variant(m_call.NodeName));
            } else {
                m_call.log(kLogError, dbText(kTextFieldNotFound));
                m_result = kResultFieldNotFound;
                failed = true;
            }
        }
        if (!failed && p.WriteTime == kCheckOn) {
            if (ado::Field* field = findField(table, p.TimeField)) {
                // The clock is read once the devices have been read, giving one time for the whole
                // record.
                field->setValue(DateValue(m_call.clock()));
            } else {
                m_call.log(kLogError, dbText(kTextFieldNotFound));
                m_result = kResultFieldNotFound;
                failed = true;
            }
        }
        if (failed) {
            // Drops this record alone. Records of earlier runs have already been stored by their
            // own Update.
            table.CancelUpdate();
        } else {
            try {
                table.Update();
            } catch (const ado::AdoError& error) {
                // Reported with the driver's number and text; the outer handler would turn some of
                // these numbers into messages about a missing table or database.
                closing(errLine(error.number(), error.description()), kResultOtherError, table, taken);
                return false;
            }
        }
        // The table is closed while its connection is still held, because release() may close that
        // connection.
        table.Close();
        taken.release();
        row = last + 1;
        // False covers two cases, a failed record and the end of the mapping; m_result tells run()
        // which one it was.
        return !failed && row <= block.rows();
    } catch (const ado::AdoError& error) {
        int32_t result = kResultOtherError;
        const std::string message = mapMessage(error, key, result);
        closing(message, result, table, taken);
        return false;
    }
}

int32_t DirectWrite::run() {
    const DbActionParameter& p = m_call.Parameter;
    try {
        MappingBook book(m_call.spreadsheet);
        // The escapes are expanded at each write, so a name containing %D selects another workbook
        // the next day.
        const std::string path = joinPath(p.Folder, ExpandFileName(p.MappingFile, m_call.clock));
        if (GetFileAttrib(path) == kAttribUnreadable) {
            m_call.log(kLogError, dbText(kTextFileNotFound));
            return kResultParameterError;
        }
        book.open(path);
        if (!book.findSheet(p.TableName)) {
            m_call.log(kLogError, dbText(kTextSheetNotFound));
            return kResultParameterError;
        }
        const int32_t rows = book.regionRows();
        const MappingBlock block = book.block(rows);
        // Created after the mapping has been read, so the earlier returns have no handle to
        // delete.
        m_handle = m_call.easy.CreateTollanHandle();
        if (m_handle == 0) {
            m_call.log(kLogError, dbText(kTextNoServerHandle));
            return kResultNoServerHandle;
        }
        // Row 1 holds the headings. The loop has no step of its own because writeRun moves row
        // past the run it wrote. With headings alone, nothing is written and the result stays
        // kResultOk.
        for (int32_t row = 2; row <= rows;) {
            if (!writeRun(block, row)) break;
        }
        // Zero here means closing() has already deleted the handle.
        if (m_handle != 0) m_call.easy.DeleteTollanHandle(m_handle);
        m_handle = 0;
    } catch (const ado::AdoError& error) {
        // Catches errors of the spreadsheet program, such as a failed start or a workbook that
        // does not open.
        m_call.log(kLogError, errLine(error.number(), error.description()));
        m_result = kResultOtherError;
        if (m_handle != 0) m_call.easy.DeleteTollanHandle(m_handle);
        m_handle = 0;
    }
    return m_result;
}

}  // namespace

int32_t WriteDirect(WriteCall& call) {
    DirectWrite write(call);
    return write.run();
}

}  // namespace actions::database
