// The editor tests' server: TOLLAN.EXE exec'ed from a child routine of the test program.
#include "server_fixture.h"

#include "planbase/base_project.h"
#include "planbase/npj_records.h"
#include "planbase/npj_tables.h"

#include "tolapi/environment.h"

#include "platform/system_home.h"
#include "platform/window.h"

#include "testing/project_file.h"

#include <sqlite3.h>

#include <signal.h>

#include <atomic>
#include <fstream>

namespace quillon_test {

namespace fs = std::filesystem;

// The name in parentheses is the string that StartSuite hands to ChildProcess::start, so the two
// must change together. The argument list given there arrives here as args.
CORVANE_TEST_CHILD(quillon_server) {
    return testing_support::execProgram(QUILLON_TOLLAN_PROGRAM, args);
}
CORVANE_TEST_CHILD(quillon_nodes) {
    return testing_support::execProgram(QUILLON_NODES_PROGRAM, args);
}

namespace {

// The plant the server serves: a panel and the PC the editor runs on (whose address the server
// publishes as the PC's own).
const char* kPlant = R"([node PRESS1]
address = 10.1.0.1
port = 0
type = 16
backup-size = 64
logged-data = logging 300
logged-data = alarm-log 3
symbol-date = 305419896

[node PC9]
address = 10.1.0.9
port = 0
type = 255
online-upload = no

# A panel whose project screens are protected by the password "press".
[node PROT3]
address = 10.1.0.3
port = 0
type = 16
password-sha256 = 842fcb5e60989a03d08ee07f9bea0a0a4a824d991fe8cc055f3a89e05c5c392e
capture-busy = 3
)";

}  // namespace

// Members are destroyed in reverse order: the second client first, then the server and node
// processes, and the home folder last. Keep home at the top so that it outlives the processes that
// work in it.
struct ServerTest::Server {
    testing_support::ScopedSystemHome home;
    testing_support::ChildProcess nodes;
    testing_support::ChildProcess server;
    tolapi::CWyrCtrl other;
};

// Null until StartSuite and again after TearDownTestSuite. The accessors below dereference it
// without a check, so call them only between the two.
std::unique_ptr<ServerTest::Server> ServerTest::s_server;

void writeProject(const std::string& path, const std::vector<TestNode>& nodes, int symbols) {
    testing_support::ProjectContent content;
    for (const TestNode& node : nodes) content.nodes.push_back({node.name, node.ip, node.type});
    // Symbols are numbered from 0 and all sit on the first node: symbols = 2 gives S0 at D100 and
    // S1 at D101. Without nodes there is no address to attach them to, so none are written.
    for (int i = 0; i < symbols && !nodes.empty(); ++i)
        content.symbols.push_back(
            {nodes.front().ip, "S" + std::to_string(i), "D" + std::to_string(100 + i), 3});
    // A fatal assertion leaves only this function. The calling test goes on unless it checks for
    // the failure itself.
    ASSERT_EQ(testing_support::writeProject(path, content), "");
}

void setProjectVersion(const std::string& path, int major, int minor, int provisional) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The old rows go first, so the insert below leaves exactly one row.
    ASSERT_EQ(sqlite3_exec(db, "DELETE FROM [Version]", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO [Version] ([Major], [Minor], [Provisional]) VALUES (?, ?, ?)", -1,
                                 &statement, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    // SQLite counts parameters from 1, in the order of the question marks: major, minor,
    // provisional.
    sqlite3_bind_int(statement, 1, major);
    sqlite3_bind_int(statement, 2, minor);
    sqlite3_bind_int(statement, 3, provisional);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
    // The statement must be finalized before the close, because sqlite3_close refuses with
    // SQLITE_BUSY while a prepared statement is still open.
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

// The order matters. The Server object comes first because home() reads through it, then the
// files, the node program, the caller's hook, the server, and last the second client, which needs
// a running server to connect to.
void ServerTest::StartSuite(const std::function<void()>& beforeServer) {
    s_server = std::make_unique<Server>();
    std::string message;
    fs::create_directories(platform::installDir());
    tolapi::CEnvironment environment;
    ASSERT_EQ(planbase::createBaseProject(environment.BaseNPJ(), &message), 0) << message;
    // The shipped controller types in the install folder, as the installer puts them.
    const fs::path tables = platform::installDir() / "LadderTab";
    fs::create_directories(tables);
    for (const char* name : {"UC16.TBL", "RP77.TBL", "PC.TBL"})
        fs::copy_file(fs::path(QUILLON_TABLES_DIR) / name, tables / name, fs::copy_options::overwrite_existing);
    const fs::path plant = home() / "plant.ini";
    const fs::path portMap = home() / "ports.map";
    // The temporary stream is closed at the end of this statement, so the plant is completely on
    // disk before the node program is started with its path.
    std::ofstream(plant) << kPlant;
    s_server->nodes = testing_support::ChildProcess::start(
        "quillon_nodes", {plant.string(), "--tables", QUILLON_TABLES_DIR, "--any-port", "--port-map", portMap.string()});
    // The server is given the same port map path, so the nodes have to report READY before it
    // starts.
    ASSERT_TRUE(s_server->nodes.waitForLine("READY", 20s)) << s_server->nodes.output();
    if (beforeServer) beforeServer();
    s_server->server =
        testing_support::ChildProcess::start("quillon_server", {"--plant", plant.string(), "--port-map", portMap.string()});
    ASSERT_TRUE(s_server->server.waitForLine("READY", 20s)) << s_server->server.output();
    ASSERT_EQ(s_server->other.Init(0, 0x30000), 0);
}

// Also runs after a StartSuite that stopped halfway, hence the pid checks. The client is shut down
// while the server is still up, then the server gets SIGTERM (15) before the nodes it talks to.
void ServerTest::TearDownTestSuite() {
    if (!s_server) return;
    s_server->other.MenberDelete();
    if (s_server->server.pid() > 0) s_server->server.kill(15);
    if (s_server->nodes.pid() > 0) s_server->nodes.kill(15);
    s_server.reset();
}

void ServerTest::SetUp() {
    ASSERT_TRUE(s_server) << "the server did not start";
    // Static, so the number keeps rising over the tests of the program: t1, t2 and so on. The home
    // is shared by the suite, and a repeated number would give a test another one's files.
    static std::atomic<int> counter{0};
    m_folder = home() / ("t" + std::to_string(++counter));
    fs::create_directories(m_folder);
}

uint32_t ServerTest::firstPcAddress() {
    // One byte for each part of the address, highest first: 0A.01.00.09 is 10.1.0.9. It must
    // follow the address of PC9 in kPlant.
    return 0x0A010009;  // PC9 of the plant
}

const fs::path& ServerTest::home() {
    return s_server->home.path();
}

// Only sends the signal. The pid check matters because kill with pid 0 would signal the whole
// process group of the test program.
void ServerTest::killServer(int signal) {
    // Not waited for here: a server that ends cleanly sends to this program's connectors, which
    // answer only while the test pumps.
    if (s_server->server.pid() > 0) ::kill(s_server->server.pid(), signal);
}

// The reference is good until TearDownTestSuite resets s_server, so a test must not keep it beyond
// the suite.
tolapi::CWyrCtrl& ServerTest::otherClient() {
    return s_server->other;
}

int ServerTest::loadByOtherClient(const std::string& path, uint32_t flags) {
    return s_server->other.LoadNetworkProject(path.c_str(), flags, 1);
}

}  // namespace quillon_test
