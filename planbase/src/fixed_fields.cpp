// Fixed text fields of the binary records.
#include "fixed_fields.h"

#include "tolapi/mbcs.h"

#include <cstring>

namespace planbase {

void putTextField(char* field, size_t fieldSize, const std::string& text) {
    if (fieldSize == 0) return;
    std::memset(field, 0, fieldSize);
    tolapi::MbsCopyN(field, text.c_str(), static_cast<int>(fieldSize - 1));
}

void putPasswordField(char* field, size_t fieldSize, const std::string& text) {
    // Passwords are short fields; a cut copy with room for the terminator is built first.
    char cut[kMaxPasswordField + 1] = {};
    if (fieldSize == 0 || fieldSize > kMaxPasswordField) return;
    tolapi::MbsCopyN(cut, text.c_str(), static_cast<int>(fieldSize));
    std::memcpy(field, cut, fieldSize);
}

std::string fieldText(const char* field, size_t fieldSize) {
    return std::string(field, strnlen(field, fieldSize));
}

}  // namespace planbase
