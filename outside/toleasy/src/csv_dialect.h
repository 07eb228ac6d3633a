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
    // Bytes consumed so far (the start of the next field).
    size_t position() const { return m_pos; }

private:
    std::string_view m_text;
    size_t m_pos = 0;
    bool m_done;
};

// A decimal integer written as text (blanks around it allowed) within [low, high].
std::optional<long long> parseInteger(std::string_view text, long long low, long long high);

}  // namespace toleasy::csv
