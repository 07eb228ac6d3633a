// The one formatter for the printf-style formats of the string tables. Arguments travel in a
// small typed value, so a format never reads an argument that was not passed (a missing one
// formats as 0 or empty) and a type that does not match its conversion is converted, never
// reinterpreted. Widths follow 32-bit Windows: %d, %ld and %u are 32 bits, %lld and %I64d 64.
#pragma once

#include "platform/export.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

class CORVANE_PLATFORM_EXPORT TextArg {
public:
    enum class Kind { Signed, Unsigned, Double, Text };

    template <typename T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T>, int> = 0>
    TextArg(T value) : m_kind(Kind::Signed), m_signed(value) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T> && std::is_unsigned_v<T>, int> = 0>
    TextArg(T value) : m_kind(Kind::Unsigned), m_unsigned(value) {}
    TextArg(double value) : m_kind(Kind::Double), m_double(value) {}
    TextArg(float value) : m_kind(Kind::Double), m_double(value) {}
    // Texts are referenced, not copied: they must live until the formatting call returns.
    // A null pointer formats as "(null)", as on Windows.
    TextArg(const char* text) : m_kind(Kind::Text), m_text(text ? text : "(null)") {}
    TextArg(std::string_view text) : m_kind(Kind::Text), m_text(text) {}
    TextArg(const std::string& text) : m_kind(Kind::Text), m_text(text) {}

    Kind kind() const { return m_kind; }
    // The value converted to each family of conversions.
    int64_t asSigned() const;
    uint64_t asUnsigned() const;
    double asDouble() const;
    std::string asText() const;

private:
    Kind m_kind;
    int64_t m_signed = 0;
    uint64_t m_unsigned = 0;
    double m_double = 0.0;
    std::string_view m_text;
};

// Widths and precisions are capped at this many bytes, so neither a format nor a "*" argument
// can make a huge text.
inline constexpr int kMaxFormatWidth = 4096;

// Formats `format` printf-style: flags "-+ #0", width and precision (also "*"), length
// modifiers h, hh, l, ll, I32, I64, L, z, t, j, and the conversions d i u x X o c s f F e E g G %.
// Widths and precisions count bytes; a precision on %s never splits a UTF-8 character. %c of a
// number above 127 writes that code point in UTF-8. An unknown conversion (and %n, %p) is written
// as it stands and takes no argument. Thread-safe.
CORVANE_PLATFORM_EXPORT std::string formatText(std::string_view format, const std::vector<TextArg>& args);
inline std::string formatText(std::string_view format, std::initializer_list<TextArg> args) {
    return formatText(format, std::vector<TextArg>(args));
}
inline std::string formatText(std::string_view format) { return formatText(format, std::vector<TextArg>{}); }

}  // namespace platform
