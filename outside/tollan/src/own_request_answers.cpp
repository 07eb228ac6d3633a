// Answers of the server's own request kinds (own_requests.h): memory-card lists, reads and writes,
// screen saves and the node clock, each through the plant link. Every body is checked against the
// ball's real size first.
#include "tollan_catcher.h"

#include "tollan/own_requests.h"
#include "tollan/tollan_server.h"

#include "tolapi/system_log.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace outside::tollan {

namespace {

constexpr uint32_t kListFailed = 9393;     // "Failed to aquire CF Card's File List"
constexpr uint32_t kReadFailed = 9394;     // "Failed to read CF Card's file(s)"
constexpr uint32_t kWriteFailed = 9395;    // "Failed to write CF Card's file(s)"
constexpr uint32_t kNoSuchFile = 9399;     // "Unable to access the designated file"
constexpr uint32_t kNodeBusy = 9730;       // "Node(KX) is busy, ..."
constexpr uint32_t kCaptureFailed = 9472;  // "Failed to save captured screen data as JPEG file"
// A request's body and its answer share this place, so handlers work from a copy of the body. The
// length word at offset 24 counts 8 bytes more than the body itself, which is why the checks add
// 8.
constexpr uint32_t kBodyOffset = 32;
// A node busy with a screen save is asked again this often, this far apart.
constexpr int kCaptureTries = 5;
// Five tries have four gaps, so a busy node costs at most 200 ms of sleep on the calling thread,
// besides the time the calls take.
constexpr std::chrono::milliseconds kCaptureRetryGap{50};
constexpr uint32_t kCaptureBusyResponse = 'b';

// Zero means go on, so callers can test the result directly and return anything else. A result
// without a case of its own becomes `otherwise`, the code of the request that failed.
uint32_t linkCode(NodeResult result, uint32_t otherwise) {
    switch (result) {
        case NodeResult::Ok:
            return 0;
        case NodeResult::NotInPlant:
            return 9470;  // "Unable to connect to designated Node"
        case NodeResult::NoAnswer:
            return 9506;  // "Response Time-Out"
        default:
            return otherwise;
    }
}

template <typename Body>
bool readBody(BallView& ball, Body& body) {
    // Both the ball's real size and the length it declares must cover the body: a 16-byte body
    // needs at least 24 in the word at offset 24.
    if (!ball.fits(kBodyOffset, sizeof body) || ball.u32(24) < 8 + sizeof body) return false;
    // Copied rather than cast, because the bytes may not be aligned for Body and the answer is
    // later written over them.
    std::memcpy(&body, ball.at(kBodyOffset), sizeof body);
    return true;
}

// A fixed text field as a string, bounded by the field.
template <size_t N>
std::string fieldText(const char (&field)[N]) {
    // A field filled to its last byte has no terminating zero, so the search for one must stop at
    // N.
    return std::string(field, strnlen(field, N));
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The 32-byte list record of a logged file's name ("ZL00007.CSV"): prefix, number, time, date.
bool listRecord(const CardFileInfo& file, uint8_t* out) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as the
    // name.
    const std::string name = file.path.substr(file.path.rfind('/') + 1);
    // Refused before anything is written to `out`, so the caller can offer the same slot to the
    // next file.
    if (name.size() < 3 || !isLetter(name[0]) || !isLetter(name[1]) || !isDigit(name[2]))
        return false;
    std::memset(out, ' ', kCardListRecord);
    out[0] = static_cast<uint8_t>(name[0]);
    out[1] = static_cast<uint8_t>(name[1]);
    // Stops at the first non-digit or after six digits. "ZL00007.CSV" fills bytes 0 to 6, and byte
    // 7, where the dot would be, keeps its space.
    for (size_t i = 2; i < name.size() && i < 8 && isDigit(name[i]); ++i)
        out[i] = static_cast<uint8_t>(name[i]);
    // Eight hex digits and the terminator, which is not copied: time 0x6000 and date 0x5A21 become
    // "60005A21".
    char hex[9];
    std::snprintf(hex, sizeof hex, "%04X%04X", unsigned(file.dosTime), unsigned(file.dosDate));
    std::memcpy(out + 20, hex, 8);
    return true;
}

uint32_t cardList(TollanServer& server, BallView& ball) {
    CardListRequest request;
    if (!readBody(ball, request)) return kMalformedBallCode;
    std::vector<CardFileInfo> files;
    const NodeResult result =
        server.plant().listCardFolder(request.ip, fieldText(request.folder), files);
    if (uint32_t code = linkCode(result, kListFailed)) return code;
    uint32_t count = 0;
    for (const CardFileInfo& file : files) {
        // The count comes first, then the records without gaps. `count` grows only for an accepted
        // name, so a skipped file leaves no hole. With 32-byte records, a ball of 100 bytes holds
        // two, at 36 and 68; the files after that are left out and the request still succeeds.
        const uint32_t at = kBodyOffset + 4 + count * kCardListRecord;
        if (!ball.fits(at, kCardListRecord)) break;
        if (listRecord(file, ball.at(at))) ++count;
    }
    ball.put32(kBodyOffset, count);
    return 0;
}

uint32_t cardRead(TollanServer& server, BallView& ball) {
    CardReadRequest request;
    if (!readBody(ball, request)) return kMalformedBallCode;
    bool found = false;
    CardFileInfo info;
    std::vector<uint8_t> bytes;
    // Each call fetches the whole file, also when the caller is reading it piece by piece with
    // rising offsets.
    const NodeResult result = server.plant().fetchCardFile(request.ip, fieldText(request.prefix),
                                                           request.number, found, info, bytes);
    if (uint32_t code = linkCode(result, kReadFailed)) return code;
    if (!found) return kNoSuchFile;
    // An offset equal to the size is allowed and gives a piece of length 0, which marks the end of
    // the file.
    if (request.offset > bytes.size()) return kMalformedBallCode;
    // The comparison keeps the unsigned subtraction from wrapping in a ball shorter than 40 bytes.
    // For a file of 1000 bytes and a ball of 240, room is 200: offset 0 returns 200 bytes, offset
    // 900 the last 100.
    const uint32_t room = ball.size() > kBodyOffset + 8 ? ball.size() - kBodyOffset - 8 : 0;
    const auto left = static_cast<uint32_t>(bytes.size() - request.offset);
    const uint32_t length = left < room ? left : room;
    // The full size goes ahead of the piece's length, so the caller can tell how much is still to
    // be read.
    ball.put32(kBodyOffset, static_cast<uint32_t>(bytes.size()));
    ball.put32(kBodyOffset + 4, length);
    if (length > 0) std::memcpy(ball.at(kBodyOffset + 8), bytes.data() + request.offset, length);
    return 0;
}

// The extension a logged file of `prefix` carries on the card.
std::string cardExtension(const std::string& prefix) {
    // The comparison is case-sensitive; cardWrite() makes the prefix upper case before it asks
    // here or in folderOf().
    if (prefix == "ZF") return ".BIN";
    if (prefix == "CP" || prefix == "VM") return ".JPG";
    return ".CSV";
}

// An empty result means no folder: cardWrite() then uses the bare file name as the path.
std::string folderOf(const std::string& prefix) {
    if (prefix == "ZF" || prefix == "ZR") return "FILE";
    if (prefix == "ZL") return "LOG";
    if (prefix == "ZT" || prefix == "ZS") return "TREND";
    if (prefix == "ZA" || prefix == "ZH" || prefix == "ZG") return "ALARM";
    if (prefix == "CP" || prefix == "VM") return "CAPTURE";
    return "";
}

uint32_t cardWrite(TollanServer& server, BallView& ball) {
    CardWriteRequest request;
    if (!readBody(ball, request)) return kMalformedBallCode;
    const uint32_t dataAt = kBodyOffset + sizeof request;
    // The fit is tested first, so the later copy of `length` bytes stays inside the ball.
    if (!ball.fits(dataAt, request.length) || ball.u32(24) < 8 + sizeof request + request.length ||
        request.offset != 0 || request.length != request.total)
        return kMalformedBallCode;  // one ball carries the whole file
    std::string prefix = fieldText(request.prefix);
    // toupper() is undefined for negative values, which a plain char can hold, hence the cast to
    // unsigned char.
    for (char& c : prefix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (prefix.size() != 2 || !isLetter(prefix[0]) || !isLetter(prefix[1]) || request.number == 0 ||
        request.number > 99999)
        return 9406;  // "Appointed parameter is illegal data"
    char number[8];
    // The limit of 99999 keeps this at five digits, within the buffer. Prefix "zl" with number 7
    // gives "LOG/ZL00007.CSV".
    std::snprintf(number, sizeof number, "%05u", unsigned(request.number));
    const std::string folder = folderOf(prefix);
    const std::string name = prefix + number + cardExtension(prefix);
    const std::string path = folder.empty() ? name : folder + "/" + name;
    const std::vector<uint8_t> bytes(ball.at(dataAt), ball.at(dataAt) + request.length);
    return linkCode(server.plant().writeCardFile(request.ip, path, bytes), kWriteFailed);
}

uint32_t cardCapture(TollanServer& server, BallView& ball) {
    CardCaptureRequest request;
    if (!readBody(ball, request)) return kMalformedBallCode;
    const std::string name = fieldText(request.name);
    uint32_t response = 0;
    for (int attempt = 0; attempt < kCaptureTries; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(kCaptureRetryGap);
        // A failure of the link ends the request at once; only a busy response from the node is
        // tried again.
        if (uint32_t code =
                linkCode(server.plant().saveScreen(request.ip, name, response), kCaptureFailed))
            return code;
        if (response != kCaptureBusyResponse) break;
    }
    // The last response decides: still busy here means that all five tries found the node busy.
    if (response == 0) return 0;
    const std::string text = name + " answered " + std::to_string(response);
    tolapi::OutputLog(1, "TOLLAN: screen save ", text.c_str());
    return response == kCaptureBusyResponse ? kNodeBusy : kCaptureFailed;
}

uint32_t nodeClock(TollanServer& server, BallView& ball) {
    NodeClockRequest request;
    // The answer is eight bytes whatever the size of the request, so its room is checked
    // separately before the node is asked.
    if (!readBody(ball, request) || !ball.fits(kBodyOffset, 8)) return kMalformedBallCode;
    int64_t ms = 0;
    if (uint32_t code = linkCode(server.plant().clock(request.ip, ms), 9513)) return code;
    std::memcpy(ball.at(kBodyOffset), &ms, sizeof ms);
    return 0;
}

}  // namespace

// The kind is the 16-bit word at offset 4. Each handler checks its own body, and a kind without a
// case changes nothing in the ball.
uint32_t answerOwnRequest(TollanServer& server, BallView& ball) {
    switch (ball.u16(4)) {
        case kOwnCardList:
            return cardList(server, ball);
        case kOwnCardRead:
            return cardRead(server, ball);
        case kOwnCardCapture:
            return cardCapture(server, ball);
        case kOwnCardWrite:
            return cardWrite(server, ball);
        case kOwnNodeClock:
            return nodeClock(server, ball);
        default:
            return kNotAvailableCode;
    }
}

}  // namespace outside::tollan
