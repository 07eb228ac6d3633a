// How long the worker may sleep after a pass: until a database's due second, a failed read's
// retry or its check read's interval (also when that comes before the next second); not at all when a finished read waits to be stored; and
// as long as allowed while a read is out (its answer wakes the worker) or nothing polls. On the
// system's clock, as the worker runs in the server.
#include "engine_fakes.h"

#include "dbengine/engine_clock.h"

#include <chrono>
#include <thread>

namespace dbengine_test {
namespace {

constexpr DWORD kLongest = 60000;

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class WorkerWaitTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        SetEngineClockForTest(nullptr);  // the system's
    }
    CDBManager* startWith(const std::function<void(chartkit::CGatheringProperty&)>& configure) {
        makeEngine();
        CDBManager* db = open(makeSettings("wait", configure), &m_access);
        if (db == nullptr) return nullptr;
        addField(db, "PLC1", "D0", 2, 2);
        RecordingCompletion started;
        engine->StartPolling(&started, kPollingContinuous, m_access);
        runQueue();
        EXPECT_EQ(started.result, 0u);
        return db;
    }
    CDBAccess* m_access = nullptr;
};

TEST_F(WorkerWaitTest, AnAlwaysDatabaseSleepsUntilItsNextSecondAndNotWhileAReadWaitsToBeStored) {
    CDBManager* db = startWith(nullptr);  // every 10 s
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->MsUntilDue(kLongest), 0u) << "the first sample is due at once";
    step();
    ASSERT_EQ(db->GetPollingState(), kStateSampling);
    EXPECT_EQ(db->MsUntilDue(kLongest), kLongest) << "the answer wakes the worker";
    ASSERT_EQ(server.answerAll(engine), 1);
    EXPECT_EQ(db->MsUntilDue(kLongest), 0u) << "answered: stored by the very next pass";
    step();
    ASSERT_EQ(db->GetPollingState(), kStatePolling);
    ASSERT_EQ(db->Files().GetTotalRecords(), 1u);
    // Until the next time (10 s after the first), reckoned on the system clock.
    const int64_t before = nowMs();
    const DWORD wait = db->MsUntilDue(kLongest);
    const int64_t after = nowMs();
    const int64_t due = int64_t{db->GetNextTime()} * 1000;
    EXPECT_GE(int64_t{wait}, due - after);
    EXPECT_LE(int64_t{wait}, due - before);
    EXPECT_GT(wait, 1000u) << "not a pass every millisecond";
    EXPECT_EQ(db->MsUntilDue(100), 100u) << "bounded by the caller";

    RecordingCompletion stopped;
    engine->StopPolling(&stopped, m_access);
    runQueue();
    EXPECT_EQ(db->MsUntilDue(kLongest), kLongest) << "a stopped database is never due";
}

TEST_F(WorkerWaitTest, AFailedReadIsLookedAtAgainWhenItsRetryIsDue) {
    CDBManager* db = startWith(nullptr);
    ASSERT_NE(db, nullptr);
    step();
    ASSERT_TRUE(server.answerOne(engine, 0, 9999));  // the server fails the read
    step();
    ASSERT_EQ(db->GetPollingState(), kStatePolling);
    const DWORD wait = db->MsUntilDue(kLongest);
    EXPECT_GT(wait, 0u);
    EXPECT_LE(wait, 1000u) << "retried a second later, not at the next sampling time";
}

TEST_F(WorkerWaitTest, ADeviceChangeDatabaseWakesForItsCheckReadAndTheNextSecond) {
    CDBManager* db = startWith([](chartkit::CGatheringProperty& s) {
        s.SetGatheringMethod(chartkit::kGatheringDeviceChange);
        s.GetDeviceChangeProperty()->SetData("PLC1", "D50", 2, 0, 1, 1);
    });
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->MsUntilDue(kLongest), 0u) << "the first check read goes out at once";
    step();
    ASSERT_NE(db->GetCheckSequence(), 0) << "the check read is out";
    EXPECT_LE(db->MsUntilDue(kLongest), 1000u) << "the trigger is decided by the second";
    server.answerAll(engine);
    EXPECT_EQ(db->GetCheckSequence(), 0);
    EXPECT_LE(db->MsUntilDue(kLongest), 1000u);
}

TEST_F(WorkerWaitTest, ACheckReadDueBeforeTheNextSecondSetsTheWaitAlone) {
    constexpr DWORD kCheckEvery = 200;  // ms between check reads
    CDBManager* db = startWith([](chartkit::CGatheringProperty& s) {
        s.SetGatheringMethod(chartkit::kGatheringDeviceChange);
        s.GetDeviceChangeProperty()->SetData("PLC1", "D50", 2, 0, kCheckEvery, 1);
    });
    ASSERT_NE(db, nullptr);
    // Start just after a second has begun, so the next second is far behind the check interval:
    // only the check read can make the worker wake before it.
    for (int tries = 0; tries < 5; ++tries) {
        while (nowMs() % 1000 > 20) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const DWORD sent = EngineClock().Ticks();
        step();  // a check read goes out, stamped between `sent` and `stepped`
        const DWORD stepped = EngineClock().Ticks();
        ASSERT_NE(db->GetCheckSequence(), 0);
        ASSERT_EQ(server.answerAll(engine), 1);
        ASSERT_EQ(db->GetCheckSequence(), 0);
        const int64_t msIntoSecond = nowMs() % 1000;
        const DWORD asked = EngineClock().Ticks();
        const DWORD wait = db->MsUntilDue(kLongest);
        if (msIntoSecond > 500 || asked - stepped >= kCheckEvery) {
            // The machine stalled this pass past the interval: try again at a later second
            // (the next check read is due by then).
            std::this_thread::sleep_for(std::chrono::milliseconds(kCheckEvery));
            continue;
        }
        EXPECT_LE(wait, kCheckEvery - (asked - stepped)) << "woken for the check read";
        EXPECT_GE(wait + (EngineClock().Ticks() - sent), kCheckEvery)
            << "not before the check read is due";
        // Once the interval has passed the database is due with nothing else to do.
        std::this_thread::sleep_for(std::chrono::milliseconds(wait + 5));
        EXPECT_EQ(db->MsUntilDue(kLongest), 0u);
        const size_t reads = server.reads.size();
        step();
        EXPECT_EQ(server.reads.size(), reads + 1);
        EXPECT_NE(db->GetCheckSequence(), 0) << "the next check read went out";
        return;
    }
    GTEST_SKIP() << "the machine never ran a pass within the check interval";
}

}  // namespace
}  // namespace dbengine_test
