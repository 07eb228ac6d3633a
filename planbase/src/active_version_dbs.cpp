// The generic table handle: connection, column bindings, reading whole tables and writing rows in
// one transaction per writing.
#include "active_version_dbs.h"

#include "npj_error_box.h"

#include <strings.h>
#include <cstring>

namespace planbase {

// Moves rows between a table of the project file and the bound members of a row object, driven by
// the schema's column list. The members are bound in schema order, connect then marks which
// columns the file really has, and the SELECT, the INSERT and both exchange functions skip the
// unmarked ones in the same way, so their positions agree. Reading copies the whole table into
// memory first and isEOFRead then steps through the copies. Writing empties the table and appends
// rows inside one transaction that closeRecordset commits. An instance must be connected before
// openRead or openWrite, and the outcome of connect is held in flags, not returned.
ActiveVersionDBs::ActiveVersionDBs(const NpjTableDef& table) : m_table(table) {
    m_bindings.reserve(table.columns.size());
}

// The insert statement goes first because SQLite does not close a connection cleanly while a
// statement on it is still alive. The rollback discards a writing that was never committed, so
// destroying the object early abandons its rows.
ActiveVersionDBs::~ActiveVersionDBs() {
    m_insert.finalize();
    m_db.rollback();
    m_db.close();
}

// Pairs the member with the schema column at the same index, so the order of the bind calls
// decides which column a member receives. A surplus or wrongly typed member is not added and
// clears m_bindingValid, which no later bind sets again.
void ActiveVersionDBs::bindNext(void* member, bool fits) {
    const size_t index = m_bindings.size();
    if (index >= m_table.columns.size() || !fits) {
        m_bindingValid = false;
        return;
    }
    const NpjColumnDef& column = m_table.columns[index];
    m_bindings.push_back({0, bracketed(column.name), member, column.type});
}

// Serves Long and Bool alike, since both are held in 32 bits; the column type kept in the binding
// later decides whether the value is normalised to 0 or 1.
void ActiveVersionDBs::bind(LONG* member) {
    const size_t index = m_bindings.size();
    const bool fits =
        index < m_table.columns.size() && (m_table.columns[index].type == NpjFieldType::Long ||
                                           m_table.columns[index].type == NpjFieldType::Bool);
    bindNext(member, fits);
}

void ActiveVersionDBs::bind(SHORT* member) {
    const size_t index = m_bindings.size();
    bindNext(member,
             index < m_table.columns.size() && m_table.columns[index].type == NpjFieldType::Short);
}

void ActiveVersionDBs::bind(BYTE* member) {
    const size_t index = m_bindings.size();
    bindNext(member,
             index < m_table.columns.size() && m_table.columns[index].type == NpjFieldType::Byte);
}

void ActiveVersionDBs::bind(std::string* member) {
    const size_t index = m_bindings.size();
    bindNext(member,
             index < m_table.columns.size() && m_table.columns[index].type == NpjFieldType::Text);
}

void ActiveVersionDBs::showError(const NpjDbError& error) const {
    showDatabaseErrorBox(m_path, error);
}

void ActiveVersionDBs::connect(const char* path) {
    resetMembers();
    m_path = path != nullptr ? path : "";
    m_opened = true;
    NpjDbError error;
    if (!bindingComplete()) {
        // A table class whose members do not match the schema is a build fault; refuse the table
        // rather than exchange values through members of the wrong width.
        error.description = "column bindings do not match the table";
        m_opened = false;
        return;
    }
    if (path == nullptr || !m_db.open(m_path, error)) {
        showError(error);
        m_opened = false;
        return;
    }
    bool exists = false;
    if (!m_db.tableExists(m_table.name, exists, error)) {
        showError(error);
        m_opened = false;
        return;
    }
    // A missing quiet table leaves m_opened false but sets m_tableMissing, which openRead accepts
    // as an empty table while openWrite still refuses it. No box is shown in that case.
    if (!exists) {
        if (m_table.quiet) {
            m_tableMissing = true;
        } else {
            error.code = SQLITE_ERROR;
            error.description = "no such table: " + std::string(m_table.name);
            showError(error);
        }
        m_opened = false;
        return;
    }
    std::vector<std::string> columns;
    if (!m_db.tableColumns(m_table.name, columns, error)) {
        showError(error);
        m_opened = false;
        return;
    }
    for (size_t i = 0; i < m_bindings.size(); ++i) {
        const char* name = m_table.columns[i].name;
        for (const std::string& present : columns) {
            // SQLite column names ignore case, so the comparison does too. A column the file lacks
            // keeps bound at 0 and is left out of the statements, which lets files with fewer
            // columns be read and written.
            if (strcasecmp(present.c_str(), name) == 0) {
                m_bindings[i].bound = 1;
                break;
            }
        }
    }
}

void ActiveVersionDBs::exchangeFrom(const NpjStatement& statement, int firstColumn) {
    int column = firstColumn;
    // A null value keeps the member's default, as an unbound column does.
    for (const NpjFieldBinding& binding : m_bindings) {
        if (binding.bound == 0) continue;
        // The result column advances only for bound members. If the second of three columns is
        // absent, the third member reads from firstColumn + 1, just where the SELECT put it.
        const int at = column++;
        if (binding.type == NpjFieldType::Text) {
            statement.columnText(at, *static_cast<std::string*>(binding.value));
            continue;
        }
        int64_t value = 0;
        if (!statement.columnInt(at, value)) continue;
        switch (binding.type) {
            // The 64-bit value is narrowed to the member's width and keeps its low bits:
            // 4294967040 is stored in a Long as -256, the same 32-bit pattern.
            case NpjFieldType::Long:
                *static_cast<LONG*>(binding.value) = static_cast<LONG>(value);
                break;
            case NpjFieldType::Bool:
                *static_cast<LONG*>(binding.value) = value != 0 ? 1 : 0;
                break;
            case NpjFieldType::Short:
                *static_cast<SHORT*>(binding.value) = static_cast<SHORT>(value);
                break;
            case NpjFieldType::Byte:
                *static_cast<BYTE*>(binding.value) = static_cast<BYTE>(value);
                break;
            case NpjFieldType::Text:
                break;
        }
    }
}

// Parameters count from 1 and advance only for bound columns, matching the question marks
// openWrite generated. The first value that cannot be bound ends the exchange with false.
bool ActiveVersionDBs::exchangeTo(NpjStatement& statement) const {
    int parameter = 1;
    for (const NpjFieldBinding& binding : m_bindings) {
        if (binding.bound == 0) continue;
        bool ok = false;
        switch (binding.type) {
            case NpjFieldType::Long:
                ok = statement.bindInt(parameter, *static_cast<const LONG*>(binding.value));
                break;
            case NpjFieldType::Bool:
                ok = statement.bindInt(parameter,
                                       *static_cast<const LONG*>(binding.value) != 0 ? 1 : 0);
                break;
            case NpjFieldType::Short:
                ok = statement.bindInt(parameter, *static_cast<const SHORT*>(binding.value));
                break;
            case NpjFieldType::Byte:
                ok = statement.bindInt(parameter, *static_cast<const BYTE*>(binding.value));
                break;
            case NpjFieldType::Text:
                // The member stays unchanged until the insert has run and been reset.
                ok = statement.bindTextInPlace(parameter,
                                               *static_cast<const std::string*>(binding.value));
                break;
        }
        if (!ok) return false;
        ++parameter;
    }
    return true;
}

bool ActiveVersionDBs::openRead() {
    // This must come before the m_opened test, because connect leaves m_opened false for a missing
    // table.
    if (m_tableMissing) {
        m_reading = true;
        m_rowsRead = 0;
        return true;
    }
    if (!m_opened) return false;
    m_rowsRead = 0;
    m_position = 0;
    releaseRows();
    m_rowIds.clear();

    std::string sql = "SELECT rowid";
    for (const NpjFieldBinding& binding : m_bindings) {
        if (binding.bound == 0) continue;
        sql += ", ";
        sql += binding.name;
    }
    // SQL promises no row order without this clause; image building and row numbering by position
    // depend on a stable one.
    sql += " FROM " + GetDefaultSQL() + " ORDER BY rowid";

    NpjDbError error;
    NpjStatement select;
    if (!select.prepare(m_db, sql, error)) {
        showError(error);
        return false;
    }
    // Column 0 is the row id; the bound columns follow from 1.
    for (;;) {
        const int rc = select.step(error);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) {
            showError(error);
            releaseRows();
            m_rowIds.clear();
            return false;
        }
        // Null values leave members untouched, so without this reset a row would inherit values
        // from the row before it.
        resetMembers();
        // Pushed in step with keepRow, so that index i names the same row in both lists and
        // currentRowId can find the row to update.
        m_rowIds.push_back(select.columnInt(0));
        exchangeFrom(select, 1);
        keepRow();
    }
    resetMembers();
    m_reading = true;
    return true;
}

// Advances as well as tests. While m_rowsRead is 0 it stays on row 0; afterwards each call moves
// one row on. With two kept rows the positions are 0, 1 and then 2, which equals keptRows, so the
// rows are released and true is returned.
bool ActiveVersionDBs::isEOFRead() {
    if (m_tableMissing || !m_reading) return true;
    if (m_rowsRead == 0) {
        m_position = 0;
    } else {
        ++m_position;
    }
    if (m_position >= keptRows()) {
        closeRecordset();
        return true;
    }
    return false;
}

int64_t ActiveVersionDBs::currentRowId() const {
    return m_position < m_rowIds.size() ? m_rowIds[m_position] : -1;
}

bool ActiveVersionDBs::openWrite() {
    if (!m_opened) return false;
    NpjDbError error;
    if (!m_db.begin(error)) {
        showError(error);
        return false;
    }
    // The deletion runs inside the transaction, so a rollback brings the old rows back if
    // preparing or appending fails later.
    const std::string emptyTable = "DELETE FROM " + GetDefaultSQL();
    if (!m_db.execute(emptyTable.c_str(), error)) {
        m_db.rollback();
        showNotProjectFileBox();
        return false;
    }
    std::string columns;
    std::string values;
    for (const NpjFieldBinding& binding : m_bindings) {
        if (binding.bound == 0) continue;
        if (!columns.empty()) {
            columns += ", ";
            values += ", ";
        }
        columns += binding.name;
        values += "?";
    }
    // With two bound columns this ends in "(a, b) VALUES (?, ?)". An empty column list is not
    // valid SQL, hence the DEFAULT VALUES form when nothing is bound.
    const std::string insert =
        columns.empty()
            ? "INSERT INTO " + GetDefaultSQL() + " DEFAULT VALUES"
            : "INSERT INTO " + GetDefaultSQL() + " (" + columns + ") VALUES (" + values + ")";
    if (!m_insert.prepare(m_db, insert, error)) {
        m_db.rollback();
        showError(error);
        return false;
    }
    m_writing = true;
    m_nextId = 1;
    return true;
}

bool ActiveVersionDBs::appendRow() {
    if (!m_writing) return false;
    assignId(m_nextId++);
    NpjDbError error;
    const bool bound = exchangeTo(m_insert);
    // A failed bind skips the step and takes a code other than SQLITE_DONE, so both kinds of
    // failure share the path below.
    const int rc = bound ? m_insert.step(error) : SQLITE_MISUSE;
    // SQLite refuses new bindings on a stepped statement until it is reset, so this prepares the
    // next append, and it must happen before the row's text members change.
    m_insert.reset();
    if (rc != SQLITE_DONE) {
        if (!bound) error.description = "a value could not be bound";
        showError(error);
        m_insert.finalize();
        // One failed row undoes the whole writing, including the emptying of the table. With
        // m_writing cleared, further appends return false and closeRecordset has nothing to
        // commit.
        m_db.rollback();
        m_writing = false;
        return false;
    }
    return true;
}

// Ends either mode and does nothing when neither is active, so a second call returns true. After a
// failed commit m_writing is cleared all the same, and the destructor's rollback drops what is
// still pending.
bool ActiveVersionDBs::closeRecordset() {
    bool ok = true;
    if (m_writing) {
        m_insert.finalize();
        NpjDbError error;
        if (!m_db.commit(error)) {
            showError(error);
            ok = false;
        }
        m_writing = false;
    }
    if (m_reading) {
        releaseRows();
        m_rowIds.clear();
        m_reading = false;
    }
    return ok;
}

// Works on the row isEOFRead last stopped at; once the end was reached the row ids are gone and it
// returns false. The rows kept in memory are not changed by it.
bool ActiveVersionDBs::updateCurrent(const char* column, int64_t value) {
    const int64_t rowId = currentRowId();
    if (rowId < 0 || column == nullptr) return false;
    // Only the library's own column names reach the statement text; the values are parameters.
    const std::string sql =
        "UPDATE " + GetDefaultSQL() + " SET " + bracketed(column) + " = ?1 WHERE rowid = ?2";
    NpjDbError error;
    NpjStatement update;
    if (!update.prepare(m_db, sql, error)) {
        showError(error);
        return false;
    }
    update.bindInt(1, value);
    update.bindInt(2, rowId);
    if (update.step(error) != SQLITE_DONE) {
        showError(error);
        return false;
    }
    return true;
}

}  // namespace planbase
