// Plain device reads answered by the serving loop itself: the request goes out on a connection
// of the loop's own to the node, and the node's socket is waited on in the same poll as the
// window queue, so the hot read costs no hand-over to a worker thread and back. Everything else
// to a node (and a read while that node's worker is busy) still goes through the node's queue;
// requests to a node whose loop read is in flight are held and passed on, in order, when it ends.
// Serving thread only. Private to the server.
#pragma once

#include "node_serving.h"
#include "tollan_catcher.h"

#include "nodes/node_client.h"
#include "nodes/protocol.h"

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace outside::tollan {

class PlantLink;

class LoopReads {
public:
    // `quickTurn`: see finishQuickly (tests lengthen it to make the quick path certain).
    LoopReads(PlantLink& plant, std::chrono::milliseconds timeout,
              std::chrono::microseconds quickTurn = kQuickTurn);
    ~LoopReads();
    LoopReads(const LoopReads&) = delete;
    LoopReads& operator=(const LoopReads&) = delete;

    // A read of this node is in flight: later requests to it must be held.
    bool busy(uint32_t node) const;
    // Sends the request's read on the node's loop connection and keeps the request until the
    // reply; false (the request untouched) when the ball is no plain read or the node cannot be
    // reached now, for the node's worker to answer with its own connection and errors.
    bool start(uint32_t node, NodeRequest& request);
    // Keeps a request to a busy node until its read ends.
    void hold(uint32_t node, NodeRequest request);
    // Right after start() (or hold()): when the node's last reply came within the quick turn,
    // waits for the read in flight for as long, looking at the socket without sleeping, and
    // hands it to `answered`, then the requests held behind it to `release` as advance() does;
    // true when it did. A node answers a read in a few tens of microseconds, about what the serving thread
    // would pay to sleep and be woken for it, and the thrower then finds the answer when its
    // send returns instead of being woken once more. A slow or loaded node gets no wait: its
    // reply comes through the poll as before.
    bool finishQuickly(uint32_t node, const std::function<void(NodeRequest&)>& answered,
                       const std::function<void(uint32_t node, NodeRequest&)>& release);

    static constexpr std::chrono::microseconds kQuickTurn{100};

    // Reads in flight and requests held.
    size_t pending() const;

    // Adds the sockets of reads in flight to `fds`; lowers `waitMs` to the nearest time-out.
    void addPollFds(std::vector<pollfd>& fds, int& waitMs);
    // After the poll: `fds` are the entries addPollFds added, with their results (nullptr: the
    // poll failed). A socket it found empty is not read by the advance right after it.
    void notePolled(const pollfd* fds, size_t count);
    // Receives what the nodes sent; every read answered (or timed out) goes to `answered`, then
    // the requests held behind it to `release`, in order, until the node is busy again. No
    // request stays held behind a node with no read in flight.
    void advance(const std::function<void(NodeRequest&)>& answered,
                 const std::function<void(uint32_t node, NodeRequest&)>& release);

private:
    struct Line;
    using Clock = std::chrono::steady_clock;
    // 0: in flight still; else done (the request's code set).
    bool receive(Line& line, Clock::time_point now);
    void end(Line& line, uint16_t status);
    void releaseHeld(uint32_t node, Line& line,
                     const std::function<void(uint32_t node, NodeRequest&)>& release);

    PlantLink& m_plant;
    std::chrono::milliseconds m_timeout;
    std::chrono::microseconds m_quickTurn;
    std::map<uint32_t, std::unique_ptr<Line>> m_lines;
    std::vector<Line*> m_polled;  // the lines of addPollFds' entries, in order
    uint32_t m_nextId = 1;
};

}  // namespace outside::tollan
