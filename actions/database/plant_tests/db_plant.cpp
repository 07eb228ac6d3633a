// The plant of the database actions' tests (see db_plant.h).
#include "db_plant.h"

#include "db_tables.h"

#include "tolapi/environment.h"
#include "tolapi/shared_log.h"

#include "automation/class_registry.h"
#include "automation/dispatch.h"
#include "automation/safe_array.h"
#include "platform/system_home.h"

#include <chrono>
#include <fstream>

namespace actions::database::plant {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kPlant = R"([node PRESS1]
address = 10.1.0.1
port = 0
type = 16
backup-size = 64
)";

// A failed call is recorded against the test under the member's name and does not stop it; the
// caller works on with whatever the result holds, Empty if nothing was set.
Variant prop(const Variant& object, const char* name, std::vector<Variant> indices = {}) {
    Variant result;
    EXPECT_EQ(automation::getProperty(object.asObject().get(), name, &result, nullptr, std::move(indices)),
              automation::S_OK)
        << name;
    return result;
}

Variant method(const Variant& object, const char* name, std::vector<Variant> args = {}) {
    Variant result;
    EXPECT_EQ(automation::callMethod(object.asObject().get(), name, std::move(args), &result), automation::S_OK)
        << name;
    return result;
}

}  // namespace

testing_support::PostgresCluster& DbPlantTest::cluster() {
    // Made at the first call and kept until the program ends, so a table one test leaves is still
    // there for the next unless serverTable makes it afresh.
    static testing_support::PostgresCluster instance;
    return instance;
}

DbPlantTest::DbPlantTest() : ActionPlantTest("db", kPlant, DB_PLANT_BIN_DIR, DB_PLANT_TABLES_DIR) {}

// The start is tried only while ok() is false, normally just for the first test. When it fails,
// the assertion returns before the base SetUp runs.
void DbPlantTest::SetUp() {
    // Made before the test's home, so the cluster is none of the processes the home's end stops.
    ASSERT_TRUE(cluster().ok() || cluster().start()) << cluster().error();
    ActionPlantTest::SetUp();
}

void DbPlantTest::beforeInstall() {
    // The server started later inherits the ODBC configuration.
    testing_support::odbcConfig().addPostgresDataSource("plant", cluster());
    fs::create_directories(maps());
}

void DbPlantTest::beforeServer() {
    // Information lines (level 64) are logged too.
    tolapi::CEnvironment environment;
    int lines = 0;
    int characters = 0;
    bool save = false;
    platform::BYTE level = 0;
    std::string file;
    // The current settings are read first so that only the level changes: 127 sets the bits 1 to
    // 64, and the level read here is dropped.
    environment.GetLogParameter(lines, characters, save, level, file);
    ASSERT_TRUE(environment.SetLogParameter(lines, characters, save, 127));
}

DbActionParameter DbPlantTest::baseParameter() const {
    DbActionParameter p;
    p.DriverName = kDriverDsn;
    // With the DSN driver this is the ODBC data source name, which has to match the one
    // beforeInstall adds.
    p.ServerName = "plant";
    p.LoginName = cluster().user();
    p.PassWord = cluster().password();
    p.Folder = maps().string();
    // Also the login time-out: a connection on a busy machine may take longer than a second.
    p.ServerConnectionTime = kDefaultConnectionTime;
    p.RetryCount = 0;
    p.DisconnectTime = 5;
    return p;
}

void DbPlantTest::loadProject(const std::vector<PlantAction>& actions) {
    std::vector<planbase::CActionDB> rows;
    for (const PlantAction& a : actions) {
        DbActionParameter p = a.parameter;
        // The order of the rows matters: an action's position decides its trigger device, 0xF000
        // for the first, 0xF001 for the second, and trigger() counts the same way.
        rows.push_back(actionRow(a.name, a.progId.c_str(), MakeParameter(boundTolEasy(), p)));
    }
    // A new file each time: the server reads the project while the old one is still loaded.
    ActionPlantTest::loadProject((home() / ("db" + std::to_string(++m_projects) + ".npj")).string(),
                                 {{"PRESS1", kPressIp}}, rows);
}

void DbPlantTest::writeWords(const std::string& device, const std::vector<uint16_t>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        demo::DemoDevice resolved;
        // The index is the offset from the named device, so two values for D300 resolve with 0 and
        // 1. A failure leaves this helper at once, with the earlier values already written.
        ASSERT_EQ(m_client->resolve("PRESS1!" + device, static_cast<int>(i), resolved), 0) << device;
        ASSERT_EQ(m_client->writeWord(resolved, values[i]), 0) << device;
    }
}

uint16_t DbPlantTest::readWord(const std::string& device) {
    demo::DemoDevice resolved;
    uint16_t value = 0;
    EXPECT_EQ(m_client->resolve("PRESS1!" + device, 0, resolved), 0) << device;
    EXPECT_EQ(m_client->readWord(resolved, value), 0) << device;
    return value;
}

void DbPlantTest::serverTable(const std::string& name, const std::string& columns) {
    test::makeServerTable(cluster(), name, columns);
}

Rows DbPlantTest::serverRows(const std::string& table, const std::string& columns) {
    return test::serverTableRows(cluster(), table, columns);
}

void DbPlantTest::mappingBook(const std::string& file,
                              const std::vector<std::pair<std::string, std::vector<MapRow>>>& sheets) {
    automation::DispatchPtr office;
    ASSERT_EQ(automation::createObject("Excel.Application", &office), automation::S_OK);
    const Variant app(office);
    Variant book = method(prop(app, "Workbooks"), "Add");
    const Variant worksheets = prop(book, "Worksheets");
    for (size_t s = 0; s < sheets.size(); ++s) {
        // The new book's first sheet takes the first entry. Each later one is added with Before
        // left Empty and After set to sheet s, so the sheets keep the order of the entries.
        Variant sheet = s == 0 ? prop(book, "Worksheets", {Variant(1)})
                               : method(worksheets, "Add", {Variant(), prop(book, "Worksheets", {Variant(static_cast<int32_t>(s))})});
        ASSERT_EQ(automation::putProperty(sheet.asObject().get(), "Name", Variant(sheets[s].first)), automation::S_OK);
        std::vector<MapRow> rows = sheets[s].second;
        rows.insert(rows.begin(), MapRow{Variant("Database"), Variant("Table"), Variant("Device"),
                                         Variant("Field"), Variant("Kind")});
        automation::SafeArray block;
        // Both bounds start at 1 like sheet rows and columns, hence the + 1 on the indices below:
        // the heading's first cell, rows[0][0], goes to (1, 1).
        automation::SafeArray::create(automation::VarType::Variant,
                                      {automation::ArrayBound{1, static_cast<uint32_t>(rows.size())},
                                       automation::ArrayBound{1, 5}},
                                      &block);
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < 5; ++c)
                *block.at(static_cast<int32_t>(r + 1), static_cast<int32_t>(c + 1)) = rows[r][c];
        // The range has to be as large as the array: the heading and two mapping rows fill A1 to
        // E3, set in one call.
        const Variant range = method(sheet, "Range", {method(sheet, "Cells", {Variant(1), Variant(1)}),
                                                      method(sheet, "Cells", {Variant(static_cast<int32_t>(rows.size())), Variant(5)})});
        ASSERT_EQ(automation::putProperty(range.asObject().get(), "Value", Variant(std::move(block))), automation::S_OK);
    }
    method(book, "SaveAs", {Variant((maps() / file).string())});
    method(book, "Close", {Variant(false)});
    method(app, "Quit");
}

void DbPlantTest::mappingFile(const std::string& file, const std::vector<MapRow>& rows) {
    const std::string path = (maps() / file).string();
    // Leaves an empty file, which SQLite takes as a new database; a file from before is emptied,
    // so CREATE TABLE finds no Map in its way.
    std::ofstream(path, std::ios::trunc).flush();
    ado::Connection mapping;
    mapping.Provider = ado::kProviderJet;
    mapping.Open(path);
    mapping.Execute("CREATE TABLE [Map] ([DbName] text,[TableName] text,[Device] text,[FieldName] text,[Kind] text)");
    ado::Recordset table;
    table.Open("Map", mapping);
    for (const MapRow& row : rows) {
        table.AddNew();
        // An Empty cell is never set, so the field of the new record stays without a value instead
        // of getting an empty text.
        for (int i = 0; i < 5; ++i)
            if (!row[static_cast<size_t>(i)].isEmpty()) table.field(i).setValue(row[static_cast<size_t>(i)]);
        table.Update();
    }
}

Rows DbPlantTest::mappingTableRows(const std::string& file, const std::string& name) {
    return test::mappingTableRows((maps() / file).string(), name);
}

}  // namespace actions::database::plant
