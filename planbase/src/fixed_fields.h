// Texts into and out of the fixed-size text fields of the binary records: cut to the field
// without splitting a character, the rest of the field zero; read back only within the field.
#pragma once

#include <cstddef>
#include <string>

namespace planbase {

// At most fieldSize - 1 bytes of `text` and a terminator; the rest of the field is zero.
void putTextField(char* field, size_t fieldSize, const std::string& text);

inline constexpr size_t kMaxPasswordField = 32;

// At most fieldSize bytes of `text`, no terminator when it fills the field (passwords of at most
// kMaxPasswordField bytes; a larger field is left alone).
void putPasswordField(char* field, size_t fieldSize, const std::string& text);

// The text in a field: up to its first NUL, never beyond fieldSize bytes.
std::string fieldText(const char* field, size_t fieldSize);

}  // namespace planbase
