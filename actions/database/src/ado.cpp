// The ADO-shaped Connection and Recordset over unixODBC (see ado.h). A table open is a SELECT of
// the quoted table name in row-key order (SQLite's rowid, PostgreSQL's ctid), fetched as the
// cursor moves; a new record is one INSERT of the fields set; Delete removes by the row key.
#include "actions/database/ado.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>

namespace actions::database::ado {

// Connects through ODBC and reads tables row by row, turning driver errors into AdoError. A
// connection's ODBC handle is shared with the recordsets opened on it, so it is freed only when
// the last holder lets go, and closing the connection shows in all of them through the connected
// flag. Opening a recordset reads just the columns and marks the rows as pending; the first use of
// a value, key or move runs the query, and later moves fetch pages that continue after the last
// row key. Adding a record fills the same fields, which Update then sends as an INSERT.
struct ConnectionHandle {
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    Dbms dbms = Dbms::Other;

    ~ConnectionHandle() {
        if (connected) SQLDisconnect(dbc);
        if (dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    }
};

namespace {

// The longest page a read asks for as the cursor moves on.
constexpr int32_t kLargestPage = 1024;

// Made once per process at the first call and kept until it ends; the static's initialisation is
// thread-safe. If the allocation fails, the null handle stays for good and connect reports it on
// each attempt.
SQLHENV environment() {
    static SQLHENV env = [] {
        SQLHENV made = SQL_NULL_HENV;
        if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &made))) {
            // The ODBC version must be set before a connection handle can be allocated from the
            // environment.
            SQLSetEnvAttr(made, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        }
        return made;
    }();
    return env;
}

// The first diagnostic of a handle as an AdoError.
AdoError diagnostic(SQLSMALLINT type, SQLHANDLE handle, bool connecting) {
    // Five characters of SQLSTATE and the closing NUL.
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLCHAR message[1024] = {0};
    SQLSMALLINT length = 0;
    // A failed call may leave no diagnostic record; the caller still gets an error with a general
    // number.
    if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length))) {
        return AdoError(kErrErrorsOccurred, "Unspecified error");
    }
    std::string text(reinterpret_cast<char*>(message));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    const std::string sqlState(reinterpret_cast<char*>(state));
    return AdoError(errorNumberFor(sqlState, native, text, connecting), text, sqlState);
}

// SQL_NO_DATA does not count as success here and would throw. Callers for which "no rows" is a
// normal outcome test for it before they call this.
void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, bool connecting = false) {
    if (!SQL_SUCCEEDED(rc)) throw diagnostic(type, handle, connecting);
}

bool equalsNoCase(const std::string& a, const std::string& b) {
    // The sizes are compared first because std::equal reads as many bytes of b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char gives for bytes
               // above 127.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// SQL_BIGINT is left to isNumberType: its values may not fit the 32-bit integer that readRow makes
// of these types.
bool isIntegerType(SQLSMALLINT type) {
    return type == SQL_INTEGER || type == SQL_SMALLINT || type == SQL_TINYINT || type == SQL_BIT;
}

bool isNumberType(SQLSMALLINT type) {
    return type == SQL_BIGINT || type == SQL_DOUBLE || type == SQL_FLOAT || type == SQL_REAL ||
           type == SQL_NUMERIC || type == SQL_DECIMAL;
}

// The whole text must be the number: "12" passes, while "12.5", " 12" and "" fail, as does a
// number beyond 64 bits.
bool parseWhole(const std::string& text, int64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// A value as the text bound for a parameter: dates as ISO date and time, numbers in their
// shortest form, texts as they are.
std::string parameterText(const automation::Variant& value) {
    if (value.type() == automation::VarType::Date) {
        const automation::DateParts parts = automation::splitDate(value.asDate());
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", parts.year, parts.month,
                      parts.day, parts.hour, parts.minute,
                      static_cast<int>(std::lround(parts.second)));
        return text;
    }
    std::string text;
    // Null does not come here: bind sends it as SQL NULL without asking for a text.
    if (value.toText(&text) != automation::S_OK) {
        throw AdoError(kErrCantConvertValue, "The value cannot be converted to text.");
    }
    return text;
}

}  // namespace

// One ODBC statement with the texts of its bound parameters.
struct Recordset::Statement {
    // ODBC keeps the addresses given to SQLBindParameter and reads them at execution. The texts
    // and lengths therefore live beside the handle and must not be changed or resized between bind
    // and execute.
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    std::vector<std::string> texts;
    std::vector<SQLLEN> lengths;

    explicit Statement(SQLHDBC dbc) {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) {
            // No statement handle exists yet, so the reason is read from the connection handle.
            throw diagnostic(SQL_HANDLE_DBC, dbc, false);
        }
    }
    ~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, stmt); }
    // Throws only when rc is a failure; on success it does nothing, so calls are simply wrapped in
    // it.
    void fail(SQLRETURN rc) const { check(rc, SQL_HANDLE_STMT, stmt); }

    // Binds the values in order, each as text with the SQL type given (Null as SQL NULL).
    void bind(const std::vector<automation::Variant>& values, const std::vector<SQLSMALLINT>& types,
              const std::vector<SQLULEN>& sizes, const std::vector<SQLSMALLINT>& decimals) {
        // Both lists get their full size before the loop: growing them inside it could move texts
        // and lengths whose addresses are already bound.
        texts.assign(values.size(), {});
        lengths.assign(values.size(), 0);
        for (size_t i = 0; i < values.size(); ++i) {
            if (values[i].isNull()) {
                lengths[i] = SQL_NULL_DATA;
            } else {
                texts[i] = parameterText(values[i]);
                lengths[i] = static_cast<SQLLEN>(texts[i].size());
            }
            // At least one more than the text's length, whatever size the caller gives: "abc" with
            // size 0 is declared as 4, and an empty text as 1, never 0.
            const SQLULEN size = std::max<SQLULEN>(sizes[i], texts[i].size() + 1);
            // ODBC numbers parameters from 1, the lists from 0.
            fail(SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                                  types[i], size, decimals[i], texts[i].data(),
                                  static_cast<SQLLEN>(texts[i].size()), &lengths[i]));
        }
    }
};

// ---- Connection ----

Connection::Connection() = default;
Connection::~Connection() = default;

void Connection::Open(const std::string& source, const std::string& user, const std::string& password) {
    if (isOpen()) throw AdoError(kErrObjectOpen, "Operation is not allowed when the object is open.");
    connect(source, user, password);
}

// Picks one of three ways: a mapping file when the provider is kProviderJet, a data source name
// when source is given, else the ConnectionString as it stands. The new handle reaches m_handle
// only at the end, so a throw on the way leaves the connection closed and frees what was
// allocated.
void Connection::connect(const std::string& source, const std::string& user,
                         const std::string& password) {
    auto handle = std::make_shared<ConnectionHandle>();
    SQLHENV env = environment();
    if (env == SQL_NULL_HENV || !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &handle->dbc))) {
        throw AdoError(kErrFail, "The ODBC driver manager cannot be used.");
    }
    // Must be set before connecting to have effect. A negative timeout is raised to 0, which ODBC
    // takes as no time limit.
    SQLSetConnectAttr(handle->dbc, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(std::max(ConnectionTimeout, 0))), 0);
    SQLRETURN rc;
    if (Provider == kProviderJet) {
        const std::string path = source.empty() ? ConnectionString : source;
        // With an error code the check does not throw; a path that cannot be examined counts as
        // not found.
        std::error_code ec;
        if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
            throw AdoError(kErrFail, "Could not find file '" + path + "'.");
        }
        if (path.find_first_of(";{}") != std::string::npos) {
            // The SQLite3 driver reads no braces: such a path could add attributes.
            throw AdoError(kErrFail, "The mapping file's path holds a character the driver cannot take: '" + path + "'.");
        }
        // NoCreat keeps SQLite from making an empty database, should the file vanish after the
        // check above.
        const std::string text = odbcConnectionString(
            {{"Driver", kMappingFileDriver}, {"Database", path}, {"NoCreat", "1"}});
        SQLCHAR out[1024];
        SQLSMALLINT outLength = 0;
        rc = SQLDriverConnect(handle->dbc, nullptr, (SQLCHAR*)text.c_str(), SQL_NTS, out, sizeof out,
                              &outLength, SQL_DRIVER_NOPROMPT);
    } else if (!source.empty()) {
        // A data source name: name, user and password go apart, none is parsed as attributes.
        rc = SQLConnect(handle->dbc, (SQLCHAR*)source.c_str(), SQL_NTS, (SQLCHAR*)user.c_str(), SQL_NTS,
                        (SQLCHAR*)password.c_str(), SQL_NTS);
    } else {
        SQLCHAR out[1024];
        SQLSMALLINT outLength = 0;
        rc = SQLDriverConnect(handle->dbc, nullptr, (SQLCHAR*)ConnectionString.c_str(), SQL_NTS, out,
                              sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
    }
    check(rc, SQL_HANDLE_DBC, handle->dbc, true);
    // Set only after success, since the handle's destructor disconnects on this flag.
    handle->connected = true;
    SQLCHAR name[128] = {0};
    SQLSMALLINT nameLength = 0;
    // The result is not checked: without a name the database counts as Dbms::Other, for which
    // paging, Find, Delete and bookmarks by row key are not available.
    SQLGetInfo(handle->dbc, SQL_DBMS_NAME, name, sizeof name, &nameLength);
    const std::string dbmsName(reinterpret_cast<char*>(name));
    if (equalsNoCase(dbmsName, "SQLite")) {
        handle->dbms = Dbms::SQLite;
    } else if (equalsNoCase(dbmsName, "PostgreSQL")) {
        handle->dbms = Dbms::PostgreSQL;
    }
    m_handle = std::move(handle);
}

void Connection::Close() {
    if (!m_handle) return;
    if (m_handle->connected) {
        SQLDisconnect(m_handle->dbc);
        // Recordsets may still hold this handle; the cleared flag makes their requireOpen throw.
        m_handle->connected = false;
    }
    m_handle.reset();
}

// Tells only what this side knows. A connection ended by the server still counts as open until a
// statement on it fails.
bool Connection::isOpen() const {
    return m_handle && m_handle->connected;
}

Dbms Connection::dbms() const {
    return m_handle ? m_handle->dbms : Dbms::Other;
}

void Connection::Execute(const std::string& statement) {
    if (!isOpen()) throw AdoError(kErrObjectClosed, "Operation is not allowed when the object is closed.");
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    check(SQLAllocHandle(SQL_HANDLE_STMT, m_handle->dbc, &stmt), SQL_HANDLE_DBC, m_handle->dbc);
    const SQLRETURN rc = SQLExecDirect(stmt, (SQLCHAR*)statement.c_str(), SQL_NTS);
    // SQL_NO_DATA is accepted: an UPDATE or DELETE that touches no row returns it.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
        // The diagnostic belongs to the statement handle, so it is read before the handle is
        // freed.
        AdoError error = diagnostic(SQL_HANDLE_STMT, stmt, false);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        throw error;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

std::vector<std::string> Connection::tableNames() {
    if (!isOpen()) throw AdoError(kErrObjectClosed, "Operation is not allowed when the object is closed.");
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    check(SQLAllocHandle(SQL_HANDLE_STMT, m_handle->dbc, &stmt), SQL_HANDLE_DBC, m_handle->dbc);
    std::vector<std::string> names;
    // The type "TABLE" leaves out views and system tables.
    SQLRETURN rc = SQLTables(stmt, nullptr, 0, nullptr, 0, nullptr, 0, (SQLCHAR*)"TABLE", SQL_NTS);
    while (SQL_SUCCEEDED(rc)) {
        rc = SQLFetch(stmt);
        if (!SQL_SUCCEEDED(rc)) break;
        SQLCHAR name[512] = {0};
        SQLLEN length = 0;
        // Column 3 of the SQLTables result is the table name.
        if (SQL_SUCCEEDED(SQLGetData(stmt, 3, SQL_C_CHAR, name, sizeof name, &length)) &&
            length != SQL_NULL_DATA) {
            names.emplace_back(reinterpret_cast<char*>(name));
        }
    }
    // SQL_NO_DATA is the normal end of the list; anything else is a failure of SQLTables or of a
    // fetch.
    if (rc != SQL_NO_DATA) {
        AdoError error = diagnostic(SQL_HANDLE_STMT, stmt, false);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        throw error;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return names;
}

// ---- Field ----

const automation::Variant& Field::Value() const {
    // A row not read yet is read when its values are first asked for (never while adding).
    if (m_owner != nullptr && m_owner->m_pending && !m_owner->m_adding) m_owner->materialize();
    // The reference points into the field: a later move or AddNew changes what it shows, and
    // closing the recordset ends it.
    return m_value;
}

// Allowed only between AddNew and Update or CancelUpdate; a row that was read cannot be edited.
void Field::setValue(const automation::Variant& value) {
    if (m_owner == nullptr || !m_owner->m_adding) {
        throw AdoError(kErrNoCurrentRecord, "Either BOF or EOF is True, or the current record has been deleted.");
    }
    m_value = value.deref();
    // Empty counts as not set, so Update leaves the column out and the database's default applies.
    // Null is different: it is sent as SQL NULL.
    m_set = !m_value.isEmpty();
}

// ---- Recordset ----

Recordset::Recordset() = default;
Recordset::~Recordset() = default;

// The recordset can be open itself while its connection was closed under it, hence the check of
// the shared handle's flag.
void Recordset::requireOpen() const {
    if (!m_open || !m_connection || !m_connection->connected) {
        throw AdoError(kErrObjectClosed, "Operation is not allowed when the object is closed.");
    }
}

// Puts the row key in column 1 and the table's own columns from 2 on, which Open and readRow count
// on. For a table T in SQLite the text is SELECT "T".rowid, "T".* FROM "T", left open at the end
// so that callers can append a condition and an order.
std::string Recordset::keySelect() const {
    const std::string table = quoteIdentifier(m_table);
    switch (m_connection->dbms) {
    case Dbms::SQLite:
        return "SELECT " + table + ".rowid, " + table + ".* FROM " + table;
    case Dbms::PostgreSQL:
        return "SELECT " + table + ".ctid::text, " + table + ".* FROM " + table;
    case Dbms::Other:
        break;
    }
    // A NULL stands in for the key to keep the column positions; the row key then stays empty.
    return "SELECT NULL, " + table + ".* FROM " + table;
}

std::string Recordset::keyColumn() const {
    const std::string table = quoteIdentifier(m_table);
    return m_connection->dbms == Dbms::SQLite ? table + ".rowid" : table + ".ctid";
}

// Keys travel as text. SQLite converts such a parameter when it compares it with rowid; PostgreSQL
// needs the cast to compare with ctid.
std::string Recordset::keyCast() const {
    return m_connection->dbms == Dbms::SQLite ? "?" : "?::tid";
}

// The cursor and lock arguments are ignored: the way of reading is the same for any of them.
void Recordset::Open(const std::string& source, Connection& connection, int32_t, int32_t,
                     int32_t options) {
    if (m_open) throw AdoError(kErrObjectOpen, "Operation is not allowed when the object is open.");
    if (!connection.isOpen()) {
        throw AdoError(kErrObjectClosed, "Operation is not allowed when the object is closed.");
    }
    if (options != adCmdTable) throw AdoError(kErrErrorsInCommand, "Only tables can be opened.");
    m_connection = connection.handle();
    m_table = unquoteIdentifier(source);
    // Set before the columns are read because execute requires an open recordset; on an error
    // Close takes it back.
    m_open = true;
    try {
        // The columns, from a read of no rows (the first column is the row key).
        Statement describe(m_connection->dbc);
        const std::string text = keySelect() + " WHERE 1 = 0";
        describe.fail(SQLExecDirect(describe.stmt, (SQLCHAR*)text.c_str(), SQL_NTS));
        SQLSMALLINT columns = 0;
        describe.fail(SQLNumResultCols(describe.stmt, &columns));
        m_fields.clear();
        // Column 1 is the row key and gets no field, so field 0 is column 2.
        for (SQLSMALLINT c = 2; c <= columns; ++c) {
            SQLCHAR name[512] = {0};
            SQLSMALLINT nameLength = 0;
            SQLSMALLINT type = 0;
            SQLULEN size = 0;
            SQLSMALLINT decimals = 0;
            SQLSMALLINT nullable = 0;
            describe.fail(SQLDescribeCol(describe.stmt, static_cast<SQLUSMALLINT>(c), name, sizeof name,
                                         &nameLength, &type, &size, &decimals, &nullable));
            Field field;
            field.m_owner = this;
            field.m_name = reinterpret_cast<char*>(name);
            field.m_sqlType = type;
            field.m_columnSize = size;
            field.m_decimals = decimals;
            m_fields.push_back(std::move(field));
        }
        // Fields keep a plain pointer to this recordset, so it must stay at its address while it
        // is open.
        for (Field& field : m_fields) field.m_owner = this;
        // Only marks the read as pending; no row is fetched yet.
        execute("", {});
    } catch (...) {
        Close();
        throw;
    }
}

// The cursor and the prepared inserts go before the connection is released, because their
// statement handles belong to it. A record still being added is dropped without being written.
void Recordset::Close() {
    m_cursor.reset();
    m_inserts.clear();
    m_fields.clear();
    m_connection.reset();
    m_open = false;
    m_eof = true;
    m_adding = false;
    m_pending = false;
    m_nonEmpty = false;
    m_rowKey.clear();
    m_lastKey.clear();
    m_tail.clear();
    m_tailParameters.clear();
}

// Sends nothing: it stores the condition and forgets the position, and the query runs when a row
// is needed. The tail must be empty or start with " WHERE ", since runPage appends " AND " to one
// that is not empty.
void Recordset::execute(const std::string& tail, const std::vector<automation::Variant>& parameters) {
    requireOpen();
    m_cursor.reset();
    m_tail = tail;
    m_tailParameters = parameters;
    m_rowKey.clear();
    m_lastKey.clear();
    m_pending = true;
    m_nonEmpty = false;
    m_eof = false;
    m_adding = false;
}

// Starts a page of at most limit rows after afterKey, or from the start when that is empty. With
// no tail and key "(0,5)" on PostgreSQL, it adds a WHERE for ctid > ?::tid, the order by ctid and
// the limit. Dbms::Other has no key to continue from, so one statement without a limit serves the
// whole read.
void Recordset::runPage(const std::string& afterKey, int32_t limit) {
    m_cursor.reset();
    auto statement = std::make_unique<Statement>(m_connection->dbc);
    std::string text = keySelect() + m_tail;
    std::vector<automation::Variant> parameters = m_tailParameters;
    if (m_connection->dbms != Dbms::Other) {
        if (!afterKey.empty()) {
            text += (m_tail.empty() ? " WHERE " : " AND ") + keyColumn() + " > " + keyCast();
            // Added behind the tail's own parameters, the order in which the marks stand in the
            // text.
            parameters.emplace_back(afterKey);
        }
        // By the key itself: its text form would put "(0,10)" before "(0,2)".
        text += " ORDER BY " + keyColumn() + " LIMIT " + std::to_string(limit);
    }
    if (!parameters.empty()) {
        statement->bind(parameters, std::vector<SQLSMALLINT>(parameters.size(), SQL_VARCHAR),
                        std::vector<SQLULEN>(parameters.size(), 0), std::vector<SQLSMALLINT>(parameters.size(), 0));
    }
    statement->fail(SQLExecDirect(statement->stmt, (SQLCHAR*)text.c_str(), SQL_NTS));
    m_cursor = std::move(statement);
    m_pageLimit = limit;
    m_pageRows = 0;
}

// Runs a pending read and goes to its first row. The first page holds one row, so a caller that
// wants just that one does not pay for more; fetch doubles the size from there.
void Recordset::materialize() {
    if (!m_pending) return;
    m_pending = false;
    runPage("", 1);
    fetch();
}

// Field values become Empty, not Null, so past the end they differ from a NULL read from the
// table.
void Recordset::atEnd() {
    m_cursor.reset();
    m_eof = true;
    m_rowKey.clear();
    for (Field& field : m_fields) field.m_value = automation::Variant();
}

void Recordset::fetch() {
    if (!m_cursor) {
        atEnd();
        return;
    }
    // A full page may have rows after it, a short one cannot. With 2 rows, page one gives 1 of 1
    // and page two 1 of 2, so the end is known without another query; with 3 rows, a third page is
    // asked for and comes back empty.
    SQLRETURN rc = SQLFetch(m_cursor->stmt);
    if (rc == SQL_NO_DATA && m_connection->dbms != Dbms::Other && m_pageRows == m_pageLimit &&
        !m_lastKey.empty()) {
        // The page is used up: the next one, twice as long, after the last row read.
        runPage(m_lastKey, std::min(m_pageLimit * 2, kLargestPage));
        rc = SQLFetch(m_cursor->stmt);
    }
    if (rc == SQL_NO_DATA) {
        atEnd();
        return;
    }
    m_cursor->fail(rc);
    ++m_pageRows;
    m_eof = false;
    readRow();
}

void Recordset::readRow() {
    // One more than the fields, for the row key in front.
    const SQLSMALLINT columns = static_cast<SQLSMALLINT>(m_fields.size() + 1);
    for (SQLSMALLINT c = 1; c <= columns; ++c) {
        std::string text;
        SQLLEN length = 0;
        bool isNull = false;
        // Long values come in pieces: the 1024-byte buffer takes 1023 bytes and a NUL, so 2500
        // bytes arrive as 1023, 1023 and 454.
        for (;;) {
            char chunk[1024];
            const SQLRETURN got = SQLGetData(m_cursor->stmt, static_cast<SQLUSMALLINT>(c), SQL_C_CHAR,
                                             chunk, sizeof chunk, &length);
            if (got == SQL_NO_DATA) break;
            m_cursor->fail(got);
            if (length == SQL_NULL_DATA) {
                isNull = true;
                break;
            }
            // The length reported is what was left before this call, or unknown; in both cases a
            // full buffer means 1023 usable bytes.
            const size_t available = (length == SQL_NO_TOTAL || length >= static_cast<SQLLEN>(sizeof chunk))
                                         ? sizeof chunk - 1
                                         : static_cast<size_t>(length);
            text.append(chunk, available);
            if (got == SQL_SUCCESS) break;
        }
        if (c == 1) {
            m_rowKey = text;
            continue;
        }
        Field& field = m_fields[static_cast<size_t>(c - 2)];
        field.m_set = false;
        // The column type decides the result: "7" becomes a 32-bit integer from an integer column,
        // a double from a bigint or numeric one, and stays text otherwise. An integer outside 32
        // bits also becomes a double.
        if (isNull) {
            field.m_value = automation::Variant::null();
        } else if (int64_t whole = 0; isIntegerType(field.m_sqlType) && parseWhole(text, whole) &&
                                      whole >= INT32_MIN && whole <= INT32_MAX) {
            field.m_value = automation::Variant(static_cast<int32_t>(whole));
        } else if (double number = 0; (isIntegerType(field.m_sqlType) || isNumberType(field.m_sqlType)) &&
                                      automation::Variant(text).toDouble(&number) == automation::S_OK) {
            field.m_value = automation::Variant(number);
        } else {
            field.m_value = automation::Variant(text);
        }
    }
    // Kept apart from m_rowKey, which Delete clears: paging can then still go on after the deleted
    // row.
    m_lastKey = m_rowKey;
}

// While the read is pending this asks only whether a row exists and leaves the position alone.
// After the first row was read, it just returns the flag that fetch keeps.
bool Recordset::Eof() {
    if (m_pending && !m_nonEmpty) {
        // Whether the read has a row at all, without ordering the table for it.
        Statement probe(m_connection->dbc);
        const std::string text = "SELECT 1 FROM " + quoteIdentifier(m_table) + m_tail +
                                 (m_connection->dbms == Dbms::Other ? "" : " LIMIT 1");
        if (!m_tailParameters.empty()) {
            const size_t n = m_tailParameters.size();
            probe.bind(m_tailParameters, std::vector<SQLSMALLINT>(n, SQL_VARCHAR), std::vector<SQLULEN>(n, 0),
                       std::vector<SQLSMALLINT>(n, 0));
        }
        probe.fail(SQLExecDirect(probe.stmt, (SQLCHAR*)text.c_str(), SQL_NTS));
        const SQLRETURN rc = SQLFetch(probe.stmt);
        if (rc != SQL_NO_DATA) probe.fail(rc);
        if (rc == SQL_NO_DATA) {
            // The answer is final, so a later request for a value does not run the query again.
            m_pending = false;
            atEnd();
        } else {
            // Remembered so that further calls before the first read do not ask the database
            // again.
            m_nonEmpty = true;
        }
    }
    return m_eof;
}

const std::string& Recordset::Bookmark() {
    // A pending read must run first to have a key. While a record is being added, the key of the
    // row before it is returned; at the end or after Delete the key is empty.
    if (m_open && !m_adding) materialize();
    return m_rowKey;
}

void Recordset::MoveFirst() {
    requireOpen();
    // Also drops any condition set by setBookmark and any record being added.
    execute("", {});
}

void Recordset::MoveNext() {
    requireOpen();
    // A pending read stands before its first row in name only: it is fetched here, so the move
    // ends on the second row.
    materialize();
    if (m_eof) throw AdoError(kErrNoCurrentRecord, "Either BOF or EOF is True, or the current record has been deleted.");
    fetch();
}

void Recordset::MoveLast() {
    requireOpen();
    // The last row alone: the same order reversed, one row; moving on finds nothing after it.
    m_pending = false;
    // The last row is that of the whole table, so an earlier condition is dropped.
    m_tail.clear();
    m_tailParameters.clear();
    m_cursor.reset();
    auto statement = std::make_unique<Statement>(m_connection->dbc);
    // PostgreSQL: the last position alone first, so the sort carries no row's values.
    const std::string text =
        m_connection->dbms == Dbms::PostgreSQL
            ? keySelect() + " WHERE " + keyColumn() + " = (SELECT ctid FROM " + quoteIdentifier(m_table) +
                  " ORDER BY ctid DESC LIMIT 1)"
            : keySelect() + " ORDER BY " + keyColumn() + " DESC LIMIT 1";
    statement->fail(SQLExecDirect(statement->stmt, (SQLCHAR*)text.c_str(), SQL_NTS));
    m_cursor = std::move(statement);
    m_pageLimit = 1;
    m_pageRows = 0;
    m_lastKey.clear();
    m_adding = false;
    // In an empty table this finds nothing and puts the recordset at its end without an error.
    fetch();
}

// Looks for a row whose column equals the value and stops on it, or goes to the end when there is
// none. A Null value finds nothing, since SQL's = is never true for NULL.
void Recordset::Find(const std::string& fieldName, const automation::Variant& value) {
    requireOpen();
    const Field& sought = field(fieldName);  // checked against the columns first
    // The column's own spelling goes into the statement, because field accepts another case while
    // a quoted name may not.
    const std::string column = sought.Name();
    if (m_connection->dbms == Dbms::Other) throw AdoError(kErrErrorsOccurred, "The table has no row order.");
    // The first matching row from the current one on (the first row while none was read), read
    // in one statement; moving on after a find goes through the following rows as they stand.
    const std::string table = quoteIdentifier(m_table);
    std::string text = keySelect() + " WHERE " + table + "." + quoteIdentifier(column) + " = ?";
    std::vector<automation::Variant> parameters{value};
    // The current row is included, so a second Find of the same value without MoveNext stays where
    // it is. At the end, or after Delete cleared the key, the search starts at the first row.
    if (!m_pending && !m_eof && !m_rowKey.empty()) {
        text += " AND " + keyColumn() + " >= " + keyCast();
        parameters.emplace_back(m_rowKey);
    }
    text += " ORDER BY " + keyColumn() + " LIMIT 1";
    m_pending = false;
    m_tail.clear();
    m_tailParameters.clear();
    m_lastKey.clear();
    m_adding = false;
    auto search = std::make_unique<Statement>(m_connection->dbc);
    // The value is bound with its column's type, so the database compares it as the column holds
    // it; a value the column's type cannot take is no row of the table.
    std::vector<SQLSMALLINT> types(parameters.size(), SQL_VARCHAR);
    std::vector<SQLULEN> sizes(parameters.size(), 0);
    std::vector<SQLSMALLINT> decimals(parameters.size(), 0);
    // Only the sought value gets the column's type; the row key behind it stays a text for its
    // cast.
    types[0] = sought.m_sqlType;
    sizes[0] = sought.m_columnSize;
    decimals[0] = sought.m_decimals;
    search->bind(parameters, types, sizes, decimals);
    const SQLRETURN rc = SQLExecDirect(search->stmt, (SQLCHAR*)text.c_str(), SQL_NTS);
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
        AdoError error = diagnostic(SQL_HANDLE_STMT, search->stmt, false);
        // Searching a bigint column for "abc" thus ends like a search without a match, while other
        // errors are passed on.
        if (error.number() != kErrCantConvertValue) throw error;
        atEnd();
        return;
    }
    m_cursor = std::move(search);
    m_pageLimit = 1;
    m_pageRows = 0;
    fetch();
}

// Goes to the first row at or after the bookmark and returns true only if it is that very row. On
// false the recordset stands on the next row or at the end. A PostgreSQL UPDATE gives a row a new
// ctid, so its old bookmark no longer matches.
bool Recordset::setBookmark(const std::string& bookmark) {
    requireOpen();
    if (m_connection->dbms == Dbms::Other) throw AdoError(kErrErrorsOccurred, "The table has no row order.");
    execute(" WHERE " + keyColumn() + " >= " + keyCast(), {automation::Variant(bookmark)});
    materialize();
    return !m_eof && m_rowKey == bookmark;
}

Field& Recordset::field(int32_t index) {
    if (index < 0 || index >= fieldCount()) {
        throw AdoError(kErrItemNotFound, "Item cannot be found in the collection corresponding to the requested name or ordinal.");
    }
    return m_fields[static_cast<size_t>(index)];
}

Field& Recordset::field(const std::string& name) {
    for (Field& f : m_fields) {
        // The first match wins when names differ only in case.
        if (equalsNoCase(f.m_name, name)) return f;
    }
    throw AdoError(kErrItemNotFound, "Item cannot be found in the collection corresponding to the requested name or ordinal.");
}

// Clears the fields but keeps the position, so MoveNext after Update goes on from the row before.
// That row's values are gone from the fields until the next fetch.
void Recordset::AddNew() {
    requireOpen();
    m_adding = true;
    for (Field& field : m_fields) {
        field.m_value = automation::Variant();
        field.m_set = false;
    }
}

void Recordset::CancelUpdate() {
    if (!m_adding) return;
    m_adding = false;
    for (Field& field : m_fields) {
        field.m_value = automation::Variant();
        field.m_set = false;
    }
}

void Recordset::Update() {
    requireOpen();
    // Without AddNew there is nothing to write, and the call is no error.
    if (!m_adding) return;
    std::string signature;
    std::vector<automation::Variant> values;
    std::vector<SQLSMALLINT> types;
    std::vector<SQLULEN> sizes;
    std::vector<SQLSMALLINT> decimals;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const Field& field = m_fields[i];
        if (!field.m_set) continue;
        // Setting fields 0 and 2 gives "0,2,". The commas keep fields 1 and 2 apart from field 12.
        signature += std::to_string(i) + ",";
        values.push_back(field.m_value);
        types.push_back(field.m_sqlType);
        sizes.push_back(field.m_columnSize);
        decimals.push_back(field.m_decimals);
    }
    auto found = m_inserts.find(signature);
    if (found == m_inserts.end()) {
        // Prepared once per set of fields; the names come from the table's own columns.
        std::string columns;
        std::string marks;
        // Runs in the same order as the loop that collected the values, so each mark meets its own
        // value.
        for (size_t i = 0; i < m_fields.size(); ++i) {
            if (!m_fields[i].m_set) continue;
            columns += (columns.empty() ? "" : ",") + quoteIdentifier(m_fields[i].m_name);
            marks += marks.empty() ? "?" : ",?";
        }
        const std::string text = "INSERT INTO " + quoteIdentifier(m_table) +
                                 (columns.empty() ? " DEFAULT VALUES" : " (" + columns + ") VALUES (" + marks + ")");
        auto statement = std::make_unique<Statement>(m_connection->dbc);
        statement->fail(SQLPrepare(statement->stmt, (SQLCHAR*)text.c_str(), SQL_NTS));
        // Stored only after it was prepared, so a failed preparation leaves no useless entry
        // behind.
        found = m_inserts.emplace(signature, std::move(statement)).first;
    }
    Statement& insert = *found->second;
    // Bound anew for each record, because the texts and their addresses change with the values.
    insert.bind(values, types, sizes, decimals);
    const SQLRETURN rc = SQLExecute(insert.stmt);
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
        // Read before the statement is closed, which would clear it. m_adding stays true, so the
        // caller can change values and call Update again, or cancel.
        AdoError error = diagnostic(SQL_HANDLE_STMT, insert.stmt, false);
        SQLFreeStmt(insert.stmt, SQL_CLOSE);
        throw error;
    }
    // SQL_CLOSE ends this run but keeps the prepared statement for the next record with the same
    // fields.
    SQLFreeStmt(insert.stmt, SQL_CLOSE);
    m_adding = false;
    for (Field& field : m_fields) field.m_set = false;
}

void Recordset::Delete(int32_t) {
    requireOpen();
    // A pending read is run first, so Delete right after Open removes the first row.
    materialize();
    if (m_eof || m_rowKey.empty() || m_connection->dbms == Dbms::Other) {
        throw AdoError(kErrNoCurrentRecord, "Either BOF or EOF is True, or the current record has been deleted.");
    }
    Statement statement(m_connection->dbc);
    const std::string text = "DELETE FROM " + quoteIdentifier(m_table) +
                             (m_connection->dbms == Dbms::SQLite ? " WHERE rowid = ?" : " WHERE ctid = ?::tid");
    statement.bind({automation::Variant(m_rowKey)}, {SQL_VARCHAR}, {0}, {0});
    const SQLRETURN rc = SQLExecDirect(statement.stmt, (SQLCHAR*)text.c_str(), SQL_NTS);
    // A row that is already gone is no error.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) statement.fail(rc);
    // A second Delete without a move now throws, while MoveNext still continues after this row
    // through m_lastKey.
    m_rowKey.clear();
}

}  // namespace actions::database::ado
