// Tables the database actions' tests make and read back: server tables of the test program's
// PostgreSQL cluster, and tables of mapping files (SQLite files opened as the Jet provider does).
#pragma once

#include "actions/database/ado.h"

#include "testing/postgres_cluster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace actions::database::test {

using Rows = std::vector<std::vector<std::string>>;

// A server table made afresh.
inline void makeServerTable(const testing_support::PostgresCluster& cluster, const std::string& name,
                            const std::string& columns) {
    ASSERT_TRUE(cluster.sql("DROP TABLE IF EXISTS " + ado::quoteIdentifier(name)).first);
    ASSERT_TRUE(cluster.sql("CREATE TABLE " + ado::quoteIdentifier(name) + " (" + columns + ")").first);
}

// Rows of a server table as texts ("" for NULL), in stored order.
inline Rows serverTableRows(const testing_support::PostgresCluster& cluster, const std::string& table,
                            const std::string& columns) {
    auto [ok, output] = cluster.sql("SELECT concat_ws('|', " + columns + ") FROM " + ado::quoteIdentifier(table) +
                                    " ORDER BY ctid");
    EXPECT_TRUE(ok) << output;
    Rows rows;
    size_t at = 0;
    while (at < output.size()) {
        const size_t end = output.find('\n', at);
        const std::string line = output.substr(at, end - at);
        at = end == std::string::npos ? output.size() : end + 1;
        std::vector<std::string> cells;
        for (size_t from = 0;;) {
            const size_t bar = line.find('|', from);
            cells.push_back(line.substr(from, bar - from));
            if (bar == std::string::npos) break;
            from = bar + 1;
        }
        rows.push_back(cells);
    }
    return rows;
}

// The rows of a table of the mapping file at `path` as texts; empty when the table is not there.
inline Rows mappingTableRows(const std::string& path, const std::string& table) {
    ado::Connection mapping;
    mapping.Provider = ado::kProviderJet;
    mapping.Open(path);
    ado::Recordset records;
    Rows rows;
    try {
        records.Open(table, mapping);
    } catch (const ado::AdoError&) {
        return rows;
    }
    for (; !records.Eof(); records.MoveNext()) {
        std::vector<std::string> cells;
        for (int i = 0; i < records.fieldCount(); ++i) {
            std::string text;
            records.field(i).Value().toText(&text);
            cells.push_back(text);
        }
        rows.push_back(cells);
    }
    return rows;
}

}  // namespace actions::database::test
