// The worker posts a polling pass's notices after it left the engine lock: a close or a release
// made on another thread in between must still be the last thing the client hears of that
// database, so the notices held for it are dropped (a client takes the sent closing notice
// before posts that wait in its queue, whenever they were made). The worker is paused at exactly
// that point while the other thread acts.
#include "engine_fakes.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace dbengine_test {
namespace {

// The worker's pause between leaving the engine lock and posting: the first pass that holds
// notices waits until the test resumes it (or ten seconds passed, so nothing hangs).
std::atomic<bool> g_paused{false};
std::atomic<bool> g_resume{false};
std::atomic<bool> g_pausedOnce{false};

void pauseWorker() {
    if (g_pausedOnce.exchange(true)) return;
    g_paused = true;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!g_resume && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class NoticeOrderTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        g_paused = false;
        g_resume = false;
        g_pausedOnce = false;
        SetHeldNoticesPauseForTest(&pauseWorker);
    }
    void TearDown() override {
        g_resume = true;
        SetHeldNoticesPauseForTest(nullptr);
        EngineFixture::TearDown();
    }

    // Opens a database polling every ten seconds for `window` and lets the worker run until its
    // first pass, which starts a sample read, is paused with the sample-started notice held.
    CDBManager* pollUntilPaused(NotifyWindow& window, CDBAccess** access) {
        makeEngine();
        CDBManager* db = open(makeSettings("order", nullptr), access, window.hwnd);
        if (db == nullptr) return nullptr;
        addField(db, "PLC1", "D0", 2, 2);
        RecordingCompletion started;
        engine->StartPolling(&started, kPollingContinuous, *access);
        runQueue();
        EXPECT_EQ(started.result, 0u);
        window.pump();
        window.codes.clear();
        engine->StartDBEngineThread();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!g_paused && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(g_paused) << "the worker never held a notice";
        return db;
    }

    // Serves the window while `other` runs the close or release: once `done` says its locked
    // part is over, a little longer (a close sends its notice then, unless it waits for the
    // worker), then the worker goes on; afterwards everything posted is collected.
    void finishWith(NotifyWindow& window, std::thread& other, const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < limit) window.pump();
        const auto grace = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (window.count(kNotifyClosing) == 0 && std::chrono::steady_clock::now() < grace)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        g_resume = true;
        std::atomic<bool> joined{false};
        std::thread joiner([&] {
            other.join();
            joined = true;
        });
        while (!joined) window.pump();
        joiner.join();
        engine->StopDBEngineThread();  // every post of the worker is made
        window.pump();
    }
};

TEST_F(NoticeOrderTest, APassesNoticesNeverReachAClientAfterItsDatabaseClosed) {
    NotifyWindow window;
    CDBAccess* access = nullptr;
    CDBManager* db = pollUntilPaused(window, &access);
    ASSERT_NE(db, nullptr);
    const DWORD key = access->GetKey();
    std::thread closer([&] { engine->CloseDataBase(db); });
    finishWith(window, closer, [&] { return engine->GetDBCount() == 0; });

    ASSERT_EQ(window.count(kNotifyClosing), 1);
    std::vector<DWORD> codes;
    for (auto& [code, lparam] : window.codes)
        if (lparam == key) codes.push_back(code);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), kNotifyClosing) << "nothing of the database after its closing notice";
    EXPECT_EQ(window.count(kNotifySampleStarted), 0)
        << "the pass's notice held for the closing database was dropped";
}

TEST_F(NoticeOrderTest, AReleasedAccessGetsNoNoticeOfAPassThatHeldOneForIt) {
    NotifyWindow window;
    NotifyWindow stays;
    CDBAccess* access = nullptr;
    CDBManager* db = pollUntilPaused(window, &access);
    ASSERT_NE(db, nullptr);
    CDBAccess* other = nullptr;
    {
        // The second client joins while the worker is paused; its notices come at once.
        ASSERT_EQ(open(path("order.#DB"), &other, stays.hwnd), db);
    }
    const DWORD key = access->GetKey();
    std::thread releaser([&] { engine->ReleaseDataBase(access); });
    finishWith(window, releaser, [&] { return DBAccessOfKey(key) == nullptr; });

    EXPECT_EQ(window.count(kNotifySampleStarted), 0)
        << "the pass's notice for the released access was dropped";
    EXPECT_EQ(engine->GetDBCount(), 1);
    EXPECT_EQ(db->GetAccesses().size(), 1u);
    stays.pump();
    EXPECT_EQ(stays.count(kNotifyAccessesChanged), 2) << "joined, then the other one left";
}

}  // namespace
}  // namespace dbengine_test
