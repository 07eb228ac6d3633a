// PlantLink: the plant file's nodes and one loopback connection per node. A connection that fails
// is dropped and made again at the next request, so a node program that was restarted is found.
#include "tollan/plant_link.h"

#include "nodes/node_client.h"
#include "nodes/plant_file.h"

#include <cstdio>
#include <mutex>

namespace outside::tollan {

namespace nd = outside::nodes;

// One node's connection, used by one request at a time.
struct NodeLine {
    // Held from the connect to the end of the reply, so requests for one node queue here while
    // other nodes go on.
    std::mutex mutex;
    nd::NodeClient client;
};

// What every request shares: where the nodes listen and the lines opened so far. A line is made at
// a node's first request and then stays in the map, so a pointer to it outlives the map's lock.
struct PlantLink::Connections {
    std::mutex mutex;  // guards the directory and the map (not the lines' use)
    nd::NodeDirectory directory;
    // Empty when the nodes were taken from the plant file; a failed connect is then not tried
    // again.
    std::filesystem::path portMap;  // read again when a node cannot be reached
    std::map<std::string, std::unique_ptr<NodeLine>> clients;
};

PlantLink::PlantLink() : m_connections(std::make_unique<Connections>()) {}
// Defaulted here, not in the header, because unique_ptr can only delete Connections where the
// struct is complete.
PlantLink::~PlantLink() = default;

namespace {

bool parseDotted(const std::string& text, uint32_t& ip) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    char extra = 0;
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &extra) != 4) return false;
    if (a > 255 || b > 255 || c > 255 || d > 255) return false;
    ip = (a << 24) | (b << 16) | (c << 8) | d;
    return true;
}

// Folds the protocol's statuses into the few results callers tell apart. The NoAnswer group holds
// the same four statuses as isLinkFailure; keep the two in step, so that NoAnswer keeps meaning
// that the connection was dropped.
NodeResult fromStatus(nd::NodeStatus status) {
    switch (status) {
        case nd::NodeStatus::Ok:
            return NodeResult::Ok;
        case nd::NodeStatus::NotInPlant:
            return NodeResult::NotInPlant;
        case nd::NodeStatus::ConnectFailed:
        case nd::NodeStatus::TimedOut:
        case nd::NodeStatus::ConnectionClosed:
        case nd::NodeStatus::BadReply:
            return NodeResult::NoAnswer;
        case nd::NodeStatus::NoSuchDevice:
        case nd::NodeStatus::WrongUnit:
            return NodeResult::NoSuchDevice;
        case nd::NodeStatus::OutOfRange:
            return NodeResult::OutOfRange;
        case nd::NodeStatus::BadCount:
        case nd::NodeStatus::BadPayload:
        case nd::NodeStatus::TooLarge:
        case nd::NodeStatus::FrameRefused:
            return NodeResult::BadRequest;
        // Also takes numbers that match no case, since resultOf and onCardNode cast a plain
        // uint16_t to the enum.
        default:
            return NodeResult::Failed;
    }
}

// True when the connection itself can no longer be relied on. A refusal such as OutOfRange is a
// proper reply and leaves the line open.
bool isLinkFailure(nd::NodeStatus status) {
    return status == nd::NodeStatus::ConnectFailed || status == nd::NodeStatus::TimedOut ||
           status == nd::NodeStatus::ConnectionClosed || status == nd::NodeStatus::BadReply;
}

}  // namespace

std::string PlantLink::dotted(uint32_t ip) {
    // Room for the longest address, 15 characters, and the ending zero.
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned(ip >> 24), unsigned((ip >> 16) & 0xFF),
                  unsigned((ip >> 8) & 0xFF), unsigned(ip & 0xFF));
    return text;
}

// Builds the node list and the connections aside and puts them in place only when all of it has
// worked, so a failed load leaves the earlier plant in use. Success destroys the old lines and
// ends the pointers find() gave out; nothing here locks against running requests, so none may be
// under way.
bool PlantLink::load(const std::filesystem::path& plantFile, const std::filesystem::path& portMap,
                     std::string& error) {
    nd::PlantConfig plant;
    if (!nd::readPlantFile(plantFile, plant, error)) return false;
    std::vector<PlantNode> nodes;
    for (const nd::NodeConfig& config : plant.nodes) {
        PlantNode node;
        node.name = config.name;
        node.address = config.address;
        node.type = config.type;
        if (!parseDotted(config.address, node.ip)) {
            error = "node " + config.name + ": address " + config.address + " is not dotted IPv4";
            return false;
        }
        nodes.push_back(node);
    }
    auto connections = std::make_unique<Connections>();
    // With a port map, the plant file gives only the node list and the map gives the directory;
    // without one, the plant file serves for both.
    if (!portMap.empty()) {
        if (!connections->directory.loadPortMap(portMap, error)) return false;
        connections->portMap = portMap;
    } else if (!connections->directory.loadPlantFile(plantFile, error)) {
        return false;
    }
    m_nodes = std::move(nodes);
    m_connections = std::move(connections);
    return true;
}

// With two nodes at one address the first in the file wins. The null for an unknown address may go
// straight to onNode or connectLine, which answer it with NotInPlant.
const PlantNode* PlantLink::find(uint32_t ip) const {
    for (const PlantNode& node : m_nodes)
        if (node.ip == ip) return &node;
    return nullptr;
}

// One request on the node's connection, connecting first when needed; a link failure drops the
// connection so that the next request dials again.
// A node program that was started again listens on new ports and writes its port map anew, so a
// connection that fails reads the map again once.
template <typename Call>
static NodeResult onNode(const PlantNode* node, PlantLink::Connections& connections,
                         std::chrono::milliseconds timeout, Call call) {
    // The timeout here is for connecting; the request in `call` brings its own. A node that is
    // down can thus hold its line for two connect attempts, and a request that follows a late
    // connect adds its own wait.
    if (node == nullptr) return NodeResult::NotInPlant;
    NodeLine* line = nullptr;
    {
        // The map's lock must be released before the line's is taken: connectLine locks the map
        // again while the line is held, and a slow node would otherwise stop requests to all
        // others.
        std::lock_guard lock(connections.mutex);
        auto& entry = connections.clients[node->address];
        if (!entry) entry = std::make_unique<NodeLine>();
        line = entry.get();
    }
    std::lock_guard lineLock(line->mutex);
    nd::NodeClient& client = line->client;
    if (NodeResult connected = connectLine(node, connections, timeout, client);
        connected != NodeResult::Ok)
        return connected;
    const nd::NodeStatus status = call(client);
    // Closing also keeps a reply that comes after the timeout from being read as the answer to the
    // next request.
    if (isLinkFailure(status)) client.close();
    return fromStatus(status);
}

// Leaves an open client alone and otherwise dials, at most twice: with the directory in memory,
// then with the port map read afresh. The caller must have the client to itself, as onNode does by
// holding the line's mutex.
NodeResult connectLine(const PlantNode* node, PlantLink::Connections& connections,
                       std::chrono::milliseconds timeout, nd::NodeClient& client) {
    if (node == nullptr) return NodeResult::NotInPlant;
    if (!client.connected()) {
        nd::NodeDirectory directory;
        {
            // Dials from a copy, so that the lock is not held while the connect waits.
            std::lock_guard lock(connections.mutex);
            directory = connections.directory;
        }
        nd::NodeStatus status = client.connect(directory, node->address, timeout);
        if (status != nd::NodeStatus::Ok && !connections.portMap.empty()) {
            nd::NodeDirectory fresh;
            std::string error;
            // When the map cannot be read, its error text is dropped and the status of the first
            // attempt stands.
            if (fresh.loadPortMap(connections.portMap, error)) {
                {
                    std::lock_guard lock(connections.mutex);
                    // Stored before the second attempt and whatever its outcome, so other nodes
                    // that moved to new ports are found at their first dial.
                    connections.directory = fresh;
                }
                status = client.connect(fresh, node->address, timeout);
            }
        }
        if (status != nd::NodeStatus::Ok) {
            client.close();
            return fromStatus(status);
        }
    }
    return NodeResult::Ok;
}

// Connects a client that the caller owns, outside the shared lines: it takes no line's mutex, and
// closing it after a failure is up to the caller.
NodeResult PlantLink::connect(uint32_t ip, nd::NodeClient& client) {
    return connectLine(find(ip), *m_connections, m_timeout, client);
}

// For a status number that comes from a node's reply without passing through onNode, as in
// answerPlainRead.
NodeResult PlantLink::resultOf(uint16_t status) {
    return fromStatus(static_cast<nd::NodeStatus>(status));
}

// The unit is cast unchecked, here and in the other device calls; the server's answers test it
// with validAccess first.
NodeResult PlantLink::readDevice(uint32_t ip, uint16_t code, uint16_t address, uint8_t unit,
                                 uint16_t count, std::vector<uint32_t>& values) {
    return onNode(find(ip), *m_connections, m_timeout, [&](nd::NodeClient& client) {
        return client.readDevice(DEVADRSTR{code, address}, static_cast<nd::DeviceUnit>(unit), count,
                                 values, m_timeout);
    });
}

// Sends all reads in one client call and gives each its own result, so one bad device does not
// spoil the rest.
void PlantLink::readDevices(uint32_t ip, std::vector<DeviceRead>& reads) {
    std::vector<nd::NodeClient::DeviceRead> sent(reads.size());
    for (size_t i = 0; i < reads.size(); ++i) {
        sent[i].address = DEVADRSTR{reads[i].code, reads[i].address};
        sent[i].unit = static_cast<nd::DeviceUnit>(reads[i].unit);
        sent[i].count = reads[i].count;
    }
    // Ok here says only that there was a connection to send on; how each read went is in its own
    // status.
    const NodeResult link = onNode(find(ip), *m_connections, m_timeout, [&](nd::NodeClient& client) {
        client.readDevices(sent, m_timeout);
        // The connection was closed by a link failure already; nothing to report beyond it.
        return nd::NodeStatus::Ok;
    });
    for (size_t i = 0; i < reads.size(); ++i) {
        // Without a connection no read was sent, so each gets the link's result and empty values
        // instead of old ones.
        reads[i].result = link != NodeResult::Ok ? link : fromStatus(sent[i].status);
        reads[i].values = link != NodeResult::Ok ? std::vector<uint32_t>{} : std::move(sent[i].values);
    }
}

NodeResult PlantLink::writeDevice(uint32_t ip, uint16_t code, uint16_t address, uint8_t unit,
                                  const std::vector<uint32_t>& values) {
    return onNode(find(ip), *m_connections, m_timeout, [&](nd::NodeClient& client) {
        return client.writeDevice(DEVADRSTR{code, address}, static_cast<nd::DeviceUnit>(unit),
                                  values, m_timeout);
    });
}

// Fields are taken in the order the node sends them, so those not wanted must still be read to
// reach the next.
NodeResult PlantLink::identity(uint32_t ip, NodeIdentity& out) {
    return onNode(find(ip), *m_connections, m_timeout, [&](nd::NodeClient& client) {
        nd::Reply reply = client.request(nd::RequestKind::Identity, {}, m_timeout);
        if (reply.status != nd::NodeStatus::Ok) return reply.status;
        nd::ByteReader in(reply.payload);
        out.name = in.text(nd::kMaxNodeName).value_or(std::string());
        in.text(64);
        out.type = in.u16();
        in.text(256);
        in.u8();
        out.backupSize = in.u32();
        // BadReply counts as a link failure, so a payload too short for its fields also makes
        // onNode close the connection. `out` may be partly filled by then.
        return in.failed() ? nd::NodeStatus::BadReply : nd::NodeStatus::Ok;
    });
}

// Neither backup call checks the range; backupRead and backupWrite compare it with the backupSize
// from identity first.
NodeResult PlantLink::readBackup(uint32_t ip, uint32_t offset, uint32_t length,
                                 std::vector<uint8_t>& out) {
    return onNode(find(ip), *m_connections, m_timeout, [&](nd::NodeClient& client) {
        return client.readBackup(offset, length, out, m_timeout);
    });
}

NodeResult PlantLink::readLogged(uint32_t ip, uint16_t kind, uint32_t offset, uint32_t length,
                                 std::vector<uint8_t>& out, uint32_t& total) {
    return onNode(find(ip), *m_connections, m_timeout, [&](nd::NodeClient& client) {
        return client.readLogged(kind, offset, length, out, total, m_timeout);
    });
}

NodeResult PlantLink::writeBackup(uint32_t ip, uint32_t offset, const std::vector<uint8_t>& bytes) {
    return onNode(find(ip), *m_connections, m_timeout, [&](nd::NodeClient& client) {
        return client.writeBackup(offset, bytes, m_timeout);
    });
}

// Lets the card requests share onNode's locking and reconnecting. The status travels as a plain
// number and is turned back here, so link failures are still recognised.
NodeResult PlantLink::onCardNode(uint32_t ip,
                                 const std::function<uint16_t(nd::NodeClient&)>& call) {
    return onNode(find(ip), *m_connections, m_timeout, [&](nd::NodeClient& client) {
        return static_cast<nd::NodeStatus>(call(client));
    });
}

}  // namespace outside::tollan
