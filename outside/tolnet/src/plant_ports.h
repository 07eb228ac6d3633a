// Where the plant's nodes listen: the port map (or, without one, the plant file) that the keys
// "PortMap" and "File" of section [Plant] of "Tollan.INI" in the install folder name, the same
// place the data server stand-in reads. Read afresh at every lookup, so a node program started
// again on new ports is found.
#pragma once

#include <cstdint>
#include <string>

namespace outside::tolnet {

// The port on 127.0.0.1 of the node configured at `address`. 0 with `lastError` set
// (kMtoMErrorNoPlant, or the node client's NotInPlant) when there is none.
uint16_t lookUpNodePort(const std::string& address, uint32_t& lastError);

}  // namespace outside::tolnet
