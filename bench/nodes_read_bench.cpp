// Device reads over the node protocol (1, 255 and 1020 words per request) beside a plain loopback
// TCP echo that moves the same byte counts each way, in the same run.
#include "bench_fixture.h"
#include "served_plant.h"

#include "nodes/node_client.h"
#include "nodes/plant_server.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace outside::nodes;

namespace {

// Times a device read through the node client and, as its baseline, a bare socket exchange with
// the same request and reply sizes. Each benchmark takes its fixture from bench_support::fixture
// before its loop, so starting a server and connecting stay outside the timed part. Each iteration
// then sends one request and blocks until the whole reply is in, which makes the result a round
// trip with one request in flight. In both fixtures the answering side is a thread of this
// process.
constexpr size_t kRequestBytes = kFrameHeadSize + 8;  // a device-read request

// One node of type 16 served on a thread of this process, and a client connected to it.
struct NodeFixture {
    // Declared before the client, so the server is up before the client connects and is destroyed
    // after it.
    bench_plant::ServedPlant plant{"nodes_bench", "[node B]\naddress = 10.9.0.1\ntype = 16\n"};
    NodeClient client;
    DEVADRSTR d0{0x1000, 0};

    NodeFixture() {
        NodeDirectory directory;
        // The client asks for the node by its plant address; the directory turns that into the
        // port the server reports.
        directory.set("10.9.0.1", plant.server.ports().at("10.9.0.1"));
        if (client.connect(directory, "10.9.0.1") != NodeStatus::Ok)
            bench_support::fail("no connection to the node");
    }
    ~NodeFixture() { client.close(); }
};

// Moves exactly `size` bytes, since one call on a TCP socket may move fewer. An error or a closed
// connection gives false; MSG_NOSIGNAL turns a send to a closed peer into such an error instead of
// SIGPIPE.
bool ioAll(int fd, void* data, size_t size, bool reading) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = reading ? ::recv(fd, p, size, 0) : ::send(fd, p, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A loopback TCP peer that answers each request of kRequestBytes with 16 + 2 * words bytes.
struct EchoFixture {
    int listener = -1;
    int client = -1;
    std::thread thread;

    EchoFixture() {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0, so the system picks a free one; getsockname writes it back into `a`,
        // which the client connects to below.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener, 1);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
        thread = std::thread([this] {
            const int fd = ::accept(listener, nullptr, nullptr);
            // Without TCP_NODELAY a small segment could be held back while earlier data is
            // unacknowledged.
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            // The reply buffer bounds a request to 4096 words; the largest asked for here is 1020.
            std::vector<uint8_t> request(kRequestBytes), reply(kFrameHeadSize + 2 * 4096);
            while (ioAll(fd, request.data(), request.size(), true)) {
                // The count is in the last two bytes, low byte first: 1020 arrives as FC 03, and
                // 0xFC | 0x03 << 8 is 1020 again.
                const size_t words = request[kRequestBytes - 2] | (request[kRequestBytes - 1] << 8);
                if (!ioAll(fd, reply.data(), kFrameHeadSize + 2 * words, false)) break;
            }
            ::close(fd);
        });
        client = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ~EchoFixture() {
        ::close(client);
        // The client must be closed first: that ends the peer's recv and its loop, otherwise the
        // join would wait forever.
        thread.join();
        ::close(listener);
    }
};

void BM_NodeDeviceRead(benchmark::State& state) {
    NodeFixture& fixture = bench_support::fixture<NodeFixture>();
    const auto words = static_cast<uint16_t>(state.range(0));
    std::vector<uint32_t> values;
    for (auto _ : state) {
        if (fixture.client.readDevice(fixture.d0, DeviceUnit::Word16, words, values) != NodeStatus::Ok) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations());
    // Counts the reply bytes only, as the echo does, so the two byte rates compare directly.
    state.SetBytesProcessed(state.iterations() * int64_t(kFrameHeadSize + 2 * words));
}

void BM_RawTcpEcho(benchmark::State& state) {
    EchoFixture& fixture = bench_support::fixture<EchoFixture>();
    const auto words = static_cast<uint16_t>(state.range(0));
    std::vector<uint8_t> request(kRequestBytes, 0), reply(kFrameHeadSize + 2 * words);
    request[kRequestBytes - 2] = static_cast<uint8_t>(words);
    request[kRequestBytes - 1] = static_cast<uint8_t>(words >> 8);
    for (auto _ : state) {
        if (!ioAll(fixture.client, request.data(), request.size(), false) ||
            !ioAll(fixture.client, reply.data(), reply.size(), true)) {
            state.SkipWithError("echo failed");
            break;
        }
        benchmark::DoNotOptimize(reply.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * int64_t(reply.size()));
}

}  // namespace

BENCHMARK(BM_NodeDeviceRead)->Arg(1)->Arg(255)->Arg(1020)->UseRealTime();
BENCHMARK(BM_RawTcpEcho)->Arg(1)->Arg(255)->Arg(1020)->UseRealTime();
