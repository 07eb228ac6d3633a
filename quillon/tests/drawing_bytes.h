// Builders of the drawing-software project's symbol data for tests: a variable file (head and
// records) and screen-definition records in their two forms.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace quillon_test {

using Bytes = std::vector<uint8_t>;

inline void putWord(Bytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void putDword(Bytes& out, uint32_t value) {
    putWord(out, static_cast<uint16_t>(value & 0xFFFF));
    putWord(out, static_cast<uint16_t>(value >> 16));
}

// The 74-byte head with `date` at 10 and `signature` at 16.
inline Bytes qmrHead(uint32_t date, const char* signature = "SLX Symbol File") {
    Bytes head(74, 0);
    for (int i = 0; i < 4; ++i) head[10 + i] = static_cast<uint8_t>(date >> (8 * i));
    std::memcpy(head.data() + 16, signature, std::strlen(signature));
    return head;
}

// One record: the mark, `type` (0x82, 0xD2, 0x52 carry `index`), the name and its terminator.
inline void qmrRecord(Bytes& out, uint8_t type, const std::string& name, int16_t index = -1) {
    out.push_back(0x80);
    out.push_back(type);
    if ((type & 0x0F) == 0x2) putWord(out, static_cast<uint16_t>(index));
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
}

// A device-symbol record of the screen definitions.
inline void screenDevice(Bytes& out, uint16_t type, const std::string& name, uint16_t code, uint16_t address,
                         uint16_t references) {
    out.insert(out.end(), {0x7F, 0x41, 0x00});
    putWord(out, type);
    putWord(out, 0);
    std::string field = name;
    field.resize(21, '\0');
    out.insert(out.end(), field.begin(), field.end());
    putWord(out, code);
    putWord(out, address);
    putWord(out, references);
    for (uint16_t i = 0; i < references; ++i) putDword(out, 0x00010000u + i);
}

// A device-symbol record of a skipped type (2 to 4): 31 bytes after the type.
inline void screenSkipped(Bytes& out, uint16_t type) {
    out.insert(out.end(), {0x7F, 0x41, 0x00});
    putWord(out, type);
    out.insert(out.end(), 31, 0x11);
}

// A record of the other form: 30 bytes from its form byte, then the references.
inline void screenOther(Bytes& out, uint16_t references) {
    out.insert(out.end(), {0x7F, 0x41, 0x05});
    out.insert(out.end(), 29, 0x22);
    putWord(out, references);
    for (uint16_t i = 0; i < references; ++i) putDword(out, i);
}

}  // namespace quillon_test
