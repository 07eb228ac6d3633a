// TL items through TOLLAN.EXE and the node program: registered accesses read and written by
// handle on the nodes, deleted handles that name nothing any more, refusals that travel in the
// ball result, and the polling view's check of its device.
#include "server_fixture.h"

#include "tolapi/ball_command.h"
#include "tolapi/pitcher_requests.h"
#include "tolapi/wyr_ctrl.h"

#include "testing/child_process.h"

#include <csignal>
#include <cstdio>
#include <sstream>

namespace tollan_test {
namespace {

using tolapi::CTLItemHandle;

constexpr uint32_t kUnknownItem = 9406;
constexpr uint32_t kBadAccess = 9459;
constexpr uint32_t kNoNode = 9470;

// A client program that registers one item (node, device code, address: one 16-bit word),
// prints "HANDLE <result> <id> <size>" and READY, and waits to be killed.
CORVANE_TEST_CHILD(tl_item_owner) {
    if (args.size() != 3) return 100;
    tolapi::CWyrCtrl client;
    if (const int init = client.Init(0, 0x30000); init != 0) {
        std::printf("INIT %d\n", init);
        return 1;
    }
    tolapi::CDevSpecification spec{};
    spec.nodeAddress = static_cast<uint32_t>(std::stoul(args[0]));
    spec.device.devCode = static_cast<uint16_t>(std::stoul(args[1]));
    spec.device.address = static_cast<uint16_t>(std::stoul(args[2]));
    spec.packUnit = 1;
    spec.count = 1;
    tolapi::CTLItemHandle handle{};
    const int result = client.GetPitcher()->RegistTLItems(1, &spec, &handle, tolapi::kThrowPumpAll);
    std::printf("HANDLE %d %u %u\nREADY\n", result, handle.Id, handle.DataSize);
    std::fflush(stdout);
    for (;;) pause();
}

class TLItemsTest : public TollanServerTest {
protected:
    void SetUp() override {
        TollanServerTest::SetUp();
        startNodes();
        startServer();
    }
    // Throws the ball; clients judge TL items by the ball result (the state the server released
    // the ball with), which comes back in `throwResult` unless the throw itself failed.
    Answer throwItems(const BallBytes& ball) {
        Answer answer = throwBall(ball);
        if (answer.throwResult == 0)
            answer.throwResult = static_cast<int>(m_pitcher->GetBlock()->GetState());
        return answer;
    }

    // 258: the handles, or none with the ball result in `result`.
    std::vector<CTLItemHandle> registerItems(const std::vector<tolapi::CDevSpecification>& specs,
                                             int& result) {
        const auto n = static_cast<uint32_t>(specs.size());
        BallBytes ball(258, 24 + 32 * n + 12, 32 * n + 12);
        ball.u32(32, n);
        for (uint32_t i = 0; i < n; ++i) ball.raw(36 + 32 * i, &specs[i], 32);
        const Answer answer = throwItems(ball);
        result = answer.throwResult;
        std::vector<CTLItemHandle> handles;
        if (result != 0) return handles;
        handles.resize(n);
        for (uint32_t i = 0; i < n; ++i)
            std::memcpy(&handles[i], answer.ball.data() + 36 + 16 * i, 16);
        return handles;
    }
    int deleteItems(const std::vector<CTLItemHandle>& handles) {
        const auto n = static_cast<uint32_t>(handles.size());
        BallBytes ball(259, 24 + 16 * n + 12, 16 * n + 12);
        ball.u32(32, n);
        for (uint32_t i = 0; i < n; ++i) ball.raw(36 + 16 * i, &handles[i], 16);
        return throwItems(ball).throwResult;
    }
    // 260 without a database: the per-item results and data.
    struct ItemRead {
        uint32_t result;
        Bytes data;
    };
    std::vector<ItemRead> readItems(const std::vector<CTLItemHandle>& handles, int& result) {
        const auto n = static_cast<uint32_t>(handles.size());
        uint32_t sizes = 0;
        for (const CTLItemHandle& h : handles) sizes += h.DataSize;
        const uint32_t size = std::max(16 * n + 40, 8 * n + 36 + sizes);
        BallBytes ball(260, 24 + size, 16 * n + 40);
        ball.u32(56, n);
        for (uint32_t i = 0; i < n; ++i) ball.raw(64 + 16 * i, &handles[i], 16);
        const Answer answer = throwItems(ball);
        result = answer.throwResult;
        std::vector<ItemRead> items;
        if (result != 0) return items;
        EXPECT_EQ(answer.u32(56), n);
        uint32_t at = 60 + 4 * n;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t length = answer.u32(at);
            items.push_back({answer.u32(60 + 4 * i),
                             Bytes(answer.ball.begin() + at + 4, answer.ball.begin() + at + 4 + length)});
            at += 4 + length;
        }
        return items;
    }
    // 261 without a database: the per-item results.
    std::vector<uint32_t> writeItems(const std::vector<CTLItemHandle>& handles,
                                     const std::vector<Bytes>& values, int& result) {
        const auto n = static_cast<uint32_t>(handles.size());
        uint32_t size = 16 * n + 40 + 4 * n;
        for (const Bytes& v : values) size += static_cast<uint32_t>(v.size());
        BallBytes ball(261, 24 + size, size);
        ball.u32(60, n);
        for (uint32_t i = 0; i < n; ++i) ball.raw(64 + 16 * i, &handles[i], 16);
        uint32_t at = 64 + 16 * n;
        for (const Bytes& v : values) {
            ball.u32(at, static_cast<uint32_t>(v.size()));
            ball.raw(at + 4, v.data(), v.size());
            at += 4 + static_cast<uint32_t>(v.size());
        }
        const Answer answer = throwItems(ball);
        result = answer.throwResult;
        std::vector<uint32_t> results;
        if (result != 0) return results;
        EXPECT_EQ(answer.u32(60), n);
        for (uint32_t i = 0; i < n; ++i) results.push_back(answer.u32(64 + 4 * i));
        return results;
    }
    static Bytes words(std::initializer_list<uint16_t> values) {
        Bytes bytes;
        for (uint16_t v : values) {
            bytes.push_back(static_cast<uint8_t>(v));
            bytes.push_back(static_cast<uint8_t>(v >> 8));
        }
        return bytes;
    }
};

TEST_F(TLItemsTest, ItemsAreReadAndWrittenByHandleUntilTheyAreDeleted) {
    int result = -1;
    const std::vector<CTLItemHandle> items = registerItems(
        {device(kPressIp, 16, "D100", 1, 2), device(kRelayIp, 77, "0010", 1, 1)}, result);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_NE(items[0].Id, items[1].Id);
    EXPECT_EQ(items[0].DataSize, 4u);
    EXPECT_EQ(items[1].DataSize, 2u);

    // Written by handle, the values are on the nodes (a plain device read sees them) and read
    // back by handle.
    const std::vector<uint32_t> written =
        writeItems(items, {words({1234, 5678}), words({42})}, result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(written, (std::vector<uint32_t>{0, 0}));
    const Answer direct = readDevices(device(kPressIp, 16, "D100", 1, 2));
    ASSERT_EQ(direct.answerCode, 0u);
    EXPECT_EQ(direct.u16(92), 1234);
    EXPECT_EQ(direct.u16(94), 5678);
    const std::vector<ItemRead> read = readItems(items, result);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].result, 0u);
    EXPECT_EQ(read[0].data, words({1234, 5678}));
    EXPECT_EQ(read[1].result, 0u);
    EXPECT_EQ(read[1].data, words({42}));

    // A deleted handle names nothing: its item is 9406 while the other one still reads; deleting
    // it again is refused in the ball result and deletes nothing.
    ASSERT_EQ(deleteItems({items[0]}), 0);
    const std::vector<ItemRead> after = readItems(items, result);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].result, kUnknownItem);
    EXPECT_TRUE(after[0].data.empty());
    EXPECT_EQ(after[1].data, words({42}));
    EXPECT_EQ(deleteItems({items[1], items[0]}), static_cast<int>(kUnknownItem));
    EXPECT_EQ(readItems({items[1]}, result)[0].result, 0u);

    // A handle whose size was changed by the client is no handle of ours.
    CTLItemHandle forged = items[1];
    forged.DataSize = 200;
    EXPECT_EQ(readItems({forged}, result)[0].result, kUnknownItem);
}

TEST_F(TLItemsTest, RefusalsTravelInTheBallResult) {
    int result = -1;
    // One bad access registers nothing.
    tolapi::CDevSpecification empty = device(kPressIp, 16, "D1", 1, 1);
    empty.count = 0;
    EXPECT_TRUE(registerItems({device(kPressIp, 16, "D1", 1, 1), empty}, result).empty());
    EXPECT_EQ(result, static_cast<int>(kBadAccess));
    // A count that runs past the ball.
    BallBytes lying(258, 24 + 44, 44);
    lying.u32(32, 1000);
    EXPECT_EQ(throwItems(lying).throwResult, static_cast<int>(outside::tollan::kMalformedBallCode));
    // An item on a node outside the plant registers, and its read says the node is unreachable.
    const std::vector<CTLItemHandle> absent =
        registerItems({device(kAbsentIp, 16, "D1", 1, 1)}, result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(readItems(absent, result)[0].result, kNoNode);
    // A value whose length is not its item's size.
    const std::vector<CTLItemHandle> press = registerItems({device(kPressIp, 16, "D5", 1, 2)}, result);
    ASSERT_EQ(result, 0);
    writeItems(press, {words({1})}, result);
    EXPECT_EQ(result, static_cast<int>(outside::tollan::kMalformedBallCode));
    // Without the write right, writes are refused; reads still go.
    m_master.GetImage()->accessLevel = 3;
    writeItems(press, {words({1, 2})}, result);
    EXPECT_EQ(result, 9369);
    readItems(press, result);
    EXPECT_EQ(result, 0);
}

// Items belong to the client that registered them: when its process dies, the server's check
// for ended clients deletes them (their handle names nothing any more), while the items of a
// client that lives on stay.
TEST_F(TLItemsTest, ADeadClientsItemsAreDeletedAndALiveClientsStay) {
    const tolapi::CDevSpecification spec = device(kPressIp, 16, "D300", 1, 1);
    testing_support::ChildProcess owner = testing_support::ChildProcess::start(
        "tl_item_owner", {std::to_string(kPressIp), std::to_string(spec.device.devCode),
                          std::to_string(spec.device.address)});
    ASSERT_TRUE(owner.waitForLine("READY", 60s)) << owner.output();
    std::istringstream line(owner.output().substr(owner.output().find("HANDLE")));
    std::string word;
    int registered = -1;
    CTLItemHandle theirs{};
    line >> word >> registered >> theirs.Id >> theirs.DataSize;
    ASSERT_EQ(registered, 0) << owner.output();
    ASSERT_EQ(theirs.DataSize, 2u);

    int result = -1;
    const std::vector<CTLItemHandle> ours = registerItems({spec}, result);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(writeItems(ours, {words({4321})}, result), std::vector<uint32_t>{0});
    // While its client lives, the other client's item reads (handles are not checked by owner).
    std::vector<ItemRead> read = readItems({theirs, ours[0]}, result);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].result, 0u);
    EXPECT_EQ(read[0].data, words({4321}));

    owner.kill(SIGKILL);
    // The server looks for ended clients twice a second.
    const bool deleted = pumpUntil(
        [&] {
            read = readItems({theirs}, result);
            return result == 0 && read.size() == 1 && read[0].result == kUnknownItem;
        },
        10s);
    EXPECT_TRUE(deleted);
    // Ours outlived a few more checks.
    pumpUntil([] { return false; }, 1200ms);
    read = readItems(ours, result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(read[0].result, 0u);
    EXPECT_EQ(read[0].data, words({4321}));
    EXPECT_EQ(deleteItems(ours), 0);
}

TEST_F(TLItemsTest, PollingViewChecksItsDevice) {
    auto view = [&](const char* name, const tolapi::CDevSpecification* spec) {
        BallBytes ball(262, 24 + 300, 300);
        ball.raw(32, name, std::strlen(name) + 1).u32(288, 7);
        if (spec != nullptr) ball.raw(292, spec, 32);
        const Answer answer = throwBall(ball);
        EXPECT_EQ(answer.throwResult, 0);
        return answer.answerCode;
    };
    const tolapi::CDevSpecification press = device(kPressIp, 16, "D100", 1, 1);
    const tolapi::CDevSpecification absent = device(kAbsentIp, 16, "D100", 1, 1);
    EXPECT_EQ(view("Line view", &press), 0u);
    EXPECT_EQ(view("Line view", nullptr), 0u);
    EXPECT_EQ(view("Line view", &absent), kNoNode);
    EXPECT_EQ(view("", &press), kUnknownItem);
}

}  // namespace
}  // namespace tollan_test
