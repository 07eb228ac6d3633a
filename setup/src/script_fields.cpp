// Field parsing of script arguments. UTF-8 never has a quote, blank or tab byte inside a
// multi-byte character, so stepping byte by byte steps over such characters whole.
#include "setup/script_fields.h"

#include "setup/script_keywords.h"

namespace setup {

void ScriptFields::skipBlanks() {
    while (m_position < m_text.size() && (m_text[m_position] == ' ' || m_text[m_position] == '\t'))
        ++m_position;
}

// Takes one field and the blanks behind it. With reportErrors, a bare field needs a blank after
// it: "abc" at the end of the text fails with MissingTab, while a quoted "abc" passes. Without
// reportErrors the remaining text is taken as the field. On failure the field is empty and the
// position has not moved.
bool ScriptFields::next(std::string& field, bool reportErrors) {
    m_error = FieldError::None;
    field.clear();
    if (m_position < m_text.size() && m_text[m_position] == '"') {
        const size_t begin = m_position + 1;
        const size_t close = m_text.find('"', begin);
        if (close == std::string::npos) {
            if (reportErrors) {
                m_error = FieldError::MissingQuote;
                return false;
            }
            field = m_text.substr(begin);
            m_position = m_text.size();
            return true;
        }
        field = m_text.substr(begin, close - begin);
        m_position = close + 1;
        skipBlanks();
        return true;
    }
    const size_t end = m_text.find_first_of(" \t", m_position);
    if (end == std::string::npos) {
        if (reportErrors) {
            m_error = FieldError::MissingTab;
            return false;
        }
        field = m_text.substr(m_position);
        m_position = m_text.size();
        return true;
    }
    field = m_text.substr(m_position, end - m_position);
    m_position = end;
    skipBlanks();
    return true;
}

// Returns the operator's code, or 0 with the position put back, so that the caller's next call
// reads the same word as an ordinary field.
int ScriptFields::takeOperator() {
    const size_t saved = m_position;
    std::string field;
    if (!next(field, true)) {
        m_position = saved;
        m_error = FieldError::None;
        return 0;
    }
    const int code = lookupKeyword(field).code;
    if (isOperator(code)) return code;
    m_position = saved;
    return 0;
}

}  // namespace setup
