// Value texts and device addresses: the sizes and conversions of TolApi's data kinds, the length of
// a constant text, and device address texts of a controller type both ways.
#include "toleasy/toleasy.h"

#include "easy_client.h"
#include "text_out.h"

#include "tolapi/node_value_conversion.h"

#include <cstring>
#include <string>
#include <vector>

extern "C" {

// C entry points that check their arguments and hand the work to tolapi or to a handle's pitcher.
// The data conversions need no handle, while both address conversions run inside withPitcher.
// Return values differ: EasyStrToBinData returns what was stored and reports errors through
// status, EasyBinToStrData returns a status code, and the address calls return 1 or 0.
uint32_t EasySizeofBinData(uint16_t kind, uint16_t count) {
    return static_cast<uint32_t>(tolapi::SizeofBinData(kind, count));
}

int32_t EasyStrToBinData(const char* text, uint16_t kind, uint16_t count, void* buffer,
                         uint32_t size, int32_t* status) {
    const size_t needed = tolapi::SizeofBinData(kind, count);
    // A needed size of 0 counts as an illegal kind or count, so nothing is converted for it.
    if (text == nullptr || buffer == nullptr || needed == 0 || size < needed) {
        if (status != nullptr) *status = kTolEasyIllegalParameter;
        return 0;
    }
    platform::DWORD error = 0;
    const platform::WORD stored = tolapi::StrToBinData(text, kind, count, buffer, &error);
    if (status != nullptr) *status = static_cast<int32_t>(error);
    return stored;
}

int32_t EasyBinToStrData(const void* buffer, uint16_t kind, uint16_t count, char* text,
                         uint32_t size) {
    // No size of the input is passed, so the caller must supply at least SizeofBinData(kind,
    // count) bytes.
    if (buffer == nullptr || tolapi::SizeofBinData(kind, count) == 0)
        return kTolEasyIllegalParameter;
    std::string out;
    tolapi::BinToStrData(buffer, kind, count, out);
    return toleasy::copyText(out, text, size);
}

// Measures by converting into a scratch buffer that is then dropped. A result of 0 can mean null,
// a failed conversion or nothing stored.
uint16_t GetConstStringLenght(const char* text) {
    if (text == nullptr) return 0;
    constexpr platform::WORD kRoom = 0xFFFF;
    std::vector<uint8_t> bytes(kRoom, 0);
    platform::DWORD error = 0;
    const platform::WORD stored =
        tolapi::StrToBinData(text, tolapi::kKindString, kRoom, bytes.data(), &error);
    return error == 0 ? stored : 0;
}

int32_t EasyDevAdrToStrM(uint32_t handle, char* text, uint32_t size,
                         const tolapi::DEVADRSTR* address, int32_t nodeValue, uint16_t kind) {
    if (text == nullptr || size == 0 || address == nullptr) return 0;
    // Stays 0 unless the lambda runs and succeeds; withPitcher's own result is ignored.
    int32_t converted = 0;
    toleasy::withPitcher(handle, [&](toleasy::EasyPitcher& pitcher) {
        // At least 256 bytes, so a short caller buffer does not limit the conversion itself, only
        // the copy after it.
        std::vector<char> out(size < 256 ? 256 : size, '\0');
        tolapi::DEVADRSTR copy = *address;
        if (!pitcher.DevAdrToStr(out.data(), out.size(), &copy,
                                 static_cast<platform::DWORD>(nodeValue), kind))
            return 0;
        converted = toleasy::copyText(out.data(), text, size) == 0 ? 1 : 0;
        return 0;
    });
    return converted;
}

int32_t EasyStrToDevAdrM(uint32_t handle, const char* text, tolapi::DEVADRSTR* address,
                         int32_t nodeValue, uint16_t kind) {
    if (text == nullptr || address == nullptr) return 0;
    int32_t converted = 0;
    toleasy::withPitcher(handle, [&](toleasy::EasyPitcher& pitcher) {
        // Filled locally so that a failed conversion leaves the caller's address unchanged.
        tolapi::DEVADRSTR out{};
        if (pitcher.StrToDevAdr(text, &out, static_cast<platform::DWORD>(nodeValue), kind)) {
            *address = out;
            converted = 1;
        }
        return 0;
    });
    return converted;
}

}  // extern "C"
