// Fuzz entry: the first byte picks the plant-file reader or the request decoder; the rest is the
// plant text, or frames answered by a node of a shipped controller type (their payloads are also
// read as card replies, as a client reads them).
#include "nodes/node_client.h"
#include "nodes/plant_file.h"
#include "nodes/protocol.h"
#include "nodes/sim_node.h"

#include "laddertab/table_file.h"

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace outside::nodes;

namespace {

SimNode& node() {
    static std::unique_ptr<SimNode> instance = [] {
        static outside::laddertab::ControllerTable table;
        std::string error;
        outside::laddertab::readTableFile(std::string(NODES_TABLES_DIR) + "/UC16.TBL", table, error);
        NodeConfig config;
        config.name = "FUZZ";
        config.address = "10.0.0.1";
        config.type = table.type;
        config.backupSize = 4096;
        config.passwordSha256 = std::string(64, 'a');
        GeneratorConfig g;
        g.device = "D10";
        g.kind = GeneratorKind::Counter;
        config.generators.push_back(g);
        return SimNode::create(config, table, ".", error);
    }();
    return *instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t* p = data + 1;
    size_t n = size - 1;
    if (data[0] & 1) {
        PlantConfig plant;
        std::string error;
        readPlantText(std::string_view(reinterpret_cast<const char*>(p), n), plant, error);
        return 0;
    }
    // A sequence of frames, each answered the way the server answers it.
    while (n >= kFrameHeadSize) {
        const FrameHead head = decodeHead(p);
        if (!headAcceptable(head)) break;
        p += kFrameHeadSize;
        n -= kFrameHeadSize;
        const size_t length = head.length < n ? head.length : n;
        std::vector<uint8_t> payload(p, p + length);
        std::vector<uint8_t> reply;
        const auto kind = static_cast<RequestKind>(head.kind);
        if (kind != RequestKind::SaveState) node().handle(1, kind, payload, static_cast<int64_t>(head.id), reply);
        // The payload read as a client reads a node's card replies.
        std::vector<NodeClient::CardFolderEntry> files;
        NodeClient::decodeCardFolder(payload, files);
        NodeClient::CardFetched fetched;
        NodeClient::decodeCardFetched(payload, fetched);
        p += length;
        n -= length;
    }
    uint16_t number = 0;
    std::vector<uint8_t> image;
    parseNodeFileFrame(data, size, number, image);
    return 0;
}
