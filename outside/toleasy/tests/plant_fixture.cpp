// The shared plant of TolEasy's tests: the node program and TOLLAN.EXE exec'ed from child routines
// of the test program, the shipped LadderTab tables in the install folder, and a project made
// with the project database and loaded by a client handle of the test.
#include "plant_fixture.h"

#include "toleasy/toleasy.h"

#include "planbase/npj_records.h"

#include "tolapi/wyr_ctrl.h"

#include "automation/class_registry.h"

#include "platform/system_home.h"
#include "platform/window.h"

#include "testing/project_file.h"

#include <unistd.h>

#include <fstream>
#include <tuple>
#include <utility>
#include <vector>

namespace toleasy_test {

namespace fs = std::filesystem;

namespace {

// Builds one running plant per test suite and takes it down again. Derived suites first add their
// extras to process-wide lists; SetUpTestSuite then fills the install folder, writes the plant
// file, starts the node program, starts the server on the node program's port map, and finally
// loads a project through the test's own client. Each step relies on the one before, so the order
// matters. The tests of a suite share the result through s_plant, and tear-down ends the clients
// before the processes they talk to.
const char* kPlant = R"([node PRESS1]
address = 10.1.0.1
port = 0
type = 16
backup-size = 6000
card-file = LOG/ZL00003.CSV csv 3
card-time = LOG/ZL00003.CSV 2026-01-05 10:00:00
card-file = LOG/ZL00007.CSV csv 2
card-time = LOG/ZL00007.CSV 2026-01-06 11:30:20
card-file = LOG/README.TXT text not a logged file
card-file = FILE/ZF00001.BIN hex 0102030405
capture-busy = 2

[node RELAY2]
address = 10.1.0.2
port = 0
type = 77
backup-size = 64
capture-fail = 3

[node PC3]
address = 10.1.0.3
port = 0
type = 255
)";

int execProgram(const std::string& program, const std::vector<std::string>& args) {
    // execv takes pointers to non-const characters, so the arguments are copied; the copies must
    // stay alive and unmoved until the call, because argv only points into them.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    std::string path = program;
    argv.push_back(path.data());
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    // Reached only when execv fails, since a successful call never returns; 127 is the shell's
    // usual code for a command that could not be run.
    return 127;
}

// Lines to place after a node's section head, and files to write beside the plant file.
std::vector<std::pair<std::string, std::string>>& extraNodeLines() {
    static std::vector<std::pair<std::string, std::string>> lines;
    return lines;
}
std::vector<std::pair<std::string, std::string>>& extraPlantFiles() {
    static std::vector<std::pair<std::string, std::string>> files;
    return files;
}

// The plant text with the suite's extra lines in their nodes' sections.
std::string plantText() {
    std::string text = kPlant;
    // Entries go in directly after the section head, so of two entries for one node the later one
    // ends up first. The text must end in a newline, or it would run into the node's address line.
    // An entry whose node has no section is left out.
    for (const auto& [node, lines] : extraNodeLines()) {
        const std::string head = "[node " + node + "]\n";
        const size_t at = text.find(head);
        if (at != std::string::npos) text.insert(at + head.size(), lines);
    }
    return text;
}

std::vector<ExtraAction>& extraActions() {
    static std::vector<ExtraAction> actions;
    return actions;
}

std::vector<std::function<void()>>& installSteps() {
    static std::vector<std::function<void()>> steps;
    return steps;
}

// A project of the plant's three nodes, a word symbol and a bit symbol of PRESS1.
std::string makeProject(const fs::path& folder) {
    const std::string path = (folder / "plant.npj").string();
    testing_support::ProjectContent content;
    content.nodes = {{"PRESS1", 0x0A010001u, 16}, {"RELAY2", 0x0A010002u, 77}, {"PC3", 0x0A010003u, 255}};
    // The data kind as TolApi reads a symbol's property: 3 unsigned 16-bit, 1 bit.
    content.symbols = {{0x0A010001u, "Speed", "D100", 3}, {0x0A010001u, "Lamp", "M10", 1}};
    planbase::CActionDB action;
    action.ActionName = "Nested";
    action.AttachmentObject = "EasyTest.ActionContent";
    action.ActionNo = 0xF000;
    action.Parameter = "PRESS1";
    content.actions.push_back(action);
    // Extra actions are numbered in the order they were added, after Nested's 0xF000: the first
    // gets 0xF001, the second 0xF002.
    int32_t number = 0xF001;
    for (const ExtraAction& extra : extraActions()) {
        planbase::CActionDB more;
        more.ActionName = extra.name;
        more.AttachmentObject = extra.progId;
        more.ActionNo = number++;
        if (extra.parameter) more.Parameter = extra.parameter(folder);
        content.actions.push_back(more);
    }
    EXPECT_EQ(testing_support::writeProject(path, content), "");
    return path;
}

}  // namespace

// exec keeps the process id, so the pid held by ChildProcess is that of the real program, and
// killing it ends that program rather than a wrapper.
CORVANE_TEST_CHILD(toleasy_nodes) {
    return execProgram(TOLEASY_NODES_PROGRAM, args);
}
CORVANE_TEST_CHILD(toleasy_server) {
    return execProgram(TOLEASY_TOLLAN_PROGRAM, args);
}

// Members are destroyed in reverse order, so the system home goes last, after the client and both
// child processes that use its files.
struct PlantTest::Plant {
    testing_support::ScopedSystemHome home;
    testing_support::ChildProcess nodes;
    testing_support::ChildProcess server;
    tolapi::CWyrCtrl loader;  // the test's own client, which loads the project
};

std::unique_ptr<PlantTest::Plant> PlantTest::s_plant;

const fs::path& PlantTest::home() {
    return s_plant->home.path();
}

void PlantTest::SetUpTestSuite() {
    // Comes first because home() reads through s_plant and the files below belong in the system
    // home it creates.
    s_plant = std::make_unique<Plant>();
    const fs::path tables = platform::installDir() / "LadderTab";
    fs::create_directories(tables);
    for (const char* name : {"UC16.TBL", "RP77.TBL", "PC.TBL"})
        fs::copy_file(fs::path(TOLEASY_TABLES_DIR) / name, tables / name);
    // The test action module, installed and registered before the server lists the modules.
    const fs::path content = platform::installDir() / "Content";
    fs::create_directories(content);
    const fs::path module = content / "EasyTestActions.so";
    fs::copy_file(TOLEASY_TEST_ACTION_MODULE, module);
    ASSERT_EQ(automation::registerServerLibrary(module.string()), automation::S_OK);
    for (const ExtraAction& extra : extraActions()) {
        const fs::path file = content / fs::path(extra.modulePath).filename();
        // Several actions may name the same module file; without overwriting, the second copy
        // would throw.
        fs::copy_file(extra.modulePath, file, fs::copy_options::overwrite_existing);
        ASSERT_EQ(automation::registerServerLibrary(file.string()), automation::S_OK);
    }
    for (const auto& step : installSteps()) step();
    const fs::path plant = home() / "test.plant";
    const fs::path ports = home() / "ports.map";
    for (const auto& [name, bytes] : extraPlantFiles())
        std::ofstream(home() / name, std::ios::binary) << bytes;
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the node program opens it.
    std::ofstream(plant) << plantText();
    s_plant->nodes = testing_support::ChildProcess::start(
        "toleasy_nodes", {plant.string(), "--tables", TOLEASY_TABLES_DIR, "--any-port",
                          "--port-map", ports.string()});
    // The server is given the port map, so it may start only after the nodes report that they are
    // ready.
    ASSERT_TRUE(s_plant->nodes.waitForLine("READY", 20s)) << s_plant->nodes.output();
    s_plant->server = testing_support::ChildProcess::start(
        "toleasy_server", {"--plant", plant.string(), "--port-map", ports.string()});
    ASSERT_TRUE(s_plant->server.waitForLine("READY", 20s)) << s_plant->server.output();
    ASSERT_EQ(s_plant->loader.Init(0, 0x30000), 0);
    const std::string project = makeProject(home());
    ASSERT_EQ(s_plant->loader.LoadNetworkProject(project.c_str(), 0, 1), 0);
}

// The list outlives a suite, so an action whose name is already known is ignored and the first one
// added stays.
void PlantTest::addActionForTest(ExtraAction action) {
    for (const ExtraAction& known : extraActions())
        if (known.name == action.name) return;
    extraActions().push_back(std::move(action));
}

void PlantTest::addInstallStepForTest(std::function<void()> step) {
    installSteps().push_back(std::move(step));
}

void PlantTest::addNodeLinesForTest(const std::string& node, const std::string& lines) {
    extraNodeLines().emplace_back(node, lines);
}

void PlantTest::addPlantFileForTest(const std::string& name, const std::string& bytes) {
    extraPlantFiles().emplace_back(name, bytes);
}

void PlantTest::TearDownTestSuite() {
    // Ends TolEasy's own client while the server is still running, and does so even when no plant
    // was made.
    EasyTerm();
    if (!s_plant) return;
    s_plant->loader.MenberDelete();
    // A failed start can leave a child that never ran, so only processes with a real pid are
    // killed.
    if (s_plant->server.pid() > 0) s_plant->server.kill();
    if (s_plant->nodes.pid() > 0) s_plant->nodes.kill();
    s_plant.reset();
}

void PlantTest::SetUp() {
    ASSERT_TRUE(s_plant) << "the plant did not start";
    // Tests may lower the level, and the plant is shared, so each test begins again at 15.
    setAccessLevel(15);
}

void PlantTest::setAccessLevel(uint32_t level) {
    // The header is written directly, between ComLock and ComUnlock, so the level changes without
    // a request to the server.
    tolapi::CWYRMaster* master = s_plant->loader.GetWyrMaster();
    master->ComLock();
    master->GetImage()->accessLevel = level;
    master->ComUnlock();
}

}  // namespace toleasy_test
