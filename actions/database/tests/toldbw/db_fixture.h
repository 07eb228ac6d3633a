// What the write action's tests share: a private system home, the test program's PostgreSQL
// cluster reached through the data source "plant", a mapping file (a SQLite file) in a temporary
// folder, a TolEasy double with scripted device reads, and helpers to read tables back.
#pragma once

#include "actions/database/ado.h"
#include "actions/database/db_action_parameter.h"
#include "actions/database/db_results.h"
#include "actions/database/db_write_action.h"

#include "db_tables.h"
#include "tol_easy_double.h"

#include "testing/postgres_cluster.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace actions::database::test {

using automation::Variant;

class DbWriteTest : public testing_support::SystemHomeTest {
protected:
    static testing_support::PostgresCluster& cluster() {
        static testing_support::PostgresCluster instance;
        return instance;
    }

    void SetUp() override {
        // Made before the test's home, so the cluster is none of the processes the home's end stops.
        ASSERT_TRUE(cluster().ok() || cluster().start()) << cluster().error();
        SystemHomeTest::SetUp();
        m_dir = home() / "maps";
        std::filesystem::create_directories(m_dir);
        testing_support::odbcConfig().addPostgresDataSource("plant", cluster());
        testing_support::odbcConfig().addDataSource(
            "nowhere", {{"Driver", "PostgreSQL Unicode"}, {"Servername", "127.0.0.1"}, {"Port", "1"},
                        {"Database", "postgres"}});
        m_parameter.DriverName = kDriverDsn;
        m_parameter.LoginName = cluster().user();
        m_parameter.PassWord = cluster().password();
        m_parameter.Folder = m_dir.string();
        m_parameter.MappingFile = "map.mdb";
        m_parameter.TableName = "Map";
        // The connection time is also the login time-out: a server start on a busy machine takes
        // longer than a second. Tests of the retry spacing set a shorter one themselves.
        m_parameter.ServerConnectionTime = kDefaultConnectionTime;
        m_parameter.RetryCount = 0;
        m_parameter.DisconnectTime = 5;
    }

    void serverTable(const std::string& name, const std::string& columns) {
        makeServerTable(cluster(), name, columns);
    }
    Rows serverRows(const std::string& table, const std::string& columns) {
        return serverTableRows(cluster(), table, columns);
    }

    // The mapping file with its table "Map" of five text columns and these rows (Null for an
    // empty Variant).
    void mappingFile(const std::vector<std::array<Variant, 5>>& rows, const std::string& file = "map.mdb",
                     int columns = 5) {
        const std::string path = (m_dir / file).string();
        std::ofstream(path, std::ios::trunc).flush();
        ado::Connection mapping;
        mapping.Provider = ado::kProviderJet;
        mapping.Open(path);
        const char* names[] = {"DbName", "TableName", "Device", "FieldName", "Kind"};
        std::string create = "CREATE TABLE [Map] (";
        for (int i = 0; i < columns; ++i) create += std::string(i ? "," : "") + "[" + names[i] + "] text";
        mapping.Execute(create + ")");
        ado::Recordset table;
        table.Open("Map", mapping);
        for (const auto& row : rows) {
            table.AddNew();
            for (int i = 0; i < columns; ++i) {
                if (!row[static_cast<size_t>(i)].isEmpty()) table.field(i).setValue(row[static_cast<size_t>(i)]);
            }
            table.Update();
        }
    }

    // The store table's rows.
    Rows storeRows(const std::string& file = "map.mdb") { return mappingTableRows((m_dir / file).string(), "stocktable"); }

    void script(const std::string& device, double value, int32_t code = 0) {
        m_easy.typedReads[device].push_back({code, value, ""});
    }

    void configure(DbActionObject& action) {
        DbActionParameter record = m_parameter;
        action.Parameter(MakeParameter(m_easy, record));
    }

    std::vector<std::string> lines(uint8_t level) const { return m_easy.linesAt(level); }

    std::filesystem::path m_dir;
    actions::testing::TolEasyDouble m_easy;
    DbActionParameter m_parameter;
};

}  // namespace actions::database::test
