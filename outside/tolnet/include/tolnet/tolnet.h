// TolNet: the direct node link ("MtoM" functions). A socket record per link user; each call
// blocks until the node answered (or a time-out of 5 s per request). Nodes are reached only on
// 127.0.0.1 through the plant's port map, never at their configured address. Results: 0 for
// success, else one of the kMtoMResult codes; MtoMGetLastError gives the detail (see
// doc/formats/tolnet-socket-record.md). Any thread may call; calls on one socket run one at a time.
#pragma once

#include "tolnet/export.h"
#include "tolnet/socket_record.h"

#include <cstdint>

extern "C" {

// Event callback: (socket, event, a, b), called on the thread of the TolNet call that caused it.
typedef void (*MtoMEventCallBack)(MtoMSocket* socket, uint32_t event, uint32_t a, uint32_t b);

// A new socket record, zero but for TolNet's fields; null when no more sockets can be made.
CORVANE_TOLNET_EXPORT MtoMSocket* CreateMtoMSocket(uint32_t kind);
// Closes every link of the socket and frees the record; both spellings are exported.
CORVANE_TOLNET_EXPORT uint32_t FreeMtoMSoket(MtoMSocket* socket);
CORVANE_TOLNET_EXPORT uint32_t FreeMtoMSocket(MtoMSocket* socket);
CORVANE_TOLNET_EXPORT uint32_t SetMtoMEventCallBack(MtoMSocket* socket, MtoMEventCallBack callback);
// Writes the port field (byte 1256) of the record.
CORVANE_TOLNET_EXPORT uint32_t MtoMSetPortNum(MtoMSocket* socket, uint32_t port);
CORVANE_TOLNET_EXPORT uint32_t MtoMGetLastError(MtoMSocket* socket);

// Opens the link of `channel` (only 0) to the plant's node configured at the dotted address.
CORVANE_TOLNET_EXPORT uint32_t OpenDorERID(MtoMSocket* socket, uint32_t channel,
                                           const char* address);
CORVANE_TOLNET_EXPORT uint32_t CloseMtoM(MtoMSocket* socket, uint32_t channel);

// Project download: Communication starts it; List tells whether the project screens are
// protected (request {83, 8, 8}; `second` and `third` receive 0); Password gives the 24-byte
// password block (`accepted` 0 when taken, 1 when refused); FileWrite sends one node file frame
// (request {83, 200}); Reset restarts the node's link, which forgets the password.
CORVANE_TOLNET_EXPORT uint32_t MtoMDLE_Communication(MtoMSocket* socket, uint32_t channel);
CORVANE_TOLNET_EXPORT uint32_t MtoMDLE_List(MtoMSocket* socket, uint32_t channel,
                                            const uint32_t request[3], uint32_t* isProtected,
                                            uint32_t* second, uint32_t* third);
CORVANE_TOLNET_EXPORT uint32_t MtoMDLE_Password(MtoMSocket* socket, uint32_t channel,
                                                const uint8_t block[24], uint32_t* accepted);
CORVANE_TOLNET_EXPORT uint32_t MtoMDLE_FileWrite(MtoMSocket* socket, uint32_t channel,
                                                 const uint32_t request[2], uint32_t length,
                                                 const void* image);
CORVANE_TOLNET_EXPORT uint32_t MtoMDLE_Reset(MtoMSocket* socket, uint32_t channel);

// Reads the first of the node's files request[1]..request[2] (request[0] 83; at most 64 numbers)
// into `buffer`: *count 1 and answer {83, file number, size, offset of the data in the buffer};
// *count 0 and result 0 when none of them exists; kMtoMResultBufferTooSmall when the file does
// not fit in `bufferSize` bytes (nothing written then).
CORVANE_TOLNET_EXPORT uint32_t MtoMDLE_FileRead(MtoMSocket* socket, uint32_t channel,
                                                const uint32_t request[3], uint32_t* count,
                                                uint32_t answer[4], void* buffer,
                                                uint32_t bufferSize);
// 0 when the node supports the feature ("ONLINEUPLOAD ").
CORVANE_TOLNET_EXPORT uint32_t MtoMDLE_Support(MtoMSocket* socket, uint32_t channel,
                                               const char* feature);
// Has the node save its screen on its memory card under `name`; on failure the last error is the
// node's response: 98 busy (try again), '1'-'7', 'a', 'b', 'c'.
CORVANE_TOLNET_EXPORT uint32_t MtoMDLE_CF_JPEGSave(MtoMSocket* socket, uint32_t channel,
                                                   const char* name, uint32_t reserved);
// Copies the memory-card file of the lowest number in request[1]..request[2] whose prefix is the
// card kind code request[0] (two characters, the first in the low byte) to folder + name +
// extension (null texts count as empty), through a temporary file beside it. *count: 1 copied,
// 0 no such file (result 0 all the same). info: {kind code, file number, size, DOS date << 16 |
// DOS time}. The count's value on entry is not used.
CORVANE_TOLNET_EXPORT uint32_t MtoMDLE_FileReadCard(MtoMSocket* socket, uint32_t channel,
                                                    const uint32_t request[3], uint32_t* count,
                                                    uint32_t info[4], const char* folder,
                                                    const char* name, const char* extension);

// The PC address that node links use (0: the default). Process-wide; links are made from the
// loopback address whatever is chosen, so the choice is kept and answered only.
CORVANE_TOLNET_EXPORT uint32_t MtoM_SetInsideIPAdr(uint32_t address);
CORVANE_TOLNET_EXPORT uint32_t MtoM_GetInsideIPAdr();

}  // extern "C"

// Results of the functions (0 success).
inline constexpr uint32_t kMtoMResultOk = 0;
inline constexpr uint32_t kMtoMResultParameter =
    0x10;                                             // unknown socket, bad request, null argument
inline constexpr uint32_t kMtoMResultNotOpen = 0x11;  // no link on the channel
inline constexpr uint32_t kMtoMResultLink = 0x12;     // the node could not be reached
inline constexpr uint32_t kMtoMResultNode = 0x13;     // the node refused; see the last error
inline constexpr uint32_t kMtoMResultLocalFile = 0x14;  // the destination file could not be written
inline constexpr uint32_t kMtoMResultBufferTooSmall = 0x15;  // the caller's buffer is too small
inline constexpr uint32_t kMtoMResultSequence = 0x16;        // a file write without Communication

// Last errors: a node's refusal gives the node's result code (1-17 of the node protocol, e.g. 9
// password required, 10 wrong password, 16 not supported), a link failure the client's code
// (100 not in the plant, 101 connect failed, 102 timed out, 103 closed, 104 bad reply), and these:
inline constexpr uint32_t kMtoMErrorNoProtectionInfo =
    54;  // List: the node has no protection information
inline constexpr uint32_t kMtoMErrorCaptureBusy = 98;  // CF_JPEGSave: try again
inline constexpr uint32_t kMtoMErrorParameter = 200;
inline constexpr uint32_t kMtoMErrorNotOpen = 201;
inline constexpr uint32_t kMtoMErrorSequence = 202;
inline constexpr uint32_t kMtoMErrorBufferTooSmall = 203;
inline constexpr uint32_t kMtoMErrorLocalFile = 204;
inline constexpr uint32_t kMtoMErrorNoPlant = 205;  // no plant configured in "Tollan.INI"

// Events given to the callback.
inline constexpr uint32_t kMtoMEventOpened = 1;       // a: node address, b: channel
inline constexpr uint32_t kMtoMEventClosed = 2;       // a: node address, b: channel
inline constexpr uint32_t kMtoMEventTransferred = 3;  // a: bytes moved, b: channel

// The request kind of project files.
inline constexpr uint32_t kMtoMProjectFileKind = 83;
