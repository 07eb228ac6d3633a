// The shared request queue across processes: capacity and retry while full, results handed back
// through SelfDispach, a consumer asleep on its messages woken by each send, entries that must not
// be reused before collection, entries of dead
// producers, a consumer that is gone, and a queue block that cannot be made.
#include "connector_test_support.h"

#include "tolapi/queue_connector.h"

#include "platform/message_box_recorder.h"
#include "platform/shared_memory.h"

#include "testing/child_process.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <thread>

#include <unistd.h>

using namespace tolapi;
using namespace tolapi_test;
using platform::DWORD;
using testing_support::ChildProcess;

namespace {

constexpr const char* kSmallQueue = "Corvane_Net_QueTest";

// Answers an interrupt with its lParam; wParam 99 ends the consumer.
class QueueConsumer : public CConnector {
public:
    platform::LONG OnInterrupt(platform::UINT wParam, platform::LONG lParam) override {
        if (wParam == 99) platform::PostQuitMessage(0);
        return lParam;
    }
};

// The consumer of the shared queue: args[0] "drain" serves the queue, "idle" never drains it,
// "asleep" looks at it only when its thread gets a message.
CORVANE_TEST_CHILD(queue_consumer) {
    CWYRMaster master;
    if (master.Open() != 0) return 2;
    QueueConsumer consumer;
    if (consumer.Init(&master, 0, kServerCatcherId, EConnector_Kind::Catcher) != 0) return 3;
    if (consumer.QueCreate(kQueConnectorName, kQueConnectorEntries) != 0) return 4;
    say("READY");
    if (args.at(0) == "idle") pause();
    if (args.at(0) == "asleep") {
        // Sleeps on its thread's messages only, as a server does between requests: a send
        // must wake it.
        platform::MSG msg;
        while (platform::GetMessage(&msg, 0, 0, 0) > 0) {
            consumer.QueConnectorCheck();
            platform::DispatchMessage(&msg);
        }
        return 0;
    }
    for (;;) {
        consumer.QueConnectorCheck();
        platform::MSG msg;
        while (platform::PeekMessage(&msg, 0, 0, 0, platform::PM_REMOVE)) {
            if (msg.message == platform::WM_QUIT) return 0;
            platform::DispatchMessage(&msg);
        }
        usleep(1000);
    }
}

// Sends one interrupt (wParam 4242) through the shared queue to window args[0]; prints the result.
CORVANE_TEST_CHILD(queue_sender) {
    CQueConnector queue;
    if (queue.QueCreate(kQueConnectorName, kQueConnectorEntries) != 0) return 2;
    say("SENDING");
    DWORD result = queue.QueSend(static_cast<platform::HWND>(std::stoul(args.at(0))),
                                 WM_CNC_INTERRUPTCONTACT, 4242, 0);
    say("RESULT " + std::to_string(result));
    return 0;
}

// A producer that fills the small queue with three throws from its own slot and is then killed.
CORVANE_TEST_CHILD(queue_filler) {
    CWYRMaster master;
    if (master.Open() != 0) return 2;
    CConnector pitcher;
    if (pitcher.Init(&master, 0, 0x30000, EConnector_Kind::Pitcher) != 0) return 3;
    if (pitcher.QueCreate(kSmallQueue, 4) != 0) return 4;
    for (int i = 0; i < 3; ++i) {
        if (pitcher.GetQueue()->QuePut(1, WM_CNC_THROWBALL, pitcher.GetSlotNo(), 0, nullptr) != 0)
            return 5;
    }
    say("READY");
    pause();
    return 0;
}

class QueueTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        ASSERT_EQ(m_master.Open(), 0u);
    }
    platform::HWND consumerWindow() {
        m_master.ComLock();
        CConnectorContents* slot = m_master.FindSlot(kServerCatcherId & 0xFFFF);
        platform::HWND window = slot != nullptr ? slot->window : 0;
        m_master.ComUnlock();
        return window;
    }
    CWYRMaster m_master;
};

TEST_F(QueueTest, QueueOf2000HoldsAt1999AndASenderGetsInOnceAnEntryIsFree) {
    CQueConnector queue;
    ASSERT_EQ(queue.QueCreate(kQueConnectorName, kQueConnectorEntries), 0u);
    platform::HWND window = platform::CreateWindow(0, platform::DefWindowProc);
    for (int i = 0; i < 1999; ++i)
        ASSERT_EQ(queue.QuePut(window, WM_CNC_INTERRUPTCONTACT, 1, 0, nullptr), 0u) << i;
    EXPECT_EQ(queue.QuePut(window, WM_CNC_INTERRUPTCONTACT, 1, 0, nullptr), 9341u);

    ChildProcess sender = ChildProcess::start("queue_sender", {std::to_string(window)});
    ASSERT_TRUE(sender.waitForLine("SENDING", 30s));
    // Consume in order; the sender's entry arrives only after the first entry was freed.
    CQueConnectorMSG entry{};
    int handled = 0;
    bool senderSeen = false;
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!senderSeen && std::chrono::steady_clock::now() < deadline) {
        if (!queue.QuePeek(&entry)) {
            usleep(1000);
            continue;
        }
        senderSeen = entry.wParam == 4242;
        queue.QueDone(senderSeen ? 9346 : 0);
        ++handled;
    }
    ASSERT_TRUE(senderSeen);
    EXPECT_EQ(handled, 2000);
    EXPECT_TRUE(sender.waitForLine("RESULT 9346", 30s)) << sender.output();
    platform::DestroyWindow(window);
}

TEST_F(QueueTest, ResultsOfTheConsumerReachTheSender) {
    ChildProcess consumer = ChildProcess::start("queue_consumer", {"drain"});
    ASSERT_TRUE(consumer.waitForLine("READY", 30s)) << consumer.output();
    CQueConnector queue;
    ASSERT_EQ(queue.QueCreate(kQueConnectorName, kQueConnectorEntries), 0u);
    struct Case {
        platform::UINT message;
        platform::LPARAM lParam;
        DWORD expected;
    };
    const Case cases[] = {
        {WM_CNC_INTERRUPTCONTACT, 0, 0},  // handled with 0: stored as 0xFFFFFFFF, read as 0
        {WM_CNC_INTERRUPTCONTACT, 9346, 9346},
        {WM_CNC_INTERRUPTCONTACT, -2, 9332},  // a result that would read as "still waiting"
        {0x2404, 0, 9332},                    // not a message of the connector layer
        {WM_CNC_THROWBALL, 0, 9342},          // from slot 0: no such thrower
    };
    for (const Case& c : cases) {
        EXPECT_EQ(queue.QueSend(consumerWindow(), c.message, 0, c.lParam), c.expected)
            << std::hex << c.message;
    }
    EXPECT_EQ(queue.QueSend(consumerWindow(), WM_CNC_INTERRUPTCONTACT, 99, 0), 0u);
    EXPECT_EQ(consumer.wait(30s), 0);
}

TEST_F(QueueTest, ASendWakesAConsumerAsleepOnItsMessages) {
    ChildProcess consumer = ChildProcess::start("queue_consumer", {"asleep"});
    ASSERT_TRUE(consumer.waitForLine("READY", 30s)) << consumer.output();
    CQueConnector queue;
    ASSERT_EQ(queue.QueCreate(kQueConnectorName, kQueConnectorEntries), 0u);
    // Without a wake-up the consumer would sleep on and each send would be given up.
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    const CQueConnector::WaitCheck check = [&]() -> DWORD {
        return std::chrono::steady_clock::now() < giveUp ? 0 : 9999;
    };
    for (DWORD value : {101u, 102u, 103u})
        EXPECT_EQ(queue.QueSend(consumerWindow(), WM_CNC_INTERRUPTCONTACT, 0, value, check), value);
    EXPECT_EQ(queue.QueSend(consumerWindow(), WM_CNC_INTERRUPTCONTACT, 99, 0, check), 0u);
    EXPECT_EQ(consumer.wait(30s), 0);
}

TEST_F(QueueTest, WrappedWritePositionDoesNotReuseAnUncollectedEntry) {
    CQueConnector queue;
    ASSERT_EQ(queue.QueCreate(kQueConnectorName, kQueConnectorEntries), 0u);
    bool producerGone = false;
    queue.setProducerGone([&](const CQueConnectorMSG&) { return producerGone; });
    for (int i = 0; i < 1999; ++i) ASSERT_EQ(queue.QuePut(1, WM_CNC_THROWBALL, 20, 0, nullptr), 0u);
    CQueConnectorMSG entry{};
    while (queue.QuePeek(&entry)) queue.QueDone(5);  // handled, none collected yet
    DWORD index = 0;
    ASSERT_EQ(queue.QuePut(1, WM_CNC_THROWBALL, 20, 0, &index), 0u);
    EXPECT_EQ(index, 1999u);
    EXPECT_EQ(queue.QuePut(1, WM_CNC_THROWBALL, 20, 0, &index), 9341u)
        << "entry 0 waits for its sender";
    producerGone = true;
    ASSERT_EQ(queue.QuePut(1, WM_CNC_THROWBALL, 20, 0, &index), 0u)
        << "its sender is gone: reclaimed";
    EXPECT_EQ(index, 0u);
}

TEST_F(QueueTest, EntriesOfAKilledProducerAreReclaimed) {
    ChildProcess filler = ChildProcess::start("queue_filler");
    ASSERT_TRUE(filler.waitForLine("READY", 30s)) << filler.output();
    CConnector producer;
    ASSERT_EQ(producer.Init(&m_master, 0, 0x30000, EConnector_Kind::Pitcher), 0);
    ASSERT_EQ(producer.QueCreate(kSmallQueue, 4), 0);
    CQueConnector* queue = producer.GetQueue();
    CQueConnectorMSG entry{};
    int drained = 0;
    while (queue->QuePeek(&entry)) {
        queue->QueDone(0);
        ++drained;
    }
    ASSERT_EQ(drained, 3);
    ASSERT_EQ(queue->QuePut(1, WM_CNC_THROWBALL, producer.GetSlotNo(), 0, nullptr), 0u);
    EXPECT_EQ(queue->QuePut(1, WM_CNC_THROWBALL, producer.GetSlotNo(), 0, nullptr), 9341u)
        << "the filler lives and may still collect";
    filler.kill();
    DWORD index = 9;
    EXPECT_EQ(queue->QuePut(1, WM_CNC_THROWBALL, producer.GetSlotNo(), 0, &index), 0u);
    EXPECT_EQ(index, 0u);
}

TEST_F(QueueTest, SenderWaitEndsWhenTheConsumerIsKilledAndItsEntryIsWithdrawn) {
    ChildProcess consumer = ChildProcess::start("queue_consumer", {"idle"});
    ASSERT_TRUE(consumer.waitForLine("READY", 30s)) << consumer.output();
    CQueConnector queue, watcher;
    ASSERT_EQ(queue.QueCreate(kQueConnectorName, kQueConnectorEntries), 0u);
    ASSERT_EQ(watcher.QueCreate(kQueConnectorName, kQueConnectorEntries), 0u);
    std::thread killer([&] {
        CQueConnectorMSG entry{};
        auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!watcher.QuePeek(&entry) && std::chrono::steady_clock::now() < deadline)
            usleep(1000);
        consumer.kill();
    });
    EXPECT_EQ(queue.QueSend(consumerWindow(), WM_CNC_INTERRUPTCONTACT, 1, 0), 9346u);
    killer.join();
    CQueConnectorMSG entry{};
    ASSERT_TRUE(watcher.QuePeek(&entry));
    EXPECT_EQ(entry.message, 0u) << "a later consumer finds nothing to do in it";
    watcher.QueDone(9332);
    EXPECT_EQ(queue.QuePut(1, WM_CNC_INTERRUPTCONTACT, 1, 0, nullptr), 0u);
}

TEST_F(QueueTest, QueueBlockThatCannotBeMadeGivesTheCodeAndTheProcessGoesOn) {
    platform::MessageBoxRecorder recorder;
    CConnector connector;
    ASSERT_EQ(connector.Init(&m_master, 0, 0x30000, EConnector_Kind::Pitcher), 0);
    EXPECT_EQ(connector.QueCreate("../Corvane_Net_QueConnector", 10), 9342);
    // A block of the name that is no usable queue (its entry count is 0).
    platform::HANDLE damaged = platform::CreateFileMapping("Corvane_Net_QueDamaged", 64);
    ASSERT_NE(damaged, platform::NULL_HANDLE);
    EXPECT_EQ(connector.QueCreate("Corvane_Net_QueDamaged", 10), 9342);
    EXPECT_EQ(connector.GetQueue(), nullptr);
    EXPECT_TRUE(recorder.exitCodes().empty());
    platform::CloseHandle(damaged);
}

TEST_F(QueueTest, PositionsOutsideTheQueueAreRefused) {
    CQueConnector queue;
    ASSERT_EQ(queue.QueCreate(kSmallQueue, 4), 0u);
    CComemory raw;
    ASSERT_EQ(raw.ComMemOpen(false, kSmallQueue, 0, false), kComMemOpened);
    static_cast<CQueConnectorHead*>(raw.MemAccess())->writePos = 4;
    EXPECT_EQ(queue.QuePut(1, WM_CNC_INTERRUPTCONTACT, 0, 0, nullptr), 9342u);
    CQueConnectorMSG entry{};
    EXPECT_FALSE(queue.QuePeek(&entry));
    static_cast<CQueConnectorHead*>(raw.MemAccess())->writePos = 0;
    static_cast<CQueConnectorHead*>(raw.MemAccess())->entries =
        100000;  // more than the block holds
    EXPECT_EQ(queue.EntryCount(), 4u);
}

}  // namespace
