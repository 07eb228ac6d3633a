// The fields of a script command's argument text, taken one after the other from the front.
#pragma once

#include <string>

namespace setup {

enum class FieldError {
    None,
    MissingQuote,  // a quoted field without its closing quote
    MissingTab,    // an unquoted field that runs to the end with no blank or tab behind it
};

class ScriptFields {
public:
    explicit ScriptFields(std::string text) : m_text(std::move(text)) {}

    // Takes the next field. A field that begins with a double quote runs to the next double quote
    // and may hold blanks (the quotes are not part of it); another runs to the next blank or tab.
    // Blanks and tabs behind the field are skipped. With `reportErrors`, a field that reaches the
    // end of the text without its closing quote, or without a blank or tab behind it, gives false
    // and sets error(); without, such a field is the whole rest (after an opening quote).
    bool next(std::string& field, bool reportErrors);

    // Looks at the next field (reporting errors) without taking it: the code of an operator field
    // ("=", "<=", "<", ">=", ">"), taken when it is one; 0 and nothing taken otherwise.
    int takeOperator();

    // The rest of the text as it stands.
    std::string rest() const { return m_text.substr(m_position); }
    bool atEnd() const { return m_position >= m_text.size(); }
    FieldError error() const { return m_error; }

private:
    void skipBlanks();

    std::string m_text;
    size_t m_position = 0;
    FieldError m_error = FieldError::None;
};

}  // namespace setup
