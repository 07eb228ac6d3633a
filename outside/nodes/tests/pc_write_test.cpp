// A node's write of a text to a PC: the node finds the PC where "<port map>.pc" names it, sends
// the writer's address, the device and the text, and answers its client with the PC's code; the
// node serves other requests while the PC takes its time.
#include "node_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

namespace outside::nodes::test {
namespace {

using namespace std::chrono_literals;

constexpr char kPc[] = "10.1.0.9";

// A PC of the test's own: takes one connection, reads one PcWriteText frame, and answers with
// `answer` once `release` is set.
class TestPc {
public:
    TestPc() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(m_fd, 4), 0);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length);
        port = ntohs(a.sin_port);
    }
    ~TestPc() {
        if (m_thread.joinable()) m_thread.join();
        ::close(m_fd);
    }
    void serveOnce(uint32_t answer, std::shared_future<void> release) {
        m_thread = std::thread([this, answer, release] {
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0) return;
            uint8_t headBytes[kFrameHeadSize];
            if (::recv(c, headBytes, sizeof headBytes, MSG_WAITALL) == static_cast<ssize_t>(sizeof headBytes)) {
                head = decodeHead(headBytes);
                payload.resize(head.length);
                if (head.length == 0 || ::recv(c, payload.data(), payload.size(), MSG_WAITALL) ==
                                            static_cast<ssize_t>(payload.size())) {
                    release.wait();
                    ByteWriter w;
                    w.u32(answer);
                    FrameHead reply;
                    reply.id = head.id;
                    reply.kind = static_cast<uint16_t>(head.kind | kReplyBit);
                    reply.length = static_cast<uint32_t>(w.data().size());
                    uint8_t out[kFrameHeadSize];
                    encodeHead(reply, out);
                    (void)!::send(c, out, sizeof out, MSG_NOSIGNAL);
                    (void)!::send(c, w.data().data(), w.data().size(), MSG_NOSIGNAL);
                }
            }
            ::close(c);
        });
    }

    uint16_t port = 0;
    FrameHead head;
    std::vector<uint8_t> payload;

private:
    int m_fd = -1;
    std::thread m_thread;
};

TEST_F(NodeProgramTest, ANodesTextGoesToThePcAndThePcsCodeComesBackWhileTheNodeServesOn) {
    startProgram();
    TestPc pc;
    std::ofstream(mapPath().string() + kPcPortMapSuffix) << kPc << " = " << pc.port << "\n";
    std::promise<void> release;
    pc.serveOnce(9845, release.get_future().share());

    auto written = std::async(std::launch::async, [&] {
        NodeClient press = connect(kPress);
        uint32_t answer = 0;
        const NodeStatus status = press.writeToPc(kPc, {0x4000, 0xF001}, "#Copy Sheet,Missing", answer);
        return std::pair{status, answer};
    });
    // While the PC works on the text, the press answers other clients.
    NodeClient other = connect(kPress);
    std::vector<uint32_t> values;
    EXPECT_EQ(other.readDevice(device(16, "D10", 0), DeviceUnit::Word16, 1, values), NodeStatus::Ok);
    EXPECT_EQ(values, std::vector<uint32_t>{1234});
    EXPECT_EQ(written.wait_for(0s), std::future_status::timeout);
    release.set_value();

    const auto [status, answer] = written.get();
    EXPECT_EQ(status, NodeStatus::Ok);
    EXPECT_EQ(answer, 9845u);
    EXPECT_EQ(pc.head.kind, static_cast<uint16_t>(RequestKind::PcWriteText));
    uint32_t writer = 0;
    uint16_t code = 0, address = 0;
    std::string text;
    ASSERT_TRUE(readPcWriteText(pc.payload, writer, code, address, text));
    EXPECT_EQ(writer, 0x0A010001u) << "the press's own address";
    EXPECT_EQ(code, 0x4000);
    EXPECT_EQ(address, 0xF001);
    EXPECT_EQ(text, "#Copy Sheet,Missing");
}

TEST_F(NodeProgramTest, AWriteToAPcNoMapNamesOrAMalformedOneIsRefused) {
    startProgram();
    NodeClient press = connect(kPress);
    uint32_t answer = 0;
    // No "<port map>.pc" at all, then one that names another PC.
    EXPECT_EQ(press.writeToPc(kPc, {0x4000, 0xF000}, "GROUP1", answer), NodeStatus::NotInPlant);
    std::ofstream(mapPath().string() + kPcPortMapSuffix) << "10.1.0.8 = 1\n";
    EXPECT_EQ(press.writeToPc(kPc, {0x4000, 0xF000}, "GROUP1", answer), NodeStatus::NotInPlant);
    // A payload cut short is answered at once, and the connection serves on.
    EXPECT_EQ(press.request(RequestKind::WriteToPc, {1, 0}).status, NodeStatus::BadPayload);
    std::vector<uint32_t> values;
    EXPECT_EQ(press.readDevice(device(16, "D10", 0), DeviceUnit::Word16, 1, values), NodeStatus::Ok);
}

}  // namespace
}  // namespace outside::nodes::test
