// The engine's creation, opening and releasing of databases, and its worker's start and end.
#include "engine_fakes.h"

#include "dbengine/system_error_codes.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace dbengine_test {
namespace {

using EngineOpenTest = EngineFixture;

// GetSenderId takes no engine, so both engines read one shared id. Creating the first with 4711
// sets it; creating the second with 0 leaves 4711 in place instead of clearing it.
TEST_F(EngineOpenTest, SenderIdZeroKeepsThePreviousOne) {
    CDataBaseEngineAPI* first = nullptr;
    ASSERT_EQ(CreateDataBaseEngine(&first, &server, "", 4711), 0u);
    EXPECT_EQ(GetSenderId(), 4711u);
    CDataBaseEngineAPI* second = nullptr;
    ASSERT_EQ(CreateDataBaseEngine(&second, &server, "", 0), 0u);
    EXPECT_EQ(GetSenderId(), 4711u);
    second->DeleteDataBaseEngine();
    first->DeleteDataBaseEngine();
}

// Notices held on a thread reach the window only when the hold ends, in the order posted; a
// window-less access gives its code back either way; without a hold they go at once.
TEST_F(EngineOpenTest, HeldNoticesArePostedInOrderWhenTheHoldEnds) {
    NotifyWindow window;
    CDBAccess access;
    access.SetNotify(window.hwnd, kMessageDBNotify);
    // This access gets no SetNotify call, so its PostNotify has nowhere to post and returns the
    // code it was given, where the other access returns 0.
    CDBAccess silent;
    {
        HeldNotices hold;
        EXPECT_EQ(access.PostNotify(kNotifySampleStarted), 0u);
        EXPECT_EQ(access.PostNotify(kNotifySampleDone), 0u);
        EXPECT_EQ(silent.PostNotify(kNotifySampleDone), kNotifySampleDone);
        window.pump();
        EXPECT_TRUE(window.codes.empty());
        // Post delivers what is held so far without ending the hold. The two earlier notices
        // arrive, while the overrun posted after it stays back, so the count remains 2 until the
        // scope closes.
        hold.Post();
        window.pump();
        ASSERT_EQ(window.codes.size(), 2u);
        EXPECT_EQ(access.PostNotify(kNotifyOverrun), 0u);
        window.pump();
        EXPECT_EQ(window.codes.size(), 2u);
    }
    window.pump();
    // Each entry pairs the notice code with the key of the posting access. The third entry is the
    // one that the end of the scope let through; the silent access left none.
    const std::vector<std::pair<DWORD, DWORD>> expected = {
        {kNotifySampleStarted, access.GetKey()},
        {kNotifySampleDone, access.GetKey()},
        {kNotifyOverrun, access.GetKey()}};
    EXPECT_EQ(window.codes, expected);
    EXPECT_EQ(access.PostNotify(kNotifyPollingStopped), 0u);
    window.pump();
    EXPECT_EQ(window.codes.size(), 4u);
}

TEST_F(EngineOpenTest, MissingSettingsFileFailsInEveryModeAndLeavesNoDatabase) {
    makeEngine();
    for (int mode : {0, 1, 5}) {
        void* handle = nullptr;
        EXPECT_EQ(engine->CreateDataBase(handle, path("absent.#DB").c_str(),
                                         static_cast<CDataBaseEngineAPI::EOpenMode>(mode), 1224, 0),
                  kErrorDatabaseAccess)
            << "mode " << mode;
        EXPECT_EQ(handle, nullptr);
    }
    EXPECT_EQ(engine->GetDBCount(), 0);
    void* handle = nullptr;
    EXPECT_EQ(engine->CreateDataBase(handle, "", CDataBaseEngineAPI::kOpenCallerOnly, 1224, 0),
              kErrorNoDatabaseName);
}

TEST_F(EngineOpenTest, DatabaseWithoutDataFileGetsItsFirstOne) {
    makeEngine();
    const std::string settings = makeSettings("plant", nullptr);
    ASSERT_FALSE(std::filesystem::exists(path("plant.0.#DT")));
    CDBManager* db = open(settings);
    ASSERT_NE(db, nullptr);
    EXPECT_TRUE(std::filesystem::exists(path("plant.0.#DT")));
    EXPECT_EQ(db->GetName(), "plant");
    // The base path is the settings path without its extension; the first data file adds .0.#DT to
    // it, giving plant.0.#DT.
    EXPECT_STREQ(db->GetDBInfo()->basePath, path("plant").c_str());
}

TEST_F(EngineOpenTest, ReopeningInAnyCaseGivesTheSameDatabaseWithoutAnotherOpenedNotice) {
    makeEngine();
    const std::string settings = makeSettings("Line", nullptr);
    NotifyWindow first;
    NotifyWindow second;
    CDBAccess* a = nullptr;
    CDBManager* db = open(settings, &a, first.hwnd);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(first.count(kNotifyOpened), 1);

    CDBAccess* again = nullptr;
    // Name and extension both differ in case from the file made as Line, yet the engine must
    // return the same database pointer. A second object for this path would work on the same data
    // files.
    EXPECT_EQ(open(path("LINE.#db"), &again, first.hwnd), db);
    EXPECT_EQ(again, a) << "the same window keeps its access";
    CDBAccess* other = nullptr;
    EXPECT_EQ(open(path("line.#DB"), &other, second.hwnd), db);
    EXPECT_NE(other, a);
    EXPECT_EQ(engine->GetDBCount(), 1);
    EXPECT_EQ(first.count(kNotifyOpened), 1);
    EXPECT_EQ(second.count(kNotifyOpened), 0);
    EXPECT_GE(first.count(kNotifyAccessesChanged), 2);
    // Three opens gave two accesses, one for each window, and both belong to one used database.
    EXPECT_EQ(db->GetDBInfo()->accessCount, 2u);
    EXPECT_EQ(engine->GetUsedDBCount(), 1);
}

TEST_F(EngineOpenTest, UnknownOpenModeHandsOutNoHandle) {
    makeEngine();
    const std::string settings = makeSettings("odd", nullptr);
    // A value other than null shows that the call itself clears the handle, even though it returns
    // 0 and leaves the database open.
    void* handle = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(engine->CreateDataBase(handle, settings.c_str(),
                                     static_cast<CDataBaseEngineAPI::EOpenMode>(7), 4321, 0),
              0u);
    EXPECT_EQ(handle, nullptr) << "never the message id";
    EXPECT_EQ(engine->GetDBCount(), 1);
}

TEST_F(EngineOpenTest, ReleasingNullOrUnknownHandlesDoesNothing) {
    makeEngine();
    CDBAccess* access = nullptr;
    CDBManager* db = open(makeSettings("rel", nullptr), &access);
    ASSERT_NE(db, nullptr);
    engine->ReleaseDataBase(nullptr);
    // The address of a plain int stands for a foreign handle. The engine has to compare a handle
    // with the accesses it knows before it reads through it, which also covers the repeated
    // release below.
    int unrelated = 0;
    engine->ReleaseDataBase(&unrelated);
    EXPECT_EQ(db->GetAccesses().size(), 1u);
    engine->ReleaseDataBase(access);
    EXPECT_EQ(db->GetAccesses().size(), 0u);
    engine->ReleaseDataBase(access);  // released before: ignored
    EXPECT_EQ(engine->GetDBCount(), 1) << "the database stays open";
}

TEST_F(EngineOpenTest, NotificationsCarryTheAccessKey) {
    makeEngine();
    NotifyWindow window;
    CDBAccess* access = nullptr;
    open(makeSettings("keys", nullptr), &access, window.hwnd);
    window.pump();
    ASSERT_FALSE(window.codes.empty());
    // The second half of each recorded notice is a key, not a pointer. DBAccessOfKey leads from it
    // back to the access, and gives null once the access is released, as the last test checks.
    EXPECT_EQ(window.codes.back().second, access->GetKey());
    EXPECT_EQ(DBAccessOfKey(access->GetKey()), access);
}

TEST_F(EngineOpenTest, ClosingSendsClosingNoticeAndRemovesTheDatabase) {
    makeEngine();
    NotifyWindow window;
    CDBManager* db = open(makeSettings("closing", nullptr), nullptr, window.hwnd);
    ASSERT_NE(db, nullptr);
    // The notice is sent: run the close on another thread while this one serves its window.
    std::thread closer([&] { engine->CloseDataBase(db); });
    while (engine->GetDBCount() != 0 || window.count(kNotifyClosing) == 0) window.pump();
    // Joining is possible only after the loop has served the notice: the closing thread waits in
    // the send for this thread's window, so an earlier join would have each waiting for the other
    // until the send times out.
    closer.join();
    EXPECT_EQ(window.count(kNotifyClosing), 1);
    EXPECT_EQ(engine->CheckExtency(db), 0);
}

TEST_F(EngineOpenTest, ClosingNoticeToAHungClientDoesNotStallForever) {
    makeEngine();
    // A window whose thread never serves messages.
    std::atomic<platform::HWND> hung{0};
    std::atomic<bool> release{false};
    // A sent message is handled by the thread that created the window. This thread creates it and
    // then only sleeps, so the closing notice gets no answer and the close can end only through
    // its timeout.
    std::thread owner([&] {
        hung = platform::CreateWindow(0, [](platform::HWND, platform::UINT, platform::WPARAM,
                                            platform::LPARAM) { return platform::LRESULT{0}; });
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        platform::DestroyWindow(hung);
    });
    while (hung == 0) std::this_thread::yield();
    CDBManager* db = open(makeSettings("hung", nullptr), nullptr, hung);
    ASSERT_NE(db, nullptr);
    // The timeout is shared by the process, so it is shortened just for this close and put back
    // right after, before the checks.
    SetClosingNoticeTimeoutForTest(300);
    const auto start = std::chrono::steady_clock::now();
    engine->CloseDataBase(db);
    SetClosingNoticeTimeoutForTest(kClosingNoticeTimeoutMs);
    // Bounded by the 300 ms given, not the default: room for a loaded machine, below 5 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(kClosingNoticeTimeoutMs - 500));
    EXPECT_EQ(engine->GetDBCount(), 0);
    release = true;
    owner.join();
}

TEST_F(EngineOpenTest, StartPollingQueuedBeforeTheEndIsAnswered9346) {
    makeEngine();
    CDBAccess* access = nullptr;
    CDBManager* db = open(makeSettings("ending", nullptr), &access);
    RecordingCompletion completion;
    // No worker was started, so the request just waits in the queue. It is reached only in
    // runQueue, on this thread, when the stop flag is already set, and is answered without
    // changing the polling state.
    engine->StartPolling(&completion, kPollingContinuous, access);
    engine->StopDBEngineThread();  // the stop flag is up before the worker reaches the request
    runQueue();
    EXPECT_EQ(completion.calls, 1);
    EXPECT_EQ(completion.result, kErrorTerminated);
    EXPECT_EQ(db->GetPollingState(), kStateStopped) << "not started";
}

TEST_F(EngineOpenTest, RequestQueuedAfterTheWorkerEndedIsAnsweredAtOnce) {
    makeEngine();
    CDBAccess* access = nullptr;
    open(makeSettings("after", nullptr), &access);
    engine->StartDBEngineThread();
    // After this the queue has no worker to serve it. The checks below follow without runQueue, so
    // both a polling request and one through the access must be answered inside the call.
    engine->StopDBEngineThread();
    RecordingCompletion late;
    engine->StartPolling(&late, kPollingContinuous, access);
    EXPECT_EQ(late.calls, 1);
    EXPECT_EQ(late.result, kErrorTerminated);
    RecordingCompletion read;
    access->GetMaxIndex(&read, 0);
    EXPECT_EQ(read.calls, 1);
    EXPECT_EQ(read.result, kErrorTerminated);
}

TEST_F(EngineOpenTest, RequestsLeftQueuedAtTheEngineEndAreAnswered) {
    makeEngine();
    CDBAccess* access = nullptr;
    open(makeSettings("left", nullptr), &access);
    RecordingCompletion completion;
    access->GetMaxFileNo(&completion);
    EXPECT_EQ(completion.calls, 0);
    engine->DeleteDataBaseEngine();
    engine = nullptr;
    EXPECT_EQ(completion.calls, 1);
    EXPECT_EQ(completion.result, kErrorTerminated);
}

TEST_F(EngineOpenTest, WorkerRunsQueuedRequests) {
    makeEngine();
    CDBAccess* access = nullptr;
    open(makeSettings("worker", nullptr), &access);
    engine->StartDBEngineThread();
    RecordingCompletion completion;
    access->GetMaxFileNo(&completion);
    // The worker answers on its own thread, so the test waits for it, giving up after 2000 sleeps
    // of at least 1 ms, about two seconds or more.
    for (int i = 0; i < 2000 && completion.calls == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(completion.calls, 1);
    EXPECT_EQ(completion.last, "MaxFileNo");
    EXPECT_EQ(completion.result, 0u);
    EXPECT_EQ(completion.count, 1u);
}

TEST_F(EngineOpenTest, DispDBWithoutAWindowDoesNothing) {
    makeEngine();
    engine->DispDB();
    EXPECT_EQ(engine->GetDBController()->GetWindowHandle(), 0u);
}

// The settings dialog's modal loop serves requests on its own thread, with the engine lock held
// (recursively) for the dialog: a close served there is refused, not a free under the dialog.
TEST_F(EngineOpenTest, ADatabaseIsNotClosedUnderItsOpenSettingsDialog) {
    makeEngine();
    NotifyWindow window;
    CDBAccess* access = nullptr;
    CDBManager* db = open(makeSettings("editing", nullptr), &access, window.hwnd);
    ASSERT_NE(db, nullptr);
    const DWORD key = access->GetKey();
    DWORD closedInDialog = 0;
    // The hook takes the place of the dialog and runs inside DBEngineEditSettingsOf, so the close
    // it tries arrives while the database is being edited. It captures locals by reference and has
    // to be removed before they go out of scope.
    SetEditSettingsHook([&](chartkit::CGatheringProperty&, const std::string&) {
        closedInDialog = DBEngineCloseDataBaseOf(engine, key);
        return 2;  // cancelled
    });
    EXPECT_EQ(DBEngineEditSettingsOf(engine, key), 0u);
    SetEditSettingsHook(nullptr);
    EXPECT_EQ(closedInDialog, kErrorSurfaceLocked);
    EXPECT_EQ(engine->GetDBCount(), 1);
    EXPECT_EQ(window.count(kNotifyClosing), 0);

    // Once the dialog is gone the same close goes through.
    std::atomic<DWORD> closed{1};
    // closed starts at 1, so the 0 checked at the end was written by the close. It runs on a
    // second thread because this one has to pump the closing notice.
    std::thread closer([&] { closed = DBEngineCloseDataBaseOf(engine, key); });
    while (engine->GetDBCount() != 0 || window.count(kNotifyClosing) == 0) window.pump();
    closer.join();
    EXPECT_EQ(closed.load(), 0u);
}

// A release served from the dialog's loop waits for the worker's notices while this thread
// holds the engine lock; the worker must not be waiting for that lock with the notices' order
// held, or both wait forever.
TEST_F(EngineOpenTest, AReleaseServedUnderTheSettingsDialogDoesNotWaitForTheWorkerForever) {
    makeEngine();
    NotifyWindow window;
    CDBAccess* access = nullptr;
    CDBManager* db = open(makeSettings("served", nullptr), &access, window.hwnd);
    ASSERT_NE(db, nullptr);
    CDBAccess* other = nullptr;
    ASSERT_EQ(open(path("served.#DB"), &other, window.hwnd), db);
    const DWORD otherKey = other->GetKey();
    engine->StartDBEngineThread();
    SetEditSettingsHook([&](chartkit::CGatheringProperty&, const std::string&) {
        // Long enough for the worker (a pass a millisecond on the test clock) to reach the lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        engine->ReleaseDataBase(other);
        return 2;
    });
    std::atomic<bool> done{false};
    // The dialog gets its own thread so that this one can go on serving the window and watch the
    // ten-second limit.
    std::thread dialog([&] {
        DBEngineEditSettingsOf(engine, access->GetKey());
        done = true;
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < limit) window.pump();
    if (!done) {
        // Both threads wait for each other: nothing can end this process cleanly.
        std::fputs("deadlock: a release under the settings dialog never returned\n", stderr);
        // Returning instead would destroy a thread object that is still joinable, which also ends
        // the process, and joining it would never return.
        std::abort();
    }
    dialog.join();
    SetEditSettingsHook(nullptr);
    // The key no longer resolves, so the release under the dialog took effect and was not merely
    // skipped.
    EXPECT_EQ(DBAccessOfKey(otherKey), nullptr);
}

}  // namespace
}  // namespace dbengine_test
