// Where the plant's nodes listen: the port map (or, without one, the plant file) that the keys
// "PortMap" and "File" of section [Plant] of "Tollan.INI" in the install folder name, the same
// place the data server stand-in reads. Both files are read again only when they changed (their
// stamps: file, size, change times), so a node program started again on new ports is found at
// the next open while an unchanged plant costs two `stat` calls.
#pragma once

#include <cstdint>
#include <string>

namespace outside::tolnet {

struct NodePort {
    uint16_t port = 0;
    // This process has already met the configured node at this port of the same plant (see
    // rememberNodeAt): the open may check the node's identity along with its first request.
    bool met = false;
    uint64_t generation = 0;  // of the plant read kept (0: read for this open only)
};

// The port on 127.0.0.1 of the node configured at `address`. Port 0 with `lastError` set
// (kMtoMErrorNoPlant, or the node client's NotInPlant) when there is none.
NodePort lookUpNodePort(const std::string& address, uint32_t& lastError);

// The node answering at `where` said it is `address`; kept until the plant's files change.
void rememberNodeAt(const std::string& address, const NodePort& where);
// The node at `where` was not reached or was another one: its identity is asked again next time.
void forgetNodeAt(const std::string& address, const NodePort& where);

}  // namespace outside::tolnet
