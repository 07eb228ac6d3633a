// TOLLAN.EXE with the real database engine, loaded from the install folder as a user's server
// loads it: a client opens a database, asks its status, starts and stops its polling, saves the
// engine's status beside a project, and the engine writes its status file when the server ends.
#include "server_fixture.h"

#include "chartkit/gathering_property.h"

#include "toleasy/toleasy.h"

#include "tolapi/system_log.h"

#include "platform/system_home.h"
#include "platform/window.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

namespace tollan_test {
namespace {

namespace fs = std::filesystem;

// The access count in kind 267's status block (the engine's information block from offset 48).
constexpr uint32_t kStatusAccessCount = 48 + 24;

std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class RealEngineTest : public TollanServerTest {
protected:
    RealEngineTest() { m_withChildren = false; }

    void SetUp() override {
        TollanServerTest::SetUp();
        // Held from before the first server starts: the servers' entries outlive them.
        m_systemLog = std::make_unique<tolapi::CSystemLog>("");
        m_systemLog->LinkCommon(tolapi::kDefaultLogLines, tolapi::kDefaultLogCharacters, false,
                                tolapi::kDefaultLogLevel, nullptr);
        fs::copy_file(TOLLAN_REAL_ENGINE, platform::installDir() / "libdbengine.so");
        chartkit::CGatheringProperty settings;
        settings.SetGatheringMethod(chartkit::kGatheringAlways);
        settings.GetAlwaysGatheringInterval()->SetGatheringInterval(1);
        ASSERT_EQ(settings.SavePermancenc(settingsPath().c_str()), 0u);
        ASSERT_NO_FATAL_FAILURE(startNodes());
        note("nodes ready");
        ASSERT_NO_FATAL_FAILURE(startServer());
        note("server ready");
    }
    // A failed case tells what each step answered and when, what the servers and the nodes
    // printed, the system log and the engine's status file: a rare failure shows its cause.
    void TearDown() override {
        if (HasFailure()) std::cerr << whatHappened();
        m_systemLog.reset();
        TollanServerTest::TearDown();
    }
    std::string settingsPath() const { return (home() / "line.#DB").string(); }

    uint32_t open() {
        BallBytes ball(263, 24 + 278, 278);
        const std::string path = settingsPath();
        ball.raw(32, path.c_str(), path.size() + 1).u32(297, 0x0624);
        const Answer opened = throwBall(ball);
        noteAnswer("open", opened, 32);
        EXPECT_EQ(opened.answerCode, 0u) << m_server.output();
        return opened.u32(32);
    }
    Answer control(uint32_t handle, uint32_t code, uint32_t file = 0) {
        BallBytes ball(267, 24 + 357, 357);
        ball.u32(32, handle).u32(36, code).u32(48 + 309, file);
        const Answer answer = throwBall(ball);
        noteAnswer("control " + std::to_string(code) + " of " + std::to_string(handle), answer, 48);
        return answer;
    }
    // The server ends on SIGTERM; what it printed is kept for a failure's report.
    int stopServerNoting() {
        const int code = stopServer();
        m_stoppedServer = m_server.pid();
        m_endedServers += "--- a server that ended with " + std::to_string(code) + ":\n" +
                          m_server.output();
        note("server ended: " + std::to_string(code));
        return code;
    }

    // Notes a step with its time from the case's start (a step repeated at once counts).
    void note(const std::string& step) {
        const auto ms = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - m_began)
                            .count() /
                        1000.0;
        if (step == m_lastStep) {
            ++m_repeats;
            m_repeatedUntil = ms;
            return;
        }
        flushRepeats();
        m_lastStep = step;
        std::ostringstream line;
        line << "  +" << ms << " ms " << step << "\n";
        m_steps += line.str();
    }
    void noteAnswer(const std::string& what, const Answer& answer, size_t field) {
        note(what + ": thrown " + std::to_string(answer.throwResult) + ", answer " +
             std::to_string(answer.answerCode) + ", field at " + std::to_string(field) + " " +
             std::to_string(answer.u32(field)));
    }
    void flushRepeats() {
        if (m_repeats == 0) return;
        std::ostringstream line;
        line << "  ... " << m_repeats << " more times until +" << m_repeatedUntil << " ms\n";
        m_steps += line.str();
        m_repeats = 0;
    }

    std::string whatHappened() {
        flushRepeats();
        std::string text = "=== steps:\n" + m_steps;
        text += m_endedServers;
        // A server not stopped by the case (one that never said READY) with how it ended.
        if (const std::optional<int> ended = m_server.wait(0ms); !ended)
            text += "--- the server, still running:\n" + m_server.output();
        else if (m_stoppedServer != m_server.pid())
            text += "--- the server, ended by itself with " + std::to_string(*ended) + ":\n" +
                    m_server.output();
        text += "--- the nodes:\n" + m_nodes.output();
        text += "--- the system log:\n" + systemLogText();
        text += "--- TollanEngine.#DBS:\n" + fileText(home() / "TollanEngine.#DBS") + "\n";
        return text;
    }
    // The servers' entries in the home's system log (a long entry goes on in further records).
    std::string systemLogText() {
        if (m_systemLog == nullptr) return "(not linked)\n";
        std::string text;
        m_systemLog->Lock();  // a server still running may be writing
        const int count = m_systemLog->GetHaveCount();
        for (int n = 1; n <= count; ++n) {
            const tolapi::CLogRecord* record = m_systemLog->GetOldLog(n);
            if (record == nullptr) break;
            if (record->continuation == 0 && !text.empty()) text += "\n";
            text += record->Text();
        }
        m_systemLog->Unlock();
        return text + "\n";
    }

    const std::chrono::steady_clock::time_point m_began = std::chrono::steady_clock::now();
    std::string m_steps;
    std::string m_lastStep;
    int m_repeats = 0;
    double m_repeatedUntil = 0;
    std::string m_endedServers;
    pid_t m_stoppedServer = -1;
    std::unique_ptr<tolapi::CSystemLog> m_systemLog;
};

TEST_F(RealEngineTest, AClientOpensPollsAndTheServerKeepsTheEnginesStatus) {
    BallBytes open(263, 24 + 278, 278);
    const std::string path = settingsPath();
    open.raw(32, path.c_str(), path.size() + 1).u32(297, 0x0624);
    const Answer opened = throwBall(open);
    noteAnswer("open", opened, 32);
    ASSERT_EQ(opened.answerCode, 0u) << m_server.output();
    const uint32_t db = opened.u32(32);
    ASSERT_NE(db, 0xFFFFFFFFu);

    // The engine made the database's first data file; it holds no record yet.
    const Answer files = control(db, 5);
    EXPECT_EQ(files.answerCode, 0u);
    EXPECT_EQ(files.u32(48 + 309), 1u);
    const Answer records = control(db, 6, 0);
    EXPECT_EQ(records.answerCode, 0u);
    EXPECT_EQ(records.u32(48 + 313), 0u);
    EXPECT_EQ(control(db, 6, 1).answerCode, 9595u);
    EXPECT_EQ(control(db, 9).u32(48), 0u);

    // Continuous polling: started, seen in the status, stopped.
    const Answer started = control(db, 1);
    EXPECT_EQ(started.answerCode, 0u);
    EXPECT_EQ(started.u32(48), 333u);
    const uint32_t state = control(db, 9).u32(48);
    EXPECT_TRUE(state == 1 || state == 2) << state;
    EXPECT_EQ(control(db, 1).answerCode, 9591u);  // already started
    EXPECT_EQ(control(db, 2).answerCode, 0u);
    EXPECT_EQ(control(db, 9).u32(48), 0u);

    // Saved beside a project under our extension; the project file is not written.
    const fs::path project = home() / "plant.npj";
    BallBytes save(265, 24 + 269, 269);
    save.raw(32, project.c_str(), project.string().size() + 1);
    EXPECT_EQ(throwBall(save).answerCode, 0u);
    EXPECT_NE(fileText(home() / "plant.#DBS").find("line.#DB"), std::string::npos);
    EXPECT_FALSE(fs::exists(project));

    // A handle never handed out names no database.
    EXPECT_EQ(control(db + 77, 5).answerCode, 9590u);
    EXPECT_EQ(stopServerNoting(), 0);
}

TEST_F(RealEngineTest, TheServersStatusWindowListsAClientsDatabaseAndKeepsTheStatusFile) {
    // A client's open (mode 0) registers the server's status window as well: two accesses.
    const uint32_t db = open();
    const Answer started = control(db, 1);
    ASSERT_EQ(started.answerCode, 0u);
    EXPECT_EQ(started.u32(kStatusAccessCount), 2u);
    // The window writes the state it is told of (polling started) into the status file.
    EXPECT_TRUE(pumpUntil([&] {
        return fileText(home() / "TollanEngine.#DBS").find("<DataBaseStatus>") != std::string::npos;
    }, 10s)) << fileText(home() / "TollanEngine.#DBS");
    // Shown on request (264).
    EXPECT_EQ(throwBall(BallBytes(264, 24 + 8, 8)).answerCode, 0u);
    EXPECT_EQ(control(db, 2).answerCode, 0u);
    EXPECT_TRUE(pumpUntil([&] {
        return fileText(home() / "TollanEngine.#DBS").find("<DataBaseStatus>") == std::string::npos;
    }, 10s));
    EXPECT_EQ(stopServerNoting(), 0);
}

TEST_F(RealEngineTest, ARestartedServerResumesPollingFromTheEnginesStatusFile) {
    const uint32_t db = open();
    ASSERT_EQ(control(db, 1).answerCode, 0u);
    EXPECT_EQ(stopServerNoting(), 0);
    const std::string status = fileText(home() / "TollanEngine.#DBS");
    EXPECT_NE(status.find("line.#DB"), std::string::npos) << status;

    ASSERT_NO_FATAL_FAILURE(startServer());
    note("second server ready");
    // The old server closed our pitcher's slot: a new one for the new server.
    m_pitcher = std::make_unique<tolapi::CConnector>();
    ASSERT_EQ(m_pitcher->Init(&m_master, 0, 0x30000, tolapi::EConnector_Kind::Pitcher), 0);
    // The database is open again before any client asks for it, and polls again: the engine
    // queues the resumed start for its worker when it reads the status file, so a client that
    // asks at once may still see it stopped (a busy machine may run the worker late).
    const uint32_t again = open();
    uint32_t state = 0;
    EXPECT_TRUE(pumpUntil([&] {
        state = control(again, 9).u32(48);
        return state == 1 || state == 2;
    }, 10s)) << state;
    EXPECT_EQ(control(again, 1).answerCode, 9591u);
    EXPECT_EQ(control(again, 2).answerCode, 0u);
    EXPECT_EQ(stopServerNoting(), 0);
}

TEST_F(RealEngineTest, ATimeBarOpensTheDatabaseAndItsPollingNoticesReachTheCaller) {
    // TolEasy's client is the process's: one an earlier test left would name that test's server.
    EasyTerm();
    // The caller's window: TolEasy passes the engine's notices on to it as its own message.
    constexpr platform::UINT kNotice = 0x0400 + 77;
    std::vector<platform::WPARAM> notices;
    const platform::HWND caller = platform::CreateWindow(
        0, [&](platform::HWND h, platform::UINT m, platform::WPARAM w, platform::LPARAM l) {
            if (m == kNotice) notices.push_back(w);
            return platform::DefWindowProc(h, m, w, l);
        });
    uint32_t bar = 0;
    uint32_t opened = 0xFFFFFFFF;
    ASSERT_EQ(EasyCreateTimeBar(&bar, &opened, settingsPath().c_str(), caller, 0, kNotice), 0);
    EXPECT_EQ(opened, 0u);
    uint32_t files = 0;
    EXPECT_EQ(EasyGetTimeBarMaxFileNo(bar, &files), 0);
    EXPECT_EQ(files, 1u);
    EXPECT_EQ(EasyTimeBarPollingStart(bar), 0);
    uint32_t status = 0;
    EXPECT_EQ(EasyGetTimeBarPollingStatus(bar, &status), 0);
    EXPECT_TRUE(status == 1 || status == 2) << status;
    // "Polling started" (1) came from the engine through the server to the time bar's window.
    EXPECT_TRUE(pumpUntil([&] {
        return std::find(notices.begin(), notices.end(), platform::WPARAM{1}) != notices.end();
    }, 10s));
    EXPECT_EQ(EasyTimeBarPollingStop(bar), 0);
    EXPECT_EQ(EasyGetTimeBarPollingStatus(bar, &status), 0);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(EasyDestroyTimeBar(bar), 0);
    platform::DestroyWindow(caller);
    EasyTerm();
}

}  // namespace
}  // namespace tollan_test
