// Requests to nodes, served off the serving thread: one queue and one worker thread per node (and
// one for requests that visit every node), so a node that does not answer delays only the
// requests to itself. The serving thread hands a copy of each ball to its node's queue and takes
// the answered copies back when the descriptor `fd()` turns readable. Private to the server.
#pragma once

#include <poll.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace outside::tollan {

// One ball on its way through a node queue.
struct NodeRequest {
    uint32_t throwerSlot = 0;
    uint32_t connectorId = 0;  // of the thrower's slot when the ball was caught
    uint16_t generation = 0;   // of the thrower's ball block then
    uint32_t code = 0;         // the answer code, once answered
    std::vector<uint8_t> ball;  // the copy the worker answers in
};

class LoopReads;

class NodeServing {
public:
    // Answers one ball copy in place and returns its answer code; runs on a worker thread.
    using Answer = std::function<uint32_t(std::vector<uint8_t>& ball)>;

    // With `loop`, plain device reads to a node whose queue is empty are answered by the serving
    // loop itself (see loop_reads.h).
    explicit NodeServing(Answer answer, std::unique_ptr<LoopReads> loop = nullptr);
    ~NodeServing();  // ends the workers (a request in progress finishes first)
    NodeServing(const NodeServing&) = delete;
    NodeServing& operator=(const NodeServing&) = delete;

    // Readable while answered requests wait to be collected.
    int fd() const { return m_eventFd; }

    // A request with an empty ball of at least `size` bytes' capacity, reused when one is free.
    NodeRequest take(size_t size);
    // Queues the request for the node `key` (its address; any key gets its own queue and worker),
    // or reads it on the serving loop. Serving thread only.
    void submit(uint32_t key, NodeRequest request);
    // Hands every answered request to `deliver`, then keeps its buffer for reuse.
    void collect(const std::function<void(NodeRequest&)>& deliver);
    // Right after submit(): the read the serving loop has in flight to a node that answers
    // quickly is waited for briefly and handed to `deliver`, and requests held behind it go on
    // (see LoopReads::finishQuickly); true when it was.
    bool finishQuickly(uint32_t key, const std::function<void(NodeRequest&)>& deliver);
    // Waits at most `waitMs` for `otherFd`, `wakeFd` (-1: none), the workers' answers and the
    // loop's reads. While work comes close behind work (the last wait ended within the close
    // turn), the wait first looks again without sleeping for up to that turn: a client reading
    // back to back then finds the serving thread awake (no wake-up on the way of each request); a
    // pause ends it at once.
    void wait(int otherFd, int waitMs, int wakeFd = -1);
    // How long a wait looks without sleeping while work comes close behind work.
    static constexpr std::chrono::microseconds kCloseTurn{100};

    // Requests queued, held or in progress (for tests and the log).
    size_t pending() const;

private:
    struct Queue {
        std::deque<NodeRequest> waiting;
        size_t unanswered = 0;  // waiting or being answered
        std::condition_variable wake;
        std::thread worker;
    };
    void work(Queue& queue);
    // No request of `key` waits or is being answered by its worker.
    bool idle(uint32_t key) const;
    void keepBuffer(std::vector<uint8_t> buffer);

    Answer m_answer;
    int m_eventFd = -1;
    mutable std::mutex m_mutex;  // guards everything below
    bool m_stopping = false;
    std::map<uint32_t, std::unique_ptr<Queue>> m_queues;
    std::vector<NodeRequest> m_done;
    std::vector<std::vector<uint8_t>> m_spare;
    size_t m_inProgress = 0;
    std::unique_ptr<LoopReads> m_loop;  // serving thread only
    std::vector<pollfd> m_pollFds;       // serving thread only
    bool m_answersReady = true;  // false: the wait just before found m_eventFd empty
    bool m_lastWaitShort = false;  // the wait just before ended within kCloseTurn
};

}  // namespace outside::tollan
