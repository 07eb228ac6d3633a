// NodeServing: per-node queues and their workers, and the hand-back of answers through an eventfd.
#include "node_serving.h"

#include "loop_reads.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <poll.h>

namespace outside::tollan {

namespace {
// Answered buffers kept for reuse; beyond this they are freed.
constexpr size_t kMaxSpareBuffers = 64;
}  // namespace

NodeServing::NodeServing(Answer answer, std::unique_ptr<LoopReads> loop)
    : m_answer(std::move(answer)),
      m_eventFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      m_loop(std::move(loop)) {}

NodeServing::~NodeServing() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (auto& [key, queue] : m_queues) queue->wake.notify_all();
    }
    for (auto& [key, queue] : m_queues)
        if (queue->worker.joinable()) queue->worker.join();
    if (m_eventFd >= 0) close(m_eventFd);
}

NodeRequest NodeServing::take(size_t size) {
    NodeRequest request;
    {
        std::lock_guard lock(m_mutex);
        if (!m_spare.empty()) {
            request.ball = std::move(m_spare.back());
            m_spare.pop_back();
        }
    }
    request.ball.resize(size);
    return request;
}

void NodeServing::submit(uint32_t key, NodeRequest request) {
    if (m_loop && key != kEveryNodeKey) {
        // Requests to a node are answered in their order: behind a loop read they wait for it,
        // and a read goes on the loop only while the node's worker has nothing.
        if (m_loop->busy(key)) {
            m_loop->hold(key, std::move(request));
            return;
        }
        if (idle(key) && m_loop->start(key, request)) return;
    }
    std::lock_guard lock(m_mutex);
    auto& queue = m_queues[key];
    if (!queue) {
        queue = std::make_unique<Queue>();
        Queue* raw = queue.get();
        queue->worker = std::thread([this, raw] { work(*raw); });
    }
    queue->waiting.push_back(std::move(request));
    ++queue->unanswered;
    ++m_inProgress;
    queue->wake.notify_one();
}

void NodeServing::work(Queue& queue) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        queue.wake.wait(lock, [&] { return m_stopping || !queue.waiting.empty(); });
        if (m_stopping) return;
        NodeRequest request = std::move(queue.waiting.front());
        queue.waiting.pop_front();
        lock.unlock();
        request.code = m_answer(request.ball);
        lock.lock();
        --queue.unanswered;
        m_done.push_back(std::move(request));
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t written = write(m_eventFd, &one, sizeof one);
    }
}

bool NodeServing::idle(uint32_t key) const {
    std::lock_guard lock(m_mutex);
    auto it = m_queues.find(key);
    return it == m_queues.end() || it->second->unanswered == 0;
}

void NodeServing::keepBuffer(std::vector<uint8_t> buffer) {
    std::lock_guard lock(m_mutex);
    if (m_spare.size() < kMaxSpareBuffers) m_spare.push_back(std::move(buffer));
}

void NodeServing::wait(int otherFd, int waitMs, int wakeFd) {
    m_pollFds.clear();
    m_pollFds.push_back({otherFd, POLLIN, 0});
    m_pollFds.push_back({wakeFd, POLLIN, 0});  // poll passes over -1
    m_pollFds.push_back({m_eventFd, POLLIN, 0});
    if (m_loop) m_loop->addPollFds(m_pollFds, waitMs);
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    int ready = 0;
    if (m_lastWaitShort && waitMs != 0) {
        const auto until = started + kCloseTurn;
        do {
            ready = poll(m_pollFds.data(), m_pollFds.size(), 0);
        } while (ready == 0 && Clock::now() < until);
    }
    if (ready == 0) ready = poll(m_pollFds.data(), m_pollFds.size(), waitMs);
    m_lastWaitShort = ready > 0 && Clock::now() - started <= kCloseTurn;
    if (ready < 0) {
        m_answersReady = true;  // interrupted: look at everything once
        if (m_loop) m_loop->notePolled(nullptr, 0);
        return;
    }
    m_answersReady = m_pollFds[2].revents != 0;
    if (m_loop) m_loop->notePolled(m_pollFds.data() + 3, m_pollFds.size() - 3);
}

bool NodeServing::finishQuickly(uint32_t key,
                                const std::function<void(NodeRequest&)>& deliver) {
    if (!m_loop || key == kEveryNodeKey) return false;
    return m_loop->finishQuickly(
        key,
        [&](NodeRequest& request) {
            deliver(request);
            keepBuffer(std::move(request.ball));
        },
        [&](uint32_t node, NodeRequest& request) { submit(node, std::move(request)); });
}

void NodeServing::collect(const std::function<void(NodeRequest&)>& deliver) {
    if (m_loop) {
        m_loop->advance(
            [&](NodeRequest& request) {
                deliver(request);
                keepBuffer(std::move(request.ball));
            },
            [&](uint32_t key, NodeRequest& request) { submit(key, std::move(request)); });
    }
    // The workers' descriptor is not read when the wait just before found it empty: a worker
    // that answers later makes the next wait return at once.
    const bool answersReady = m_answersReady;
    m_answersReady = true;  // not known again until the next wait
    if (!answersReady) return;
    uint64_t count = 0;
    if (read(m_eventFd, &count, sizeof count) != static_cast<ssize_t>(sizeof count)) return;
    std::vector<NodeRequest> done;
    {
        std::lock_guard lock(m_mutex);
        done.swap(m_done);
        m_inProgress -= done.size();
    }
    for (NodeRequest& request : done) deliver(request);
    std::lock_guard lock(m_mutex);
    for (NodeRequest& request : done)
        if (m_spare.size() < kMaxSpareBuffers) m_spare.push_back(std::move(request.ball));
    // The emptied list keeps its room for the next answers.
    done.clear();
    if (m_done.empty() && m_done.capacity() < done.capacity()) m_done.swap(done);
}

size_t NodeServing::pending() const {
    std::lock_guard lock(m_mutex);
    return m_inProgress + (m_loop ? m_loop->pending() : 0);
}

}  // namespace outside::tollan
