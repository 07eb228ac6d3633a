// The direct node link's calls the memory-card read makes, as one interface: linkedTolNet() over
// the TolNet library, or a test double. Sockets are 32-bit keys here, 0 meaning none.
#pragma once

#include <cstdint>
#include <string>

namespace actions::csv {

class TolNetApi {
public:
    virtual ~TolNetApi() = default;
    virtual uint32_t CreateMtoMSocket(uint32_t kind) = 0;
    virtual uint32_t MtoMSetPortNum(uint32_t socket, uint32_t port) = 0;
    virtual uint32_t OpenDorERID(uint32_t socket, uint32_t channel, const std::string& address) = 0;
    // request: card kind code, first and last file number. `count` 0 when no file was found.
    virtual uint32_t MtoMDLE_FileReadCard(uint32_t socket, uint32_t channel, const uint32_t request[3],
                                          uint32_t& count, uint32_t info[4], const std::string& folder,
                                          const std::string& path, const std::string& extension) = 0;
    virtual uint32_t MtoMGetLastError(uint32_t socket) = 0;
    virtual uint32_t CloseMtoM(uint32_t socket, uint32_t channel) = 0;
    virtual uint32_t FreeMtoMSocket(uint32_t socket) = 0;
};

// The process's TolNet. Thread-safe.
TolNetApi& linkedTolNet();

}  // namespace actions::csv
