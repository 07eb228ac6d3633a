// A server facing bad clients: malformed, truncated and oversized frames and absurd arrays end
// that client's connection (or get an error answer) and the server goes on serving others.
#include "automation/class_registry.h"
#include "automation/dispatch.h"
#include "automation/local_server.h"
#include "automation/member_table.h"
#include "automation/wire_format.h"

#include "platform/system_home.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <ostream>

#include <atomic>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace automation {
namespace {

using namespace std::chrono_literals;

class Echo : public DispatchObject<Echo> {
public:
    static const MemberTable<Echo>& memberTable() {
        static const auto table =
            MemberTable<Echo>("AutoTest.InThread").method("Echo", {"value"}, [](Echo&, Call& call) {
                call.result() = call.value(0);
                return S_OK;
            });
        return table;
    }
};

// A server on its own thread, as a program's event loop would run it.
class ServerInputTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        ASSERT_EQ(m_server.start("AutoTest.InThread", [] { return makeObject<Echo>(); }), S_OK);
        // Registered with a program that does not exist: creation must find the running server.
        ASSERT_EQ(registerLocalClass("AutoTest.InThread", "{0A8B7C6D-0002-4A3B-8C9D-5E6F7A8B9C0D}",
                                     "/nonexistent/x"),
                  S_OK);
        m_thread = std::thread([this] {
            while (!m_stop) m_server.serve(20ms);
        });
    }
    void TearDown() override {
        m_stop = true;
        m_thread.join();
        SystemHomeTest::TearDown();
    }

    int rawConnect() {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        auto path = platform::runDir() / "AutoTest.InThread.automation";
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        return fd;
    }

    // Waits until the server closed `fd` (reads what it answered first); false on time-out.
    static bool closedByServer(int fd, std::string* answered) {
        auto deadline = std::chrono::steady_clock::now() + 10s;
        char buffer[256];
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0) return true;
            answered->append(buffer, static_cast<size_t>(n));
        }
        return false;
    }

    LocalServer m_server;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

std::vector<uint8_t> header(uint32_t magic, uint16_t version, uint16_t kind, uint32_t length) {
    wire::Writer w;
    w.u32(magic);
    w.u16(version);
    w.u16(kind);
    w.u32(length);
    return w.bytes();
}

std::vector<uint8_t> invokeWithAbsurdArray() {
    wire::Writer body;
    body.u32(1);  // handle
    body.i32(1);  // member id
    body.u16(DISPATCH_METHOD);
    body.u32(1);  // one argument
    body.u8(0);
    body.u16(0x2003);  // array of I4
    body.u16(3);
    body.u8(2);
    body.i32(0);
    body.u32(0xFFFFFFFF);
    body.i32(0);
    body.u32(0xFFFFFFFF);
    return body.frame(static_cast<uint16_t>(wire::FrameKind::Invoke));
}

struct BadFrame {
    const char* name;
    std::vector<uint8_t> bytes;
    // Test names and failure messages show the case name, not the bytes.
    friend void PrintTo(const BadFrame& c, std::ostream* os) { *os << c.name; }
};

class ServerBadFrames : public ServerInputTest, public ::testing::WithParamInterface<BadFrame> {};

TEST_P(ServerBadFrames, DropsTheClientAndKeepsServing) {
    int fd = rawConnect();
    const auto& bytes = GetParam().bytes;
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
    shutdown(fd, SHUT_WR);  // a truncated frame stays truncated
    std::string answered;
    EXPECT_TRUE(closedByServer(fd, &answered));
    EXPECT_TRUE(answered.empty());
    close(fd);

    DispatchPtr object;
    ASSERT_EQ(createObject("AutoTest.InThread", &object), S_OK);
    Variant back;
    EXPECT_EQ(callMethod(object.get(), "Echo", {Variant("still here")}, &back), S_OK);
    EXPECT_EQ(back, Variant("still here"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ServerBadFrames,
    ::testing::Values(BadFrame{"TruncatedHeader", {0x43, 0x56, 0x41}},
                      BadFrame{"TruncatedBody",
                               [] {
                                   auto b = header(wire::kMagic, wire::kVersion, 1, 100);
                                   b.resize(b.size() + 10, 'x');
                                   return b;
                               }()},
                      BadFrame{"WrongMagic", header(0x12345678, wire::kVersion, 1, 0)},
                      BadFrame{"WrongVersion", header(wire::kMagic, 99, 1, 0)},
                      BadFrame{"BodyTooLong",
                               header(wire::kMagic, wire::kVersion, 1, wire::kMaxBody + 1)},
                      BadFrame{"UnknownKind", header(wire::kMagic, wire::kVersion, 77, 0)},
                      BadFrame{"CreateWithTextLongerThanBody",
                               [] {
                                   wire::Writer w;
                                   w.u32(1000);
                                   w.u8('A');
                                   return w.frame(static_cast<uint16_t>(wire::FrameKind::Create));
                               }()},
                      BadFrame{"InvokeWithAbsurdArrayBounds", invokeWithAbsurdArray()}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ServerInputTest, UnknownHandleGetsAnErrorAnswerNotADisconnect) {
    int fd = rawConnect();
    wire::Writer body;
    body.u32(4242);
    body.text("Echo");
    auto frame = body.frame(static_cast<uint16_t>(wire::FrameKind::GetIdOfName));
    ASSERT_EQ(send(fd, frame.data(), frame.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(frame.size()));
    std::vector<uint8_t> answer(sizeof(wire::FrameHeader) + 8);
    size_t got = 0;
    while (got < answer.size()) {
        ssize_t n = recv(fd, answer.data() + got, answer.size() - got, 0);
        ASSERT_GT(n, 0);
        got += static_cast<size_t>(n);
    }
    wire::Reader reader(answer);
    wire::FrameHeader h{};
    int32_t hr = 0, id = 0;
    ASSERT_TRUE(reader.u32(&h.magic) && reader.u16(&h.version) && reader.u16(&h.kind) &&
                reader.u32(&h.length));
    ASSERT_TRUE(reader.i32(&hr) && reader.i32(&id));
    EXPECT_EQ(h.kind, 0x8002);
    EXPECT_EQ(hr, E_INVALIDARG);
    EXPECT_EQ(id, DISPID_UNKNOWN);
    close(fd);
}

TEST(LocalServerEvents, EventDescriptorSignalsClientsAndCalls) {
    testing_support::ScopedSystemHome home;
    LocalServer server;
    ASSERT_EQ(server.start("AutoTest.Events", [] { return makeObject<Echo>(); }), S_OK);
    ASSERT_EQ(registerLocalClass("AutoTest.Events", "{0A8B7C6D-0003-4A3B-8C9D-5E6F7A8B9C0D}",
                                 "/nonexistent/x"),
              S_OK);
    // A client on another thread; this thread serves only when the event descriptor says so.
    std::atomic<bool> done{false};
    Variant back;
    std::thread client([&] {
        {
            DispatchPtr object;
            if (SUCCEEDED(createObject("AutoTest.Events", &object)))
                callMethod(object.get(), "Echo", {Variant(5)}, &back);
        }  // released (a call too) before the server loop may stop
        done = true;
    });
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done && std::chrono::steady_clock::now() < deadline) {
        pollfd p{server.eventFd(), POLLIN, 0};
        if (poll(&p, 1, 100) > 0) server.serve(0ms);
    }
    client.join();
    EXPECT_EQ(back, Variant(5));
}

TEST_F(ServerInputTest, ASecondServerForTheSameProgIdIsRefused) {
    LocalServer second;
    EXPECT_EQ(second.start("AutoTest.InThread", [] { return makeObject<Echo>(); }), CO_E_OBJISREG);
}

TEST_F(ServerInputTest, ReleasingTheLastProxyFreesTheServerObject) {
    DispatchPtr object;
    ASSERT_EQ(createObject("AutoTest.InThread", &object), S_OK);
    Variant back;
    ASSERT_EQ(callMethod(object.get(), "Echo", {Variant(1)}, &back), S_OK);  // served, so counted
    object.reset();
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (m_server.connectionCount() != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);  // polling the server thread's state
    }
    EXPECT_EQ(m_server.connectionCount(), 0u);
}

}  // namespace
}  // namespace automation

namespace automation {
namespace {

// A program that offers a class and creates one itself (a module it loaded asks for it while
// the program's only thread serves): the object comes from the factory, not through the socket
// this same thread would have to answer.
TEST(OfferedClasses, CreatingAnOfferedClassInTheSameProcessGivesTheFactorysObject) {
    testing_support::ScopedSystemHome home;
    int made = 0;
    {
        LocalServer server;
        ASSERT_EQ(server.start("AutoTest.OfferedHere", [&made] {
            ++made;
            return makeObject<Echo>();
        }), S_OK);
        server.offerInProcess();
        // Registered as a local class of some program: the offer still wins.
        ASSERT_EQ(registerLocalClass("AutoTest.OfferedHere", "{0F0F0F0F-1111-2222-3333-444455556666}", "/bin/false"),
                  S_OK);
        DispatchPtr object;
        ASSERT_EQ(createObject("autotest.offeredhere", &object, nullptr, 200ms), S_OK);
        ASSERT_TRUE(object);
        EXPECT_EQ(made, 1);
        EXPECT_EQ(server.connectionCount(), 0u);
        Variant result;
        EXPECT_EQ(callMethod(object.get(), "Echo", {Variant(7)}, &result), S_OK);
        EXPECT_EQ(result, Variant(7));
    }
    // Once the server is gone the class is no longer offered here.
    DispatchPtr object;
    EXPECT_NE(createObject("AutoTest.OfferedHere", &object, nullptr, 200ms), S_OK);
    EXPECT_EQ(made, 1);
}

}  // namespace
}  // namespace automation
