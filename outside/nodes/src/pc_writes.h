// A node's writes to a PC: each goes out on a thread of its own (the PC may take seconds, and
// it reads this program's nodes meanwhile), and the poll loop collects the answers when the
// wake descriptor becomes readable.
#pragma once

#include "nodes/protocol.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace outside::nodes {

struct PcWrite {
    uint64_t connection = 0;  // where the WriteToPc request came from
    uint32_t frameId = 0;
    std::string pcAddress;    // configured address of the PC ("192.168.10.14")
    uint32_t writer = 0;      // the writing node's address, host order
    uint16_t deviceCode = 0;
    uint16_t deviceAddress = 0;
    std::string text;
    uint16_t provideSheet = 0;  // not 0: the text is that provide sheet's data
};

struct PcWriteDone {
    uint64_t connection = 0;
    uint32_t frameId = 0;
    NodeStatus status = NodeStatus::Ok;  // Ok: the PC answered with `answer`
    uint32_t answer = 0;
};

class PcWrites {
public:
    PcWrites();
    ~PcWrites();
    PcWrites(const PcWrites&) = delete;
    PcWrites& operator=(const PcWrites&) = delete;

    // Sends `write` to the PC that `pcPortMap` names; the answer comes through takeDone().
    void start(PcWrite write, const std::filesystem::path& pcPortMap);
    // Readable while answers wait.
    int wakeFd() const;
    std::vector<PcWriteDone> takeDone();

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;  // also held by the threads, which may outlive this
};

}  // namespace outside::nodes
