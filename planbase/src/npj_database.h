// A small DAO-like layer over the sqlite3 C library: a database connection to one project file, a
// prepared statement with bound parameters, and the column list of a table. Nothing throws; every
// failure fills an NpjDbError with the engine's code and text.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace planbase {

struct NpjDbError {
    int code = 0;  // the engine's extended result code; 0 when none
    std::string description;

    // True when the file is not a database or is damaged, as opposed to a file that cannot be
    // reached (missing, locked, no rights).
    bool notAProjectFile() const;
};

class NpjStatement;

class NpjDatabase {
public:
    NpjDatabase() = default;
    ~NpjDatabase();
    NpjDatabase(const NpjDatabase&) = delete;
    NpjDatabase& operator=(const NpjDatabase&) = delete;

    // Opens an existing file for reading and writing, else read-only; never creates one. Reads the
    // schema once so that a file that is not a database fails here.
    bool open(const std::string& path, NpjDbError& error);
    // Creates a new database file (only the base project maker does this).
    bool create(const std::string& path, NpjDbError& error);
    void close();

    bool isOpen() const { return m_db != nullptr; }
    bool readOnly() const;

    // Whether the table exists (name compared without regard to case, as the engine does).
    bool tableExists(std::string_view table, bool& exists, NpjDbError& error);
    // The column names of an existing table.
    bool tableColumns(std::string_view table, std::vector<std::string>& names, NpjDbError& error);

    // Runs statements without parameters (fixed texts of this library only).
    bool execute(const char* sql, NpjDbError& error);

    bool begin(NpjDbError& error);  // an immediate transaction: the write lock is taken at once
    bool commit(NpjDbError& error);
    void rollback();
    bool inTransaction() const;

    sqlite3* raw() const { return m_db; }
    void fillError(NpjDbError& error, int code) const;

private:
    bool openWith(const std::string& path, int flags, NpjDbError& error);

    sqlite3* m_db = nullptr;
};

// One prepared statement; values always travel as bound parameters.
class NpjStatement {
public:
    NpjStatement() = default;
    ~NpjStatement();
    NpjStatement(const NpjStatement&) = delete;
    NpjStatement& operator=(const NpjStatement&) = delete;

    bool prepare(NpjDatabase& db, const std::string& sql, NpjDbError& error);
    void finalize();
    bool isPrepared() const { return m_stmt != nullptr; }

    // Parameters count from 1.
    bool bindInt(int index, int64_t value);
    bool bindText(int index, const std::string& value);
    bool bindText(int index, std::string_view value);
    // Binds without copying: `value` must stay unchanged until the statement is reset.
    bool bindTextInPlace(int index, const std::string& value);

    // SQLITE_ROW, SQLITE_DONE, or an error (filled into `error`).
    int step(NpjDbError& error);
    // Ready for the next step; the bound values stay until bound again.
    void reset();

    // Columns count from 0.
    int64_t columnInt(int column) const;
    std::string columnText(int column) const;
    // The value into `out`; false (out unchanged) when the column is null.
    bool columnInt(int column, int64_t& out) const;
    bool columnText(int column, std::string& out) const;

private:
    NpjDatabase* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

// An identifier in the engine's brackets: "[Symbol]". Only the library's own names are quoted so.
std::string bracketed(std::string_view name);

}  // namespace planbase
