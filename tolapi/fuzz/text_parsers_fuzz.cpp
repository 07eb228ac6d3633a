// Fuzz entry point for the text readers of TolApi: device values per data kind, IP addresses and
// names. The first two bytes choose the kind and count, the rest is the text. Guard bytes around
// every output catch a write past its end; integer kinds must print back to what they read.
#include "tolapi/name_helpers.h"
#include "tolapi/node_address.h"
#include "tolapi/node_value_conversion.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr platform::WORD kKinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 513, 13, 0x0102};
constexpr uint8_t kGuard = 0xA5;

void check(bool condition) {
    if (!condition) std::abort();
}

void fuzzValues(const std::string& text, platform::WORD kind, platform::WORD count) {
    size_t size = tolapi::SizeofBinData(kind, count);
    std::vector<uint8_t> out(size + 16, kGuard);
    platform::DWORD error = 0;
    platform::WORD stored = tolapi::StrToBinData(text.c_str(), kind, count, out.data(), &error);
    for (size_t i = size; i < out.size(); ++i) check(out[i] == kGuard);
    check(stored <= count);
    check(error == 0 || error == tolapi::kErrInputValue);

    std::string printed;
    platform::WORD shown = tolapi::BinToStrData(out.data(), kind, count, printed);
    check(shown == 0 || shown == count);
    bool integerKind = kind != 10 && kind != 11 && kind != 12 && shown == count;
    if (error == 0 && integerKind) {
        std::vector<uint8_t> again(size + 16, kGuard);
        platform::DWORD error2 = 0;
        tolapi::StrToBinData(printed.c_str(), kind, count, again.data(), &error2);
        check(error2 == 0);
        check(std::memcmp(out.data(), again.data(), size) == 0);
    }
}

void fuzzAddress(const std::string& text, platform::DWORD flags) {
    platform::DWORD address = 0;
    tolapi::SystemErrorCode code = tolapi::wd_ToIPAdr(text.c_str(), &address, flags);
    if (code != 0) return;
    // What was accepted prints back to a text that reads as the same address.
    char printed[tolapi::kIpTextSize + 4];
    std::memset(printed, kGuard, sizeof printed);
    tolapi::wd_ToIPStr(address, printed, tolapi::kIpTextSize);
    for (size_t i = tolapi::kIpTextSize; i < sizeof printed; ++i) check(static_cast<uint8_t>(printed[i]) == kGuard);
    platform::DWORD back = 0;
    check(tolapi::wd_ToIPAdr(printed, &back, flags | tolapi::kIpAllowEmpty) == 0);
    check(back == address);
}

void fuzzNames(const std::string& text) {
    char name[tolapi::kNameBufferSize + 4];
    std::memset(name, kGuard, sizeof name);
    const char* end = text.c_str() + text.size();
    const char* rest = tolapi::wd_GetName(name, tolapi::kNameBufferSize, text.c_str());
    check(rest >= text.c_str() && rest <= end && std::strlen(name) <= tolapi::kMaxNameBytes);
    rest = tolapi::wd_GetDevName(name, tolapi::kNameBufferSize, text.c_str());
    check(rest >= text.c_str() && rest <= end);
    rest = tolapi::wd_GetNameAndChange(name, tolapi::kNameBufferSize, text.c_str());
    check(rest >= text.c_str() && rest <= end && (*rest == '\0' || *rest == '\t'));
    for (size_t i = tolapi::kNameBufferSize; i < sizeof name; ++i) check(static_cast<uint8_t>(name[i]) == kGuard);
    // A name that passes the check is read whole.
    if (tolapi::wd_NameCheck(text.c_str()) == 0) {
        check(*tolapi::wd_GetName(name, tolapi::kNameBufferSize, text.c_str()) == '\0');
    }
    check(tolapi::wd_SkipName(text.c_str()) <= end && tolapi::wd_SkipDevName(text.c_str()) <= end);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    platform::WORD kind = kKinds[data[0] % (sizeof kKinds / sizeof kKinds[0])];
    platform::WORD count = static_cast<platform::WORD>(data[1] % 40);
    // The text ends at the first zero byte, as a C text would.
    std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    text = text.c_str();
    fuzzValues(text, kind, count);
    fuzzAddress(text, data[0] & 0x0F);
    fuzzNames(text);
    return 0;
}
