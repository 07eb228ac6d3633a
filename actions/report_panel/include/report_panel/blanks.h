// Blanks as the panel's files and dialogs trim them: space, tab, CR, LF, vertical tab, form feed.
#pragma once

#include <string>
#include <string_view>

namespace report_panel {

inline bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

// `text` without its leading and trailing blanks.
inline std::string trimmed(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

}  // namespace report_panel
