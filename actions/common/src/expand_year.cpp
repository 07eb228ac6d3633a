// Two-digit years of "yy/mm/dd" dates gain their century (see expand_year.h).
#include "actions/common/expand_year.h"

namespace actions {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::string ExpandYear(const std::string& text) {
    if (text.size() != 8) return text;
    if (text[2] != '/' || text[5] != '/') return text;
    if (!isDigit(text[0]) || !isDigit(text[1]) || !isDigit(text[4]) || !isDigit(text[7])) return text;
    if (text[3] != '0' && text[3] != '1') return text;
    if (text[6] < '0' || text[6] > '3') return text;
    return (text[0] >= '3' ? "19" : "20") + text;
}

}  // namespace actions
