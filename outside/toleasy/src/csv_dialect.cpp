// The CSV dialect's writer and reader. The reader never reads past the text it was given.
#include "csv_dialect.h"

#include <charconv>

namespace toleasy::csv {

namespace {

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
        if (comma == std::string_view::npos) {
            while (!field.empty() && (field.back() == '\n' || field.back() == '\r'))
                field.remove_suffix(1);
        }
    }
    if (i < n && m_text[i] == ',') {
        m_pos = i + 1;
    } else {
        m_pos = n;
        m_done = true;
    }
    return field;
}

std::optional<long long> parseInteger(std::string_view text, long long low, long long high) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    if (value < low || value > high) return std::nullopt;
    return value;
}

}  // namespace toleasy::csv
