// The server's catcher 0x10001: opens each thrown ball, checks it against the ball's real size,
// answers it by its kind and releases it. Private to the server.
#pragma once

#include "tolapi/connector.h"
#include "tolapi/published_tables.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace outside::tollan {

class TollanServer;

// A caught ball: its data area and real size; every read and write is bounded by the size.
class BallView {
public:
    BallView(uint8_t* data, uint32_t size) : m_data(data), m_size(size) {}
    uint32_t size() const { return m_size; }
    uint8_t* at(uint32_t offset) { return m_data + offset; }
    bool fits(uint64_t offset, uint64_t length) const { return offset + length <= m_size; }
    uint32_t u32(uint32_t offset) const;
    uint16_t u16(uint32_t offset) const;
    void put32(uint32_t offset, uint32_t value);
    void put16(uint32_t offset, uint16_t value);

private:
    uint8_t* m_data;
    uint32_t m_size;
};

// Answers one ball in place (body and answer code at 28); returns the answer code. The ball has
// at least the head and the common body start (32 bytes).
uint32_t answerBall(TollanServer& server, BallView ball);
// A node's write of `text` to a device of the PC: to an action's device it goes to the action's
// module as a text written by that node (writer: its address); another device is refused (9459).
uint32_t writeNodeText(TollanServer& server, uint32_t writer, uint16_t deviceCode,
                       uint16_t deviceAddress, const std::string& text);
// Answers a ball of the server's own kinds (own_requests.h), rights already checked.
uint32_t answerOwnRequest(TollanServer& server, BallView& ball);
// The checks of every ball before its kind is looked at (form, size, the caller's right): 0 or
// the refusal's code. Uses the master lock: serving thread only.
uint32_t checkBall(TollanServer& server, BallView ball);
// The answer by kind of a ball that passed checkBall. The kinds `nodeQueueOf` routes touch only
// the plant, so they may run on a node worker.
uint32_t answerKind(TollanServer& server, BallView ball);
// The node queue a checked ball goes to (its node's address; kEveryNodeKey for a search); false
// for balls answered on the serving thread.
inline constexpr uint32_t kEveryNodeKey = 0;
bool nodeQueueOf(BallView ball, uint32_t& key);

// A device read the serving loop can answer itself: one access (no compound entries) to a device
// of a node, its values going to `dataOffset` of the ball.
struct PlainRead {
    uint32_t node = 0;
    uint16_t devCode = 0;
    uint16_t address = 0;
    uint8_t unit = 0;
    uint16_t count = 0;
    uint32_t dataOffset = 0;
    uint32_t bytes = 0;  // of the values in the ball
};
// True for a checked read ball of that form (anything else is answered by answerKind).
bool plainReadOf(BallView ball, PlainRead& out);
// Answers a plain read from the node's reply: its status and payload (the values as the node
// protocol sends them); returns the answer code.
uint32_t answerPlainRead(BallView ball, const PlainRead& read, uint16_t status,
                         const uint8_t* payload, size_t size);

enum class NodeResult;
// The answer code of a node request's result.
uint32_t nodeResultCode(NodeResult result);
// Device values (one per device) as a ball carries them: bits packed 16 to a word, low bit
// first; 16-bit or 32-bit words; `bytes` of `out` are written.
void packValues(const std::vector<uint32_t>& values, uint8_t unit, uint8_t* out, uint32_t bytes);
// The reverse: `count` values out of a ball's device data.
std::vector<uint32_t> unpackValues(const uint8_t* in, uint8_t unit, uint16_t count);

struct NodeRequest;

class TollanCatcher : public tolapi::CConnector {
public:
    explicit TollanCatcher(TollanServer& server) : m_server(server) {}
    int OnCatchBall(tolapi::DWORD throwerSlot, void* ball) override;
    // Puts a node worker's answer into the thrower's ball and releases it, unless the thrower
    // ended or renewed its ball meanwhile.
    void deliver(NodeRequest& request);
    // Runs `answer` (a node's write to an action, which comes on no ball) the way a caught ball's
    // answer runs, so that the balls the action's module throws meanwhile are answered at once.
    uint32_t answerAsCatch(const std::function<uint32_t()>& answer) {
        struct DepthGuard {
            int& depth;
            explicit DepthGuard(int& d) : depth(d) { ++depth; }
            ~DepthGuard() { --depth; }
        } guard(m_catchDepth);
        return answer();
    }

private:
    void finish(tolapi::DWORD throwerSlot, BallView ball, uint32_t code);

    TollanServer& m_server;
    // How many answers the serving thread is inside: above 1 while an action module's
    // WriteAction, run by an answer, throws a ball of its own and waits for it.
    int m_catchDepth = 0;
};

}  // namespace outside::tollan
