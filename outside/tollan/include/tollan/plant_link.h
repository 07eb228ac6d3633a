// The server's way to the plant: the nodes of a plant file (configured address, name, type), the
// loopback port of each (from the plant file or the node program's port map) and one connection
// per node, with short time-outs so that a node that does not answer gives an error, never a hang.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace outside::nodes {
class NodeClient;
}

namespace outside::tollan {

// What became of a request to a node; the server turns it into an answer code.
enum class NodeResult {
    Ok,
    NotInPlant,    // no node of the plant has that address
    NoAnswer,      // the node could not be reached or did not answer in time
    NoSuchDevice,  // the node's type has no such device for this access
    OutOfRange,    // address or count beyond the device
    BadRequest,    // the node refused the request's form (count, unit, sizes)
    Failed,        // any other refusal
};

struct PlantNode {
    std::string name;
    std::string address;  // dotted, as configured
    uint32_t ip = 0;      // the same as the system's DWORD form
    uint16_t type = 0;
};

// A memory-card file as a card request finds it: its card path and DOS date and time.
struct CardFileInfo {
    std::string path;
    uint32_t size = 0;
    uint16_t dosDate = 0;
    uint16_t dosTime = 0;
};

struct NodeIdentity {
    std::string name;  // as the node reports it
    uint16_t type = 0;
    uint32_t backupSize = 0;
};

class PlantLink {
public:
    PlantLink();
    ~PlantLink();
    PlantLink(const PlantLink&) = delete;
    PlantLink& operator=(const PlantLink&) = delete;

    // Reads the plant file; a port map, when given, replaces the file's ports (the node program
    // writes one when its nodes take free ports). False with `error`.
    bool load(const std::filesystem::path& plantFile, const std::filesystem::path& portMap,
              std::string& error);
    const std::vector<PlantNode>& nodes() const { return m_nodes; }
    bool hasNode(uint32_t ip) const { return find(ip) != nullptr; }
    // The time one node request may take (connecting and answering).
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // The requests below may run on several threads at once: each node's connection is used by
    // one request at a time, and a node that hangs holds up only requests to itself.
    // Device access: `unit` 0 bits, 1 16-bit words, 2 32-bit words; values one per device.
    NodeResult readDevice(uint32_t ip, uint16_t code, uint16_t address, uint8_t unit,
                          uint16_t count, std::vector<uint32_t>& values);
    NodeResult writeDevice(uint32_t ip, uint16_t code, uint16_t address, uint8_t unit,
                           const std::vector<uint32_t>& values);
    // Several reads of one node sent at once (NodeClient::readDevices); each read's `result`
    // set as readDevice would give it.
    struct DeviceRead {
        uint16_t code = 0;
        uint16_t address = 0;
        uint8_t unit = 0;
        uint16_t count = 0;
        NodeResult result = NodeResult::Ok;
        std::vector<uint32_t> values;
    };
    void readDevices(uint32_t ip, std::vector<DeviceRead>& reads);
    NodeResult identity(uint32_t ip, NodeIdentity& out);
    NodeResult readBackup(uint32_t ip, uint32_t offset, uint32_t length, std::vector<uint8_t>& out);
    NodeResult writeBackup(uint32_t ip, uint32_t offset, const std::vector<uint8_t>& bytes);
    // At most `length` bytes from `offset` of the node's logged data of `kind` (2-7, CSV text),
    // with the data's whole size in `total`.
    NodeResult readLogged(uint32_t ip, uint16_t kind, uint32_t offset, uint32_t length,
                          std::vector<uint8_t>& out, uint32_t& total);

    // Memory card (plant_link_card.cpp): the files of a folder ("" the root); the file of `prefix`
    // and `number` (`found` false when there is none); a file written at a card path; the
    // node's screen saved as CAPTURE/`name` (`response` 0 or the node's response code); the node's
    // clock in milliseconds since 1970.
    NodeResult listCardFolder(uint32_t ip, const std::string& folder,
                              std::vector<CardFileInfo>& out);
    NodeResult fetchCardFile(uint32_t ip, const std::string& prefix, uint32_t number, bool& found,
                             CardFileInfo& info, std::vector<uint8_t>& bytes);
    NodeResult writeCardFile(uint32_t ip, const std::string& path, const std::vector<uint8_t>& bytes);
    NodeResult saveScreen(uint32_t ip, const std::string& name, uint32_t& response);
    NodeResult clock(uint32_t ip, int64_t& msSinceEpoch);

    // Connects `client` to the node at `ip` as a request would (reading the port map again when
    // the node cannot be reached); for connections of the caller's own.
    NodeResult connect(uint32_t ip, outside::nodes::NodeClient& client);
    // The result of a request that ended with the node protocol's `status`.
    static NodeResult resultOf(uint16_t status);

    // Dotted text of the system's DWORD form of an address.
    static std::string dotted(uint32_t ip);

private:
public:
    struct Connections;

private:
    const PlantNode* find(uint32_t ip) const;
    // One request of the card family on the node's connection; the lambda returns the node's status.
    NodeResult onCardNode(uint32_t ip,
                          const std::function<uint16_t(outside::nodes::NodeClient&)>& call);

    std::vector<PlantNode> m_nodes;
    std::unique_ptr<Connections> m_connections;
    std::chrono::milliseconds m_timeout{1500};
};

// The node connection step of every request: connects `client` unless connected.
NodeResult connectLine(const PlantNode* node, PlantLink::Connections& connections,
                       std::chrono::milliseconds timeout, outside::nodes::NodeClient& client);

}  // namespace outside::tollan
