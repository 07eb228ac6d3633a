// The pitcher tests' catcher child, fake client handle and recording pitcher. The catcher reads
// and writes balls only by raw offsets, independent of the library's structs.
#include "pitcher_catcher_support.h"

#include "tolapi/connector.h"

#include "platform/window.h"

#include <poll.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace pitcher_test {

using namespace tolapi;

// Runs both ends of the pitcher tests: a child process that catches balls and answers them by
// script, and the fakes that record what the pitcher reports back. A test writes the script with
// writeCatcherScript; the child prints each request, reads the script and then answers, refuses or
// holds the ball. On the test's side pumpFor dispatches messages until the awaited result has
// arrived, and the recording classes append each callback to a list. The script file is the only
// state the two sides share here, so it must be written before the request is thrown.
bool pumpFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        platform::MSG msg;
        while (platform::PeekMessage(&msg, 0, 0, 0, platform::PM_REMOVE)) {
            if (msg.message == platform::WM_QUIT) {
                // PM_REMOVE has taken the quit message off the queue, so it is posted again for
                // the caller's own message loop to see.
                platform::PostQuitMessage(static_cast<int>(msg.wParam));
                return false;
            }
            platform::DispatchMessage(&msg);
        }
        // Tested after the queue is drained and before the clock, so even a zero time-out
        // dispatches waiting messages and checks once.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        pollfd fd{platform::messageQueueFd(), POLLIN, 0};
        // Waits at most 5 ms, because `done` may depend on something that brings no message to
        // this thread.
        poll(&fd, 1, 5);
    }
}

namespace {

std::string scriptPath() {
    const char* home = std::getenv("CORVANE_HOME");
    return std::string(home != nullptr ? home : ".") + "/catcher.script";
}

struct Script {
    CatcherAct act = CatcherAct::Answer;
    DWORD state = 0;
    DWORD answerCode = 0;
};

// Called again for every caught ball, so a test can change the behaviour of a running child. With
// no script file the result is a plain answer with state and code 0.
Script readScript() {
    Script script;
    std::ifstream in(scriptPath());
    int act = 0;
    if (in >> act >> script.state >> script.answerCode) script.act = static_cast<CatcherAct>(act);
    return script;
}

DWORD get32(const BYTE* ball, size_t offset) {
    DWORD value;
    // memcpy lets the offset be unaligned and keeps the machine's byte order.
    std::memcpy(&value, ball + offset, 4);
    return value;
}
WORD get16(const BYTE* ball, size_t offset) {
    WORD value;
    std::memcpy(&value, ball + offset, 2);
    return value;
}
void put32(BYTE* ball, size_t offset, DWORD value) {
    std::memcpy(ball + offset, &value, 4);
}

DWORD dataBytes(BYTE unit, DWORD count) {
    // Unit 0 counts bits, rounded up to 16-bit words: 17 bits give (17 + 15) / 16 * 2 = 4 bytes.
    if (unit == 0) return (count + 15) / 16 * 2;
    if (unit == 2) return 4 * count;
    return 2 * count;
}

// Writes the answer of `kind` into the ball of `size` bytes; false when the ball is too small for
// it.
bool answerBall(BYTE* ball, DWORD size, const Script& script) {
    const WORD kind = get16(ball, 4);
    const bool oversize = script.act == CatcherAct::Oversize;
    switch (kind) {
        case 5: {
            const DWORD n = get32(ball, 88);
            const DWORD bytes = dataBytes(ball[56 + 8], get16(ball, 56 + 10));
            // The ball holds n entries of 40 bytes from offset 92, then the data. With n = 2 and 6
            // data bytes the end is 92 + 80 + 6 = 178. The sum is made in 64 bits so that a large
            // n cannot wrap round and pass the size check.
            const uint64_t end = 92 + 40ull * n + bytes;
            if (end > size) return false;
            for (DWORD i = 0; i < bytes; ++i) ball[92 + 40 * n + i] = static_cast<BYTE>(i * 7 + 1);
            // 128 is 92 + 36, the last four bytes of an entry. The results 100, 101 and so on
            // differ per entry, so a mix-up of the order shows.
            for (DWORD i = 0; i < n; ++i) put32(ball, 128 + 40 * i, 100 + i);
            // The length counts from offset 24, hence 68 where the ball offset is 92. For n = 2
            // and 6 data bytes it is 154, or 156 when oversize.
            put32(ball, 24, oversize ? 68 + 40 * n + bytes + 2 : 68 + 40 * n + bytes);
            return true;
        }
        case 7: {
            if (size < 296) return false;
            // The pattern starts from the request's value at offset 32, so the answer also shows
            // which request it belongs to. 36 + 260 gives the 296 checked above.
            for (DWORD i = 0; i < 260; ++i) ball[36 + i] = static_cast<BYTE>(i + get32(ball, 32));
            return true;
        }
        case 13: {
            if (size < 44 + 24) return false;
            put32(ball, 32, 0x1234);
            put32(ball, 36, 0);
            // Oversize only changes the claimed count; two entries of 12 bytes are written in
            // either case.
            put32(ball, 40, oversize ? 100000 : 2);
            const DWORD entries[2][3] = {{1, 0, 0x0A000001}, {0, 0, 0x0A000002}};
            std::memcpy(ball + 44, entries, sizeof(entries));
            return true;
        }
        case 20:
            if (size < 80) return false;
            ball[48] = 0x5A;
            return true;
        default:
            return true;  // 6, 11, 14, 15: the answer code only
    }
}

class ScriptCatcher : public CConnector {
public:
    int OnCatchBall(DWORD throwerSlot, void* ball) override {
        auto* bytes = static_cast<BYTE*>(ball);
        const DWORD size = GetCaughtBallSize(throwerSlot);
        // Offsets 24 and 28 are used for every kind, so 32 bytes are the least a ball needs. This
        // also keeps size - 24 below from wrapping.
        if (size < 32) return 9332;
        DWORD requestSize = get32(bytes, 24);
        // The size field comes from the thrower, so it is capped to what the ball really holds
        // before the body is copied.
        if (requestSize > size - 24) requestSize = size - 24;
        std::vector<BYTE> body(bytes + 24, bytes + 24 + requestSize);
        // Printed before the script is consulted, so refused and held requests show up too. The
        // flush is needed because output to a pipe is normally buffered and the reader would wait
        // for the line.
        std::printf("%s\n", requestLine(get16(bytes, 4), bytes[6], body).c_str());
        std::fflush(stdout);
        const Script script = readScript();
        if (script.act == CatcherAct::Refuse) return static_cast<int>(script.answerCode);
        // Returns without ReleaseBall, which leaves the thrower with no answer.
        if (script.act == CatcherAct::Hold) return 0;
        if (!answerBall(bytes, size, script)) return 9332;
        // The answer code and the body must be in the ball before ReleaseBall ends this side's
        // work on it.
        put32(bytes, 28, script.answerCode);
        ReleaseBall(throwerSlot, script.state);
        return 0;
    }
    platform::LONG OnInterrupt(platform::UINT, platform::LONG) override {
        // The quit message ends the loop in runScriptCatcher, so the child returns 0.
        platform::PostQuitMessage(0);
        return 0;
    }
};

}  // namespace

void writeCatcherScript(CatcherAct act, DWORD state, DWORD answerCode) {
    std::ofstream out(scriptPath(), std::ios::trunc);
    // The order must match the extraction in readScript. The stream closes on return, so the file
    // is complete before the caller goes on.
    out << static_cast<int>(act) << ' ' << state << ' ' << answerCode << '\n';
}

int runScriptCatcher() {
    CWYRMaster master;
    if (master.Open() != 0) return 2;
    // Declared after the master it is tied to, so it is destroyed first.
    ScriptCatcher catcher;
    if (catcher.Init(&master, 0, kServerCatcherId, EConnector_Kind::Catcher) != 0) return 3;
    if (catcher.QueCreate(kQueConnectorName, kQueConnectorEntries) != 0) return 4;
    // Printed only once the queue exists, so whoever waits for this line can throw at once. A
    // failed setup step returns 2, 3 or 4 instead.
    std::printf("READY\n");
    std::fflush(stdout);
    for (;;) {
        catcher.QueConnectorCheck();
        platform::MSG msg;
        while (platform::PeekMessage(&msg, 0, 0, 0, platform::PM_REMOVE)) {
            if (msg.message == platform::WM_QUIT) return 0;
            platform::DispatchMessage(&msg);
        }
        pollfd fd{platform::messageQueueFd(), POLLIN, 0};
        // The 1 ms limit makes the loop come back to QueConnectorCheck even when no message
        // arrives.
        poll(&fd, 1, 1);
    }
}

std::string requestLine(WORD kind, BYTE flag, const std::vector<BYTE>& body) {
    std::string line = "REQ " + std::to_string(kind) + " " + std::to_string(flag) + " ";
    char hex[3];
    for (BYTE b : body) {
        std::snprintf(hex, sizeof(hex), "%02x", b);
        line += hex;
    }
    return line;
}

Body& Body::u32(size_t ballOffset, DWORD value) {
    return raw(ballOffset, &value, 4);
}
Body& Body::u16(size_t ballOffset, WORD value) {
    return raw(ballOffset, &value, 2);
}
Body& Body::u8(size_t ballOffset, BYTE value) {
    return raw(ballOffset, &value, 1);
}
Body& Body::raw(size_t ballOffset, const void* data, size_t size) {
    // The lower bound is tested first because the subtraction is unsigned and would wrap. With a
    // request size of 8 the last 32-bit value fits at offset 28: 28 - 24 + 4 = 8.
    if (ballOffset < 24 || ballOffset - 24 + size > m_bytes.size())
        std::abort();  // a wrong expectation
    std::memcpy(m_bytes.data() + ballOffset - 24, data, size);
    return *this;
}

bool FakeOwner::S1DevCheck(DEVADRSTR address, char* out) {
    if (deviceSymbols.count(devAddressAsDword(address)) == 0) return false;
    if (out != nullptr) {
        // `out` must have room for 32 bytes; all of them are written, with zeros after the text.
        std::memset(out, 0, 32);
        std::snprintf(out, 32, "~DEV#%04x%04x", address.devCode, address.address);
    }
    return true;
}

int FakeOwner::DevToS1Symbol(char* name, DWORD, DEVADRSTR address) {
    if (deviceSymbols.count(devAddressAsDword(address)) == 0) return 9455;
    std::snprintf(name, 32, "Sym%04x", address.address);
    return 0;
}

int FakeOwner::GetIPAdr(const char* node, DWORD* ip, DWORD* plcType) {
    // An empty name and an unknown one give different codes, and in both cases the outputs are
    // left as they were.
    if (node == nullptr || *node == 0) return 9406;
    auto it = nodes.find(node);
    if (it == nodes.end()) return 9353;
    *ip = it->second;
    *plcType = 16;
    return 0;
}

void FakeOwner::OnLoadNetworkProjectFinish(DWORD ballResult, DWORD answerCode, DWORD flags) {
    notices.push_back("finish " + std::to_string(ballResult) + " " + std::to_string(answerCode) +
                      " " + std::to_string(flags));
}

void FakeOwner::InformsSomeoneLoadNPJ(DWORD flags) {
    notices.push_back("informs " + std::to_string(flags));
}

void RecordingPitcher::OnReadDeviceFinish(DWORD ballResult, DWORD answerCode, void* data,
                                          DWORD length, SCompoundDevice* compound) {
    Result r(BallReadDevice, ballResult, answerCode, data != nullptr);
    if (data != nullptr) r.data.assign(static_cast<BYTE*>(data), static_cast<BYTE*>(data) + length);
    if (compound != nullptr) {
        // The entries follow directly after the compound header, so the pointer is moved by its
        // size. Only their results are kept, in order.
        auto* entries = reinterpret_cast<SCompoundDeviceEntry*>(reinterpret_cast<BYTE*>(compound) +
                                                                sizeof(*compound));
        for (DWORD i = 0; i < compound->Count; ++i) r.entryResults.push_back(entries[i].Result);
    }
    results.push_back(r);
}

void RecordingPitcher::OnWriteDeviceFinish(DWORD ballResult, DWORD answerCode) {
    results.push_back(Result(BallWriteDevice, ballResult, answerCode));
}

void RecordingPitcher::OnGetNodePropertyFinish(DWORD ballResult, DWORD answerCode,
                                               CGetNodePropertyResponse* block) {
    Result r(BallGetNodeProperty, ballResult, answerCode, block != nullptr);
    if (block != nullptr) r.data.assign(block->Block, block->Block + sizeof(block->Block));
    results.push_back(r);
}

void RecordingPitcher::OnFindNodeFinish(DWORD ballResult, DWORD answerCode, DWORD value,
                                        BYTE* block) {
    Result r(BallFindNode, ballResult, answerCode, block != nullptr, value);
    if (block != nullptr) {
        const DWORD count = get32(block, 4);
        // The count is at offset 4 and the 12-byte entries start at 8; the address is the third
        // value of each. For i = 1 it is read at 8 + 12 + 8 = 28.
        for (DWORD i = 0; i < count; ++i) r.entryResults.push_back(get32(block, 8 + 12 * i + 8));
    }
    results.push_back(r);
}

void RecordingPitcher::OnRemoteLogonoffFinish(DWORD ballResult, DWORD answerCode) {
    // The base class runs first, so its own handling is done by the time a waiting test sees the
    // new result.
    CPitcCncSvr::OnRemoteLogonoffFinish(ballResult, answerCode);
    results.push_back(Result(BallRemoteLogon, ballResult, answerCode));
}

void RecordingPitcher::OnIsFinish(DWORD ballResult, DWORD answerCode, CIsResponse* block) {
    Result r(BallIs, ballResult, answerCode, block != nullptr);
    if (block != nullptr) {
        auto* bytes = reinterpret_cast<BYTE*>(block);
        r.data.assign(bytes, bytes + sizeof(CIsResponse));
    }
    results.push_back(r);
}

}  // namespace pitcher_test
