// Serial node numbers and IPv4 addresses: text forms and the checks of address fields.
#include "tolapi/node_address.h"

#include <cinttypes>
#include <cstdio>
#include <limits>
#include <vector>

namespace tolapi {
namespace {

using platform::DWORD;

// The decimal numbers of `text` joined by "."; empty when the text is anything else (another
// character, an empty part, text after the last number, or a number too long for 32 bits).
std::vector<int64_t> readDottedNumbers(const char* text) {
    std::vector<int64_t> numbers;
    const char* p = text;
    for (;;) {
        if (*p < '0' || *p > '9') return {};
        int64_t value = 0;
        for (; *p >= '0' && *p <= '9'; ++p) {
            value = value * 10 + (*p - '0');
            if (value > std::numeric_limits<int32_t>::max()) return {};
        }
        numbers.push_back(value);
        if (numbers.size() > 4) return {};
        if (*p == '\0') return numbers;
        if (*p != '.') return {};
        ++p;
    }
}

// True for a host address of class A, B or C whose network and host parts are neither all zeros
// nor all ones (the network part counted without the class bits).
bool isClassfulHost(DWORD address) {
    DWORD mask;
    int classBits;
    if ((address & 0x80000000u) == 0) { mask = 0xFF000000u; classBits = 1; }
    else if ((address & 0xC0000000u) == 0x80000000u) { mask = 0xFFFF0000u; classBits = 2; }
    else if ((address & 0xE0000000u) == 0xC0000000u) { mask = 0xFFFFFF00u; classBits = 3; }
    else return false;
    DWORD networkBits = mask & (0xFFFFFFFFu >> classBits);
    DWORD network = address & networkBits;
    DWORD host = address & ~mask;
    return network != 0 && network != networkBits && host != 0 && host != ~mask;
}

}  // namespace

bool lb_CheckRSNode(DWORD address) { return address >= 1 && address <= 254; }

void wd_ToIPStr(DWORD address, char* out, size_t size) {
    if (out == nullptr || size == 0) return;
    char text[kIpTextSize] = "";
    if (lb_CheckRSNode(address)) {
        std::snprintf(text, sizeof text, "%" PRIu32, address);
    } else if (address != 0) {
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned(address >> 24), unsigned((address >> 16) & 0xFF),
                      unsigned((address >> 8) & 0xFF), unsigned(address & 0xFF));
    }
    std::snprintf(out, size, "%s", text);
}

SystemErrorCode wd_ToIPAdr(const char* text, DWORD* address, DWORD flags) {
    if (text == nullptr || *text == '\0') {
        if ((flags & kIpAllowEmpty) == 0) return kErrNoData;
        if (address != nullptr) *address = 0;
        return kSuccess;
    }
    std::vector<int64_t> numbers = readDottedNumbers(text);
    DWORD value;
    if (numbers.size() == 1) {
        if ((flags & kIpAllowSerialNode) == 0) return kErrIpFormat;
        if (!lb_CheckRSNode(static_cast<DWORD>(numbers[0]))) return kErrZeroIllegal;
        value = static_cast<DWORD>(numbers[0]);
    } else if (numbers.size() == 4) {
        value = 0;
        for (int64_t n : numbers) {
            if (n > 255) return kErrIpFormat;
            value = (value << 8) | static_cast<DWORD>(n);
        }
        bool broadcast = value == 0xFFFFFFFFu && (flags & kIpAllowBroadcast) != 0;
        if (!broadcast && (flags & kIpAnyAddress) == 0 && !isClassfulHost(value)) return kErrIllegalData;
    } else {
        return kErrIpFormat;
    }
    if (address != nullptr) *address = value;
    return kSuccess;
}

bool IsWindowsPC(platform::WORD nodeType) {
    return nodeType == 255 || nodeType == 511 || nodeType == 767 || nodeType == 1023 || nodeType == 1279;
}

}  // namespace tolapi
