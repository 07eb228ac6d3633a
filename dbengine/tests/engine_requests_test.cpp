// Requests through an access: reads and writes of stored samples, positions, the catalogue,
// file counts and the answers of requests whose access is gone or whose engine stops.
#include "engine_fakes.h"

#include "dbengine/system_error_codes.h"

namespace dbengine_test {
namespace {

constexpr LONG kT0 = 1700000000;

// Gives each test one open database with one read area of four words and a specification that
// addresses it. No worker thread is started here or in the tests, so queued requests wait until
// runQueue serves them on the test's own thread.
class EngineRequestsTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        makeEngine();
        db = open(makeSettings("req", nullptr), &access);
        ASSERT_NE(db, nullptr);
        addField(db, "PLC1", "D100", 2, 4);
        // The read chain is there only after UpdateSurface has worked through the added field, so
        // the field comes first and the specification is copied last. The count is asserted
        // because the next step dereferences the head of the chain.
        ASSERT_EQ(db->Optimaize().UpdateSurface(nullptr), 0u);
        ASSERT_EQ(db->Optimaize().GetReadCount(), 1u);
        spec = db->Optimaize().GetReadChain()->Spec();
        spec.setKindPack(0x0201);
    }

    // A stored sample at `time` whose four words start at `first`.
    void store(LONG time, uint16_t first) {
        // Bytes 0 to 3 hold the id of the read area, 4 to 7 stay zero and the words start at byte
        // 8. With first 10 the words 10, 11, 12 and 13 lie at offsets 8, 10, 12 and 14.
        std::vector<BYTE> body(8 + 8);
        const DWORD id = db->Optimaize().GetReadChain()->id;
        std::memcpy(body.data(), &id, 4);
        for (uint16_t i = 0; i < 4; ++i) {
            const uint16_t v = static_cast<uint16_t>(first + i);
            std::memcpy(&body[8 + i * 2], &v, 2);
        }
        ASSERT_EQ(db->Files().WriteRecord(static_cast<DWORD>(time), body.data(),
                                          static_cast<DWORD>(body.size())),
                  0u);
    }
    // i counts words, not bytes: word 3 is read from bytes 6 and 7. The caller must make sure that
    // the data holds at least 2 * (i + 1) bytes.
    static uint16_t word(const std::vector<BYTE>& data, size_t i) {
        uint16_t v = 0;
        std::memcpy(&v, &data[i * 2], 2);
        return v;
    }
    void readByTime(RecordingCompletion& c, LONG time, DWORD tolerance) {
        // The position is local, so the queue is run before returning, and the completion is
        // already filled in when the caller looks at it.
        SDBRecordPosition position{0, kPositionByTime, static_cast<DWORD>(time), tolerance, 0, 0};
        access->ReadDeviceDB(&position, &c, &spec);
        runQueue();
    }

    CDBAccess* access = nullptr;
    CDBManager* db = nullptr;
    tolapi::CDevSpecification spec{};
};

TEST_F(EngineRequestsTest, ReadByTimeHonoursTheTolerance) {
    store(kT0, 10);
    store(kT0 + 10, 20);
    struct Case {
        LONG time;
        DWORD tolerance;
        DWORD result;
        uint16_t first;
    };
    // A sample counts when its distance is smaller than the tolerance, not equal to it: 1 s with
    // tolerance 1 fails, 5 s with tolerance 6 finds kT0, and 2 s with tolerance 3 finds kT0 + 10.
    const Case cases[] = {
        {kT0, 0, kErrorNoDataAtTime, 0},       // tolerance 0 never finds
        {kT0, 1, 0, 10},                       // exactly at a stored time
        {kT0 + 1, 1, kErrorNoDataAtTime, 0},   // one second later
        {kT0 + 5, 6, 0, 10},                   // the newest at or before, within 6 s
        {kT0 - 1, 100, kErrorNoDataAtTime, 0}, // before the oldest
        {kT0 + 12, 3, 0, 20},
    };
    for (const Case& c : cases) {
        RecordingCompletion completion;
        readByTime(completion, c.time, c.tolerance);
        ASSERT_EQ(completion.calls, 1);
        EXPECT_EQ(completion.result, c.result) << c.time - kT0 << " tol " << c.tolerance;
        if (c.result == 0) {
            ASSERT_EQ(completion.data.size(), 8u);
            EXPECT_EQ(word(completion.data, 0), c.first);
            EXPECT_EQ(word(completion.data, 3), c.first + 3);
        }
    }
}

TEST_F(EngineRequestsTest, RepeatedReadsComeFromTheCacheUntilAWriteResetsIt) {
    store(kT0, 10);
    RecordingCompletion first;
    readByTime(first, kT0, 1);
    ASSERT_EQ(first.result, 0u);
    // Change the stored body behind the engine's back: a cached read does not see it.
    DWORD file = 0;
    DWORD index = 0;
    ASSERT_NE(db->Files().FindByTime(kT0, 0, &file, &index), kNoRecord);
    std::vector<BYTE> body(db->Files().GetBodyLength());
    // ReadBody and RewriteBody take no position: they work on the record that FindByTime found
    // just before. Byte 8 is the low byte of the first word, so 10 becomes 99 in the file.
    db->Files().ReadBody(body.data(), static_cast<DWORD>(body.size()));
    body[8] = 99;
    ASSERT_TRUE(db->Files().RewriteBody(body.data(), static_cast<DWORD>(body.size())));
    RecordingCompletion cached;
    readByTime(cached, kT0, 1);
    EXPECT_EQ(word(cached.data, 0), 10) << "served from the cache, not the file";

    // A write through the engine resets every access's cache.
    const uint16_t values[4] = {7, 8, 9, 6};
    SDBRecordPosition position{0, kPositionByTime, kT0, 1, 0, 0};
    RecordingCompletion written;
    access->WriteDeviceDB(&position, &written, &spec, const_cast<uint16_t*>(values));
    runQueue();
    ASSERT_EQ(written.result, 0u);
    EXPECT_EQ(written.time, kT0);
    RecordingCompletion fresh;
    readByTime(fresh, kT0, 1);
    // 7 is the written value: 10 would mean the old cache was still used, 99 that the write had
    // missed the record.
    EXPECT_EQ(word(fresh.data, 0), 7);
    EXPECT_EQ(word(fresh.data, 3), 6);
}

TEST_F(EngineRequestsTest, ReadByIndexAndPositions) {
    store(kT0, 10);
    store(kT0 + 10, 20);
    RecordingCompletion read;
    SDBRecordPosition position{0, kPositionByIndex, 0, 0, 0, 1};
    access->ReadDeviceDB(&position, &read, &spec);
    runQueue();
    EXPECT_EQ(read.result, 0u);
    EXPECT_EQ(read.time, kT0 + 10);
    EXPECT_EQ(read.file, 0u);
    EXPECT_EQ(read.index, 1u);
    EXPECT_EQ(word(read.data, 0), 20);

    RecordingCompletion missing;
    position.index = 5;
    access->ReadDeviceDB(&position, &missing, &spec);
    RecordingCompletion byTime;
    // kT0 + 3 lies 3 s after the first sample, within the tolerance of 5, so the answer carries
    // the stored time kT0, not the time asked for.
    access->GetPositionByTime(&byTime, kT0 + 3, 5);
    RecordingCompletion byIndex;
    access->GetPositionByIndex(&byIndex, 0, 0);
    runQueue();
    EXPECT_EQ(missing.result, kErrorNoDataAtTime);
    EXPECT_EQ(byTime.result, 0u);
    EXPECT_EQ(byTime.time, kT0);
    EXPECT_EQ(byIndex.result, 0u);
    EXPECT_EQ(byIndex.time, kT0);
}

TEST_F(EngineRequestsTest, FindRecordByDirection) {
    store(kT0, 10);
    store(kT0 + 10, 20);
    struct Case {
        LONG direction;
        DWORD result;
        LONG time;
    };
    // The time asked for lies 5 s from both samples, so only the direction decides: -1 takes the
    // older one, 1 the newer, and 0 finds nothing.
    for (const Case& c : {Case{0, kErrorNoDataAtTime, 0}, Case{-1, 0, kT0}, Case{1, 0, kT0 + 10}}) {
        RecordingCompletion completion;
        access->FindRecord(&completion, kT0 + 5, c.direction);
        runQueue();
        EXPECT_EQ(completion.result, c.result) << "direction " << c.direction;
        if (c.result == 0) {
            EXPECT_EQ(completion.time, c.time);
        }
    }
}

TEST_F(EngineRequestsTest, CatalogueSizesAndBits) {
    store(kT0, 10);
    store(kT0 + 10, 20);
    RecordingCompletion empty;
    access->GetCatalog(&empty, kT0, 1, 1.0, 0);
    RecordingCompletion nine;
    // Slots every 5 s from kT0 - 5: kT0-5, kT0, kT0+5, kT0+10, ..., kT0+35 with tolerance 3.
    access->GetCatalog(&nine, kT0 - 5, 3, 5.0, 9);
    RecordingCompletion zeroTolerance;
    access->GetCatalog(&zeroTolerance, kT0, 0, 10.0, 2);
    runQueue();
    EXPECT_EQ(empty.result, 0u);
    EXPECT_EQ(empty.size, 0u);
    // Nine slots need two bytes, filled from the lowest bit. Slot 2 at kT0 + 5 stays clear because
    // the newest earlier sample is 5 s away, beyond the tolerance of 3. Slot 8 is the lowest bit
    // of the second byte and is 25 s past the last sample.
    ASSERT_EQ(nine.size, 2u);
    EXPECT_EQ(nine.data[0], 0b00001010) << "slots 1 (kT0) and 3 (kT0 + 10)";
    EXPECT_EQ(nine.data[1], 0);
    ASSERT_EQ(zeroTolerance.size, 1u);
    EXPECT_EQ(zeroTolerance.data[0], 0b11) << "tolerance 0 counts as 1";
}

TEST_F(EngineRequestsTest, FileAndRecordCounts) {
    store(kT0, 10);
    store(kT0 + 10, 20);
    RecordingCompletion files;
    access->GetMaxFileNo(&files);
    RecordingCompletion beyond;
    access->GetMaxIndex(&beyond, 1);
    RecordingCompletion newest;
    access->GetMaxIndex(&newest, 0);
    runQueue();
    // These are counts, not highest numbers: one file means file 0 alone, so asking for file 1
    // fails, and two records have the indexes 0 and 1.
    EXPECT_EQ(files.count, 1u);
    EXPECT_EQ(beyond.result, kErrorNoSuchFile);
    EXPECT_EQ(beyond.count, 0u);
    EXPECT_EQ(newest.result, 0u);
    EXPECT_EQ(newest.count, 2u);
}

TEST_F(EngineRequestsTest, RequestOfAReleasedAccessIsAnswered9590Once) {
    RecordingCompletion completion;
    access->GetMaxFileNo(&completion);
    RecordingCompletion read;
    SDBRecordPosition position{0, kPositionByTime, kT0, 1, 0, 0};
    access->ReadDeviceDB(&position, &read, &spec);
    // Both requests are still queued when their access goes, so runQueue has to notice this before
    // using it, and must answer each exactly once.
    engine->ReleaseDataBase(access);
    runQueue();
    EXPECT_EQ(completion.calls, 1);
    EXPECT_EQ(completion.result, kErrorNotOpened);
    EXPECT_EQ(read.calls, 1);
    EXPECT_EQ(read.result, kErrorNotOpened);
    EXPECT_EQ(read.file, kNoRecord);
}

TEST_F(EngineRequestsTest, UnknownPositionModeIsRefusedAtOnce) {
    RecordingCompletion completion;
    SDBRecordPosition position{0, 9, kT0, 1, 0, 0};
    access->ReadDeviceDB(&position, &completion, &spec);
    EXPECT_EQ(completion.calls, 1);
    EXPECT_EQ(completion.result, kErrorIllegalParameter);
}

TEST_F(EngineRequestsTest, TestSampleReadAndWrite) {
    RecordingCompletion none;
    SDBRecordPosition position{0, kPositionTestSample, 0, 0, 0, 0};
    access->ReadDeviceDB(&position, &none, &spec);
    runQueue();
    EXPECT_EQ(none.result, kErrorNotCollected);

    std::vector<BYTE> body(16);
    const DWORD id = db->Optimaize().GetReadChain()->id;
    std::memcpy(body.data(), &id, 4);
    body[8] = 42;
    db->TestSample().Store(body.data(), 16, kNoRecord, kNoRecord, kT0, 0);
    const uint16_t values[4] = {1, 2, 3, 4};
    RecordingCompletion written;
    // The write is queued ahead of the read, so the read returns 1 and no longer the stored 42.
    access->WriteDeviceDB(&position, &written, &spec, const_cast<uint16_t*>(values));
    RecordingCompletion read;
    access->ReadDeviceDB(&position, &read, &spec);
    runQueue();
    EXPECT_EQ(written.result, 0u);
    EXPECT_EQ(read.result, 0u);
    EXPECT_EQ(read.file, kNoRecord);
    EXPECT_EQ(read.time, kT0);
    EXPECT_EQ(word(read.data, 0), 1);
    EXPECT_EQ(db->Files().GetTotalRecords(), 0u) << "no file written";
}

TEST_F(EngineRequestsTest, StopPollingWhileStoppingStillStopsAndAnswers9346) {
    RecordingCompletion started;
    engine->StartPolling(&started, kPollingContinuous, access);
    runQueue();
    ASSERT_EQ(started.result, 0u);
    ASSERT_EQ(db->GetPollingState(), kStatePolling);
    RecordingCompletion stopped;
    // The request is queued before the stop flag goes up and served after it. The answer says
    // terminated, yet polling is stopped all the same, so the read-only mark doesn't stay on the
    // settings file.
    engine->StopPolling(&stopped, access);
    engine->StopDBEngineThread();
    runQueue();
    EXPECT_EQ(stopped.result, kErrorTerminated);
    EXPECT_EQ(db->GetPollingState(), kStateStopped);
    bool readOnly = true;
    chartkit::GetReadOnlyMark(db->GetSettingsPath(), &readOnly);
    EXPECT_FALSE(readOnly) << "the lock mark goes with the stop";
}

TEST_F(EngineRequestsTest, CompletionBlockForwardsAnswersToTheServer) {
    access->GetMaxFileNo(new TolAPI_DBCtrlBlock(&server, 3));
    access->LockSurface(new TolAPI_DBCtrlBlock(&server, 4), 77);
    // 77 already holds the surface when this request is served, so 78 gets 9583. The server
    // receives the answers in the order the requests were queued.
    access->LockSurface(new TolAPI_DBCtrlBlock(&server, 5), 78);
    runQueue();
    EXPECT_EQ(server.results,
              (std::vector<std::string>{"files 0", "control 0", "control 9583"}));
}

}  // namespace
}  // namespace dbengine_test
