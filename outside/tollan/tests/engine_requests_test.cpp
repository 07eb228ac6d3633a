// Database requests through the server's engine link, against a test engine library loaded the
// way the server loads the real one: opens, status queries, polling control, reads and writes of
// records, the catalogue, surface changes, saving beside a project, the access-level checks,
// warnings on the serving thread and the engine's own device reads through the node program.
#include "server_fixture.h"

#include "tolapi/access_level.h"
#include "tolapi/system_log.h"

#include "platform/window.h"

#include <dlfcn.h>

#include <fstream>

namespace tollan_test {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kNoHandle = 0xFFFFFFFF;

class EngineRequestsTest : public TollanServerTest {
protected:
    EngineRequestsTest() { m_withChildren = false; }

    void SetUp() override {
        TollanServerTest::SetUp();
        startNodes();
        outside::tollan::ServerOptions options;
        options.plantFile = plantPath();
        options.portMap = portMapPath();
        options.engineLibrary = TOLLAN_TEST_ENGINE;
        options.engineHooks.warningBox = [this](const std::string& text) {
            std::lock_guard lock(m_mutex);
            m_warnings.push_back(text);
        };
        startInProcess(options, [this](outside::tollan::TollanServer& server) { m_server = &server; });
        m_engineLibrary = ::dlopen(TOLLAN_TEST_ENGINE, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(m_engineLibrary, nullptr);
        std::ofstream(home() / "line.#DB") << "settings";
        std::ofstream(home() / "warn.#DB") << "settings";
        std::ofstream(home() / "slow.#DB") << "settings";
    }
    void TearDown() override {
        TollanServerTest::TearDown();
        if (m_engineLibrary != nullptr) ::dlclose(m_engineLibrary);
    }

    std::string journal() {
        using Take = void (*)(char*, size_t);
        auto take = reinterpret_cast<Take>(::dlsym(m_engineLibrary, "FakeEngineJournal"));
        std::string text(8192, '\0');
        take(text.data(), text.size());
        text.resize(std::strlen(text.c_str()));
        return text;
    }
    // Waits until the engine's journal (collected so far) holds `line`.
    bool journalHas(const std::string& line) {
        return pumpUntil([&] {
            m_journal += journal();
            return m_journal.find(line) != std::string::npos;
        }, 10s);
    }

    // The same from a thread that does not pump (the journal is only read).
    void journalHasOffThread(const std::string& line) {
        const auto end = std::chrono::steady_clock::now() + 10s;
        std::string seen;
        while (std::chrono::steady_clock::now() < end) {
            seen += journal();
            if (seen.find(line) != std::string::npos) return;
            std::this_thread::sleep_for(10ms);
        }
    }

    Answer open(const std::string& path, uint32_t window = 0) {
        BallBytes ball(263, 24 + 278, 278);
        ball.raw(32, path.c_str(), path.size() + 1).u32(293, window).u32(297, 0x0624);
        return throwBall(ball);
    }
    uint32_t openedHandle(const std::string& name) {
        const Answer a = open((home() / name).string());
        EXPECT_EQ(a.answerCode, 0u);
        return a.u32(32);
    }
    // Kind 267 with the query fields of the status block.
    Answer control(uint32_t handle, uint32_t code, int32_t time = 0, uint32_t tolerance = 0,
                   uint32_t file = 0, uint32_t index = 0) {
        BallBytes ball(267, 24 + 357, 357);
        ball.u32(32, handle).u32(36, code).u32(44, 0x55);
        ball.u32(48 + 301, static_cast<uint32_t>(time)).u32(48 + 305, tolerance);
        ball.u32(48 + 309, file).u32(48 + 313, index);
        return throwBall(ball);
    }
    // Kind 5 with a database position (SDBBall: handle, mode, time, tolerance, file, index).
    Answer readRecord(uint32_t handle, uint32_t mode, const tolapi::CDevSpecification& spec,
                      uint32_t file = 0, uint32_t index = 0) {
        const uint32_t bytes = tolapi::wd_GetDataPackSize(spec.packUnit, spec.count);
        BallBytes ball(5, 92 + bytes, 68);
        ball.u32(32, handle).u32(36, mode).u32(48, file).u32(52, index);
        ball.raw(56, &spec, sizeof spec);
        return throwBall(ball);
    }

    outside::tollan::TollanServer* m_server = nullptr;
    void* m_engineLibrary = nullptr;
    std::string m_journal;
    std::mutex m_mutex;
    std::vector<std::string> m_warnings;
};

TEST_F(EngineRequestsTest, OpenHandsOutAKeyAndRefusesWhatCannotBeOpened) {
    const Answer opened = open((home() / "line.#DB").string());
    EXPECT_EQ(opened.answerCode, 0u);
    EXPECT_NE(opened.u32(32), kNoHandle);
    EXPECT_NE(opened.u32(32), 0u);
    // A client's open lets the status window list the database (open mode 0).
    EXPECT_TRUE(journalHas("OPEN line.#DB mode 0"));
    EXPECT_TRUE(m_journal.find("CREATED TollanEngine.#DBS") != std::string::npos) << m_journal;

    const Answer missing = open((home() / "none.#DB").string());
    EXPECT_EQ(missing.answerCode, 9582u);
    EXPECT_EQ(missing.u32(32), kNoHandle);
    EXPECT_EQ(open("").answerCode, 9581u);
    // A name without its terminator inside the field is refused.
    BallBytes unterminated(263, 24 + 278, 278);
    std::string full(261, 'x');
    unterminated.raw(32, full.data(), full.size());
    EXPECT_EQ(throwBall(unterminated).answerCode, 9505u);
}

TEST_F(EngineRequestsTest, StatusQueriesAreAnsweredFromTheEnginesCompletions) {
    const uint32_t db = openedHandle("line.#DB");
    struct Case {
        const char* what;
        uint32_t code;
        int32_t time;
        uint32_t tolerance, file, index;
        uint32_t answer;
        size_t at;        // where the answer's value lies
        uint32_t value;
    };
    const Case cases[] = {
        {"file count", 5, 0, 0, 0, 0, 0, 48 + 309, 2},
        {"records of file 0", 6, 0, 0, 0, 0, 0, 48 + 313, 3},
        {"records of file 1", 6, 0, 0, 1, 0, 0, 48 + 313, 2},
        {"no file 2", 6, 0, 0, 2, 0, 9595, 28, 9595},
        {"newest at or before", 7, 1025, 100, 0, 0, 0, 48 + 313, 2},
        {"its file", 7, 1035, 100, 0, 0, 0, 48 + 309, 1},
        {"too far before", 7, 1025, 1, 0, 0, 9588, 28, 9588},
        {"time of a position", 8, 0, 0, 1, 1, 0, 48 + 301, 1040},
        {"no such position", 8, 0, 0, 1, 2, 9588, 28, 9588},
        {"polling state", 9, 0, 0, 0, 0, 0, 48, 0},
    };
    for (const Case& c : cases) {
        const Answer a = control(db, c.code, c.time, c.tolerance, c.file, c.index);
        EXPECT_EQ(a.throwResult, 0) << c.what;
        EXPECT_EQ(a.answerCode, c.answer) << c.what;
        EXPECT_EQ(a.u32(c.at), c.value) << c.what;
    }
    // A handle the server did not hand out, or one of a closed database, names no database.
    EXPECT_EQ(control(db + 1000, 5).answerCode, 9590u);
    EXPECT_EQ(control(kNoHandle, 5).answerCode, 9590u);
}

TEST_F(EngineRequestsTest, PollingControlAnswersWithTheInformationBlock) {
    const uint32_t db = openedHandle("line.#DB");
    const Answer started = control(db, 1);
    EXPECT_EQ(started.answerCode, 0u);
    EXPECT_EQ(started.u32(48), 333u);       // the block's size
    EXPECT_EQ(started.u32(48 + 16), 1u);    // polling
    EXPECT_EQ(started.u32(48 + 24), 1u);    // one access
    EXPECT_TRUE(journalHas("POLLING 2"));   // continuous
    EXPECT_EQ(control(db, 9).u32(48), 1u);
    EXPECT_EQ(control(db, 2).answerCode, 0u);
    EXPECT_EQ(control(db, 9).u32(48), 0u);
    EXPECT_EQ(control(db, 3).answerCode, 0u);
    EXPECT_TRUE(journalHas("POLLING 1"));  // one-time
    // The surface lock answers through the same completion; the fake refuses owner 0.
    BallBytes lock(267, 24 + 357, 357);
    lock.u32(32, db).u32(36, 11).u32(44, 0);
    EXPECT_EQ(throwBall(lock).answerCode, 9583u);
}

TEST_F(EngineRequestsTest, RightsAreCheckedForTheDatabaseKinds) {
    const uint32_t db = openedHandle("line.#DB");
    m_server->setAccessLevel(tolapi::AccessLevelReadOnly);
    EXPECT_EQ(control(db, 1).answerCode, 9369u);  // polling needs the write right
    EXPECT_EQ(control(db, 11).answerCode, 9369u);
    EXPECT_EQ(control(db, 5).answerCode, 0u);     // a status query reads
    BallBytes surface(266, 24 + 24 + 24, 48);
    surface.u32(32, db).u32(44, 24);
    EXPECT_EQ(throwBall(surface).answerCode, 9369u);
    BallBytes save(265, 24 + 269, 269);
    save.raw(32, "x.npj", 6);
    EXPECT_EQ(throwBall(save).answerCode, 9369u);
    m_server->setAccessLevel(0);
    EXPECT_EQ(open((home() / "line.#DB").string()).answerCode, 9368u);
    EXPECT_EQ(control(db, 5).answerCode, 9368u);
}

TEST_F(EngineRequestsTest, RecordsAreReadAndWrittenThroughTheBallsDatabase) {
    const uint32_t db = openedHandle("line.#DB");
    const tolapi::CDevSpecification words = device(kPressIp, 16, "D10", 1, 3);
    const Answer byIndex = readRecord(db, 2, words, 1, 0);
    ASSERT_EQ(byIndex.answerCode, 0u);
    EXPECT_EQ(byIndex.u32(24), 68u + 6);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(byIndex.u16(92 + 2 * i), 103u) << i;
    EXPECT_EQ(readRecord(db, 2, words, 1, 5).answerCode, 9588u);
    // No test sample yet.
    EXPECT_EQ(readRecord(db, 3, words).answerCode, 9587u);

    const tolapi::CDevSpecification two = device(kPressIp, 16, "D10", 1, 2);
    BallBytes write(6, 92 + 4, 68 + 4);
    write.u32(36, db).u32(40, 2);
    write.raw(60, &two, sizeof two).u16(92, 55).u16(94, 56);
    EXPECT_EQ(throwBall(write).answerCode, 0u);
    EXPECT_TRUE(journalHas("WRITE 55 count 2"));
}

TEST_F(EngineRequestsTest, TestPollingSamplesTheNodeThroughTheServer) {
    using SetDevice = void (*)(const tolapi::CDevSpecification*);
    auto setDevice = reinterpret_cast<SetDevice>(::dlsym(m_engineLibrary, "FakeEngineSampleDevice"));
    const tolapi::CDevSpecification words = device(kPressIp, 16, "D20", 1, 4);
    setDevice(&words);
    const uint32_t db = openedHandle("line.#DB");
    EXPECT_EQ(control(db, 4).answerCode, 0u);
    // The engine's read went to the node on a worker and came back into slot 13.
    EXPECT_TRUE(journalHas("SAMPLE 0 0 8 seq 7"));
    // No project is loaded: the node's settings are not published, and the client handle on the
    // server's tables knows no node of that name (9353, not the 9470 of a missing handle).
    EXPECT_NE(m_journal.find("SETTINGS 9470"), std::string::npos) << m_journal;
    EXPECT_NE(m_journal.find("NODE 9353"), std::string::npos) << m_journal;
    const Answer sample = readRecord(db, 3, words);
    ASSERT_EQ(sample.answerCode, 0u);
    const Answer direct = readDevices(words);
    ASSERT_EQ(direct.answerCode, 0u);
    EXPECT_EQ(Bytes(sample.ball.begin() + 92, sample.ball.begin() + 100),
              Bytes(direct.ball.begin() + 92, direct.ball.begin() + 100));

    // A node outside the plant answers like one that cannot be reached.
    const tolapi::CDevSpecification absent = device(kAbsentIp, 16, "D20", 1, 4);
    setDevice(&absent);
    EXPECT_EQ(control(db, 4).answerCode, 0u);
    EXPECT_TRUE(journalHas("SAMPLE 0 9470 0"));
}

TEST_F(EngineRequestsTest, CatalogueSurfaceShowAndSave) {
    const uint32_t db = openedHandle("line.#DB");
    // Slots at 995 + 5 i with tolerance 1: records at 1000 ... 1040 fall on the odd slots.
    BallBytes catalogue(268, 24 + 32 + 2, 32);
    const double step = 5.0;
    catalogue.u32(32, db).u32(36, 995).u32(40, 1).raw(44, &step, 8).u32(52, 12);
    const Answer bits = throwBall(catalogue);
    ASSERT_EQ(bits.answerCode, 0u);
    EXPECT_EQ(bits.u32(52), 12u);
    EXPECT_EQ(bits.ball[56], 0xAA);
    EXPECT_EQ(bits.ball[57], 0x02);
    // A bit map that does not fit the ball is refused before the engine sees it.
    BallBytes tooMany(268, 24 + 32 + 2, 32);
    tooMany.u32(32, db).u32(52, 17);
    EXPECT_EQ(throwBall(tooMany).answerCode, 9505u);

    BallBytes surface(266, 24 + 24 + 24 + 3, 48 + 3);
    surface.u32(32, db).u32(44, 27).u32(48 + 16, 0).u32(48 + 20, 3).raw(72, "abc", 3);
    EXPECT_EQ(throwBall(surface).answerCode, 0u);
    EXPECT_TRUE(journalHas("SURFACE 0 abc"));
    BallBytes longer(266, 24 + 24 + 24 + 3, 48 + 3);
    longer.u32(32, db).u32(44, 27).u32(48 + 20, 4);  // claims a byte more than it holds
    EXPECT_EQ(throwBall(longer).answerCode, 9505u);

    EXPECT_EQ(throwBall(BallBytes(264, 24 + 8, 8)).answerCode, 0u);
    EXPECT_TRUE(journalHas("SHOWN"));

    const fs::path project = home() / "plant.npj";
    BallBytes save(265, 24 + 269, 269);
    save.raw(32, project.c_str(), project.string().size() + 1);
    EXPECT_EQ(throwBall(save).answerCode, 0u);
    EXPECT_TRUE(fs::exists(home() / "plant.#DBS"));
    EXPECT_FALSE(fs::exists(project));  // the project file itself is never written
}

TEST_F(EngineRequestsTest, WarningsAreShownOnTheServingThreadAndTheEngineEndsWithTheServer) {
    openedHandle("warn.#DB");
    EXPECT_TRUE(pumpUntil([&] {
        std::lock_guard lock(m_mutex);
        return !m_warnings.empty();
    }, 10s));
    {
        std::lock_guard lock(m_mutex);
        ASSERT_EQ(m_warnings.size(), 1u);
        EXPECT_EQ(m_warnings[0], "database warn cannot be polled");
    }
    // The system log keeps what the box said (the server runs in this process: its log is ours).
    bool logged = false;
    if (tolapi::CLog* log = tolapi::GetLogSystemCtrl()) {
        log->Lock();
        for (int n = 1; n <= log->GetHaveCount() && !logged; ++n)
            if (const tolapi::CLogRecord* record = log->GetOldLog(n))
                logged = std::string(record->Text()) ==
                         "TOLLAN: database engine warning: database warn cannot be polled";
        log->Unlock();
    }
    EXPECT_TRUE(logged);
    EXPECT_TRUE(journalHas("STARTED"));
    m_inProcessStop = true;
    EXPECT_TRUE(pumpUntil([&] { return m_inProcessEnded.load(); }, 20s));
    EXPECT_TRUE(journalHas("DELETED"));
}

TEST_F(EngineRequestsTest, ABallTheEngineLeavesUnansweredIsAnsweredWhenTheServerStops) {
    const uint32_t db = openedHandle("slow.#DB");
    std::thread stopper([&] {
        journalHasOffThread("HELD");
        m_inProcessStop = true;
    });
    const Answer a = control(db, 5);
    stopper.join();
    EXPECT_EQ(a.throwResult, 0);
    EXPECT_EQ(a.answerCode, 9346u);
    EXPECT_TRUE(pumpUntil([&] { return m_inProcessEnded.load(); }, 20s));
}

TEST_F(EngineRequestsTest, AccessesOfClientsWhoseWindowIsGoneAreReleased) {
    const platform::HWND window = platform::CreateWindow(
        0, [](platform::HWND h, platform::UINT m, platform::WPARAM w, platform::LPARAM l) {
            return platform::DefWindowProc(h, m, w, l);
        });
    const Answer withWindow = open((home() / "line.#DB").string(), window);
    ASSERT_EQ(withWindow.answerCode, 0u);
    const uint32_t without = openedHandle("line.#DB");
    // Both live past the server's checks for ended clients.
    std::this_thread::sleep_for(1200ms);
    EXPECT_EQ(control(withWindow.u32(32), 5).answerCode, 0u);
    platform::DestroyWindow(window);
    EXPECT_TRUE(journalHas("RELEASED"));
    EXPECT_EQ(control(withWindow.u32(32), 5).answerCode, 9590u);
    // A client that gave no window keeps its access.
    EXPECT_EQ(control(without, 5).answerCode, 0u);
}

}  // namespace
}  // namespace tollan_test
