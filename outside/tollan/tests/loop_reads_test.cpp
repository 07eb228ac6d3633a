// The serving loop's own device reads against the node program: two throwers reading one node at
// once, the second caught while the first read is still on its way, are both answered, in order,
// also when the first is finished on the quick path right after the second was held.
#include "server_fixture.h"

#include "loop_reads.h"
#include "node_serving.h"

#include "tollan/plant_link.h"

#include <chrono>
#include <thread>

#include <sys/eventfd.h>
#include <unistd.h>

namespace tollan_test {
namespace {

using outside::tollan::LoopReads;
using outside::tollan::NodeRequest;
using outside::tollan::NodeServing;

class LoopReadsTest : public TollanServerTest {
protected:
    LoopReadsTest() { m_withChildren = false; }

    // A read ball of one 16-bit word of the press.
    NodeRequest readOf(NodeServing& serving, const std::string& deviceText, uint32_t thrower) {
        const tolapi::CDevSpecification spec = device(kPressIp, 16, deviceText, 1, 1);
        const uint32_t bytes = tolapi::wd_GetDataPackSize(spec.packUnit, spec.count);
        BallBytes ball(5, 92 + bytes, 68);
        ball.raw(56, &spec, sizeof spec);
        NodeRequest request = serving.take(ball.bytes().size());
        request.ball = ball.bytes();
        request.throwerSlot = thrower;
        return request;
    }
};

TEST_F(LoopReadsTest, AReadHeldBehindAQuicklyFinishedReadIsStillSentAndAnswered) {
    startNodes();
    outside::tollan::PlantLink plant;
    std::string error;
    ASSERT_TRUE(plant.load(plantPath(), portMapPath(), error)) << error;
    const tolapi::CDevSpecification first = device(kPressIp, 16, "D100", 1, 1);
    const tolapi::CDevSpecification second = device(kPressIp, 16, "D101", 1, 1);
    ASSERT_EQ(plant.writeDevice(kPressIp, first.device.devCode, first.device.address, 1, {11}),
              outside::tollan::NodeResult::Ok);
    ASSERT_EQ(plant.writeDevice(kPressIp, second.device.devCode, second.device.address, 1, {22}),
              outside::tollan::NodeResult::Ok);

    // Every read here is one for the loop: a request that reached a worker is marked.
    constexpr uint32_t kAnsweredByWorker = 0xBAD;
    // The quick wait made long enough to be taken however loaded the machine is.
    NodeServing serving([](std::vector<uint8_t>&) { return kAnsweredByWorker; },
                        std::make_unique<LoopReads>(plant, 10s, 10s));
    std::vector<std::pair<uint32_t, uint32_t>> answered;  // thrower, code
    std::vector<uint16_t> values;
    auto deliver = [&](NodeRequest& request) {
        answered.emplace_back(request.throwerSlot, request.code);
        values.push_back(static_cast<uint16_t>(request.ball[92] | request.ball[93] << 8));
    };
    const int nothing = eventfd(0, EFD_CLOEXEC);  // the window queue's place in the wait
    auto serveUntil = [&](size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (answered.size() < count && std::chrono::steady_clock::now() < deadline) {
            serving.wait(nothing, 50);
            serving.collect(deliver);
        }
        return answered.size() >= count;
    };

    // A first read makes the node known as quick.
    serving.submit(kPressIp, readOf(serving, "D100", 1));
    ASSERT_TRUE(serveUntil(1));
    answered.clear();
    values.clear();

    // Thrower 2's read goes out; thrower 3's, caught before its reply, is held behind it. The
    // reply is in by the time the catch of thrower 3 ends with the quick path.
    serving.submit(kPressIp, readOf(serving, "D100", 2));
    serving.submit(kPressIp, readOf(serving, "D101", 3));
    EXPECT_EQ(serving.pending(), 2u);
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(serving.finishQuickly(kPressIp, deliver));
    ASSERT_EQ(answered.size(), 1u);

    EXPECT_TRUE(serveUntil(2)) << "the held read was never sent";
    close(nothing);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{2, 0}, {3, 0}};
    EXPECT_EQ(answered, expected);
    EXPECT_EQ(values, (std::vector<uint16_t>{11, 22}));
    EXPECT_EQ(serving.pending(), 0u);
}

}  // namespace
}  // namespace tollan_test

namespace tollan_test {
namespace {

// The serving loop's wait while work comes close behind work: it looks again without sleeping
// for a short while first, yet still sees what arrives later, and a quiet spell still waits the
// whole time-out instead of ending with the short look.
TEST(NodeServingWaitTest, AfterAShortWaitTheNextStillWaitsForWhatComesAndForItsTimeOut) {
    using Clock = std::chrono::steady_clock;
    NodeServing serving([](std::vector<uint8_t>&) { return 0u; });
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    char byte = 'x';
    auto drain = [&] { ASSERT_EQ(::read(pipeFds[0], &byte, 1), 1); };

    // Work already there: a short wait, so the next one starts by looking without sleeping.
    ASSERT_EQ(::write(pipeFds[1], &byte, 1), 1);
    serving.wait(pipeFds[0], 5000);
    drain();

    // Work that comes well after the short look is still seen, long before the time-out. The
    // clock starts before the writer does: a busy machine may run the writer's sleep before
    // this thread reads the clock.
    auto started = Clock::now();
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ASSERT_EQ(::write(pipeFds[1], &byte, 1), 1);
    });
    serving.wait(pipeFds[0], 20000);
    const auto tookLate = Clock::now() - started;
    late.join();
    drain();
    EXPECT_GE(tookLate, std::chrono::milliseconds(25));
    EXPECT_LT(tookLate, std::chrono::milliseconds(15000));

    // Once more a short wait, then nothing comes: the whole time-out is waited.
    ASSERT_EQ(::write(pipeFds[1], &byte, 1), 1);
    serving.wait(pipeFds[0], 5000);
    drain();
    started = Clock::now();
    serving.wait(pipeFds[0], 60);
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(55));
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

}  // namespace
}  // namespace tollan_test
