// ActiveVersionDBs, the generic field-bound table handle: its own connection to the project file,
// one binding per column of the table (bound when the file has the column), and the reading and
// writing of rows through those bindings. Each table's class (npj_table_sets.h) binds the members
// of its row record in column order.
#pragma once

#include "npj_database.h"
#include "planbase/npj_records.h"
#include "planbase/npj_schema.h"

#include <cstdint>
#include <string>
#include <vector>

namespace planbase {

struct NpjFieldBinding {
    BYTE bound = 0;         // 1 when the file's table has the column
    std::string name;       // "[ID]"
    void* value = nullptr;  // the member that holds the column's value
    NpjFieldType type = NpjFieldType::Long;
};

class ActiveVersionDBs {
public:
    virtual ~ActiveVersionDBs();
    ActiveVersionDBs(const ActiveVersionDBs&) = delete;
    ActiveVersionDBs& operator=(const ActiveVersionDBs&) = delete;

    // Opens the project file and learns which columns its table has. Failure clears `opened` and
    // shows the database error box (not for a missing quiet table, which sets `tableMissing`).
    void connect(const char* path);

    const std::string& GetDefaultDBName() const { return m_path; }
    std::string GetDefaultSQL() const { return bracketed(m_table.name); }
    const NpjTableDef& table() const { return m_table; }
    bool opened() const { return m_opened; }
    bool tableMissing() const { return m_tableMissing; }
    const std::vector<NpjFieldBinding>& bindings() const { return m_bindings; }

    // Reads every row of the table at once, so that a damaged table fails here and never hands
    // out part of its rows. A missing quiet table succeeds with no rows.
    bool openRead();
    // True at the end (the rows are then released); false when a row is ready. The first call
    // stands on the first row, every later call moves to the next one.
    bool isEOFRead();
    // The engine's row id of the row isEOFRead stands on (for edits in place).
    int64_t currentRowId() const;
    DWORD rowsRead() const { return m_rowsRead; }
    // Called when a row was handed out.
    void countRowRead() { ++m_rowsRead; }

    // Starts the writing (one transaction) and empties the table.
    bool openWrite();
    // Appends the members as a new row; [ID] takes `nextId`. Failure abandons the writing.
    bool appendRow();
    // Ends a reading or commits a writing; false when the commit failed.
    bool closeRecordset();

    // Sets one column of the row that isEOFRead stands on (an integer column of this table).
    bool updateCurrent(const char* column, int64_t value);

protected:
    explicit ActiveVersionDBs(const NpjTableDef& table);

    // Binding, in column order. Each checks the member against the column's type.
    void bind(LONG* member);  // Long or Bool
    void bind(SHORT* member);
    void bind(BYTE* member);
    void bind(std::string* member);
    // True when every column was bound with a member of a fitting width.
    bool bindingComplete() const {
        return m_bindingValid && m_bindings.size() == m_table.columns.size();
    }

    // The row record behind the bindings: reset to its defaults, and kept per row on reading.
    virtual void resetMembers() = 0;
    virtual void keepRow() = 0;
    virtual void releaseRows() = 0;
    virtual size_t keptRows() const = 0;
    virtual void assignId(LONG id) = 0;  // tables without [ID] ignore it

    LONG m_nextId = 1;
    size_t m_position = 0;  // index of the row isEOFRead stands on

private:
    void bindNext(void* member, bool fits);
    void exchangeFrom(const NpjStatement& statement, int firstColumn);
    bool exchangeTo(NpjStatement& statement) const;
    void showError(const NpjDbError& error) const;

    const NpjTableDef& m_table;
    std::string m_path;
    NpjDatabase m_db;
    std::vector<NpjFieldBinding> m_bindings;
    bool m_bindingValid = true;
    bool m_opened = true;
    bool m_tableMissing = false;
    bool m_reading = false;
    bool m_writing = false;
    DWORD m_rowsRead = 0;
    std::vector<int64_t> m_rowIds;
    NpjStatement m_insert;
};

}  // namespace planbase
