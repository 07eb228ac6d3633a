// The CSV dialect's writer and reader. The reader never reads past the text it was given.
#include "csv_dialect.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace toleasy::csv {

namespace {

// Writes text as comma-separated fields and reads it back. The writer quotes a field when its
// content calls for it and doubles the quotes inside. The reader's nextView and nextInto apply the
// same rules and advance the same position and end flag, so calls to them can be mixed, and next
// copies what nextView finds. splitUnquoted gives the same fields in one pass without a reader,
// but it treats every comma as a separator, so its caller must first rule out double quotes.
// parseInteger works on a field already read.
bool needsQuotes(std::string_view text) {
    if (text.empty()) return true;
    if (text.front() == ' ' || text.back() == ' ' || text.front() == '\t' || text.back() == '\t')
        return true;
    return text.find_first_of(",\"\r\n") != std::string_view::npos;
}

}  // namespace

std::string quoteField(std::string_view text) {
    if (!needsQuotes(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        // The quote is added once here and once below, so a"b is written as "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::optional<std::string> FieldReader::next() {
    std::string scratch;
    const std::optional<std::string_view> field = nextView(scratch);
    if (!field) return std::nullopt;
    return std::string(*field);
}

std::optional<std::string_view> FieldReader::nextView(std::string& scratch) {
    if (m_done) return std::nullopt;
    std::string_view field;
    size_t i = m_pos;
    const size_t n = m_text.size();
    // A quote opens a quoted field only as the first byte; in a field such as a"b it is ordinary
    // text. Without a closing quote the field runs to the end of the text.
    if (i < n && m_text[i] == '"') {
        scratch.clear();
        ++i;
        while (i < n) {
            if (m_text[i] == '"') {
                if (i + 1 < n && m_text[i + 1] == '"') {
                    scratch += '"';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            scratch += m_text[i++];
        }
        // Anything after the closing quote up to the separator belongs to no field.
        while (i < n && m_text[i] != ',') ++i;
        field = scratch;
    } else {
        const size_t comma = m_text.find(',', i);
        const size_t end = comma == std::string_view::npos ? n : comma;
        field = m_text.substr(i, end - i);
        i = end;
        // Only the last field loses its trailing line breaks; one before a comma is kept as data.
        if (comma == std::string_view::npos) {
            while (!field.empty() && (field.back() == '\n' || field.back() == '\r'))
                field.remove_suffix(1);
        }
    }
    // After "a," the position equals the text's length, yet one empty field is still due. That is
    // why m_done is set only when a field ends without a separator.
    if (i < n && m_text[i] == ',') {
        m_pos = i + 1;
    } else {
        m_pos = n;
        m_done = true;
    }
    return field;
}

// Each byte written uses up at least one byte of the text, so the output never outgrows what was
// left. No terminating zero is written.
std::optional<size_t> FieldReader::nextInto(char* out) {
    if (m_done) return std::nullopt;
    const char* const text = m_text.data();
    const size_t n = m_text.size();
    size_t i = m_pos;
    size_t length = 0;
    if (i < n && text[i] == '"') {
        ++i;
        while (i < n) {
            const char c = text[i];
            if (c == '"') {
                if (i + 1 < n && text[i + 1] == '"') {
                    out[length++] = '"';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            out[length++] = c;
            ++i;
        }
        while (i < n && text[i] != ',') ++i;
    } else {
        const size_t start = i;
        const void* comma = std::memchr(text + i, ',', n - i);
        i = comma == nullptr ? n : static_cast<size_t>(static_cast<const char*>(comma) - text);
        length = i - start;
        std::memcpy(out, text + start, length);
        if (i == n) {
            while (length > 0 && (out[length - 1] == '\n' || out[length - 1] == '\r')) --length;
        }
    }
    if (i < n) {  // at a separator
        m_pos = i + 1;
    } else {
        m_pos = n;
        m_done = true;
    }
    return length;
}

namespace {

// Bit k set for a comma at text[base + k], for the 64 bytes from `base` (within `n`).
uint64_t commasFrom(const char* text, size_t base, size_t n) {
    uint64_t mask = 0;
    size_t k = 0;
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(',');
    // Only whole 16-byte blocks inside the text are loaded. With 40 bytes left, two loads cover 32
    // and the loop below takes the other 8.
    for (; k < 64 && base + k + 16 <= n; k += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + base + k));
        const auto hits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, comma)));
        mask |= uint64_t{hits} << k;
    }
#endif
    for (; k < 64 && base + k < n; ++k) {
        if (text[base + k] == ',') mask |= uint64_t{1} << k;
    }
    return mask;
}

}  // namespace

size_t splitUnquoted(std::string_view text, size_t count, char* out, uint32_t* ends) {
    const char* const bytes = text.data();
    const size_t n = text.size();
    if (n == 0) return 0;  // no field at all
    size_t base = 0;
    uint64_t commas = commasFrom(bytes, 0, n);
    size_t start = 0;
    uint32_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        // Skips windows without a comma. If the mask is still zero afterwards, no comma is left
        // and the current field is the last.
        while (commas == 0 && base + 64 < n) {
            base += 64;
            commas = commasFrom(bytes, base, n);
        }
        const bool last = commas == 0;
        const size_t end = last ? n : base + static_cast<size_t>(__builtin_ctzll(commas));
        // Clears the lowest set bit, the comma just used; a zero mask stays zero.
        commas &= commas - 1;
        size_t length = end - start;
        if (last) {
            while (length > 0 && (bytes[start + length - 1] == '\n' || bytes[start + length - 1] == '\r'))
                --length;
        }
        std::memcpy(out + at, bytes + start, length);
        at += static_cast<uint32_t>(length);
        // For "a,bc" followed by CR LF, the ends are 1 and 3 and the result is 2.
        ends[i] = at;
        if (last) return i + 1;
        start = end + 1;
    }
    return count;
}

std::optional<long long> parseInteger(std::string_view text, long long low, long long high) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // from_chars accepts a minus sign but no plus sign.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used, so "12x" is refused, as is a number too big for long long.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    if (value < low || value > high) return std::nullopt;
    return value;
}

}  // namespace toleasy::csv
