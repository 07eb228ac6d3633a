// The server tests' fixture: node program and TOLLAN.EXE as child processes (exec'ed from child
// routines of the test program), the shipped LadderTab tables in the install folder.
#include "server_fixture.h"

#include "tolapi/ball_header.h"
#include "tolapi/master_image.h"

#include "laddertab/device_text.h"
#include "laddertab/table_file.h"

#include "platform/system_home.h"

#include "testing/project_file.h"
#include "platform/window.h"

#include <unistd.h>
#include <csignal>
#include <fstream>

namespace tollan_test {

namespace fs = std::filesystem;

namespace {

// The addresses must stay equal to kPressIp and kRelayIp, and the types to those
// makeTwoNodeProject writes, because tests address these nodes through the constants and the
// project.
const char* kPlant = R"([node PRESS1]
address = 10.1.0.1
port = 0
type = 16
backup-size = 6000
logged-data = logging 500
logged-data = alarm-history 3

[node RELAY2]
address = 10.1.0.2
port = 0
type = 77
backup-size = 64
)";

// Replaces the calling process with the program, so it returns only when execv fails. The argv
// pointers refer into `path` and `copy`, which must not change once the pointers are taken; execv
// wants writable strings, hence the copies.
int execProgram(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    std::string path = program;
    argv.push_back(path.data());
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    return 127;
}

}  // namespace

// The name is the key that startNodes passes to ChildProcess::start, so both must change together.
CORVANE_TEST_CHILD(tollan_nodes) {
    return execProgram(TOLLAN_NODES_PROGRAM, args);
}
CORVANE_TEST_CHILD(tollan_server) {
    return execProgram(TOLLAN_PROGRAM, args);
}

// Copies the bytes instead of casting, as the offset may be unaligned. A ball too short for the
// whole value gives 0.
uint32_t Answer::u32(size_t offset) const {
    uint32_t value = 0;
    if (offset + 4 <= ball.size()) std::memcpy(&value, ball.data() + offset, 4);
    return value;
}
uint16_t Answer::u16(size_t offset) const {
    uint16_t value = 0;
    if (offset + 2 <= ball.size()) std::memcpy(&value, ball.data() + offset, 2);
    return value;
}

// `size` is the whole ball including its head. `requestSize` goes to offset 24 after the head is
// copied, so the head cannot overwrite it.
BallBytes::BallBytes(uint16_t kind, uint32_t size, uint32_t requestSize) : m_bytes(size, 0) {
    tolapi::CBallHeader head;
    tolapi::FillBallHead(head, 0, 0x30000);
    head.command = kind;
    std::memcpy(m_bytes.data(), &head, sizeof head);
    u32(24, requestSize);
}
BallBytes& BallBytes::u32(size_t offset, uint32_t value) {
    return raw(offset, &value, 4);
}
BallBytes& BallBytes::u16(size_t offset, uint16_t value) {
    return raw(offset, &value, 2);
}
BallBytes& BallBytes::raw(size_t offset, const void* data, size_t size) {
    // The buffer never grows: a write may end exactly at its size, and anything beyond ends the
    // test program.
    if (offset + size > m_bytes.size()) std::abort();  // a wrong test
    std::memcpy(m_bytes.data() + offset, data, size);
    return *this;
}

// The tables and the plant file are written before the children start, because the children are
// given the plant's path on their command lines.
void TollanServerTest::SetUp() {
    SystemHomeTest::SetUp();
    const fs::path tables = platform::installDir() / "LadderTab";
    fs::create_directories(tables);
    // copy_file throws if the target exists, so each test needs an install folder without these
    // tables.
    for (const char* name : {"UC16.TBL", "RP77.TBL", "PC.TBL"})
        fs::copy_file(fs::path(TOLLAN_TABLES_DIR) / name, tables / name);
    std::ofstream(plantPath()) << kPlant;
    if (m_withChildren) {
        startNodes();
        startServer();
    }
    ASSERT_EQ(m_master.Open(), 0u);
    m_pitcher = std::make_unique<tolapi::CConnector>();
    ASSERT_EQ(m_pitcher->Init(&m_master, 0, 0x30000, tolapi::EConnector_Kind::Pitcher), 0);
}

void TollanServerTest::TearDown() {
    // The thread is joined only after it reports its end, since a plain join would stop this
    // thread from pumping in the meantime.
    if (m_inProcess.joinable()) {
        m_inProcessStop = true;
        pumpUntil([&] { return m_inProcessEnded.load(); });  // the closing notices reach us
        m_inProcess.join();
    }
    // The pitcher was initialised with a pointer to m_master, so it goes before the master is
    // closed.
    m_pitcher.reset();
    if (m_server.pid() > 0) m_server.kill();
    if (m_nodes.pid() > 0) m_nodes.kill();
    m_master.Close();
    SystemHomeTest::TearDown();
}

void TollanServerTest::startNodes() {
    // Without this, a map left from an earlier start could be taken for the one of this run.
    fs::remove(portMapPath());
    std::vector<std::string> arguments = {plantPath().string(), "--any-port"};
    arguments.insert(arguments.end(), {"--tables", TOLLAN_TABLES_DIR});
    arguments.insert(arguments.end(), {"--port-map", portMapPath().string()});
    arguments.insert(arguments.end(), m_moreNodeArguments.begin(), m_moreNodeArguments.end());
    m_nodes = testing_support::ChildProcess::start("tollan_nodes", arguments);
    ASSERT_TRUE(m_nodes.waitForLine("READY", 20s)) << m_nodes.output();
}

void TollanServerTest::startServer() {
    m_server = testing_support::ChildProcess::start(
        "tollan_server", {"--plant", plantPath().string(), "--port-map", portMapPath().string()});
    ASSERT_TRUE(m_server.waitForLine("READY", 20s)) << m_server.output();
}

void TollanServerTest::startInProcess(
    outside::tollan::ServerOptions options,
    std::function<void(outside::tollan::TollanServer&)> prepare) {
    std::atomic<int> started{-1};
    // The thread outlives this call, so `options` and `prepare` are captured by value.
    m_inProcess = std::thread([&, options, prepare] {
        outside::tollan::TollanServer server(options);
        if (prepare) prepare(server);
        std::string error;
        started = server.start(error);
        // run returns once TearDown sets m_inProcessStop. After a failed start it is skipped, but
        // the end is still reported, so TearDown does not wait in vain.
        if (started == 0) server.run(m_inProcessStop);
        server.stop();
        m_inProcessEnded = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return started.load() != -1; }, 20s));
    ASSERT_EQ(started.load(), 0);
}

// Waits in 1 ms slices so that messages are pumped between them. Gives -1 if the server has not
// exited within pumpUntil's default 30 s.
int TollanServerTest::stopServer() {
    ::kill(m_server.pid(), SIGTERM);
    std::optional<int> code;
    pumpUntil([&] {
        code = m_server.wait(1ms);
        return code.has_value();
    });
    return code.value_or(-1);
}

Answer TollanServerTest::throwBall(const BallBytes& ball) {
    Answer answer;
    const Bytes& bytes = ball.bytes();
    const int created =
        m_pitcher->CreateBall(static_cast<uint32_t>(bytes.size()), tolapi::kServerCatcherId);
    // The answer keeps code 0xFFFFFFFF and an empty ball, which tells a ball that was never thrown
    // from an answered one.
    if (created != 0) {
        answer.throwResult = created;
        return answer;
    }
    std::memcpy(m_pitcher->GetBlock()->MemAccess(), bytes.data(), bytes.size());
    answer.throwResult = m_pitcher->ThrowBall(tolapi::kThrowPumpAll, false);
    // The answer is read from the same block the request was written to, over the request's full
    // size; its code is at offset 28.
    const auto* data = static_cast<const uint8_t*>(m_pitcher->GetBlock()->MemAccess());
    answer.ball.assign(data, data + bytes.size());
    answer.answerCode = answer.u32(28);
    return answer;
}

// Every type other than 16 uses the RP77 table. If the text does not parse, the test is marked
// failed but goes on with a zero device code and address.
tolapi::CDevSpecification TollanServerTest::device(uint32_t ip, uint16_t type,
                                                   const std::string& text, uint8_t unit,
                                                   uint16_t count) {
    outside::laddertab::ControllerTable table;
    std::string error;
    const char* file = type == 16 ? "UC16.TBL" : "RP77.TBL";
    EXPECT_TRUE(outside::laddertab::readTableFile(fs::path(TOLLAN_TABLES_DIR) / file, table, error))
        << error;
    auto parsed = outside::laddertab::parseDeviceText(table, text, unit == 0 ? 1 : 0);
    EXPECT_TRUE(parsed.has_value()) << text;
    tolapi::CDevSpecification spec{};
    spec.nodeAddress = ip;
    if (parsed) {
        spec.device.devCode = parsed->address.code;
        spec.device.address = parsed->address.address;
    }
    spec.packUnit = unit;
    spec.count = count;
    return spec;
}

Answer TollanServerTest::readDevices(const tolapi::CDevSpecification& spec) {
    // The ball has room for the data to be read, but the request size leaves it out: 68 is 92 less
    // the 24 bytes before the size field.
    const uint32_t bytes = tolapi::wd_GetDataPackSize(spec.packUnit, spec.count);
    BallBytes ball(5, 92 + bytes, 68);
    ball.raw(56, &spec, sizeof spec);
    return throwBall(ball);
}

Answer TollanServerTest::writeDevices(const tolapi::CDevSpecification& spec, const Bytes& data) {
    // Here the data belongs to the request, so both sizes grow with it: 4 bytes give a ball of 96
    // and a request of 72. The specification starts at 60, not at 56 as in a read.
    BallBytes ball(6, static_cast<uint32_t>(92 + data.size()),
                   static_cast<uint32_t>(68 + data.size()));
    ball.raw(60, &spec, sizeof spec);
    ball.raw(92, data.data(), data.size());
    return throwBall(ball);
}

Answer TollanServerTest::loadProject(const std::string& path) {
    // The ball is 292 bytes whatever the path, which leaves 256 from offset 36 for the path with
    // its terminator; a longer one aborts in raw.
    BallBytes ball(11, 268 + 24, 268);
    ball.u32(32, 7);
    ball.raw(36, path.c_str(), path.size() + 1);
    return throwBall(ball);
}

std::string TollanServerTest::makeTwoNodeProject(const ProjectParts& parts) {
    // The file name is fixed, so a second project in the same test goes to the same path.
    const std::string path = (home() / "plant.npj").string();
    testing_support::ProjectContent content;
    content.nodes = {{"PRESS1", kPressIp, 16}, {"RELAY2", kRelayIp, 77}};
    // Symbols are tied to PRESS1 by its address, not by its name.
    for (auto [name, device] : parts.pressSymbols) content.symbols.push_back({kPressIp, name, device});
    content.actions = parts.actions;
    content.sheets = parts.sheets;
    EXPECT_EQ(testing_support::writeProject(path, content), "");
    return path;
}

}  // namespace tollan_test
