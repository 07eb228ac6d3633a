// The socket record that CreateMtoMSocket hands out (doc/formats/tolnet-socket-record.md). Callers
// write two fields of it themselves: the owner at byte 12, handed back to their event callback,
// and the port at byte 1256. Every other field belongs to TolNet and is only shown here.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

#pragma pack(push, 1)
struct MtoMSocket {
    uint32_t magic;         // kMtoMSocketMagic while the record is live
    uint32_t kind;          // the argument of CreateMtoMSocket
    uint32_t serial;        // this socket's number in the process, from 1
    uint32_t owner;         // the caller's: handed back to the event callback
    uint32_t lastError;     // what MtoMGetLastError answers
    uint32_t openChannels;  // bit n: channel n has a link
    uint32_t nodeAddress;   // IPv4 address of the linked node, most significant byte first
    uint32_t nodePort;      // where that node listens on 127.0.0.1 (from the plant's port map)
    uint8_t reserved[1224];
    uint32_t port;  // the caller's: the project's UDP port
};
#pragma pack(pop)

}  // extern "C"

inline constexpr uint32_t kMtoMSocketMagic = 0x534D5643;     // "CVMS"
inline constexpr size_t kMtoMSocketSize = 8 * 4 + 1224 + 4;  // eight fields, reserved, port
static_assert(sizeof(MtoMSocket) == kMtoMSocketSize && kMtoMSocketSize == 1260);
static_assert(offsetof(MtoMSocket, owner) == 12);
static_assert(offsetof(MtoMSocket, port) == 1256);
