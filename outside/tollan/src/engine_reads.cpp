/*
 * Reads submitted from any thread become answers to the engine through one worker thread per node,
 * started by that node's first read. queue() appends under the shared mutex, work() takes a batch
 * and talks to the plant with the mutex released, and answer() packs the values and calls the
 * engine. One mutex guards the ended flag, the queue map and the deques. Ending is final: once the
 * flag is set, no read is accepted and no worker is added.
 */
#include "engine_reads.h"

#include "tollan/plant_link.h"

#include "tollan_catcher.h"

#include <vector>

namespace outside::tollan {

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
        // The worker gets the Queue object itself, whose address stays the same while the map
        // grows. It blocks on the mutex held here, so it first looks at the deque after the read
        // below is in it.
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
    // The joins run without the mutex, because a worker needs it to see m_ended. The map cannot
    // change meanwhile, since queue() refuses once the flag is set.
    for (auto& [ip, queue] : m_queues)
        if (queue->worker.joinable()) queue->worker.join();
    m_queues.clear();
}

void EngineReads::work(Queue& queue) {
    std::vector<Read> batch;
    std::vector<PlantLink::DeviceRead> reads;
    for (;;) {
        batch.clear();
        {
            std::unique_lock lock(m_mutex);
            queue.wake.wait(lock, [&] { return m_ended || !queue.waiting.empty(); });
            if (m_ended) return;
            // The engine starts the samples due in one pass together: their reads go to the node
            // at once and it answers them back to back.
            while (!queue.waiting.empty() && batch.size() < kMostReadsAtOnce) {
                batch.push_back(queue.waiting.front());
                queue.waiting.pop_front();
            }
        }
        const uint32_t node = batch.front().spec.nodeAddress;
        // Fresh entries keep results and values of the previous batch out of this one.
        reads.assign(batch.size(), PlantLink::DeviceRead{});
        for (size_t i = 0; i < batch.size(); ++i) {
            const tolapi::CDevSpecification& spec = batch[i].spec;
            reads[i].code = spec.device.devCode;
            reads[i].address = spec.device.address;
            reads[i].unit = spec.packUnit;
            reads[i].count = spec.count;
        }
        if (m_plant.hasNode(node)) {
            m_plant.readDevices(node, reads);
        } else {
            for (auto& r : reads) r.result = NodeResult::NotInPlant;
        }
        for (size_t i = 0; i < batch.size(); ++i)
            answer(batch[i], nodeResultCode(reads[i].result), reads[i].values);
    }
}

void EngineReads::answer(const Read& read, uint32_t code, const std::vector<uint32_t>& values) {
    const tolapi::CDevSpecification& spec = read.spec;
    std::vector<uint8_t> data;
    // A failed read reaches the engine with its code and a size of 0.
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
