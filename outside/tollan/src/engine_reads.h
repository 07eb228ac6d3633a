// The database engine's device reads (device interface operation 0, and the cached-read interface,
// which reads afresh): one queue and worker per node, so one node's chunks are read in the order
// the engine sent them while different nodes are read at once, and a silent node delays only its
// own reads. The reads waiting for a node when its worker comes to them go out together
// (PlantLink::readDevices): the engine starts every sample due in a pass at once, and the node
// answers them back to back instead of one thread hand-off after another per read. Each answer
// goes to the engine from the worker, in order: check reads (request id 0x1000a) into slot 14,
// sample reads into slot 13. Private to the server.
#pragma once

#include "dbengine/engine_interface.h"

#include "tolapi/device_access_record.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace outside::tollan {

class PlantLink;

class EngineReads {
public:
    EngineReads(PlantLink& plant, dbengine::CDataBaseEngineAPI*& engine);
    ~EngineReads();  // ends the workers; a read in progress finishes first (its answer dropped)
    EngineReads(const EngineReads&) = delete;
    EngineReads& operator=(const EngineReads&) = delete;

    // Queues one read for the node of `spec`; returns at once. False once ended.
    bool queue(platform::DWORD requestId, const dbengine::CScheduleItemHead& head,
               const tolapi::CDevSpecification& spec);
    // Ends the workers; reads not started are dropped.
    void end();

private:
    struct Read {
        platform::DWORD requestId;
        dbengine::CScheduleItemHead head;
        tolapi::CDevSpecification spec;
    };
    struct Queue {
        std::deque<Read> waiting;
        std::condition_variable wake;
        std::thread worker;
    };
    void work(Queue& queue);
    void answer(const Read& read, uint32_t code, const std::vector<uint32_t>& values);
    // Reads of one node sent together at most (a bound on how long other requests to the node
    // wait for its connection).
    static constexpr size_t kMostReadsAtOnce = 16;

    PlantLink& m_plant;
    dbengine::CDataBaseEngineAPI*& m_engine;
    std::mutex m_mutex;
    bool m_ended = false;
    std::map<platform::DWORD, std::unique_ptr<Queue>> m_queues;
};

}  // namespace outside::tollan
