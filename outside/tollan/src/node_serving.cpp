// NodeServing: per-node queues and their workers, and the hand-back of answers through an eventfd.
#include "node_serving.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace outside::tollan {

namespace {
// Answered buffers kept for reuse; beyond this they are freed.
constexpr size_t kMaxSpareBuffers = 64;
}  // namespace

NodeServing::NodeServing(Answer answer)
    : m_answer(std::move(answer)), m_eventFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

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
    std::lock_guard lock(m_mutex);
    auto& queue = m_queues[key];
    if (!queue) {
        queue = std::make_unique<Queue>();
        Queue* raw = queue.get();
        queue->worker = std::thread([this, raw] { work(*raw); });
    }
    queue->waiting.push_back(std::move(request));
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
        m_done.push_back(std::move(request));
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t written = write(m_eventFd, &one, sizeof one);
    }
}

void NodeServing::collect(const std::function<void(NodeRequest&)>& deliver) {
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
    return m_inProgress;
}

}  // namespace outside::tollan
