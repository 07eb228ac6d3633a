// Memory cards and the node clock through the server's own request kinds (tollan/own_requests.h):
// a card folder's list as 32-byte records in a file, a card file copied to a local file and back,
// a screen saved on the card, and the node's clock as a date.
#include "toleasy/toleasy.h"

#include "easy_client.h"
#include "local_file.h"

#include "tollan/own_requests.h"

#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace own = outside::tollan;
using toleasy::EasyPitcher;
using toleasy::writeLocalFile;

namespace {

constexpr int32_t kLocalFileError = 9857;  // "Unable to create or read temporary file."
// Applies in both directions: a read refuses an answer with a larger total, a write refuses a
// larger local file. The value is 1,048,576 - 256 = 1,048,320 bytes.
constexpr uint32_t kMaxCardFile = (1u << 20) - 256;

// The node's address by name or dotted text.
int32_t nodeIp(const char* node, uint32_t& ip) {
    if (node == nullptr) return kTolEasyIllegalParameter;
    std::lock_guard lock(toleasy::stateMutex());
    int code = 0;
    toleasy::EasyClient* c = toleasy::client(code);
    if (c == nullptr) return code;
    platform::DWORD address = 0;
    if (c->GetIPAdr(node, &address, nullptr) != 0) return kTolEasyNodeNotRegistered;
    ip = address;
    return 0;
}

// Copies the request as it lies in memory, so Body has to be trivially copyable.
template <typename Body>
std::vector<uint8_t> bodyBytes(const Body& body) {
    std::vector<uint8_t> bytes(sizeof body);
    std::memcpy(bytes.data(), &body, sizeof body);
    return bytes;
}

// Null counts as an empty text. N includes the terminator, so a field of 16 takes at most 15
// characters. A longer text is refused, not cut, and leaves the field as it was.
template <size_t N>
bool copyField(char (&field)[N], const char* text) {
    if (text == nullptr) text = "";
    const size_t n = std::strlen(text);
    if (n >= N) return false;
    std::memcpy(field, text, n + 1);
    return true;
}

// Reads four bytes in host order at any alignment. A read that would pass the end yields 0
// instead.
uint32_t readU32(const std::vector<uint8_t>& data, size_t at) {
    uint32_t v = 0;
    if (at + 4 <= data.size()) std::memcpy(&v, data.data() + at, 4);
    return v;
}

}  // namespace

extern "C" {

int32_t EasyGetListInCard(const char* node, const char* folder, int32_t* count,
                          const char* listPath) {
    if (listPath == nullptr) return kTolEasyIllegalParameter;
    own::CardListRequest request{};
    if (int32_t code = nodeIp(node, request.ip)) return code;
    if (!copyField(request.folder, folder)) return kTolEasyIllegalParameter;
    return toleasy::withPitcher(0, [&](EasyPitcher& pitcher) {
        const uint32_t room = 4 + own::kCardListRecord * own::kMaxCardListRecords;
        if (int code = pitcher.throwOwnRequest(own::kOwnCardList, bodyBytes(request), room))
            return code;
        const std::vector<uint8_t>& data = pitcher.last.data;
        uint32_t n = readU32(data, 0);
        // The count is cut to the whole records that arrived. With 32-byte records, a 110-byte
        // answer that claims 10 gives (110 - 4) / 32 = 3, and the 10 bytes left over are dropped.
        if (n > (data.size() - 4) / own::kCardListRecord)
            n = static_cast<uint32_t>((data.size() - 4) / own::kCardListRecord);
        if (int code = writeLocalFile(listPath, data.data() + 4, size_t{n} * own::kCardListRecord))
            return code;
        // Set last, so a failed request or file write leaves the caller's count unchanged.
        if (count != nullptr) *count = static_cast<int32_t>(n);
        return 0;
    });
}

// Gathers the card file in memory, asking each time for the offset reached so far. For a total of
// 2500 sent as 1000, 1000 and 500 bytes, the offsets are 0, 1000 and 2000.
int32_t EasyFileReadCard(const char* node, const char* prefix, int32_t number, const char* path,
                         int32_t* value) {
    if (path == nullptr || number <= 0) return kTolEasyIllegalParameter;
    own::CardReadRequest request{};
    if (int32_t code = nodeIp(node, request.ip)) return code;
    if (!copyField(request.prefix, prefix)) return kTolEasyIllegalParameter;
    request.number = static_cast<uint32_t>(number);
    return toleasy::withPitcher(0, [&](EasyPitcher& pitcher) {
        std::vector<uint8_t> file;
        uint32_t total = 0;
        // The total is known only from an answer, so at least one request goes out. An empty file
        // ends the loop after that one.
        do {
            request.offset = static_cast<uint32_t>(file.size());
            if (int code = pitcher.throwOwnRequest(own::kOwnCardRead, bodyBytes(request),
                                                   8 + own::kCardBlock))
                return code;
            const std::vector<uint8_t>& data = pitcher.last.data;
            total = readU32(data, 0);
            const uint32_t length = readU32(data, 4);
            // The sum may not pass the total, so the loop ends with exactly that many bytes. A
            // zero length before the end is refused because the next request would repeat the same
            // offset, possibly forever.
            if (total > kMaxCardFile || length > data.size() - 8 || file.size() + length > total ||
                (length == 0 && file.size() < total))
                return 9332;  // an answer that does not add up
            file.insert(file.end(), data.begin() + 8, data.begin() + 8 + length);
        } while (file.size() < total);
        // Reached only with the complete file, so a transfer that fails midway leaves the local
        // path untouched.
        if (int code = writeLocalFile(path, file.data(), file.size())) return code;
        if (value != nullptr) *value = static_cast<int32_t>(total);
        return 0;
    });
}

int32_t EasyCfJpegSave(const char* node, const char* fileName) {
    own::CardCaptureRequest request{};
    if (int32_t code = nodeIp(node, request.ip)) return code;
    // Unlike a folder or prefix, the name may not be null or empty. An unregistered node is
    // reported before a bad name.
    if (fileName == nullptr || fileName[0] == '\0' || !copyField(request.name, fileName))
        return kTolEasyIllegalParameter;
    return toleasy::withPitcher(0, [&](EasyPitcher& pitcher) {
        return pitcher.throwOwnRequest(own::kOwnCardCapture, bodyBytes(request), 0);
    });
}

int32_t EasyFileWriteCard(const char* node, const char* path, const char* prefix, int16_t number) {
    if (path == nullptr || number <= 0) return kTolEasyIllegalParameter;
    own::CardWriteRequest request{};
    if (int32_t code = nodeIp(node, request.ip)) return code;
    if (!copyField(request.prefix, prefix)) return kTolEasyIllegalParameter;
    std::ifstream in(path, std::ios::binary);
    if (!in) return kLocalFileError;
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    if (file.size() > kMaxCardFile) return 9359;  // "file size error"
    request.number = static_cast<uint32_t>(number);
    // The whole file travels in one request, so its length equals the total and the block is
    // marked as the last.
    request.length = request.total = static_cast<uint32_t>(file.size());
    request.last = 1;
    std::vector<uint8_t> body(sizeof request + file.size());
    std::memcpy(body.data(), &request, sizeof request);
    // For an empty file data() may be null, which memcpy does not accept even with a size of 0.
    if (!file.empty()) std::memcpy(body.data() + sizeof request, file.data(), file.size());
    return toleasy::withPitcher(0, [&](EasyPitcher& pitcher) {
        return pitcher.throwOwnRequest(own::kOwnCardWrite, body, 0);
    });
}

int32_t EasyGetKXTimeVariant(const char* node, automation::Variant* clock) {
    if (clock == nullptr) return kTolEasyIllegalParameter;
    own::NodeClockRequest request{};
    if (int32_t code = nodeIp(node, request.ip)) return code;
    return toleasy::withPitcher(0, [&](EasyPitcher& pitcher) {
        if (int code = pitcher.throwOwnRequest(own::kOwnNodeClock, bodyBytes(request), 8))
            return code;
        if (pitcher.last.data.size() < 8) return 9332;
        int64_t ms = 0;
        std::memcpy(&ms, pitcher.last.data.data(), 8);
        // The answer is in milliseconds: 1,700,000,500 gives 1,700,000 whole seconds, and the
        // remaining 500 return below as 0.5 s. localtime_r uses this machine's time zone, whatever
        // the node's.
        const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
        std::tm local{};
        if (localtime_r(&seconds, &local) == nullptr) return 9332;
        clock->deref() = automation::Variant::date(automation::makeDate(
            local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
            local.tm_sec + static_cast<double>(ms % 1000) / 1000.0));
        return 0;
    });
}

}  // extern "C"
