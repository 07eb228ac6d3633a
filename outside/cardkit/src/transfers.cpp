// One filing file between a local image and a node's memory card or flash memory, over the node
// protocol. A node is found by its configured IP text in the plant's port map (as the direct node
// link finds it) and reached only on 127.0.0.1.
#include "cardkit/cardkit.h"

#include "local_files.h"

#include "nodes/configured_plant.h"
#include "nodes/node_client.h"

#include <cstdio>
#include <string>
#include <vector>

namespace nodes = outside::nodes;

namespace {

// Card file n as the data server's card write names it: "ZF" and five digits in folder FILE.
std::string cardFileName(int16_t fileNo) {
    char name[32];
    std::snprintf(name, sizeof name, "FILE/ZF%05d.BIN", int(fileNo));
    return name;
}

// A connection to the node configured at `ip`: kCardKitOk, or kCardKitNoConnection when the plant
// has no such node or it cannot be reached.
int32_t connectNode(const char* ip, nodes::NodeClient& client) {
    if (ip == nullptr) return kCardKitUnknownError;
    std::string address = ip;
    while (!address.empty() && address.back() == ' ') address.pop_back();  // a blank-padded buffer
    nodes::NodeDirectory directory;
    if (!nodes::loadConfiguredPlant(directory)) return kCardKitNoConnection;
    return client.connect(directory, address) == nodes::NodeStatus::Ok ? kCardKitOk
                                                                       : kCardKitNoConnection;
}

// The library's code for a node's reply status.
int32_t codeOf(nodes::NodeStatus status) {
    switch (status) {
        case nodes::NodeStatus::Ok: return kCardKitOk;
        case nodes::NodeStatus::NoSuchFile: return kCardKitNoData;
        case nodes::NodeStatus::OutOfRange: return kCardKitNumberOutOfRange;
        case nodes::NodeStatus::TooLarge: return kCardKitTooLarge;
        case nodes::NodeStatus::NotInPlant:
        case nodes::NodeStatus::ConnectFailed: return kCardKitNoConnection;
        default: return kCardKitNoAnswer;  // timed out, closed, or an answer that makes no sense
    }
}

int32_t readFromNode(nodes::RequestKind kind, int16_t fileNo, const char* ip,
                     const std::string& path) {
    nodes::NodeClient client;
    if (int32_t code = connectNode(ip, client)) return code;
    std::vector<uint8_t> bytes;
    nodes::NodeStatus status;
    if (kind == nodes::RequestKind::CardRead) {
        status = client.cardFile(kind, cardFileName(fileNo), bytes);
    } else {
        nodes::ByteWriter w;
        w.u16(static_cast<uint16_t>(fileNo));
        nodes::Reply reply = client.request(kind, w.data());
        status = reply.status;
        bytes = std::move(reply.payload);
    }
    if (int32_t code = codeOf(status)) return code;
    return outside::cardkit::writeLocalFile(path, bytes);
}

int32_t writeToNode(nodes::RequestKind kind, int16_t fileNo, const char* ip,
                    const std::string& path, size_t limit) {
    std::vector<uint8_t> bytes;
    if (int32_t code = outside::cardkit::readLocalFile(path, limit, bytes)) return code;
    nodes::NodeClient client;
    if (int32_t code = connectNode(ip, client)) return code;
    if (kind == nodes::RequestKind::CardWrite)
        return codeOf(client.cardFile(kind, cardFileName(fileNo), bytes));
    nodes::ByteWriter w;
    w.u16(static_cast<uint16_t>(fileNo));
    w.bytes(bytes.data(), bytes.size());
    return codeOf(client.request(kind, w.data()).status);
}

std::string joined(const char* folder, const char* name, const char* ext) {
    if (folder == nullptr || name == nullptr || ext == nullptr) return {};
    return std::string(folder) + name + ext;
}

bool cardNumber(int16_t fileNo) {
    return fileNo >= 1 && fileNo <= kCardKitMaxCardFile;
}
bool flashNumber(int16_t fileNo) {
    return fileNo >= 1 && fileNo <= kCardKitMaxFlashFile;
}

}  // namespace

extern "C" {

int32_t CardKitFilingReadCard(int16_t fileNo, const char* ip, const char* folder, const char* name,
                              const char* ext, int32_t /*port*/) {
    if (!cardNumber(fileNo)) return kCardKitNumberOutOfRange;
    const std::string path = joined(folder, name, ext);
    if (path.empty()) return kCardKitFileOpenError;
    return readFromNode(nodes::RequestKind::CardRead, fileNo, ip, path);
}

int32_t CardKitFilingWriteCard(int16_t fileNo, const char* ip, const char* folder, const char* name,
                               const char* ext, int32_t /*port*/) {
    if (!cardNumber(fileNo)) return kCardKitNumberOutOfRange;
    const std::string path = joined(folder, name, ext);
    if (path.empty()) return kCardKitFileOpenError;
    return writeToNode(nodes::RequestKind::CardWrite, fileNo, ip, path, nodes::kMaxCardFileBytes);
}

int32_t CardKitFilingReadFROM(int16_t fileNo, const char* ip, const char* path, int32_t /*port*/) {
    if (!flashNumber(fileNo)) return kCardKitNumberOutOfRange;
    if (path == nullptr || *path == '\0') return kCardKitFileOpenError;
    return readFromNode(nodes::RequestKind::FlashRead, fileNo, ip, path);
}

int32_t CardKitFilingWriteFROM(int16_t fileNo, const char* ip, const char* path, int32_t /*port*/) {
    if (!flashNumber(fileNo)) return kCardKitNumberOutOfRange;
    if (path == nullptr || *path == '\0') return kCardKitFileOpenError;
    return writeToNode(nodes::RequestKind::FlashWrite, fileNo, ip, path, nodes::kMaxFlashFileBytes);
}

}  // extern "C"
