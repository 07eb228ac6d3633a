// Device texts of one controller type: "<station>/" on machine-mode types, the device name, the
// address in the device's style (decimal or hexadecimal) and, for a bit of a word device, ".<bit>".
#include "laddertab/device_text.h"

#include "laddertab/laddertab.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

namespace outside::laddertab {

namespace {

// Converts between device texts and packed addresses, using only the table passed in and keeping
// no state. Parsing picks the section for the code type, takes off any station, then tries each
// device whose name begins the text until one accepts the rest as its address. Formatting runs the
// other way in two steps: formattingEntry finds the device from the code, and formatDeviceTextInto
// checks the address against it and writes the text. They are separate so that a caller can keep
// the entry over many addresses of one device.
constexpr size_t kMaxDeviceText = LTAB_DEVTEXT_SIZE - 1;
constexpr size_t kMaxAddressDigits = 10;

const std::vector<DeviceEntry>* sectionFor(const ControllerTable& table, int codeType) {
    if (codeType == LTAB_CODE_BIT) return &table.bitDevices;
    if (codeType == LTAB_CODE_WORD) return &table.wordDevices;
    return nullptr;
}

// Word devices follow the bit devices and their "ENDBD" mark in the table block, hence the extra
// 1: with 3 bit devices, the first word device has index 4.
int blockIndex(const ControllerTable& table, int codeType, size_t i) {
    return static_cast<int>(codeType == LTAB_CODE_BIT ? i : table.bitDevices.size() + 1 + i);
}

// The bit section can also hold entries with a word device type; only those take a ".<bit>" part.
bool bitOfWord(const DeviceEntry& e, int codeType) {
    return codeType == LTAB_CODE_BIT && !isBitDeviceType(e.deviceType);
}

unsigned bitWidth(const DeviceEntry& e) {
    return e.is32Bit() ? 32 : 16;
}

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Only the text is folded to capitals, so a name matches only if the table holds it in capitals.
// The folding is plain ASCII and independent of the locale.
bool startsWithName(std::string_view text, const std::string& name) {
    if (text.size() < name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (upper(text[i]) != name[i]) return false;
    return true;
}

int digitValue(char c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (hex) {
        c = upper(c);
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    }
    return -1;
}

// The address (and bit) after the device name; false when the tail is not one of this device.
bool parseTail(const DeviceEntry& e, int codeType, std::string_view tail, uint32_t& value,
               unsigned& bit) {
    std::string_view digits = tail;
    bit = 0;
    if (bitOfWord(e, codeType)) {
        size_t dot = tail.find('.');
        // Without a dot the bit stays 0, so "D100" as a bit access means the same as "D100.0". For
        // other devices a dot stays among the digits and fails there.
        if (dot != std::string_view::npos) {
            std::string_view bitText = tail.substr(dot + 1);
            if (bitText.empty() || bitText.size() > 2) return false;
            for (char c : bitText) {
                if (c < '0' || c > '9') return false;
                bit = bit * 10 + static_cast<unsigned>(c - '0');
            }
            // "D100.16" is refused for a 16-bit device but accepted for a 32-bit one.
            if (bit >= bitWidth(e)) return false;
            digits = tail.substr(0, dot);
        }
    }
    // Ten digits, even hexadecimal ones, need at most 40 bits, so the sum below cannot overflow.
    // Leading zeros count towards the ten.
    if (digits.empty() || digits.size() > kMaxAddressDigits) return false;
    uint64_t v = 0;
    for (char c : digits) {
        int d = digitValue(c, e.hexAddress());
        if (d < 0) return false;
        v = v * (e.hexAddress() ? 16 : 10) + static_cast<unsigned>(d);
    }
    // Compared before narrowing, so that 4294967296 is out of range instead of passing as 0.
    if (v < e.lowest || v > e.highest) return false;
    value = static_cast<uint32_t>(v);
    return true;
}

// Entries whose name begins the text, longest name first (table order among equals).
std::vector<size_t> nameCandidates(const std::vector<DeviceEntry>& devices, std::string_view text) {
    std::vector<size_t> found;
    for (size_t i = 0; i < devices.size(); ++i)
        if (startsWithName(text, devices[i].name)) found.push_back(i);
    // Names can overlap: with hexadecimal devices "D" and "DA", the text "DA0" is read as address
    // 0 of "DA" before address A0 of "D" is tried.
    std::stable_sort(found.begin(), found.end(), [&](size_t a, size_t b) {
        return devices[a].name.size() > devices[b].name.size();
    });
    return found;
}

// Splits off "NN/" on machine-mode types; false when it is missing or out of range.
bool takeStation(const ControllerTable& table, std::string_view& text, unsigned& station) {
    station = 0;
    if (!table.machineMode) return true;
    // Exactly two digits are needed: "01/LS0000" gives station 1 and leaves "LS0000", while
    // "1/LS0000" fails.
    if (text.size() < 3 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9' ||
        text[2] != '/')
        return false;
    station = static_cast<unsigned>((text[0] - '0') * 10 + (text[1] - '0'));
    text.remove_prefix(3);
    return station >= table.minStation && station <= table.maxStation;
}

}  // namespace

std::optional<ParsedDevice> parseDeviceText(const ControllerTable& table, std::string_view text,
                                            int codeType) {
    const auto* devices = sectionFor(table, codeType);
    if (!devices || text.size() > kMaxDeviceText) return std::nullopt;
    unsigned station = 0;
    if (!takeStation(table, text, station)) return std::nullopt;
    // A name that fits but whose tail fails is no error yet; a shorter name may still take the
    // text.
    for (size_t i : nameCandidates(*devices, text)) {
        const DeviceEntry& e = (*devices)[i];
        uint32_t value = 0;
        unsigned bit = 0;
        if (!parseTail(e, codeType, text.substr(e.name.size()), value, bit)) continue;
        ParsedDevice parsed;
        parsed.address.code = static_cast<uint16_t>(e.code() | bit);
        // Station 1 with address 5 packs to 1024 + 5 = 1029. On machine-mode types this relies on
        // the device's highest address being at most 1023, or it would run into the station bits.
        parsed.address.address = static_cast<uint16_t>((station << LTAB_STATION_SHIFT) | value);
        parsed.entryIndex = blockIndex(table, codeType, i);
        return parsed;
    }
    return std::nullopt;
}

const DeviceEntry* formattingEntry(const ControllerTable& table, uint16_t code, int codeType) {
    const auto* devices = sectionFor(table, codeType);
    if (!devices) return nullptr;
    // Code 0xA823 splits into class 0xA8, sub-code 1 and bit 3. The bit plays no part in the
    // choice, so one entry serves all codes that agree in the mask 0xFEE0.
    const unsigned deviceClass = (code >> 8) & 0xFE;  // the lowest class bit is ignored
    const unsigned subCode = (code >> 5) & 7;
    // The first match in table order wins. A negative sub-code becomes a huge unsigned number here
    // and matches nothing.
    for (const auto& e : *devices)
        if (e.deviceClass == deviceClass && static_cast<unsigned>(e.subCode) == subCode) return &e;
    return nullptr;
}

// The entry must come from the same table and code type. `out` is written only once the whole text
// is known to fit, so a result of -1 leaves it untouched.
int formatDeviceTextInto(const ControllerTable& table, const DeviceEntry& e, const DEVADRSTR& address,
                         int codeType, char* out, size_t size) {
    const unsigned bit = address.code & 0x1F;
    const bool withBit = bitOfWord(e, codeType);
    // A bit number on a device that takes none is refused, not dropped, as the text would then
    // name another address.
    if (withBit ? bit >= bitWidth(e) : bit != 0) return -1;
    unsigned station = 0;
    uint32_t value = address.address;
    if (table.machineMode) {
        station = value >> LTAB_STATION_SHIFT;
        value &= LTAB_STATION_ADDRESS_MASK;
        if (station < table.minStation || station > table.maxStation) return -1;
    }
    if (value < e.lowest || value > e.highest) return -1;
    // "[%02u/]<name>%u" or "%X", then ".%u" for a bit; made without printf (a backup names every
    // value it writes). The longest text: a station of up to 5 digits and "/", a name of at most
    // 16 letters (table files give at most 5), 10 digits, "." and 2.
    char text[8 + 16 + 16];
    if (e.name.size() > 16) return -1;
    char* at = text;
    char* const end = text + sizeof text;
    if (table.machineMode) {
        // to_chars does not pad, and takeStation reads back only two-digit stations.
        if (station < 10) *at++ = '0';
        at = std::to_chars(at, end, station).ptr;
        *at++ = '/';
    }
    at = std::copy(e.name.begin(), e.name.end(), at);
    char* digits = at;
    at = std::to_chars(at, end, value, e.hexAddress() ? 16 : 10).ptr;
    // to_chars writes hexadecimal letters in lower case. Only the address digits are raised; the
    // name stays as the table has it.
    if (e.hexAddress())
        for (char* c = digits; c != at; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    if (withBit) {
        *at++ = '.';
        at = std::to_chars(at, end, bit).ptr;
    }
    const size_t length = static_cast<size_t>(at - text);
    // An equal length is refused too, because the terminator needs a byte: 32 bytes hold 31
    // characters.
    if (length >= size) return -1;
    std::memcpy(out, text, length);
    out[length] = '\0';
    return static_cast<int>(length);
}

std::optional<std::string> formatDeviceText(const ControllerTable& table, const DEVADRSTR& address,
                                            int codeType) {
    const DeviceEntry* e = formattingEntry(table, address.code, codeType);
    if (!e) return std::nullopt;
    char text[kMaxDeviceText + 16];
    const int length = formatDeviceTextInto(table, *e, address, codeType, text, sizeof text);
    if (length < 0) return std::nullopt;
    return std::string(text, static_cast<size_t>(length));
}

std::optional<size_t> deviceNameLength(const ControllerTable& table, std::string_view text,
                                       int codeType) {
    const auto* devices = sectionFor(table, codeType);
    if (!devices) return std::nullopt;
    // A longer text is cut here, where parseDeviceText would refuse it.
    text = text.substr(0, std::min(text.size(), kMaxDeviceText));
    auto candidates = nameCandidates(*devices, text);
    if (candidates.empty()) return std::nullopt;
    for (size_t i : candidates) {
        uint32_t value = 0;
        unsigned bit = 0;
        const DeviceEntry& e = (*devices)[i];
        if (parseTail(e, codeType, text.substr(e.name.size()), value, bit)) return e.name.size();
    }
    // No name had a valid address behind it, as with a bare "D", so the longest matching name is
    // the answer.
    return (*devices)[candidates.front()].name.size();
}

std::vector<std::string> deviceNames(const ControllerTable& table, int codeType) {
    std::vector<std::string> names;
    if (const auto* devices = sectionFor(table, codeType))
        for (const auto& e : *devices) names.push_back(e.name);
    return names;
}

uint32_t bitContinuity(const DEVADRSTR& address, uint8_t deviceType, bool bitAccess) {
    if (!bitAccess) return 0;
    // Plain bit devices lie sixteen to a word, address 0 at bit 0 of the first word.
    if (isBitDeviceType(deviceType)) return 16 - (cutStation(address.address) % 16);
    // No table is at hand, so the width comes from the top sub-code bit. Bit 3 leaves 13 of 16
    // bits or 29 of 32.
    const unsigned width = (address.code & 0x80) ? 32 : 16;
    const unsigned bit = address.code & 0x1F;
    // A bit beyond the width gives 0, as the unsigned subtraction would wrap.
    return bit < width ? width - bit : 0;
}

uint32_t cutStation(uint32_t wordAddress) {
    return wordAddress & LTAB_STATION_ADDRESS_MASK;
}

}  // namespace outside::laddertab
