// An ADO-shaped layer over unixODBC, shared by the database write and read actions: `Connection`
// and `Recordset` with the members those actions call. Failures are thrown as `AdoError` with the
// number ADO would report (mapped from the ODBC SQLSTATE and native code) and a description; the
// engines catch them as their error handlers do. Values always travel as bound parameters and
// table and field names only as quoted identifiers checked against the table's columns.
//
// Objects belong to one thread at a time. A Recordset keeps its connection's handle alive, but a
// closed Connection makes its Recordsets fail.
#pragma once

#include "automation/variant.h"

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace actions::database::ado {

// Error numbers as ADO reports them.
inline constexpr int32_t kErrFail = static_cast<int32_t>(0x80004005);              // E_FAIL
inline constexpr int32_t kErrCantConvertValue = static_cast<int32_t>(0x80040E07);  // DB_E_CANTCONVERTVALUE
inline constexpr int32_t kErrPermissionDenied = static_cast<int32_t>(0x80040E09);  // DB_SEC_E_PERMISSIONDENIED
inline constexpr int32_t kErrParamNotOptional = static_cast<int32_t>(0x80040E10);  // DB_E_PARAMNOTOPTIONAL
inline constexpr int32_t kErrErrorsInCommand = static_cast<int32_t>(0x80040E14);   // DB_E_ERRORSINCOMMAND
inline constexpr int32_t kErrErrorsOccurred = static_cast<int32_t>(0x80040E21);    // DB_E_ERRORSOCCURRED
inline constexpr int32_t kErrIntegrityViolation = static_cast<int32_t>(0x80040E2F);
inline constexpr int32_t kErrAuthFailed = static_cast<int32_t>(0x80040E4D);        // DB_SEC_E_AUTH_FAILED
inline constexpr int32_t kErrOverflow = static_cast<int32_t>(0x8002000A);          // DISP_E_OVERFLOW
inline constexpr int32_t kErrItemNotFound = 3265;     // adErrItemNotFound
inline constexpr int32_t kErrNoCurrentRecord = 3021;  // adErrNoCurrentRecord
inline constexpr int32_t kErrObjectClosed = 3704;     // adErrObjectClosed
inline constexpr int32_t kErrObjectOpen = 3705;       // adErrObjectOpen

// Providers.
inline constexpr const char* kProviderOdbc = "MSDASQL";
inline constexpr const char* kProviderJet = "Microsoft.Jet.OLEDB.4.0";
// The ODBC driver through which the Jet provider opens an "Access mapping file" (a SQLite file).
inline constexpr const char* kMappingFileDriver = "SQLite3";

// Open arguments (the values ADO gives them).
inline constexpr int32_t adOpenDynamic = 2;
inline constexpr int32_t adLockReadOnly = 1;
inline constexpr int32_t adLockPessimistic = 2;
inline constexpr int32_t adCmdTable = 2;
inline constexpr int32_t adAffectCurrent = 1;

class AdoError : public std::exception {
public:
    AdoError(int32_t number, std::string description, std::string sqlState = {})
        : m_number(number), m_description(std::move(description)), m_sqlState(std::move(sqlState)) {}
    int32_t number() const { return m_number; }
    const std::string& description() const { return m_description; }
    const std::string& sqlState() const { return m_sqlState; }
    const char* what() const noexcept override { return m_description.c_str(); }

private:
    int32_t m_number;
    std::string m_description;
    std::string m_sqlState;
};

// The ADO number of an ODBC diagnostic. `connecting` is true for the diagnostics of a connect,
// where the PostgreSQL driver reports every refusal as 08001 and only its text tells a failed
// login from an unreachable server.
int32_t errorNumberFor(const std::string& sqlState, int32_t nativeCode, const std::string& message,
                       bool connecting);

// A driver connection string of (keyword, value) pairs. A value holding ";", "{" or "}" (or spaces
// at an end) is enclosed in braces with "}" doubled, so no value can end its attribute or add
// another one; other values stand plain, as every driver reads them.
std::string odbcConnectionString(const std::vector<std::pair<std::string, std::string>>& attributes);

// A name as an SQL delimited identifier: in double quotes, inner double quotes doubled.
std::string quoteIdentifier(const std::string& name);
// The name inside a delimited identifier (quotes removed, doubled ones made single); a text that
// is not one delimited identifier comes back as it is.
std::string unquoteIdentifier(const std::string& source);

enum class Dbms { SQLite, PostgreSQL, Other };

struct ConnectionHandle;  // the ODBC connection, shared with the connection's recordsets

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    std::string Provider = kProviderOdbc;
    int32_t ConnectionTimeout = 15;  // seconds
    // The driver form of the connection, built with odbcConnectionString; used by Open with an
    // empty first argument.
    std::string ConnectionString;

    // MSDASQL: a non-empty `source` is a data source name, connected with the user and password
    // apart (never parsed as attributes); an empty one opens ConnectionString. Jet provider:
    // `source` (or ConnectionString) is the path of the mapping file, opened through the SQLite3
    // driver and never created. Throws AdoError.
    void Open(const std::string& source = {}, const std::string& user = {},
              const std::string& password = {});
    // Closes; a closed connection closes quietly.
    void Close();
    bool isOpen() const;
    // Runs one statement of our own text (never outside input). Throws AdoError.
    void Execute(const std::string& statement);
    // The table names of the database (OpenSchema of the tables). Throws AdoError.
    std::vector<std::string> tableNames();
    Dbms dbms() const;

    const std::shared_ptr<ConnectionHandle>& handle() const { return m_handle; }

private:
    void connect(const std::string& source, const std::string& user, const std::string& password);

    std::shared_ptr<ConnectionHandle> m_handle;
};

class Recordset;

class Field {
public:
    const std::string& Name() const { return m_name; }
    // The current record's value, or the value set in a pending new record (Empty when unset).
    const automation::Variant& Value() const;
    // Sets the value in the pending new record (AddNew first, else kErrNoCurrentRecord).
    void setValue(const automation::Variant& value);
    int16_t sqlType() const { return m_sqlType; }

private:
    friend class Recordset;
    Recordset* m_owner = nullptr;
    std::string m_name;
    int16_t m_sqlType = 0;
    uint64_t m_columnSize = 0;
    int16_t m_decimals = 0;
    automation::Variant m_value;
    bool m_set = false;
};

class Recordset {
public:
    Recordset();
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // Opens the table named by `source` (a delimited identifier or a bare name, taken as a name
    // and never as SQL) on `connection`, in the order in which the rows were stored, positioned
    // on the first row. Only table opens (adCmdTable) are offered. Throws AdoError.
    void Open(const std::string& source, Connection& connection, int32_t cursorType = adOpenDynamic,
              int32_t lockType = adLockPessimistic, int32_t options = adCmdTable);
    void Close();
    bool isOpen() const { return m_open; }

    bool Eof();
    // Reads the rows afresh and stands on the first one.
    void MoveFirst();
    void MoveNext();
    // Stands on the last row (fetched alone).
    void MoveLast();
    // Stands on the first row from the current one on whose field `fieldName` equals `value`
    // (bound as a parameter); Eof when none. kErrItemNotFound for an unknown field.
    void Find(const std::string& fieldName, const automation::Variant& value);

    // The current row's key (ADO's bookmark); empty at the end.
    const std::string& Bookmark();
    // Stands on the row of `bookmark`, reading the rows from it on: false (and at the end) when
    // that row is gone.
    bool setBookmark(const std::string& bookmark);

    int32_t fieldCount() const { return static_cast<int32_t>(m_fields.size()); }
    // By position from 0, or by name (ADO compares names without regard to case). Throws
    // kErrItemNotFound.
    Field& field(int32_t index);
    Field& field(const std::string& name);

    // Starts a new record; its fields are Empty until set.
    void AddNew();
    // Stores the new record: one INSERT of the fields set, each bound with its column's SQL type.
    void Update();
    void CancelUpdate();
    // Deletes the current row (adAffectCurrent) by its row key.
    void Delete(int32_t affect = adAffectCurrent);

private:
    friend class Field;
    struct Statement;
    void requireOpen() const;
    // Reads the rows that `tail` (a WHERE clause of our own text) leaves, in key order, from the
    // first one on; nothing is asked of the database until a row is needed.
    void execute(const std::string& tail, const std::vector<automation::Variant>& parameters);
    // Stands on the first row of the pending read.
    void materialize();
    // The next row: from the current page, or the next page after the last row's key.
    void fetch();
    void runPage(const std::string& afterKey, int32_t limit);
    void readRow();
    void atEnd();
    std::string keySelect() const;
    std::string keyColumn() const;
    std::string keyCast() const;

    std::shared_ptr<ConnectionHandle> m_connection;
    std::unique_ptr<Statement> m_cursor;
    std::map<std::string, std::unique_ptr<Statement>> m_inserts;  // by the fields' positions
    std::vector<Field> m_fields;
    std::string m_table;
    std::string m_rowKey;  // the current row's key, as text
    // The read in progress: its condition, and where its paging stands. A page is one SELECT of
    // at most m_pageLimit rows in key order; the next one starts after m_lastKey. No table is
    // fetched whole: a read asks for one row first and doubles the page as the cursor moves on.
    std::string m_tail;
    std::vector<automation::Variant> m_tailParameters;
    std::string m_lastKey;
    int32_t m_pageLimit = 0;
    int32_t m_pageRows = 0;
    bool m_pending = false;   // the first row not yet read
    bool m_nonEmpty = false;  // a pending read is known to have rows
    bool m_open = false;
    bool m_eof = true;
    bool m_adding = false;
};

}  // namespace actions::database::ado
