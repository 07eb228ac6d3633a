// The symbol date of a node's file 1 over the node link.
#include "quillon/node_symbol_date.h"

#include "quillon/node_link.h"

#include <cstring>
#include <vector>

namespace quillon {
namespace {

constexpr uint32_t kFileOne = 1;
const char* const kOnlineUpload = "ONLINEUPLOAD ";

}  // namespace

int GetNodeSymbolDate(const std::string& address, uint32_t port, platform::DWORD* date) {
    CMtoMLink link(kLinkKind);
    link.SetPort(port);
    if (link.Open(address) != 0) return kSymbolDateNoLink;
    if (link.Support(kOnlineUpload) != 0) {
        link.Close();
        return kSymbolDateNoUpload;
    }
    std::vector<uint8_t> buffer(kSymbolDateBuffer);
    const uint32_t request[3] = {kMtoMProjectFileKind, kFileOne, kFileOne};
    uint32_t count = 0;
    uint32_t answer[4] = {};
    const uint32_t result = link.FileRead(request, &count, answer, buffer.data(), kSymbolDateBuffer);
    int outcome = kSymbolDateNoFile;
    // The answer: kind, file number, size, and where the data begin in the buffer. The date needs
    // 14 bytes of data that lie inside the buffer.
    const uint64_t end = uint64_t{answer[3]} + kSymbolDateOffset + sizeof(platform::DWORD);
    if (result == 0 && answer[0] == kMtoMProjectFileKind && answer[1] == kFileOne && answer[2] != 0 &&
        answer[2] >= kSymbolDateOffset + sizeof(platform::DWORD) && end <= kSymbolDateBuffer) {
        platform::DWORD value = 0;
        std::memcpy(&value, buffer.data() + answer[3] + kSymbolDateOffset, sizeof value);
        if (date != nullptr) *date = value;
        outcome = kSymbolDateRead;
    }
    link.Close();
    return outcome;
}

}  // namespace quillon
