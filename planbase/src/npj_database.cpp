// The sqlite3 connection and statement wrappers of the project file layer.
#include "npj_database.h"

namespace planbase {
namespace {

// How long a connection waits for another writer of the same file before it reports "busy".
constexpr int kBusyTimeoutMs = 5000;

}  // namespace

// Extended codes carry the primary code in their low byte: SQLITE_CORRUPT_VTAB is 267, and 267 &
// 0xFF is 11, SQLITE_CORRUPT.
bool NpjDbError::notAProjectFile() const {
    const int primary = code & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

NpjDatabase::~NpjDatabase() {
    close();
}

void NpjDatabase::close() {
    if (m_db == nullptr) return;
    // Statements belong to their owners, which finalize them first; a transaction still open here
    // was abandoned, and closing rolls it back.
    sqlite3_close_v2(m_db);
    // Makes a further close do nothing; openWith and the destructor both call it.
    m_db = nullptr;
}

void NpjDatabase::fillError(NpjDbError& error, int code) const {
    error.code = code;
    // The connection's message describes its latest failure, so it is used only while that failure
    // has the given code. Otherwise the general text for the code is taken.
    if (m_db != nullptr && sqlite3_extended_errcode(m_db) == code) {
        error.description = sqlite3_errmsg(m_db);
    } else {
        error.description = sqlite3_errstr(code);
    }
}

bool NpjDatabase::openWith(const std::string& path, int flags, NpjDbError& error) {
    close();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite usually hands out a connection even when the open fails. It holds the detailed error,
    // which is copied before the connection is closed.
    if (rc != SQLITE_OK) {
        error.code = db != nullptr ? sqlite3_extended_errcode(db) : rc;
        error.description = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        return false;
    }
    m_db = db;
    // From here on calls return extended codes, which is why notAProjectFile masks them.
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // The engine reads the file's header lazily; reading the schema now makes a file that is not
    // a database (or a damaged one) fail at the open, not in the middle of a table.
    NpjStatement probe;
    if (!probe.prepare(*this, "SELECT count(*) FROM sqlite_master", error) ||
        probe.step(error) != SQLITE_ROW) {
        // An unfinalized statement would keep the connection alive after sqlite3_close_v2, so the
        // probe goes first.
        probe.finalize();
        close();
        return false;
    }
    return true;
}

// The second attempt serves a file that cannot be opened for writing. A file that is no database
// would fail again, so its first error is kept. Neither attempt creates a missing file.
bool NpjDatabase::open(const std::string& path, NpjDbError& error) {
    if (openWith(path, SQLITE_OPEN_READWRITE, error)) return true;
    if (error.notAProjectFile()) return false;
    return openWith(path, SQLITE_OPEN_READONLY, error);
}

bool NpjDatabase::create(const std::string& path, NpjDbError& error) {
    return openWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error);
}

bool NpjDatabase::readOnly() const {
    // A closed database counts as read-only.
    return m_db == nullptr || sqlite3_db_readonly(m_db, "main") == 1;
}

// A missing table is a success with `exists` false; a false result means that the query itself
// failed. NOCASE matches the way SQLite compares table names.
bool NpjDatabase::tableExists(std::string_view table, bool& exists, NpjDbError& error) {
    exists = false;
    NpjStatement query;
    if (!query.prepare(*this,
                       "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 "
                       "COLLATE NOCASE",
                       error)) {
        return false;
    }
    query.bindText(1, table);
    const int rc = query.step(error);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return false;
    exists = rc == SQLITE_ROW;
    return true;
}

// An unknown table yields no rows and so succeeds with an empty list. After a failure `names` may
// hold only part of the columns.
bool NpjDatabase::tableColumns(std::string_view table, std::vector<std::string>& names,
                               NpjDbError& error) {
    names.clear();
    NpjStatement query;
    if (!query.prepare(*this, "SELECT name FROM pragma_table_info(?1)", error)) return false;
    query.bindText(1, table);
    for (;;) {
        const int rc = query.step(error);
        if (rc == SQLITE_DONE) return true;
        if (rc != SQLITE_ROW) return false;
        names.push_back(query.columnText(0));
    }
}

bool NpjDatabase::execute(const char* sql, NpjDbError& error) {
    if (m_db == nullptr) {
        error.code = SQLITE_MISUSE;
        error.description = "no database";
        return false;
    }
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        fillError(error, sqlite3_extended_errcode(m_db));
        return false;
    }
    return true;
}

bool NpjDatabase::begin(NpjDbError& error) {
    // IMMEDIATE takes the write lock now, so waiting for another writer happens here and not at
    // the first change.
    return execute("BEGIN IMMEDIATE", error);
}

bool NpjDatabase::commit(NpjDbError& error) {
    if (execute("COMMIT", error)) return true;
    // A COMMIT that fails, for example as busy, can leave the transaction open; without the
    // rollback the next begin would fail.
    rollback();
    return false;
}

void NpjDatabase::rollback() {
    // After some errors SQLite has already rolled back by itself, and another ROLLBACK would be an
    // error.
    if (inTransaction()) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool NpjDatabase::inTransaction() const {
    return m_db != nullptr && sqlite3_get_autocommit(m_db) == 0;
}

NpjStatement::~NpjStatement() {
    finalize();
}

// A statement object can be prepared again, as the old statement is finalized first. The address
// of `db` is kept for error texts in step, so the database object must stay in place while the
// statement is used. Only the first statement in `sql` is compiled.
bool NpjStatement::prepare(NpjDatabase& db, const std::string& sql, NpjDbError& error) {
    finalize();
    m_db = &db;
    if (db.raw() == nullptr) {
        error.code = SQLITE_MISUSE;
        error.description = "no database";
        return false;
    }
    const int rc =
        sqlite3_prepare_v2(db.raw(), sql.c_str(), static_cast<int>(sql.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        db.fillError(error, sqlite3_extended_errcode(db.raw()));
        m_stmt = nullptr;
        return false;
    }
    return true;
}

void NpjStatement::finalize() {
    if (m_stmt != nullptr) sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
}

bool NpjStatement::bindInt(int index, int64_t value) {
    return sqlite3_bind_int64(m_stmt, index, value) == SQLITE_OK;
}

bool NpjStatement::bindText(int index, const std::string& value) {
    return bindText(index, std::string_view(value));
}

bool NpjStatement::bindText(int index, std::string_view value) {
    // TRANSIENT makes SQLite copy the text, so the caller's view may end right after the call.
    return sqlite3_bind_text64(m_stmt, index, value.data(), value.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8) == SQLITE_OK;
}

// `error` is filled only for results other than a row or the end, and otherwise keeps its old
// content.
int NpjStatement::step(NpjDbError& error) {
    const int rc = sqlite3_step(m_stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE && m_db != nullptr) {
        m_db->fillError(error, sqlite3_extended_errcode(m_db->raw()));
    }
    return rc;
}

bool NpjStatement::bindTextInPlace(int index, const std::string& value) {
    // STATIC means that no copy is made: the string must stay alive and unchanged until the
    // parameter is bound again or the statement is finalized.
    return sqlite3_bind_text64(m_stmt, index, value.data(), value.size(), SQLITE_STATIC,
                               SQLITE_UTF8) == SQLITE_OK;
}

void NpjStatement::reset() {
    // Bindings survive a reset. The return value only repeats the failure of the last step, which
    // step has already reported.
    sqlite3_reset(m_stmt);
}

bool NpjStatement::columnInt(int column, int64_t& out) const {
    sqlite3_value* value = sqlite3_column_value(m_stmt, column);
    // A null column leaves `out` as it was, so a default set by the caller stays.
    if (sqlite3_value_type(value) == SQLITE_NULL) return false;
    out = sqlite3_value_int64(value);
    return true;
}

bool NpjStatement::columnText(int column, std::string& out) const {
    sqlite3_value* value = sqlite3_column_value(m_stmt, column);
    // The text is fetched before its byte count, because the fetch may convert the value to UTF-8
    // and change its length.
    const unsigned char* text = sqlite3_value_text(value);
    if (text == nullptr) return false;  // null (or no memory for the conversion)
    out.assign(reinterpret_cast<const char*>(text),
               static_cast<size_t>(sqlite3_value_bytes(value)));
    return true;
}

// Unlike the version with `out`, this one cannot tell null from 0.
int64_t NpjStatement::columnInt(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

std::string NpjStatement::columnText(int column) const {
    const unsigned char* text = sqlite3_column_text(m_stmt, column);
    const int bytes = sqlite3_column_bytes(m_stmt, column);
    // Null and empty text both come back as an empty string.
    if (text == nullptr || bytes <= 0) return {};
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes));
}

// Brackets let a name with spaces or a keyword stand as an identifier: ID becomes [ID].
std::string bracketed(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 2);
    out += '[';
    out += name;
    out += ']';
    return out;
}

}  // namespace planbase
