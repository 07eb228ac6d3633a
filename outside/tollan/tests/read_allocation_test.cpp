// Device reads through the server allocate nothing once warm, on either side: the server runs on
// a thread of this test program (so its allocations can be counted) against the node program,
// and a pitcher of the test throws the same read ball again and again. The calls of operator new
// of the server's thread and of the test's thread are counted apart.
#include "server_fixture.h"

#include "testing/allocation_count.h"
#include "tollan/tollan_server.h"

namespace tollan_test {
namespace {

class ReadAllocationTest : public TollanServerTest {
protected:
    ReadAllocationTest() { m_withChildren = false; }
};

TEST_F(ReadAllocationTest, ReadsOfAWarmPathAllocateNothingOnEitherSide) {
    startNodes();
    outside::tollan::ServerOptions options;
    options.plantFile = plantPath();
    options.portMap = portMapPath();
    startInProcess(options, [](outside::tollan::TollanServer&) {
        testing_support::allocations::countSharedHere();  // the serving thread's calls
    });
    const tolapi::CDevSpecification spec = device(kPressIp, 16, "D200", 1, 4);
    ASSERT_EQ(writeDevices(spec, {1, 0, 2, 0, 3, 0, 4, 0}).answerCode, 0u);

    // One ball, thrown again and again as a client reuses its ball.
    const uint32_t bytes = tolapi::wd_GetDataPackSize(spec.packUnit, spec.count);
    BallBytes read(5, 92 + bytes, 68);
    read.raw(56, &spec, sizeof spec);
    const Bytes& request = read.bytes();
    ASSERT_EQ(m_pitcher->CreateBall(static_cast<uint32_t>(request.size()),
                                    tolapi::kServerCatcherId),
              0);
    auto* ball = static_cast<uint8_t*>(m_pitcher->GetBlock()->MemAccess());
    const uint8_t expected[8] = {1, 0, 2, 0, 3, 0, 4, 0};
    int failed = 0;
    auto readOnce = [&] {
        std::memcpy(ball, request.data(), request.size());
        uint32_t code = 0xFFFFFFFF;
        if (m_pitcher->ThrowBall(tolapi::kThrowPumpAll, false) == 0)
            std::memcpy(&code, ball + 28, 4);
        if (code != 0 || std::memcmp(ball + 92, expected, sizeof expected) != 0) ++failed;
    };

    for (int i = 0; i < 50; ++i) readOnce();  // connections, buffers and look-ups settle
    ASSERT_EQ(failed, 0);
    namespace allocations = testing_support::allocations;
    const uint64_t serverBefore = allocations::shared();
    const uint64_t clientBefore = allocations::ofThisThread();
    constexpr int kReads = 300;
    for (int i = 0; i < kReads; ++i) readOnce();
    const uint64_t client = allocations::ofThisThread() - clientBefore;
    const uint64_t server = allocations::shared() - serverBefore;

    EXPECT_EQ(failed, 0);
    EXPECT_EQ(client, 0u) << "allocations of the throwing thread in " << kReads << " reads";
    EXPECT_EQ(server, 0u) << "allocations of the serving thread in " << kReads << " reads";
}

}  // namespace
}  // namespace tollan_test
