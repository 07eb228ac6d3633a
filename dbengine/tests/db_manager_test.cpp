// The database manager's polling on a fake clock: due times, overruns, the device-change and
// provide-sheet methods with their pre-trigger window, test polling, failures and warnings.
#include "engine_fakes.h"

#include "chartkit/edit_history.h"
#include "dbengine/engine_helpers.h"
#include "dbengine/strings.h"
#include "dbengine/system_error_codes.h"
#include "platform/message_box_recorder.h"
#include "platform/text_format.h"

#include <filesystem>
#include <memory>
#include <fstream>
#include <thread>

namespace dbengine_test {
namespace {

// Drives a database manager through its engine, with a fake clock and a fake device server in
// place of real time and hardware. A test opens a database with openWith, queues a polling start
// with start, then alternates worker passes (step) with answers from the server, because a read
// begun in one pass is stored only in a pass after its answer. Results are read back as stored
// time stamps, counters, queued warnings and the notifications collected by the window. The clock,
// the server, the engine and the pointers set by openWith are shared by the helpers, so openWith
// has to come before start, stamps and window.
class DBManagerTest : public EngineFixture {
protected:
    CDBManager* openWith(const std::function<void(chartkit::CGatheringProperty&)>& configure,
                         const char* name = "m") {
        makeEngine();
        notices = std::make_unique<NotifyWindow>();  // made inside the test's own home
        db = open(makeSettings(name, configure), &access, notices->hwnd);
        // The field is added only when the open succeeded; after a failed open the null pointer is
        // returned, and the test's ASSERT_NE ends the test.
        if (db != nullptr) addField(db, "PLC1", "D0", 2, 2);
        return db;
    }
    DWORD start(DWORD kind = kPollingContinuous) {
        RecordingCompletion completion;
        // The completion lives in this stack frame, so the queue has to run before the return; the
        // result is read only once the start has been carried out.
        engine->StartPolling(&completion, kind, access);
        runQueue();
        return completion.result;
    }
    // The stamps of the stored records, oldest first.
    std::vector<LONG> stamps() {
        std::vector<LONG> out;
        CDeviceDataFileSet& files = db->Files();
        DWORD file = 0;
        DWORD index = 0;
        // Direction 1 looks for the first record at or after the given time, so 0 finds the oldest
        // one.
        DWORD t = files.FindByTime(0, 1, &file, &index);
        while (t != kNoRecord) {
            out.push_back(static_cast<LONG>(t));
            // Searching from t itself would return the same record forever. Stamps are whole
            // seconds and strictly rising, so t + 1 skips none: after a record at 100, the search
            // from 101 finds the one at 110.
            t = files.FindByTime(t + 1, 1, &file, &index);
        }
        return out;
    }

    NotifyWindow& window() { return *notices; }
    std::unique_ptr<NotifyWindow> notices;
    // Null until openWith fills it; start passes it on to the engine.
    CDBAccess* access = nullptr;
    CDBManager* db = nullptr;
};

// With the default interval of ten seconds the first sample is due at t0. Its read ends at t0 + 2,
// yet the stamp stays t0 and the next time is t0 + 10, not t0 + 12, so slow reads do not make the
// schedule drift.
TEST_F(DBManagerTest, AlwaysMethodStampsScheduledTimesNotReadTimes) {
    ASSERT_NE(openWith(nullptr), nullptr);
    const LONG t0 = clock.now;
    ASSERT_EQ(start(), 0u);
    EXPECT_EQ(window().count(kNotifyPollingStarted), 1);
    step();  // due at once: the read starts
    EXPECT_EQ(db->GetPollingState(), kStateSampling);
    clock.advance(2);  // the read takes two seconds
    server.answerAll(engine);
    step();
    EXPECT_EQ(db->GetPollingState(), kStatePolling);
    // The scan time is in milliseconds: two seconds from the start of the read to its answer give
    // 2000.
    EXPECT_EQ(db->GetScanTime(), 2000u);
    EXPECT_EQ(db->GetNextTime(), static_cast<DWORD>(t0 + 10));
    // Together with the two seconds above this reaches t0 + 10 exactly, so the second sample is on
    // time and no overrun is counted.
    clock.advance(8);
    sample();
    EXPECT_EQ(stamps(), (std::vector<LONG>{t0, t0 + 10}));
    EXPECT_EQ(db->GetOverrunCount(), 0u);
    EXPECT_EQ(window().count(kNotifySampleDone), 2);
    EXPECT_EQ(window().count(kNotifySampleStarted), 2);
    EXPECT_EQ(db->GetDBInfo()->recordCount, 2u);
}

TEST_F(DBManagerTest, SampleFinishing25SecondsLateCountsTheSkippedTimesOnce) {
    ASSERT_NE(openWith(nullptr), nullptr);
    const LONG t0 = clock.now;
    ASSERT_EQ(start(), 0u);
    step();
    // The read ends at t0 + 25. The times t0 + 10 and t0 + 20 have passed by then, so the schedule
    // goes on at the next multiple of the interval, t0 + 30.
    clock.advance(25);
    server.answerAll(engine);
    step();
    EXPECT_EQ(db->GetOverrunCount(), 2u) << "t0 + 10 and t0 + 20 were missed";
    EXPECT_EQ(db->GetNextTime(), static_cast<DWORD>(t0 + 30));
    // Both missed times are found when the one late read ends, so they share a single
    // notification.
    EXPECT_EQ(window().count(kNotifyOverrun), 1);
}

TEST_F(DBManagerTest, FailedReadIsRetriedOncePerSecondAndCountsOneOverrun) {
    ASSERT_NE(openWith(nullptr), nullptr);
    const LONG t0 = clock.now;
    ASSERT_EQ(start(), 0u);
    step();
    server.answerOne(engine, 0, 9999);  // the server fails the read
    step();
    // The failed time stays due, which is what makes the manager try it again.
    EXPECT_EQ(db->GetNextTime(), static_cast<DWORD>(t0)) << "not advanced";
    const size_t readsBefore = server.reads.size();
    for (int pass = 0; pass < 50; ++pass) step();  // the worker passes within one second
    EXPECT_EQ(server.reads.size(), readsBefore) << "no new read within the second";
    // The fake clock keeps milliseconds in ticks and seconds in now; both are moved so that they
    // agree that one second has passed.
    clock.ticks += 1000;
    clock.now += 1;
    step();
    EXPECT_EQ(server.reads.size(), readsBefore + 1);
    server.answerOne(engine, 0, 9999);
    step();
    clock.ticks += 1000;
    clock.now += 1;
    step();
    // Both retries fall before t0 + 10, so they belong to the same scheduled time and do not raise
    // the count again.
    EXPECT_EQ(db->GetOverrunCount(), 1u) << "one missed time, however often retried";
    server.answerAll(engine);
    step();
    // The read that succeeds comes two seconds late, but its scheduled time is still the newest
    // one due, so the record is stamped t0.
    EXPECT_EQ(stamps(), (std::vector<LONG>{t0}));
}

// A node gone for longer than the interval: the read tried again when it answers is for the
// newest scheduled time, never stamped with a time long past (its values are not of that time);
// the times in between are missed, each counted once (a late read of its time counts too).
TEST_F(DBManagerTest, AReadFailingLongerThanTheIntervalSkipsTheMissedTimes) {
    // The expected values follow from the due times up to the moment the node answers. With an
    // interval of 2 and 7 seconds gone these are 0, 2, 4 and 6: the sample is stamped 6, three
    // times were missed and the one at 6 is read late, which makes 4 overruns. With 1 and 4, the
    // time at 4 is read punctually, so only 0 to 3 count.
    struct Case {
        DWORD interval;
        int secondsGone;
        LONG stampAfter;  // the stored sample's stamp, from t0
        DWORD overruns;
    };
    for (const Case& c : {Case{1, 4, 4, 4}, Case{10, 4, 0, 1}, Case{10, 14, 10, 2},
                          Case{2, 7, 6, 4}}) {
        SCOPED_TRACE(c.interval);
        SCOPED_TRACE(c.secondsGone);
        ASSERT_NE(openWith([&](chartkit::CGatheringProperty& settings) {
                      // Each case gets its own interval and, through the name built from its two
                      // numbers, its own database.
                      settings.GetAlwaysGatheringInterval()->SetGatheringInterval(c.interval);
                  }, ("gone" + std::to_string(c.interval) + "_" + std::to_string(c.secondsGone)).c_str()),
                  nullptr);
        const LONG t0 = clock.now;
        ASSERT_EQ(start(), 0u);
        step();
        server.answerOne(engine, 0, 9506);  // the node does not answer
        step();
        for (int second = 1; second <= c.secondsGone; ++second) {
            clock.ticks += 1000;
            clock.now += 1;
            step();
            // The last second's read is left unanswered, so that the answerAll below lets it
            // succeed.
            if (second < c.secondsGone) {
                server.answerOne(engine, 0, 9506);
                step();
            }
        }
        server.answerAll(engine);
        step();
        EXPECT_EQ(stamps(), (std::vector<LONG>{t0 + c.stampAfter}));
        EXPECT_EQ(db->GetOverrunCount(), c.overruns);
        // The next due time is not in the past, so no missed time is left to be caught up.
        EXPECT_GT(db->GetNextTime(), static_cast<DWORD>(clock.now - 1));
        // The next case builds a new engine, so the old one is deleted first and the pointer
        // cleared; reads still pending are dropped so that they cannot be answered into the new
        // engine.
        engine->DeleteDataBaseEngine();
        engine = nullptr;
        server.pending.clear();
    }
}

TEST_F(DBManagerTest, StartingTwiceIs9591AndStoppingAStoppedDatabasePostsNothing) {
    ASSERT_NE(openWith(nullptr), nullptr);
    RecordingCompletion stop;
    engine->StopPolling(&stop, access);
    runQueue();
    // Stopping an already stopped database succeeds; it just sends no notification, since nothing
    // changed.
    EXPECT_EQ(stop.result, 0u);
    EXPECT_EQ(window().count(kNotifyPollingStopped), 0);
    ASSERT_EQ(start(), 0u);
    // The refused second start leaves the running polling alone: the mark stays set and the engine
    // still counts one started database.
    EXPECT_EQ(start(), kErrorAlreadyPolling);
    bool readOnly = false;
    // The mark is read back through the settings path, not from the manager's own state.
    chartkit::GetReadOnlyMark(db->GetSettingsPath(), &readOnly);
    EXPECT_TRUE(readOnly) << "the settings carry the lock mark while polling";
    EXPECT_EQ(engine->GetStartDBCount(), 1);
}

TEST_F(DBManagerTest, TestPollingKeepsTheSampleAndStops) {
    ASSERT_NE(openWith(nullptr), nullptr);
    ASSERT_EQ(start(kPollingTest), 0u);
    sample();
    runQueue();  // the stop the manager queued
    EXPECT_EQ(window().count(kNotifyTestDone), 1);
    EXPECT_EQ(db->GetPollingState(), kStateStopped);
    // The sample of a test poll goes to TestSample and not into the data files, so the record
    // count stays zero.
    EXPECT_EQ(db->Files().GetTotalRecords(), 0u);
    EXPECT_NE(db->TestSample().Length(), 0u);
    EXPECT_EQ(server.cachedReads, 0) << "a test sample reads the devices directly";
}

TEST_F(DBManagerTest, OneTimePollingStoresOneSampleAndStops) {
    ASSERT_NE(openWith([](chartkit::CGatheringProperty& s) {
                  // The test enters no schedule times, yet a sample is taken: one-time polling is
                  // due by the kind of start, not by the gathering method.
                  s.SetGatheringMethod(chartkit::kGatheringSchedule);
              }),
              nullptr);
    ASSERT_EQ(start(kPollingOneTime), 0u);
    sample();
    // As with test polling, the stop is queued by the manager, so the state changes only when the
    // queue runs.
    runQueue();
    EXPECT_EQ(window().count(kNotifyOneTimeDone), 1);
    EXPECT_EQ(db->GetPollingState(), kStateStopped);
    EXPECT_EQ(db->Files().GetTotalRecords(), 1u);
}

TEST_F(DBManagerTest, MethodZeroRefusesToStartAndClearsTheLockMark) {
    ASSERT_NE(openWith([](chartkit::CGatheringProperty& s) { s.SetGatheringMethod(0); }), nullptr);
    EXPECT_EQ(start(), kErrorPollingNotSet);
    // Starts as true so that the check below passes only if the call really wrote false.
    bool readOnly = true;
    chartkit::GetReadOnlyMark(db->GetSettingsPath(), &readOnly);
    EXPECT_FALSE(readOnly);
    EXPECT_EQ(db->PeekWarning(), platform::formatText(dbengineStrings().text(kWarnCannotWrite),
                                                      {platform::TextArg(db->GetBasePath())}));
}

TEST_F(DBManagerTest, StartThatCannotLoadItsSettingsClearsTheLockMark) {
    ASSERT_NE(openWith(nullptr), nullptr);
    // Settings damaged after the open: the load with lock fails after the mark was set.
    { std::ofstream(db->GetSettingsPath(), std::ios::trunc) << "garbage"; }
    // The settings are loaded again at the start, so a file damaged since the open is noticed
    // here; the values read by the open are not used instead.
    EXPECT_NE(start(), 0u);
    bool readOnly = true;
    chartkit::GetReadOnlyMark(db->GetSettingsPath(), &readOnly);
    EXPECT_FALSE(readOnly);
    EXPECT_EQ(db->GetPollingState(), kStateStopped);
    EXPECT_FALSE(db->PeekWarning().empty());
}

TEST_F(DBManagerTest, DeviceChangeOnAfterOffTriggersOnce) {
    ASSERT_NE(openWith([](chartkit::CGatheringProperty& s) {
                  s.SetGatheringMethod(chartkit::kGatheringDeviceChange);
                  s.GetDeviceChangeProperty()->SetData("PLC1", "D50", 2, 0, 1, 1);
              }),
              nullptr);
    ASSERT_EQ(start(), 0u);
    // One check needs two rounds of pass and answer: the first reads the watched device, and the
    // second reads the sample if that value triggered. Without a trigger the second round has no
    // sample to store.
    auto check = [&](uint16_t value) {
        // The value is sent low byte first; the high byte stays zero, which is enough for the 0
        // and 1 used here.
        server.checkValue = {static_cast<BYTE>(value), 0};
        clock.ticks += 1000;
        clock.now += 1;
        step();  // makes the check read
        server.answerAll(engine);
        step();  // a trigger starts the sample
        server.answerAll(engine);
        step();
    };
    // Only the step from 0 to 1 triggers. The two further 1s are no change from off to on, so one
    // record is stored.
    for (uint16_t v : {0, 1, 1, 1}) check(v);
    EXPECT_EQ(db->Files().GetTotalRecords(), 1u);
    // The first pass after the start reads the watched device before any sample, so the check read
    // is at the front; its address 50 is taken from "D50".
    const FakeRead& checkRead = server.reads.front();
    EXPECT_EQ(checkRead.requestId, kRequestCheckRead);
    EXPECT_EQ(checkRead.spec.device.address, 50);
    // Going back to 0 arms the trigger again, and the next 1 stores the second record.
    check(0);
    check(1);
    EXPECT_EQ(db->Files().GetTotalRecords(), 2u);
}

TEST_F(DBManagerTest, WhileOnSamplesAtMostOncePerInterval) {
    ASSERT_NE(openWith([](chartkit::CGatheringProperty& s) {
                  s.SetGatheringMethod(chartkit::kGatheringDeviceChange);
                  s.GetDeviceChangeProperty()->SetData("PLC1", "D50", 2, 3, 1, 3);
              }),
              nullptr);
    ASSERT_EQ(start(), 0u);
    // The device is on from the first check to the last, so only the interval limits the number of
    // samples.
    server.checkValue = {1, 0};
    for (int second = 0; second < 7; ++second) {
        clock.ticks += 1000;
        clock.now += 1;
        step();
        server.answerAll(engine);
        step();
        server.answerAll(engine);
        step();
    }
    const std::vector<LONG> stored = stamps();
    // With fewer than two records the loop below would compare nothing and pass without proof.
    ASSERT_GE(stored.size(), 2u);
    for (size_t i = 1; i < stored.size(); ++i) EXPECT_GE(stored[i] - stored[i - 1], 3);
    // Seven seconds leave room for three samples at least three seconds apart, such as those at
    // seconds 1, 4 and 7.
    EXPECT_LE(stored.size(), 3u);
}

TEST_F(DBManagerTest, IntroWindowKeepsRecentSamplesAndWritesThemBeforeTheTrigger) {
    ASSERT_NE(openWith([](chartkit::CGatheringProperty& s) {
                  s.SetGatheringMethod(chartkit::kGatheringDeviceChange);
                  s.GetDeviceChangeProperty()->SetData("PLC1", "D50", 2, 0, 1, 2);
                  s.GetDeviceChangeProperty()->SetPriorityGatheringTime(10, 0);
                  s.GetDeviceChangeProperty()->SetCacheUse(0);
              }),
              nullptr);
    ASSERT_EQ(start(), 0u);
    ASSERT_NE(db->PreTriggerBuffer(), nullptr);
    // The buffer is made at the start of polling with a fixed size, so its memory does not grow
    // while the trigger stays away.
    EXPECT_EQ(db->PreTriggerBuffer()->GetMaxRecords(), 6u);
    server.checkValue = {0, 0};
    const LONG t0 = clock.now;
    // Twenty seconds are twice the ten-second window, so the buffer has to give up old samples; it
    // ends with its full six and not more.
    for (int second = 0; second < 20; ++second) {
        clock.ticks += 1000;
        clock.now += 1;
        step();
        server.answerAll(engine);
        step();
    }
    EXPECT_EQ(db->Files().GetTotalRecords(), 0u) << "intro samples stay in the buffer";
    EXPECT_EQ(db->PreTriggerBuffer()->GetRecordCount(), 6u);
    server.checkValue = {1, 0};
    clock.ticks += 1000;
    clock.now += 1;
    // Taken after the clock has moved: this is the second in which the check finds the device on,
    // and so the stamp expected for the triggered sample.
    const LONG trigger = clock.now;
    step();                    // an intro sample and a check read
    server.answerAll(engine);  // the check finds the device on
    step();                    // the intro sample is kept
    step();                    // triggered: the sample starts
    server.answerAll(engine);
    step();
    const std::vector<LONG> stored = stamps();
    ASSERT_FALSE(stored.empty());
    // The triggered sample is written after the buffered ones, which keeps the stamps rising as
    // the data files demand.
    EXPECT_EQ(stored.back(), trigger);
    EXPECT_GE(stored.size(), 5u);
    // The last record is the triggered sample, so the loop stops before it and checks only those
    // from the buffer.
    for (size_t i = 0; i + 1 < stored.size(); ++i) {
        EXPECT_GE(stored[i], trigger - 10) << "only the last ten seconds";
        EXPECT_LT(stored[i], trigger);
        EXPECT_GT(stored[i], t0);
    }
}

TEST_F(DBManagerTest, UnknownProvideSheetWarnsAndIsNeverDue) {
    ASSERT_NE(openWith([](chartkit::CGatheringProperty& s) {
                  s.SetGatheringMethod(chartkit::kGatheringOnProvide);
                  s.GetProvideProperty()->SetProvideName("SHEET9");
              }),
              nullptr);
    // An unknown sheet does not make the start fail: the database counts as polling and only the
    // warning tells of the missing sheet.
    ASSERT_EQ(start(), 0u);
    EXPECT_EQ(db->GetPollingState(), kStatePolling);
    EXPECT_EQ(db->PeekWarning(),
              platform::formatText(dbengineStrings().text(kWarnProvideUnknown),
                                   {platform::TextArg(std::string("SHEET9"))}));
    // An arrival with number 0 must not be taken for the sheet that was not found; the passes
    // below make no read.
    engine->ReceivedProvidData(0);
    for (int i = 0; i < 5; ++i) {
        clock.advance(1);
        step();
    }
    EXPECT_TRUE(server.reads.empty());
    std::string schedule;
    db->GetScheduleText(schedule);
    EXPECT_EQ(schedule, "No data sampling schedule.");
}

TEST_F(DBManagerTest, KnownProvideSheetSamplesOnArrival) {
    // The server translates the sheet's name to 12, and the arrival below is matched by that
    // number.
    server.sheets["SHEET1"] = 12;
    ASSERT_NE(openWith([](chartkit::CGatheringProperty& s) {
                  s.SetGatheringMethod(chartkit::kGatheringOnProvide);
                  s.GetProvideProperty()->SetProvideName("SHEET1");
              }),
              nullptr);
    ASSERT_EQ(start(), 0u);
    EXPECT_TRUE(db->PeekWarning().empty());
    // Nothing is due before the sheet arrives, so this pass makes no read.
    step();
    EXPECT_TRUE(server.reads.empty());
    engine->ReceivedProvidData(12);
    sample();
    // The clock has not moved since the arrival, so the stamp is the time of the arrival.
    EXPECT_EQ(stamps(), (std::vector<LONG>{clock.now}));
}

TEST_F(DBManagerTest, WarningIsShownByTheWorkerAndLogged) {
    ASSERT_NE(openWith([](chartkit::CGatheringProperty& s) { s.SetGatheringMethod(0); }), nullptr);
    // Here the engine's real worker thread makes the passes, so the test waits for it instead of
    // calling step.
    engine->StartDBEngineThread();
    RecordingCompletion completion;
    engine->StartPolling(&completion, kPollingContinuous, access);
    // Waits for at least three seconds in steps of a millisecond and leaves as soon as a box
    // appears.
    for (int i = 0; i < 3000; ++i) {
        {
            // The inner block releases the lock before the sleep; held through it, the lock would
            // keep the worker from adding its box.
            std::lock_guard<std::mutex> hold(server.lock);
            if (!server.warningBoxes.empty()) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The worker is still running, so the boxes are read under the lock as well.
    std::lock_guard<std::mutex> hold(server.lock);
    ASSERT_EQ(server.warningBoxes.size(), 1u);
    EXPECT_NE(server.warningBoxes[0].find(db->GetBasePath()), std::string::npos);
}

TEST_F(DBManagerTest, DeletionsRewriteTheFilesAndNotifyTheReopening) {
    ASSERT_NE(openWith(nullptr), nullptr);
    ASSERT_EQ(start(), 0u);
    // The samples are stored at t0, t0 + 10 and t0 + 20, in one file.
    for (int i = 0; i < 3; ++i) {
        sample();
        clock.advance(10);
    }
    ASSERT_EQ(db->Files().GetTotalRecords(), 3u);
    const std::string history = path("edits.bin");
    {
        chartkit::CDBEditHistory edits;
        ASSERT_TRUE(edits.CreateHistoryFile(nullptr));
        // Marks the record with index 1 in file 0 for deletion, the middle one of the three.
        chartkit::SDB_HISTORY_DEL_RECORD del{16, 0, 1, 0};
        edits.AddHistoryDelRecord(&del);
        edits.SaveFile(history.c_str());
    }
    // The path travels behind the block's header with its closing zero, so a path of 20 characters
    // adds 21 bytes; length and the copy below count the zero too.
    std::vector<BYTE> blockBytes(sizeof(SDBSurfaceBlock) + history.size() + 1);
    auto* block = reinterpret_cast<SDBSurfaceBlock*>(blockBytes.data());
    block->operation = kSurfaceApplyDeletions;
    block->length = static_cast<DWORD>(history.size() + 1);
    std::memcpy(block->data, history.c_str(), history.size() + 1);
    RecordingCompletion completion;
    access->UpdateSurface(&completion, block);
    runQueue();
    EXPECT_EQ(completion.result, 0u);
    EXPECT_EQ(db->Files().GetTotalRecords(), 2u);
    // The record count in the database's information has to follow the rewritten files.
    EXPECT_EQ(db->GetDBInfo()->recordCount, 2u);
    EXPECT_EQ(window().count(kNotifyReopened), 1);
    EXPECT_EQ(db->GetPollingState(), kStatePolling) << "polling goes on";
}

TEST_F(DBManagerTest, EditSettingsEditsACopyAndReloadsAfterOk) {
    ASSERT_NE(openWith(nullptr), nullptr);
    std::string shownPath;
    SetEditSettingsHook([&](chartkit::CGatheringProperty& copy, const std::string& settingsPath) {
        shownPath = settingsPath;
        // The change is made to the copy and saved to the settings file, so the manager's own
        // settings can show 42 only if they are loaded again after the hook returns 1.
        copy.GetAlwaysGatheringInterval()->SetGatheringInterval(42);
        copy.SavePermancenc(settingsPath.c_str());
        return 1;
    });
    db->EditSettings();
    // The hook refers to local variables of this test, so it has to be taken out before they go.
    SetEditSettingsHook(nullptr);
    EXPECT_EQ(shownPath, db->GetSettingsPath());
    EXPECT_EQ(db->Settings().GetAlwaysGatheringInterval()->GetGatheringInterval(), 42u);

    // Settings that cannot be read: box 283 with the path, nothing opened.
    platform::MessageBoxRecorder boxes;
    std::filesystem::remove(db->GetSettingsPath());
    bool called = false;
    SetEditSettingsHook([&](chartkit::CGatheringProperty&, const std::string&) {
        called = true;
        return 1;
    });
    db->EditSettings();
    SetEditSettingsHook(nullptr);
    EXPECT_FALSE(called);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].text.find(db->GetSettingsPath()), std::string::npos);
}

TEST_F(DBManagerTest, StatusAndScheduleTexts) {
    ASSERT_NE(openWith(nullptr), nullptr);
    std::string text;
    db->GetStatusText(text);
    EXPECT_EQ(text, "Stop");
    ASSERT_EQ(start(), 0u);
    db->GetStatusText(text);
    EXPECT_EQ(text, "Polling...");
    db->GetScheduleText(text);
    // The first sample is due at once, so the schedule shows the present time and not one interval
    // later.
    EXPECT_EQ(text, TimeToText(clock.now));
    // The read is left unanswered on purpose: the state is sampling only between the start of a
    // read and its end.
    step();
    db->GetStatusText(text);
    EXPECT_EQ(text, "Sampling...");
    // A time of -1 counts as no time and gives an empty text, not a date.
    EXPECT_EQ(TimeToText(-1), "");
    EXPECT_EQ(TimeToText(localTime(2024, 3, 5, 7, 8, 9)), "2024/03/05 07:08:09");
}

}  // namespace
}  // namespace dbengine_test
