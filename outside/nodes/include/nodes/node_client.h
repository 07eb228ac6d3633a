// The client side of the node protocol: where a node's configured address listens (from the
// plant file or the port map the node program wrote), and a connection that sends requests and
// waits for their replies with a time-out. Used by the data server stand-in, TolNet and tests.
#pragma once

#include "nodes/protocol.h"

#include "laddertab/devadrstr.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace outside::nodes {

// Configured node address -> port on 127.0.0.1.
class NodeDirectory {
public:
    // From a plant file's "address" and "port" keys. False with `error`.
    bool loadPlantFile(const std::filesystem::path& path, std::string& error);
    // From a port map file ("address = port" lines) written by the node program.
    bool loadPortMap(const std::filesystem::path& path, std::string& error);
    void set(const std::string& address, uint16_t port) { m_ports[address] = port; }
    // The port of `address`, 0 when the plant has no such node.
    uint16_t port(const std::string& address) const;

private:
    std::map<std::string, uint16_t> m_ports;
};

struct Reply {
    NodeStatus status = NodeStatus::Ok;
    std::vector<uint8_t> payload;
};

using Timeout = std::chrono::milliseconds;
inline constexpr Timeout kDefaultTimeout{5000};

// One connection to one node. Not thread-safe: one request at a time.
class NodeClient {
public:
    NodeClient() = default;
    ~NodeClient();
    NodeClient(NodeClient&& other) noexcept;
    NodeClient& operator=(NodeClient&& other) noexcept;

    // Connects to the node configured at `address` through the directory; never dials the
    // configured address itself, only 127.0.0.1. NotInPlant, ConnectFailed or TimedOut on failure.
    NodeStatus connect(const NodeDirectory& directory, const std::string& address,
                       Timeout timeout = kDefaultTimeout);
    NodeStatus connectPort(uint16_t port, Timeout timeout = kDefaultTimeout);
    bool connected() const { return m_fd >= 0; }
    // The connection's non-blocking socket (-1 when closed), for callers that wait for replies
    // in an event loop of their own.
    int fd() const { return m_fd; }
    void close();

    // Sends one request and waits for its reply. The reply's status is the node's result code,
    // or a client-side code (TimedOut, ConnectionClosed, BadReply) after which the connection is
    // closed.
    Reply request(RequestKind kind, const std::vector<uint8_t>& payload, Timeout timeout = kDefaultTimeout);
    // The two halves of request(), for a caller that sends its next request before it reads the
    // last reply (the node answers in order). send() gives the request's id, or 0 with `status`
    // set and the connection closed; receive() reads the reply to `id`, which must be the oldest
    // reply not read yet.
    uint32_t send(RequestKind kind, const std::vector<uint8_t>& payload, NodeStatus& status,
                  Timeout timeout = kDefaultTimeout);
    Reply receive(uint32_t id, Timeout timeout = kDefaultTimeout);
    // Two requests sent in one write (one segment on a local link), answered in order: their ids
    // in `first` and `second`, or false with `status` set and the connection closed.
    bool sendBoth(RequestKind firstKind, const std::vector<uint8_t>& firstPayload,
                  RequestKind secondKind, const std::vector<uint8_t>& secondPayload, uint32_t& first,
                  uint32_t& second, NodeStatus& status, Timeout timeout = kDefaultTimeout);
    // Sends raw bytes (tests of malformed frames) and reads one reply.
    Reply requestRaw(const std::vector<uint8_t>& frame, uint32_t id, Timeout timeout = kDefaultTimeout);

    // Typed requests over request().
    NodeStatus readDevice(const DEVADRSTR& address, DeviceUnit unit, uint16_t count,
                          std::vector<uint32_t>& values, Timeout timeout = kDefaultTimeout);
    NodeStatus writeDevice(const DEVADRSTR& address, DeviceUnit unit, const std::vector<uint32_t>& values,
                           Timeout timeout = kDefaultTimeout);
    // Several reads sent at once and their replies read in order, so the node answers them back
    // to back instead of waiting for the next request each time. One result per read: its status
    // and values as readDevice gives them; after a link failure (the connection closed) that
    // read and every later one carry the failure.
    struct DeviceRead {
        DEVADRSTR address{};
        DeviceUnit unit = DeviceUnit::Word16;
        uint16_t count = 0;
        NodeStatus status = NodeStatus::Ok;  // the answer
        std::vector<uint32_t> values;         // the answer's values when Ok
    };
    void readDevices(std::vector<DeviceRead>& reads, Timeout timeout = kDefaultTimeout);
    NodeStatus readBackup(uint32_t offset, uint32_t length, std::vector<uint8_t>& out,
                          Timeout timeout = kDefaultTimeout);
    NodeStatus writeBackup(uint32_t offset, const std::vector<uint8_t>& bytes, Timeout timeout = kDefaultTimeout);
    // At most `length` bytes from `offset` of the node's logged data of `kind` (2-7), and the
    // data's whole size in `total`.
    NodeStatus readLogged(uint16_t kind, uint32_t offset, uint32_t length, std::vector<uint8_t>& out,
                          uint32_t& total, Timeout timeout = kDefaultTimeout);
    struct CardEntry {
        std::string name;
        uint32_t size = 0;
    };
    NodeStatus listCard(std::vector<CardEntry>& out, Timeout timeout = kDefaultTimeout);
    // CardRead, CardWrite (with `bytes`), CardDelete or CardCapture of one named card file.
    NodeStatus cardFile(RequestKind kind, const std::string& name, std::vector<uint8_t>& bytes,
                        Timeout timeout = kDefaultTimeout);
    // The files of one card folder ("" the root, or one of kCardFolders) with their times.
    struct CardFolderEntry {
        std::string name;
        uint32_t size = 0;
        DosTime time;
    };
    NodeStatus listCardFolder(const std::string& folder, std::vector<CardFolderEntry>& out,
                              Timeout timeout = kDefaultTimeout);
    // The file of the lowest number in first..last with the prefix of `kindCode` (see
    // prefixOfKindCode), from the prefix's folder or else the root; Ok with found false when
    // there is none.
    struct CardFetched {
        bool found = false;
        std::string path;
        DosTime time;
        std::vector<uint8_t> bytes;
    };
    NodeStatus fetchCard(uint16_t kindCode, uint32_t first, uint32_t last, CardFetched& out,
                         Timeout timeout = kDefaultTimeout);
    // The reply payloads of CardFolder and CardFetch read back (untrusted: BadReply when they do
    // not hold what the node protocol says).
    static NodeStatus decodeCardFolder(const std::vector<uint8_t>& payload, std::vector<CardFolderEntry>& out);
    static NodeStatus decodeCardFetched(const std::vector<uint8_t>& payload, CardFetched& out);
    // As decodeCardFetched without copying the file: its bytes are the payload's from
    // `dataOffset` on (`out.bytes` stays empty).
    static NodeStatus decodeCardFetchedHead(const std::vector<uint8_t>& payload, CardFetched& out,
                                            size_t& dataOffset);
    // The CardFetch request's payload (for a caller that sends it with send()).
    static std::vector<uint8_t> cardFetchPayload(uint16_t kindCode, uint32_t first, uint32_t last);
    // Has the node save its screen as CAPTURE/`name`; `response` is kCaptureSaved or the node's
    // response code (kCaptureBusy: try again).
    NodeStatus jpegSave(const std::string& name, uint32_t& response, Timeout timeout = kDefaultTimeout);
    // Ok when the node supports `feature` (kOnlineUploadFeature), else NotSupported.
    NodeStatus support(std::string_view feature, Timeout timeout = kDefaultTimeout);
    // Has the node write `text` to `device` of the PC configured at `pcAddress`, as a panel's
    // command goes to an action; Ok with the PC's answer code (0, or the action's error code).
    NodeStatus writeToPc(const std::string& pcAddress, const DEVADRSTR& device, const std::string& text,
                         uint32_t& answer, Timeout timeout = kPcWriteTimeout + Timeout(5000));
    // As writeToPc, for the data that provide sheet `sheet` (not 0) hands to the PC: the PC
    // writes it as that and learns that the sheet arrived.
    NodeStatus provideToPc(const std::string& pcAddress, const DEVADRSTR& device,
                           const std::string& data, uint16_t sheet, uint32_t& answer,
                           Timeout timeout = kPcWriteTimeout + Timeout(5000));
    // Node clock (ms since the epoch, as set) and the program's clock (ms since it started).
    NodeStatus clock(int64_t& nodeMs, int64_t& programMs, Timeout timeout = kDefaultTimeout);

private:
    NodeStatus sendFrame(const std::vector<uint8_t>& frame, std::chrono::steady_clock::time_point deadline);
    // Appends a request's frame to `frames`; its id.
    uint32_t appendFrame(RequestKind kind, const std::vector<uint8_t>& payload, std::vector<uint8_t>& frames);

    uint32_t m_nextId = 1;
    int m_fd = -1;
};

}  // namespace outside::nodes
