#include "engine_reads.h"

#include "tollan/plant_link.h"

#include "tollan_catcher.h"

#include <vector>

namespace outside::tollan {

namespace {

constexpr uint32_t kNotInPlant = 9470;  // "Unable to connect to designated Node"

}  // namespace

EngineReads::EngineReads(PlantLink& plant, dbengine::CDataBaseEngineAPI*& engine)
    : m_plant(plant), m_engine(engine) {}

EngineReads::~EngineReads() {
    end();
}

bool EngineReads::queue(platform::DWORD requestId, const dbengine::CScheduleItemHead& head,
                        const tolapi::CDevSpecification& spec) {
    std::lock_guard lock(m_mutex);
    if (m_ended) return false;
    auto& queue = m_queues[spec.nodeAddress];
    if (!queue) {
        queue = std::make_unique<Queue>();
        Queue* raw = queue.get();
        raw->worker = std::thread([this, raw] { work(*raw); });
    }
    queue->waiting.push_back(Read{requestId, head, spec});
    queue->wake.notify_one();
    return true;
}

void EngineReads::end() {
    {
        std::lock_guard lock(m_mutex);
        if (m_ended) return;
        m_ended = true;
        for (auto& [ip, queue] : m_queues) queue->wake.notify_all();
    }
    for (auto& [ip, queue] : m_queues)
        if (queue->worker.joinable()) queue->worker.join();
    m_queues.clear();
}

void EngineReads::work(Queue& queue) {
    for (;;) {
        Read read;
        {
            std::unique_lock lock(m_mutex);
            queue.wake.wait(lock, [&] { return m_ended || !queue.waiting.empty(); });
            if (m_ended) return;
            read = queue.waiting.front();
            queue.waiting.pop_front();
        }
        answer(read);
    }
}

void EngineReads::answer(const Read& read) {
    const tolapi::CDevSpecification& spec = read.spec;
    std::vector<uint32_t> values;
    uint32_t code = kNotInPlant;
    if (m_plant.hasNode(spec.nodeAddress))
        code = nodeResultCode(m_plant.readDevice(spec.nodeAddress, spec.device.devCode,
                                                 spec.device.address, spec.packUnit, spec.count,
                                                 values));
    std::vector<uint8_t> data;
    if (code == 0) {
        data.resize(tolapi::wd_GetDataPackSize(spec.packUnit, spec.count));
        packValues(values, spec.packUnit, data.data(), static_cast<uint32_t>(data.size()));
    }
    {
        // The engine is not ended while a worker runs (end() joins them first).
        std::lock_guard lock(m_mutex);
        if (m_ended || m_engine == nullptr) return;
    }
    const auto size = static_cast<platform::DWORD>(data.size());
    if (read.requestId == dbengine::kRequestCheckRead) {
        m_engine->CheckReadStep3_ReadFinish(code, data.data(), size, read.head.sequence);
    } else {
        dbengine::CScheduleItemHead head = read.head;
        m_engine->DBEReadDeviceFinish(0, code, data.data(), size, &head);
    }
}

}  // namespace outside::tollan
