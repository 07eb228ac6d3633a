// Processes that die without closing: clients killed in numbers (the server frees what it held
// for them), a server killed under a client (a new one starts), clients that start a server at
// the same moment (one serves, the others end quietly), and a node that stops answering (the
// other nodes are still served).
#include "server_fixture.h"

#include "tollan/own_requests.h"

#include "tolapi/pitcher_requests.h"
#include "tolapi/wyr_ctrl.h"

#include "platform/system_home.h"
#include "platform/window.h"

#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <sstream>

namespace tollan_test {
namespace {

namespace fs = std::filesystem;

// A client of the data server as programs make one: Init (which starts the server when none
// runs), then one device read. "hold" prints READY and waits to be killed; "read" prints the
// read's result and ends.
class ReadingPitcher : public tolapi::CPitcCncSvr {
public:
    using CPitcCncSvr::CPitcCncSvr;
    int answer = -1;
    void OnReadDeviceFinish(tolapi::DWORD ballResult, tolapi::DWORD answerCode, void*,
                            tolapi::DWORD, tolapi::SCompoundDevice*) override {
        answer = static_cast<int>(ballResult != 0 ? ballResult : answerCode);
    }
};

class ReadingClient : public tolapi::CWyrCtrl {
public:
    ReadingPitcher* pitcher() const { return static_cast<ReadingPitcher*>(GetPitcher()); }

protected:
    std::unique_ptr<tolapi::CPitcCncSvr> MakePitcher() override {
        return std::make_unique<ReadingPitcher>(this);
    }
};

CORVANE_TEST_CHILD(wyr_client) {
    if (args.size() != 4) return 100;
    ReadingClient client;
    const int init = client.Init(0, 0x30000);
    if (init != 0) {
        std::printf("INIT %d\n", init);
        return 1;
    }
    tolapi::CDevSpecification spec{};
    spec.nodeAddress = static_cast<uint32_t>(std::stoul(args[1]));
    spec.device.devCode = static_cast<uint16_t>(std::stoul(args[2]));
    spec.device.address = static_cast<uint16_t>(std::stoul(args[3]));
    spec.packUnit = 1;
    spec.count = 1;
    const int thrown = client.pitcher()->ReadDeviceDevSpec(&spec, tolapi::kThrowPumpAll, nullptr);
    std::printf("READ %d %d\n", thrown, client.pitcher()->answer);
    std::fflush(stdout);
    if (args[0] == "hold") {
        std::printf("READY\n");
        std::fflush(stdout);
        for (;;) pause();
    }
    return thrown == 0 && client.pitcher()->answer == 0 ? 0 : 1;
}

// What the server holds, as seen from outside.
struct Holdings {
    uint32_t slots = 0;
    size_t descriptors = 0;
    size_t blocks = 0;
    size_t messageEntries = 0;
    bool operator==(const Holdings&) const = default;
};

size_t countEntries(const fs::path& dir) {
    std::error_code ec;
    size_t count = 0;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        ++count;
    return count;
}

std::string describe(const Holdings& h) {
    std::ostringstream out;
    out << "slots " << h.slots << ", descriptors " << h.descriptors << ", blocks " << h.blocks
        << ", run/msg entries " << h.messageEntries;
    return out.str();
}

class DeadPartnerTest : public TollanServerTest {
protected:
    Holdings holdings() {
        Holdings h;
        m_master.ComLock();
        h.slots = m_master.GetImage()->slotsInUse;
        m_master.ComUnlock();
        h.descriptors = countEntries("/proc/" + std::to_string(m_server.pid()) + "/fd");
        h.blocks = countEntries(platform::sharedMemoryDir(false));
        h.messageEntries = countEntries(platform::runDir() / "msg");
        return h;
    }

    std::vector<std::string> readArgs(const char* mode) {
        const tolapi::CDevSpecification spec = device(kPressIp, 16, "D100", 1, 1);
        return {mode, std::to_string(kPressIp), std::to_string(spec.device.devCode),
                std::to_string(spec.device.address)};
    }

    // Holdings that stay the same over a pass of the server's dead-partner check.
    Holdings settledHoldings() {
        Holdings last = holdings();
        for (int attempt = 0; attempt < 10; ++attempt) {
            pumpUntil([] { return false; }, 600ms);
            const Holdings now = holdings();
            if (now == last) break;
            last = now;
        }
        return last;
    }

    // A client that attaches, reads and closes in order.
    void runCleanClient() {
        auto [code, output] = testing_support::runChild("wyr_client", readArgs("read"), 60s);
        EXPECT_EQ(code, 0) << output;
        EXPECT_NE(output.find("READ 0 0"), std::string::npos) << output;
    }
};

TEST_F(DeadPartnerTest, ClientsKilledInBatchesGiveBackEverythingTheServerHeldForThem) {
    runCleanClient();
    const Holdings baseline = settledHoldings();

    // 300 clients of 7 connectors each would need more slots than there are: only slots freed
    // after the killed ones let the later batches in.
    constexpr int kBatches = 6;
    constexpr int kPerBatch = 50;
    for (int batch = 0; batch < kBatches; ++batch) {
        std::vector<testing_support::ChildProcess> clients;
        for (int i = 0; i < kPerBatch; ++i)
            clients.push_back(testing_support::ChildProcess::start("wyr_client", readArgs("hold")));
        for (auto& client : clients) {
            ASSERT_TRUE(client.waitForLine("READY", 60s)) << "batch " << batch << "\n"
                                                          << client.output();
            EXPECT_NE(client.output().find("READ 0 0"), std::string::npos) << client.output();
        }
        for (auto& client : clients) client.kill(SIGKILL);
    }

    runCleanClient();
    // The server looks for dead partners twice a second.
    Holdings now;
    const bool back = pumpUntil(
        [&] {
            now = holdings();
            return now == baseline;
        },
        10s);
    EXPECT_TRUE(back) << "baseline: " << describe(baseline) << "\nnow:      " << describe(now);
}

// The server program as a client starts it (ForkServer), with its output kept in a file of the
// home, and the plant named in its settings.
class ForkedServerTest : public DeadPartnerTest {
protected:
    ForkedServerTest() { m_withChildren = false; }

    void SetUp() override {
        DeadPartnerTest::SetUp();
        const fs::path program = platform::installDir() / "TOLLAN.EXE";
        std::ofstream(program) << "#!/bin/sh\nexec \"" << TOLLAN_PROGRAM << "\" >>\""
                               << serverOutput().string() << "\" 2>&1\n";
        chmod(program.c_str(), 0755);
        std::ofstream(platform::installDir() / "Tollan.INI")
            << "[Plant]\nFile=" << plantPath().string() << "\nPortMap=" << portMapPath().string()
            << "\n";
    }
    void TearDown() override {
        endServerOfHome();
        DeadPartnerTest::TearDown();
    }

    fs::path serverOutput() const { return home() / "tollan.out"; }

    std::string serverOutputText() const {
        std::ifstream in(serverOutput());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The process of the live catcher 0x10001, 0 when none.
    platform::DWORD serverProcess() {
        platform::DWORD pid = 0;
        m_master.ComLock();
        const tolapi::CConnectorContents* slot = m_master.FindSlot(1);
        const platform::HWND window = slot != nullptr ? slot->window : 0;
        m_master.ComUnlock();
        if (window != 0) platform::GetWindowThreadProcessId(window, &pid);
        return pid;
    }

    void endServerOfHome() {
        const platform::DWORD pid = serverProcess();
        if (pid == 0) return;
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        EXPECT_TRUE(pumpUntil([&] { return ::kill(static_cast<pid_t>(pid), 0) != 0; }, 20s));
    }
};

TEST_F(ForkedServerTest, ServerKilledUnderAClientIsReplacedByTheNextClientsServer) {
    startNodes();
    runCleanClient();  // starts the server through ForkServer
    const platform::DWORD first = serverProcess();
    ASSERT_NE(first, 0u);
    // This process stays a client (its pitcher and the master image) while the server dies.
    ::kill(static_cast<pid_t>(first), SIGKILL);
    ASSERT_TRUE(pumpUntil([&] { return ::kill(static_cast<pid_t>(first), 0) != 0; }, 10s));
    m_master.ComLock();
    EXPECT_EQ(m_master.GetImage()->programStatus[0], 2u) << "the dead server's status remains";
    m_master.ComUnlock();

    runCleanClient();
    const platform::DWORD second = serverProcess();
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, first);
    EXPECT_EQ(serverOutputText().find("cannot start"), std::string::npos) << serverOutputText();
}

TEST_F(ForkedServerTest, EightClientsStartedAtOnceShareOneServerAndTheLosersSayNothing) {
    startNodes();
    std::vector<testing_support::ChildProcess> clients;
    for (int i = 0; i < 8; ++i)
        clients.push_back(testing_support::ChildProcess::start("wyr_client", readArgs("read")));
    for (auto& client : clients) {
        const std::optional<int> code = client.wait(60s);
        ASSERT_TRUE(code.has_value()) << client.output();
        EXPECT_NE(client.output().find("READ 0 0"), std::string::npos) << client.output();
        EXPECT_EQ(client.output().find("cannot start"), std::string::npos) << client.output();
    }
    EXPECT_NE(serverProcess(), 0u);
    const std::string output = serverOutputText();
    EXPECT_EQ(output.find("cannot start"), std::string::npos) << output;
    EXPECT_EQ(output.find("9358"), std::string::npos) << output;
}

// Two node programs, one node each, so that one can be stopped alone.
class StoppedNodeTest : public TollanServerTest {
protected:
    StoppedNodeTest() { m_withChildren = false; }

    void SetUp() override {
        TollanServerTest::SetUp();
        const char* press = "[node PRESS1]\naddress = 10.1.0.1\nport = 0\ntype = 16\n";
        const char* relay = "[node RELAY2]\naddress = 10.1.0.2\nport = 0\ntype = 77\n";
        std::ofstream(home() / "press.plant") << press;
        std::ofstream(home() / "relay.plant") << relay;
        m_press = startNodeProgram("press");
        m_relay = startNodeProgram("relay");
        std::ofstream map(portMapPath());
        for (const char* name : {"press", "relay"})
            map << std::ifstream(home() / (std::string(name) + ".map")).rdbuf();
        map.close();
        startServer();
    }
    void TearDown() override {
        if (m_press.pid() > 0) ::kill(m_press.pid(), SIGCONT);
        m_press.kill();
        m_relay.kill();
        TollanServerTest::TearDown();
    }

    testing_support::ChildProcess startNodeProgram(const std::string& name) {
        auto program = testing_support::ChildProcess::start(
            "tollan_nodes", {(home() / (name + ".plant")).string(), "--tables", TOLLAN_TABLES_DIR,
                             "--any-port", "--port-map", (home() / (name + ".map")).string()});
        EXPECT_TRUE(program.waitForLine("READY", 20s)) << program.output();
        return program;
    }

    testing_support::ChildProcess m_press;
    testing_support::ChildProcess m_relay;
};

// A ball thrown without waiting for its answer, by a pitcher of its own.
class Unanswered {
public:
    Unanswered(tolapi::CWYRMaster& master, const BallBytes& ball) : m_master(master) {
        EXPECT_EQ(m_pitcher.Init(&master, 0, 0x30000, tolapi::EConnector_Kind::Pitcher), 0);
        EXPECT_EQ(m_pitcher.CreateBall(static_cast<uint32_t>(ball.bytes().size()),
                                       tolapi::kServerCatcherId),
                  0);
        std::memcpy(m_pitcher.GetBlock()->MemAccess(), ball.bytes().data(), ball.bytes().size());
    }
    int thrown() { return m_pitcher.ThrowBall(tolapi::kThrowNoWait, false); }
    bool answered() {
        m_master.ComLock();
        const tolapi::CConnectorContents* slot = m_master.FindSlot(m_pitcher.GetSlotNo());
        const bool done = slot != nullptr && (slot->flags & tolapi::kSlotAnswered) != 0;
        m_master.ComUnlock();
        return done;
    }
    uint32_t code() { return u32(28); }
    uint32_t u32(size_t offset) {
        uint32_t value = 0;
        std::memcpy(&value,
                    static_cast<const uint8_t*>(m_pitcher.GetBlock()->MemAccess()) + offset, 4);
        return value;
    }

private:
    tolapi::CWYRMaster& m_master;
    tolapi::CConnector m_pitcher;
};

BallBytes clockBall(uint32_t ip) {
    const outside::tollan::NodeClockRequest clock{ip};
    BallBytes ball(outside::tollan::kOwnNodeClock, 24 + 8 + 8, 8 + sizeof clock);
    ball.raw(32, &clock, sizeof clock);
    return ball;
}

TEST_F(StoppedNodeTest, AStoppedNodeDelaysNoRequestToAnotherNode) {
    const tolapi::CDevSpecification pressSpec = device(kPressIp, 16, "D100", 1, 1);
    const tolapi::CDevSpecification relaySpec = device(kRelayIp, 77, "0010", 1, 1);
    ASSERT_EQ(readDevices(pressSpec).answerCode, 0u);
    ASSERT_EQ(readDevices(relaySpec).answerCode, 0u);

    // Two more pitchers throw to the stopped node without waiting, a device read and a clock
    // request; their answers can only be time-outs, which come long after the requests to the
    // other node below.
    BallBytes read(5, 92 + 2, 68);
    read.raw(56, &pressSpec, sizeof pressSpec);
    Unanswered stoppedRead(m_master, read);
    Unanswered stoppedClock(m_master, clockBall(kPressIp));
    ASSERT_EQ(::kill(m_press.pid(), SIGSTOP), 0);
    ASSERT_EQ(stoppedRead.thrown(), 0);
    ASSERT_EQ(stoppedClock.thrown(), 0);

    for (int i = 0; i < 5; ++i) {
        const Answer relay = readDevices(relaySpec);
        ASSERT_EQ(relay.throwResult, 0);
        EXPECT_EQ(relay.answerCode, 0u);
        const Answer clock = throwBall(clockBall(kRelayIp));
        ASSERT_EQ(clock.throwResult, 0);
        EXPECT_EQ(clock.answerCode, 0u);
        EXPECT_FALSE(stoppedRead.answered() || stoppedClock.answered())
            << "request " << i << " to the other node waited for the stopped one";
    }
    // The stopped node's requests end with their time-outs, never a hang.
    ASSERT_TRUE(pumpUntil([&] { return stoppedRead.answered() && stoppedClock.answered(); }, 30s));
    EXPECT_EQ(stoppedRead.code(), 9506u);
    EXPECT_EQ(stoppedClock.code(), 9506u);
}

TEST_F(StoppedNodeTest, RequestsBehindAReadInFlightKeepTheirOrder) {
    const tolapi::CDevSpecification spec = device(kPressIp, 16, "D200", 1, 2);
    const Bytes before{0x11, 0x11, 0x11, 0x11};
    const Bytes after{0x22, 0x22, 0x22, 0x22};
    ASSERT_EQ(writeDevices(spec, before).answerCode, 0u);

    // With the node stopped, a read goes out and stays in flight; a write and another read of the
    // same device come behind it and must wait for it, and then reach the node in their order.
    ASSERT_EQ(::kill(m_press.pid(), SIGSTOP), 0);
    BallBytes read(5, 92 + 4, 68);
    read.raw(56, &spec, sizeof spec);
    BallBytes write(6, 92 + 4, 68 + 4);
    write.raw(60, &spec, sizeof spec).raw(92, after.data(), after.size());
    Unanswered first(m_master, read);
    Unanswered written(m_master, write);
    Unanswered second(m_master, read);
    // A throw is a sent message: the server has caught each ball when it returns.
    ASSERT_EQ(first.thrown(), 0);
    ASSERT_EQ(written.thrown(), 0);
    ASSERT_EQ(second.thrown(), 0);
    EXPECT_FALSE(first.answered() || written.answered() || second.answered())
        << "answered while the node was stopped";
    ASSERT_EQ(::kill(m_press.pid(), SIGCONT), 0);

    ASSERT_TRUE(pumpUntil([&] { return first.answered() && written.answered() && second.answered(); },
                          20s));
    EXPECT_EQ(first.code(), 0u);
    EXPECT_EQ(first.u32(92), 0x11111111u) << "the first read saw the write that came after it";
    EXPECT_EQ(written.code(), 0u);
    EXPECT_EQ(second.code(), 0u);
    EXPECT_EQ(second.u32(92), 0x22222222u) << "the second read overtook the write before it";
}

}  // namespace
}  // namespace tollan_test
