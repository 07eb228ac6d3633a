// The database actions as they run for a user: the system installed by the installer, the node
// program on a plant of one press "PRESS1", TOLLAN.EXE started by a client handle, a project of
// database actions loaded, the press writing to an action's device. The modules reach the press
// through the real TolEasy, the test program's PostgreSQL cluster through the data source
// "plant", and the spreadsheet program for their mapping books. One cluster per test program.
#pragma once

#include "actions/database/ado.h"
#include "actions/database/db_action_parameter.h"

#include "action_plant.h"
#include "shared_log_lines.h"
#include "testing/postgres_cluster.h"

#include "automation/variant.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace actions::database::plant {

using automation::Variant;
using Rows = std::vector<std::vector<std::string>>;  // as the tests' table helpers give them
// Mapping rows: database, table, device, field, kind.
using MapRow = std::array<Variant, 5>;

inline constexpr uint32_t kPressIp = 0x0A010001;  // 10.1.0.1, "PRESS1" in the project
inline constexpr const char* kWriteProgId = "TolDbw.ActionContent";
inline constexpr const char* kReadProgId = "TolDbr.ActionContent";

using actions::testing::LogLine;

// One action of the project: its device is 0xF000 + its position.
struct PlantAction {
    std::string name;
    std::string progId;
    DbActionParameter parameter;
};

class DbPlantTest : public actions::testing::ActionPlantTest {
protected:
    DbPlantTest();
    static testing_support::PostgresCluster& cluster();

    void SetUp() override;
    // The data source "plant" of the cluster and the mapping folder, before the install; the
    // log's information lines (level 64) too, before the server starts.
    void beforeInstall() override;
    void beforeServer() override;

    // The connection part every action of the tests shares: the data source "plant" with the
    // cluster's login, no kept connection, one second between tries and no retry.
    DbActionParameter baseParameter() const;
    // A project of the press and these actions, loaded into the server.
    void loadProject(const std::vector<PlantAction>& actions);
    // The press writes `value` to the device of the action at `position`: the write's answer.
    int trigger(int position, uint16_t value) { return ActionPlantTest::trigger(kPressIp, position, value); }
    // 16-bit device values of the press, written and read through the server.
    void writeWords(const std::string& device, const std::vector<uint16_t>& values);
    uint16_t readWord(const std::string& device);

    // Server tables of the cluster: made afresh, and read back as texts ("" for NULL).
    void serverTable(const std::string& name, const std::string& columns);
    Rows serverRows(const std::string& table, const std::string& columns);

    // A mapping book (made with the test's own office) with one sheet per entry, each a heading
    // row and these rows; an empty row stays blank.
    void mappingBook(const std::string& file, const std::vector<std::pair<std::string, std::vector<MapRow>>>& sheets);
    // A mapping file (a SQLite file) with the table "Map" of five text columns and these rows.
    void mappingFile(const std::string& file, const std::vector<MapRow>& rows);
    // The rows of a table of a mapping file; empty when the table is not there.
    Rows mappingTableRows(const std::string& file, const std::string& table);

    // The log lines of the database modules written since the last call.
    std::vector<LogLine> newLines() { return m_log.next(); }

    std::filesystem::path maps() const { return home() / "maps"; }

private:
    actions::testing::SharedLogLines m_log{"TolDb"};
    int m_projects = 0;
};

}  // namespace actions::database::plant
