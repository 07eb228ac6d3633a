// The engine status file: written at the stop, read at the start; databases that were polling
// resume continuously, missing ones are left out.
#include "engine_fakes.h"

#include "dbengine/engine_status_file.h"
#include "dbengine/system_error_codes.h"

#include <fstream>
#include <sstream>

namespace dbengine_test {
namespace {

using EngineStatusFileTest = EngineFixture;

// Binary mode keeps the \r\n bytes as they were written. A file that can't be opened gives an
// empty string, which would satisfy a check that some text is absent, so the tests pair such
// checks with one that must find text.
std::string readText(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(EngineStatusFileTest, HandWrittenFileReopensDatabasesAndResumesPolling) {
    const std::string polled = makeSettings("polled", nullptr);
    const std::string quiet = makeSettings("quiet", nullptr);
    const std::string status = path("engine.status");
    // The temporary stream closes at the end of this statement, so the whole file is written
    // before the engine reads it.
    std::ofstream(status, std::ios::binary)
        << "  <FILE:SIGN>Tollan_DataBase</FILE:SIGN>\r\n"
           "<DATABASES>\r\n"
           "\t<DataBaseInfomation>\r\n"
           "\t\t<DataBaseName>" << polled << "</DataBaseName>\r\n"
           "\t\t<DataBaseStatus>2</DataBaseStatus>\r\n"
           "\t</DataBaseInfomation>\r\n"
           "\t<DataBaseInfomation>\r\n"
           "\t\t<DataBaseName>" << path("gone.#DB") << "</DataBaseName>\r\n"
           "\t\t<DataBaseStatus>1</DataBaseStatus>\r\n"
           "\t</DataBaseInfomation>\r\n"
           "\t<DataBaseInfomation>\r\n"
           "\t\t<DataBaseName>" << quiet << "</DataBaseName>\r\n"
           "\t</DataBaseInfomation>\r\n"
           "</DATABASES>\r\n";
    makeEngine(status);
    // Three entries but two databases: gone.#DB does not exist and takes up no index, so the quiet
    // one moves from third place to index 1.
    ASSERT_EQ(engine->GetDBCount(), 2);
    CDBManager* first = engine->GetDBManager(0);
    CDBManager* second = engine->GetDBManager(1);
    EXPECT_EQ(first->GetSettingsPath(), polled);
    EXPECT_EQ(second->GetSettingsPath(), quiet);
    runQueue();  // the restarts were queued
    EXPECT_EQ(first->GetPollingState(), kStatePolling);
    // The file said 2 for this database and it still resumes as continuous; the save below then
    // writes 1 for it.
    EXPECT_EQ(first->GetPollingKind(), kDbPollingContinuous);
    EXPECT_EQ(second->GetPollingState(), kStateStopped);

    // The next save drops the missing one; a stopped database has no state element.
    ASSERT_EQ(SaveEngineStatus(status, *engine), 0u);
    const std::string saved = readText(status);
    EXPECT_EQ(saved.find("gone"), std::string::npos);
    EXPECT_NE(saved.find("<DataBaseStatus>1</DataBaseStatus>"), std::string::npos);
    EXPECT_EQ(saved.find("<DataBaseStatus>0"), std::string::npos);
    EXPECT_NE(saved.find(quiet), std::string::npos);
}

TEST_F(EngineStatusFileTest, RestartedEngineFindsItsDatabasesAgain) {
    const std::string status = path("engine.status");
    const std::string settings = makeSettings("again", nullptr);
    makeEngine(status);
    CDBAccess* access = nullptr;
    open(settings, &access);
    engine->StartPolling(nullptr, kPollingOneTime, access);
    runQueue();
    ASSERT_EQ(engine->GetStartDBCount(), 1);
    engine->DeleteDataBaseEngine();  // writes the status file
    engine = nullptr;
    // Starts as true so that a mark that was not read at all cannot pass for a removed one.
    bool readOnly = true;
    chartkit::GetReadOnlyMark(settings, &readOnly);
    EXPECT_FALSE(readOnly) << "the closing took the lock mark away";

    makeEngine(status);
    ASSERT_EQ(engine->GetDBCount(), 1);
    // The load queues the restart, so the queue has to run before the polling kind is looked at.
    runQueue();
    EXPECT_EQ(engine->GetDBManager(0)->GetPollingKind(), kDbPollingContinuous)
        << "a one-time polling resumes as continuous";
}

TEST_F(EngineStatusFileTest, AllStopKeepsThePollingStatesOfBeforeTheStop) {
    const std::string status = path("engine.status");
    makeEngine(status);
    CDBAccess* access = nullptr;
    CDBManager* db = open(makeSettings("allstop", nullptr), &access);
    engine->StartPolling(nullptr, kPollingContinuous, access);
    runQueue();
    engine->AllStopDB();
    runQueue();
    EXPECT_EQ(db->GetPollingState(), kStateStopped);
    // The database is stopped by now, yet the file holds 1, its state from before the stop, so the
    // next start can resume it.
    EXPECT_NE(readText(status).find("<DataBaseStatus>1</DataBaseStatus>"), std::string::npos);
    const std::string other = path("other.status");
    // A save asked for after the stop records the present state instead: the database is listed,
    // but without a state element.
    engine->SaveNPJ_DBs(other.c_str());
    EXPECT_EQ(readText(other).find("DataBaseStatus"), std::string::npos);
    EXPECT_NE(readText(other).find("allstop.#DB"), std::string::npos);
}

TEST_F(EngineStatusFileTest, DamagedOrMissingFileOpensNothing) {
    const std::string status = path("bad.status");
    std::ofstream(status) << "  <FILE:SIGN>Something_Else</FILE:SIGN>\r\n";
    makeEngine(status);
    EXPECT_EQ(engine->GetDBCount(), 0);
    // The engine came up with no databases and reported nothing here, so the load is called
    // directly to check its code for a wrong signature and for a missing file.
    EXPECT_NE(LoadEngineStatus(status, *engine, 0), 0u);
    EXPECT_NE(LoadEngineStatus(path("none.status"), *engine, 0), 0u);
    EXPECT_EQ(LoadEngineStatus("", *engine, 0), 0u);
}

}  // namespace
}  // namespace dbengine_test
