// Texts in device words by the node's string data mode. A mode is three choices (mode - 1 as
// bits): bit 0 the byte order inside a word (clear: the low byte first, as a direct read shows),
// bit 1 the word order inside each pair of words (clear: as stored), bit 2 one character per word
// (in the word's first byte by the byte order) instead of two.
#include "tolstore/tolstore.h"


namespace tolstore {

int effectiveStringMode(int mode) {
    return mode >= kStringModeLowest && mode <= kStringModeHighest ? mode : kStringModeDefault;
}

namespace {

struct Layout {
    bool highFirst;
    bool swapWords;
    bool onePerWord;
};

Layout layoutOf(int mode) {
    const int bits = effectiveStringMode(mode) - 1;
    return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

// The byte offset of character slot `slot` of a text laid out in `words` words.
size_t byteOf(const Layout& l, size_t slot, size_t words) {
    const size_t perWord = l.onePerWord ? 1 : 2;
    size_t word = slot / perWord;
    const size_t inWord = slot % perWord;
    // Words pair up (0,1), (2,3), ...; a last unpaired word stays where it is.
    if (l.swapWords && (word ^ 1) < words) word ^= 1;
    const size_t byte = l.highFirst ? 1 - inWord : inWord;
    return word * 2 + byte;
}

std::string decode(const uint8_t* data, size_t words, int mode) {
    std::string text;
    if (data == nullptr) return text;
    const Layout l = layoutOf(mode);
    const size_t slots = words * (l.onePerWord ? 1 : 2);
    for (size_t s = 0; s < slots; ++s) {
        const uint8_t c = data[byteOf(l, s, words)];
        if (c == 0) break;
        text.push_back(static_cast<char>(c));
    }
    return text;
}

size_t encode(const std::string& text, int mode, uint8_t* out, size_t words) {
    if (out == nullptr) return 0;
    const Layout l = layoutOf(mode);
    for (size_t i = 0; i < words * 2; ++i) out[i] = 0;
    const size_t slots = words * (l.onePerWord ? 1 : 2);
    size_t stored = 0;
    for (; stored < slots && stored < text.size(); ++stored)
        out[byteOf(l, stored, words)] = static_cast<uint8_t>(text[stored]);
    return stored;
}

}  // namespace

std::string CGlobal::str_decode16(const uint8_t* data, size_t words, int mode) {
    return decode(data, words, mode);
}

size_t CGlobal::str_encode16(const std::string& text, int mode, uint8_t* out, size_t words) {
    return encode(text, mode, out, words);
}

std::string CGlobal::str_decode32(const uint8_t* data, size_t dwords, int mode) {
    return decode(data, dwords * 2, mode);
}

size_t CGlobal::str_encode32(const std::string& text, int mode, uint8_t* out, size_t dwords) {
    return encode(text, mode, out, dwords * 2);
}

}  // namespace tolstore
