// The server's own request kinds as any process may throw them: bodies that do not fit their ball,
// a write's data beyond the ball, an illegal card name, and the write right, all checked before a
// node is asked; a well-formed list and clock request answered from the node program.
#include "server_fixture.h"

#include "tollan/own_requests.h"

namespace tollan_test {
namespace {

namespace own = outside::tollan;

class OwnRequestsTest : public TollanServerTest {
protected:
    void setAccessLevel(uint32_t level) {
        m_master.ComLock();
        m_master.GetImage()->accessLevel = level;
        m_master.ComUnlock();
    }
    // A card write ball of `prefix` and `number` with `length` bytes claimed and `carried` carried.
    BallBytes cardWrite(const char* prefix, uint32_t number, uint32_t length, uint32_t carried) {
        own::CardWriteRequest request{};
        request.ip = kPressIp;
        std::strncpy(request.prefix, prefix, sizeof request.prefix - 1);
        request.number = number;
        request.length = request.total = length;
        request.last = 1;
        const uint32_t body = sizeof request + carried;
        BallBytes ball(own::kOwnCardWrite, 24 + 8 + body, 8 + body);
        ball.raw(32, &request, sizeof request);
        return ball;
    }
};

TEST_F(OwnRequestsTest, BodiesThatDoNotFitTheirBallAreRefused) {
    // A list request whose ball ends inside the body.
    EXPECT_EQ(throwBall(BallBytes(own::kOwnCardList, 24 + 8 + 6, 8 + 6)).answerCode, 9505u);
    // A write claiming more data than the ball carries.
    EXPECT_EQ(throwBall(cardWrite("ZF", 1, 4096, 16)).answerCode, 9505u);
    // A clock request whose request size claims less than its body.
    EXPECT_EQ(throwBall(BallBytes(own::kOwnNodeClock, 24 + 16, 6)).answerCode, 9505u);
}

TEST_F(OwnRequestsTest, CardNamesAreBuiltOnlyFromLettersAndANumber) {
    EXPECT_EQ(throwBall(cardWrite("Z/", 1, 4, 4)).answerCode, 9406u);
    EXPECT_EQ(throwBall(cardWrite("ZF", 0, 4, 4)).answerCode, 9406u);
    EXPECT_EQ(throwBall(cardWrite("ZF", 100000, 4, 4)).answerCode, 9406u);
    EXPECT_EQ(throwBall(cardWrite("ZF", 3, 4, 4)).answerCode, 0u);
}

TEST_F(OwnRequestsTest, WritesNeedTheWriteRightEvenFromARawBall) {
    setAccessLevel(3);
    EXPECT_EQ(throwBall(cardWrite("ZF", 4, 4, 4)).answerCode, 9369u);
    own::CardCaptureRequest capture{};
    capture.ip = kPressIp;
    std::strcpy(capture.name, "VM00001.JPG");
    BallBytes ball(own::kOwnCardCapture, 24 + 8 + sizeof capture, 8 + sizeof capture);
    ball.raw(32, &capture, sizeof capture);
    EXPECT_EQ(throwBall(ball).answerCode, 9369u);
}

TEST_F(OwnRequestsTest, ClockAndListAreAnsweredFromTheNode) {
    own::NodeClockRequest clock{kPressIp};
    BallBytes clockBall(own::kOwnNodeClock, 24 + 8 + 8, 8 + sizeof clock);
    clockBall.raw(32, &clock, sizeof clock);
    const Answer time = throwBall(clockBall);
    ASSERT_EQ(time.answerCode, 0u);
    int64_t ms = 0;
    std::memcpy(&ms, time.ball.data() + 32, 8);
    EXPECT_GT(ms, int64_t{1'600'000'000'000}) << "milliseconds since 1970";

    own::CardListRequest list{};
    list.ip = kAbsentIp;
    BallBytes listBall(own::kOwnCardList, 24 + 8 + 4 + 32 * 4, 8 + sizeof list);
    listBall.raw(32, &list, sizeof list);
    EXPECT_EQ(throwBall(listBall).answerCode, 9470u) << "a node outside the plant";
}

}  // namespace
}  // namespace tollan_test
