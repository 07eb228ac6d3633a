// The data server's item and provider-sheet images, read as untrusted bytes.
#include "tolapi/server_records.h"

#include <cstring>

namespace tolapi {
namespace {

platform::WORD readWord(const platform::BYTE* p) { return static_cast<platform::WORD>(p[0] | (p[1] << 8)); }

platform::DWORD readDword(const void* item, size_t offset) {
    platform::DWORD value;
    std::memcpy(&value, static_cast<const platform::BYTE*>(item) + offset, sizeof value);
    return value;
}

}  // namespace

const platform::BYTE* b_GetProvidResource(const platform::BYTE* image, size_t size, int n) {
    if (image == nullptr || n < 0) return nullptr;
    size_t at = kProvidResourceStart;
    // One step from the first record, then n more; every record stepped over and the one returned
    // must at least hold its size word inside the image.
    for (long step = 0; step <= n; ++step) {
        if (at + 2 > size) return nullptr;
        at += readWord(image + at);
    }
    if (at + 2 > size) return nullptr;
    return image + at;
}

bool lb_ItemCmp(const void* a, const void* b) {
    platform::DWORD a1 = readDword(a, 8), b1 = readDword(b, 8);
    if (a1 != b1 && a1 != 0xFFFFFFFFu && b1 != 0xFFFFFFFFu) return false;

    platform::DWORD a2 = readDword(a, 12), b2 = readDword(b, 12);
    if (a2 != b2) {
        constexpr platform::DWORD kTop = 0x80000000u, kLow = 0x7FFFFFFFu;
        bool sameTop = (a2 & kTop) == (b2 & kTop);
        bool wildcard = (a2 & kLow) == kLow || (b2 & kLow) == kLow;
        if (!sameTop || !wildcard) return false;
    }

    platform::WORD a3 = readWord(static_cast<const platform::BYTE*>(a) + 16);
    platform::WORD b3 = readWord(static_cast<const platform::BYTE*>(b) + 16);
    return a3 == b3 || a3 == 0xFFFF || b3 == 0xFFFF;
}

}  // namespace tolapi
