// Unix-socket plumbing shared by the automation client and server: the socket path of a class,
// frames sent whole and read with a deadline, and the same-user check of the peer.
#pragma once

#include "automation/result_codes.h"
#include "automation/wire_format.h"

#include <filesystem>
#include <string>
#include <vector>

namespace automation::detail {

// runDir()/"<ProgID>.automation"; empty when the path would not fit a socket address.
std::filesystem::path socketPath(const std::string& progId);

// Connected socket or -1. The peer must run as our own user (checked with SO_PEERCRED).
int connectTo(const std::filesystem::path& path, HRESULT* failure);

// True when the peer of `fd` runs as the same user as this process.
bool peerIsSameUser(int fd);

HRESULT sendFrame(int fd, const std::vector<uint8_t>& frame);

// Reads one frame. The first byte may take `firstByteTimeoutMs` (-1: no limit); the rest must
// follow within `restTimeoutMs`. RPC_E_DISCONNECTED when the peer closed before a frame began,
// RPC_E_INVALID_DATAPACKET for a bad header or a frame cut short, RPC_E_TIMEOUT when nothing came.
HRESULT readFrame(int fd, wire::FrameHeader* header, std::vector<uint8_t>* body,
                  int firstByteTimeoutMs, int restTimeoutMs);

}  // namespace automation::detail
