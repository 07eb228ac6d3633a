// The one CSV dialect of TolEasy's packed texts and CSV words: fields joined by ","; a field that
// holds ",", a double quote, CR or LF, begins or ends with a blank, or is empty is written in
// double quotes with its quotes doubled. The reader takes any such line, and plain
// comma-separated lines as well (a trailing CR LF after the last unquoted field is dropped).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace toleasy::csv {

// `text` as one field.
std::string quoteField(std::string_view text);

// Reads fields one by one from a text. An empty text holds no field; "a," holds "a" and "".
class FieldReader {
public:
    explicit FieldReader(std::string_view text) : m_text(text), m_done(text.empty()) {}
    // True when no field is left.
    bool atEnd() const { return m_done; }
    // The next field, or nothing at the end.
    std::optional<std::string> next();
    // The same without a copy: a plain field is viewed in the text, a quoted one is unquoted into
    // `scratch` and viewed there (valid until `scratch` changes).
    std::optional<std::string_view> nextView(std::string& scratch);
    // The same field's bytes written to `out` (room for what is left of the text), for a reader
    // that hands many fields at once: the field's length, or nothing at the end.
    std::optional<size_t> nextInto(char* out);
    // Bytes consumed so far (the start of the next field).
    size_t position() const { return m_pos; }

private:
    std::string_view m_text;
    size_t m_pos = 0;
    bool m_done;
};

// The fields of a text without any double quote, read as FieldReader reads them, written side by
// side into `out` (room for the text's length), field i ending at `ends[i]`: at most `count`
// fields; the number read (fewer when the text holds fewer).
size_t splitUnquoted(std::string_view text, size_t count, char* out, uint32_t* ends);

// A decimal integer written as text (blanks around it allowed) within [low, high].
std::optional<long long> parseInteger(std::string_view text, long long low, long long high);

}  // namespace toleasy::csv
