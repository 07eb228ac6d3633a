// The state file written atomically and read back with every count bounded by what is there.
#include "nodes/state_file.h"

#include <cstdio>
#include <fstream>

namespace outside::nodes {

// Serialises a header of magic, version and node count, then each node's own state in vector
// order, and puts the result in place by renaming a sibling ".tmp" file over path. On either
// failure error is set and the file already at path is left as it was.
bool writeStateFile(const std::filesystem::path& path,
                    const std::vector<std::unique_ptr<SimNode>>& nodes, std::string& error) {
    ByteWriter w;
    w.u32(kStateMagic);
    w.u32(kStateVersion);
    w.u32(static_cast<uint32_t>(nodes.size()));
    for (const auto& node : nodes) node->saveState(w);
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(w.data().data()), static_cast<std::streamsize>(w.data().size()));
        // Buffered bytes may only reach the disk here, so the stream is tested after the flush.
        // The enclosing block closes the file before the rename.
        out.flush();
        if (!out) {
            error = "cannot write " + temporary.string();
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        error = "cannot replace " + path.string() + ": " + ec.message();
        // The message is built before this call because remove overwrites ec.
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

bool readStateFile(const std::filesystem::path& path,
                   const std::vector<std::unique_ptr<SimNode>>& nodes, std::string& error) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    // The limit is checked before the buffer is allocated, so the file's size can't demand more
    // memory than kMaxStateFileBytes.
    if (ec || size > kMaxStateFileBytes) {
        error = "cannot read state file " + path.string();
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in || static_cast<uintmax_t>(in.gcount()) != size) {
        error = "cannot read state file " + path.string();
        return false;
    }
    ByteReader r(bytes);
    const uint32_t magic = r.u32();
    const uint32_t version = r.u32();
    if (magic != kStateMagic || version < 1 || version > kStateVersion) {
        error = path.string() + " is not a node state file";
        return false;
    }
    const uint32_t count = r.u32();
    // Fewer records than nodes is accepted: with two records and three plant nodes, the third
    // never gets a loadState call.
    if (r.failed() || count > nodes.size()) {
        error = path.string() + ": node count does not match the plant";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // The name opens each record and is consumed here, so loadState starts right after it.
        // Matching by name lets the plant list its nodes in another order than the file.
        auto name = r.text(64);
        SimNode* node = nullptr;
        for (const auto& n : nodes)
            if (name && n->config().name == *name) node = n.get();
        if (!node) {
            error = path.string() + ": node \"" + name.value_or("?") + "\" is not in the plant";
            return false;
        }
        // The file's version goes along so that a node can read the older layout. Nodes are loaded
        // in place, so when a later record fails the earlier nodes have already been through
        // loadState.
        if (!node->loadState(r, version, error)) {
            error = path.string() + ": " + error;
            return false;
        }
    }
    // Catches a file that holds more than its count announces.
    if (!r.done()) {
        error = path.string() + ": trailing bytes";
        return false;
    }
    return true;
}

}  // namespace outside::nodes
