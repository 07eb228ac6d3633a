// The plant link's memory-card and clock requests, over the node protocol's card folders.
#include "tollan/plant_link.h"

#include "nodes/card_folders.h"
#include "nodes/node_client.h"

namespace outside::tollan {

namespace nd = outside::nodes;

namespace {

// The form in which onCardNode expects a status back from its callback.
uint16_t status(nd::NodeStatus s) {
    return static_cast<uint16_t>(s);
}

// The card kind code of a two-letter prefix: the first character in the low byte.
uint16_t kindCode(const std::string& prefix) {
    // Any other length gives 0. "AB" gives 0x4241: 'A' (0x41) low, 'B' (0x42) high.
    if (prefix.size() != 2) return 0;
    return static_cast<uint16_t>(static_cast<uint8_t>(prefix[0]) |
                                 (static_cast<uint8_t>(prefix[1]) << 8));
}

}  // namespace

NodeResult PlantLink::listCardFolder(uint32_t ip, const std::string& folder,
                                     std::vector<CardFileInfo>& out) {
    return onCardNode(ip, [&](nd::NodeClient& client) {
        std::vector<nd::NodeClient::CardFolderEntry> entries;
        const nd::NodeStatus s = client.listCardFolder(folder, entries, m_timeout);
        // Replaced whatever the status, but only once a connection was made; if connecting fails,
        // the callback does not run and `out` keeps its old entries.
        out.clear();
        for (const auto& e : entries) out.push_back({e.name, e.size, e.time.date, e.time.time});
        return status(s);
    });
}

NodeResult PlantLink::fetchCardFile(uint32_t ip, const std::string& prefix, uint32_t number,
                                    bool& found, CardFileInfo& info, std::vector<uint8_t>& bytes) {
    // Cleared first, because the callback does not run when the node cannot be reached. Ok with
    // `found` false means that the node answered but had no such file; `info` and `bytes` are then
    // untouched.
    found = false;
    const uint16_t code = kindCode(prefix);
    return onCardNode(ip, [&](nd::NodeClient& client) {
        nd::NodeClient::CardFetched fetched;
        const nd::NodeStatus s = client.fetchCard(code, number, number, fetched, m_timeout);
        if (s == nd::NodeStatus::Ok && fetched.found) {
            found = true;
            // The size is taken from the bytes received, so this must come before they are moved
            // out below.
            info = {fetched.path, static_cast<uint32_t>(fetched.bytes.size()), fetched.time.date,
                    fetched.time.time};
            bytes = std::move(fetched.bytes);
        }
        return status(s);
    });
}

NodeResult PlantLink::writeCardFile(uint32_t ip, const std::string& path,
                                    const std::vector<uint8_t>& bytes) {
    return onCardNode(ip, [&](nd::NodeClient& client) {
        // The client call gets a buffer of its own, which keeps the caller's bytes unchanged.
        std::vector<uint8_t> copy = bytes;
        return status(client.cardFile(nd::RequestKind::CardWrite, path, copy, m_timeout));
    });
}

// Two answers come back: the result tells how the request went, `response` is what jpegSave fills
// in.
NodeResult PlantLink::saveScreen(uint32_t ip, const std::string& name, uint32_t& response) {
    return onCardNode(ip, [&](nd::NodeClient& client) {
        return status(client.jpegSave(name, response, m_timeout));
    });
}

NodeResult PlantLink::clock(uint32_t ip, int64_t& msSinceEpoch) {
    return onCardNode(ip, [&](nd::NodeClient& client) {
        // The client call yields a second time as well, which is dropped here.
        int64_t programMs = 0;
        return status(client.clock(msSinceEpoch, programMs, m_timeout));
    });
}

}  // namespace outside::tollan
