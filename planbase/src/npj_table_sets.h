// One handle class per table: each binds the members of its row record, in column order, to the
// generic handle. The row record's own defaults are the table's defaults.
#pragma once

#include "active_version_dbs.h"

#include <deque>
#include <utility>

namespace planbase {

template <class Row>
class NpjTableSet : public ActiveVersionDBs {
public:
    // The row isEOFRead stands on (the defaults when there is none).
    const Row& currentRow() const {
        static const Row defaults{};
        return m_position < m_rows.size() ? m_rows[m_position] : defaults;
    }
    // Hands the current row out; it is not needed again, so its texts are moved.
    void takeCurrentRow(Row& out) {
        if (m_position < m_rows.size()) {
            out = std::move(m_rows[m_position]);
        } else {
            out = Row{};
        }
        countRowRead();
    }
    // Appends `row` as the next row of the writing.
    bool writeRow(const Row& row) {
        m_row = row;
        return appendRow();
    }

protected:
    NpjTableSet(const char* table) : ActiveVersionDBs(*findNpjTable(table)) {}

    void resetMembers() override { m_row = Row{}; }
    void keepRow() override { m_rows.push_back(std::move(m_row)); }
    void releaseRows() override { std::deque<Row>().swap(m_rows); }
    size_t keptRows() const override { return m_rows.size(); }
    void assignId(LONG id) override {
        if constexpr (requires(Row r) { r.ID; }) m_row.ID = id;
    }

    Row m_row;

private:
    std::deque<Row> m_rows;  // grows without moving the rows already read
};

class CActionSet : public NpjTableSet<CActionDB> {
public:
    CActionSet();
};

class CConsumerSet : public NpjTableSet<CConsumerDB> {
public:
    CConsumerSet();
};

class CNodePropertySet : public NpjTableSet<CNodePropertyDB> {
public:
    CNodePropertySet();
};

class CProjectCommonSet : public NpjTableSet<CProjectCommonDB> {
public:
    CProjectCommonSet();
};

class CProvidResourceSet : public NpjTableSet<CProvidResourceDB> {
public:
    CProvidResourceSet();
};

class CSymbolSet : public NpjTableSet<CSymbolDB> {
public:
    CSymbolSet();
};

class CSyncScheduleSet : public NpjTableSet<CSyncScheduleDB> {
public:
    CSyncScheduleSet();
};

class CVersionSet : public NpjTableSet<CVersionDB> {
public:
    CVersionSet();
};

}  // namespace planbase
