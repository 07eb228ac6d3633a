// Device reads through the server allocate nothing once warm, on either side: the server runs on
// a thread of this test program (so its allocations can be counted) against the node program,
// and a pitcher of the test throws the same read ball again and again. This program's global
// operator new counts the calls of the server's thread and of the test's thread apart.
#include "server_fixture.h"

#include "tollan/tollan_server.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

// The replacements below hand out malloc's memory and give it back with free, which the
// compiler cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<uint64_t> g_serverNews{0};
thread_local bool t_serverThread = false;
thread_local uint64_t t_news = 0;

void countNew() {
    if (t_serverThread)
        g_serverNews.fetch_add(1, std::memory_order_relaxed);
    else
        ++t_news;
}

}  // namespace

void* operator new(std::size_t size) {
    countNew();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    countNew();
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace tollan_test {
namespace {

class ReadAllocationTest : public TollanServerTest {
protected:
    ReadAllocationTest() { m_withChildren = false; }
    void TearDown() override {
        if (m_thread.joinable()) {
            m_stop = true;
            pumpUntil([&] { return m_ended.load(); });  // the server's closing notices reach us
            m_thread.join();
        }
        TollanServerTest::TearDown();
    }
    void startInProcess() {
        std::atomic<int> started{-1};
        outside::tollan::ServerOptions options;
        options.plantFile = plantPath();
        options.portMap = portMapPath();
        m_thread = std::thread([&, options] {
            t_serverThread = true;
            outside::tollan::TollanServer server(options);
            std::string error;
            started = server.start(error);
            if (started == 0) server.run(m_stop);
            server.stop();
            m_ended = true;
        });
        ASSERT_TRUE(pumpUntil([&] { return started.load() != -1; }, 20s));
        ASSERT_EQ(started.load(), 0);
    }

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ended{false};
};

TEST_F(ReadAllocationTest, ReadsOfAWarmPathAllocateNothingOnEitherSide) {
    startNodes();
    startInProcess();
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
    const uint64_t serverBefore = g_serverNews.load();
    const uint64_t clientBefore = t_news;
    constexpr int kReads = 300;
    for (int i = 0; i < kReads; ++i) readOnce();
    const uint64_t client = t_news - clientBefore;
    const uint64_t server = g_serverNews.load() - serverBefore;

    EXPECT_EQ(failed, 0);
    EXPECT_EQ(client, 0u) << "allocations of the throwing thread in " << kReads << " reads";
    EXPECT_EQ(server, 0u) << "allocations of the serving thread in " << kReads << " reads";
}

}  // namespace
}  // namespace tollan_test
