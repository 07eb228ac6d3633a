// The printf-style formatter over typed arguments. Each directive is parsed here and its value,
// already converted to the width the directive asks for, goes to snprintf with a format this code
// builds itself, so snprintf never sees a type it was not promised.
#include "platform/text_format.h"

#include "platform/utf8.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace platform {

namespace {

// Walks a format string once, left to right, copying plain characters and turning each directive
// into text. For each "%", run() has parse() fill a Directive and emit() fetch the value, convert
// it and append the result. Two cursors, one in the format and one in the arguments, only move
// forward, so a "*" width or precision takes its argument before the value it applies to. Numbers
// are narrowed and then printed through a rebuilt format; characters and strings are padded here
// by hand. The TextArg conversions at the end let any kind of argument serve any directive.
enum class Width { Char, Short, Int, LongLong };

struct Directive {
    std::string flags;
    // -1 means not given, here and for precision, because 0 is a real setting: "%.0f" prints no
    // decimals and "%.0s" prints nothing.
    int width = -1;
    int precision = -1;
    bool leftAlign = false;
    Width length = Width::Int;
    char conversion = 0;
};

// Casting a double that does not fit an integer is undefined behaviour, so NaN becomes 0 and
// values out of range stop at the nearest limit.
int64_t clampToInt64(double value) {
    if (std::isnan(value)) return 0;
    // The literal rounds up to 2^63 as a double, so >= catches the first value that no longer
    // fits.
    if (value >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

uint64_t clampToUint64(double value) {
    // Negative values wrap as a signed integer would: -1.0 becomes all one bits, which "%u"
    // narrows to 4294967295. Fractions between -1 and 0, and NaN, give 0.
    if (std::isnan(value) || value <= 0.0) return value <= -1.0 ? static_cast<uint64_t>(clampToInt64(value)) : 0;
    if (value >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(value);
}

// The value as the signed type the length modifier names (two's-complement truncation).
int64_t narrowSigned(int64_t value, Width width) {
    switch (width) {
    // 200 under "%hhd" keeps its low byte 0xC8 and prints as -56.
    case Width::Char: return static_cast<int8_t>(static_cast<uint8_t>(value));
    case Width::Short: return static_cast<int16_t>(static_cast<uint16_t>(value));
    case Width::Int: return static_cast<int32_t>(static_cast<uint32_t>(value));
    case Width::LongLong: return value;
    }
    return value;
}

// Keeps the low bits only, so a signed -1 prints as 255 under "%hhu" and as 65535 under "%hu".
uint64_t narrowUnsigned(uint64_t value, Width width) {
    switch (width) {
    case Width::Char: return static_cast<uint8_t>(value);
    case Width::Short: return static_cast<uint16_t>(value);
    case Width::Int: return static_cast<uint32_t>(value);
    case Width::LongLong: return value;
    }
    return value;
}

// Gives one to four UTF-8 bytes, or an empty string for zero, surrogates and anything above
// 0x10FFFF, so no NUL or malformed sequence is output. 0x20AC takes the three-byte branch and
// becomes E2 82 AC.
std::string encodeCodePoint(uint64_t cp) {
    std::string out;
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// snprintf over a format this file built, into a string of the right size.
template <typename T>
std::string printOne(const std::string& spec, T value) {
    char small[128];
    int needed = std::snprintf(small, sizeof small, spec.c_str(), value);
    if (needed < 0) return {};
    // The count excludes the terminator: 127 characters fit the buffer, while 128 or more were cut
    // and are printed again at full size.
    if (static_cast<size_t>(needed) < sizeof small) return std::string(small, static_cast<size_t>(needed));
    std::string out(static_cast<size_t>(needed) + 1, '\0');
    std::snprintf(out.data(), out.size(), spec.c_str(), value);
    out.resize(static_cast<size_t>(needed));
    return out;
}

// Flags "0", width 8, precision 2 and suffix "f" give "%08.2f". The suffix must match the C type
// handed to printOne, since nothing checks it at run time.
std::string numericSpec(const Directive& d, const char* lengthAndConversion) {
    std::string spec = "%" + d.flags;
    if (d.leftAlign) spec += '-';
    if (d.width >= 0) spec += std::to_string(d.width);
    if (d.precision >= 0) spec += "." + std::to_string(d.precision);
    spec += lengthAndConversion;
    return spec;
}

// The width counts bytes, not characters, and never shortens the body: a two-byte character in
// width 3 gets one space.
std::string pad(std::string body, const Directive& d) {
    if (d.width < 0 || body.size() >= static_cast<size_t>(d.width)) return body;
    std::string fill(static_cast<size_t>(d.width) - body.size(), ' ');
    return d.leftAlign ? body + fill : fill + body;
}

// Holds a view and a reference, so the format and the arguments must outlive it. It serves one
// run, which moves the output away.
class Formatter {
public:
    Formatter(std::string_view format, const std::vector<TextArg>& args) : m_format(format), m_args(args) {}

    std::string run() {
        while (m_pos < m_format.size()) {
            char c = m_format[m_pos];
            if (c != '%') {
                m_out += c;
                ++m_pos;
                continue;
            }
            // The start is kept so that an unknown directive can be copied as written: for "%5y"
            // this appends "%5", and the next round copies the "y". An argument already taken by a
            // "*" stays taken.
            size_t start = m_pos++;
            Directive d;
            if (!parse(d)) {
                m_out.append(m_format.substr(start, m_pos - start));
                continue;
            }
            emit(d);
        }
        return std::move(m_out);
    }

private:
    const TextArg* nextArg() { return m_next < m_args.size() ? &m_args[m_next++] : nullptr; }

    // Digits past the limit are still skipped but no longer added, which bounds the value;
    // kMaxFormatWidth * 10 + 9 must fit an int. With no digits the result is 0, so "%.f" means
    // precision 0.
    int readNumber() {
        int value = 0;
        while (m_pos < m_format.size() && m_format[m_pos] >= '0' && m_format[m_pos] <= '9') {
            if (value <= kMaxFormatWidth) value = value * 10 + (m_format[m_pos] - '0');
            ++m_pos;
        }
        return value > kMaxFormatWidth ? kMaxFormatWidth : value;
    }

    // Limited on both sides, so parse() can negate a negative width without overflow. A missing
    // argument counts as 0.
    int starArg() {
        const TextArg* arg = nextArg();
        int64_t v = arg ? narrowSigned(arg->asSigned(), Width::Int) : 0;
        if (v > kMaxFormatWidth) return kMaxFormatWidth;
        if (v < -kMaxFormatWidth) return -kMaxFormatWidth;
        return static_cast<int>(v);
    }

    bool consume(std::string_view token) {
        if (m_format.substr(m_pos, token.size()) != token) return false;
        m_pos += token.size();
        return true;
    }

    // Reads one directive after its "%"; false when it is not a conversion this formatter knows.
    bool parse(Directive& d) {
        // A leading "0" is taken here as a flag, which is why a width must start with 1 to 9. The
        // "-" is kept apart because pad() needs it too.
        for (; m_pos < m_format.size(); ++m_pos) {
            char c = m_format[m_pos];
            if (c == '-') d.leftAlign = true;
            else if (c == '+' || c == ' ' || c == '#' || c == '0') {
                if (d.flags.find(c) == std::string::npos) d.flags += c;
            } else break;
        }
        if (consume("*")) {
            int w = starArg();
            if (w < 0) {
                // A width argument of -8 means left-aligned in 8 columns.
                d.leftAlign = true;
                w = -w;
            }
            d.width = w;
        } else if (m_pos < m_format.size() && m_format[m_pos] >= '1' && m_format[m_pos] <= '9') {
            d.width = readNumber();
        }
        if (consume(".")) {
            if (consume("*")) {
                int p = starArg();
                d.precision = p < 0 ? -1 : p;  // a negative precision is taken as none
            } else {
                d.precision = readNumber();
            }
        }
        // Longer modifiers are tried before their own prefixes, or "hhd" would match "h" and stop
        // at the second "h". "l", "z" and "t" mean 32 bits here, so "%ld" of 4294967297 prints 1.
        if (consume("hh")) d.length = Width::Char;
        else if (consume("h")) d.length = Width::Short;
        else if (consume("ll") || consume("I64") || consume("j")) d.length = Width::LongLong;
        else if (consume("l") || consume("I32") || consume("z") || consume("t") || consume("L")) d.length = Width::Int;
        if (m_pos >= m_format.size()) return false;
        char conversion = m_format[m_pos];
        static constexpr std::string_view kKnown = "diuxXocsfFeEgG%";
        if (kKnown.find(conversion) == std::string_view::npos) return false;
        // Passed only once the conversion is known; an unknown character is left for run() to copy
        // as plain text.
        ++m_pos;
        d.conversion = conversion;
        return true;
    }

    void emit(const Directive& d) {
        if (d.conversion == '%') {
            m_out += '%';
            return;
        }
        const TextArg* arg = nextArg();
        // A directive with no argument left prints 0, or empty text for "%s".
        static const TextArg kMissingNumber(0);
        static const TextArg kMissingText(std::string_view{});
        switch (d.conversion) {
        case 'd':
        case 'i':
            m_out += printOne(numericSpec(d, "lld"),
                              static_cast<long long>(narrowSigned((arg ? arg : &kMissingNumber)->asSigned(), d.length)));
            break;
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            const char suffix[] = {'l', 'l', d.conversion, '\0'};
            Directive unsignedDirective = d;
            // "+" and the space flag apply only to signed conversions, so they are dropped from a
            // copy of the directive.
            std::erase_if(unsignedDirective.flags, [](char f) { return f == '+' || f == ' '; });
            m_out += printOne(numericSpec(unsignedDirective, suffix),
                              static_cast<unsigned long long>(
                                  narrowUnsigned((arg ? arg : &kMissingNumber)->asUnsigned(), d.length)));
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G': {
            const char suffix[] = {d.conversion, '\0'};
            m_out += printOne(numericSpec(d, suffix), (arg ? arg : &kMissingNumber)->asDouble());
            break;
        }
        case 'c': {
            std::string body;
            if (arg && arg->kind() == TextArg::Kind::Text) {
                std::string text = arg->asText();
                // Takes the first whole character, not the first byte; empty text gives length 0
                // and leaves only padding.
                body = text.substr(0, utf8CharLength(text, 0));
            } else if (arg) {
                body = encodeCodePoint(narrowUnsigned(arg->asUnsigned(), Width::Int));
            }
            m_out += pad(std::move(body), d);
            break;
        }
        case 's': {
            std::string text = (arg ? arg : &kMissingText)->asText();
            // The precision is a byte limit moved back to a character boundary: a two-byte
            // character under "%.1s" prints nothing.
            if (d.precision >= 0) text.resize(utf8CutLength(text, static_cast<size_t>(d.precision)));
            m_out += pad(std::move(text), d);
            break;
        }
        default:
            break;
        }
    }

    std::string_view m_format;
    const std::vector<TextArg>& m_args;
    size_t m_pos = 0;
    size_t m_next = 0;
    std::string m_out;
};

}  // namespace

// Text is read by strtod from a terminated copy, since a view need not end in NUL: "12.9kg" gives
// 12, and text without a leading number gives 0.
int64_t TextArg::asSigned() const {
    switch (m_kind) {
    case Kind::Signed: return m_signed;
    case Kind::Unsigned: return static_cast<int64_t>(m_unsigned);
    case Kind::Double: return clampToInt64(m_double);
    case Kind::Text: return clampToInt64(std::strtod(std::string(m_text).c_str(), nullptr));
    }
    return 0;
}

uint64_t TextArg::asUnsigned() const {
    switch (m_kind) {
    case Kind::Signed: return static_cast<uint64_t>(m_signed);
    case Kind::Unsigned: return m_unsigned;
    case Kind::Double: return clampToUint64(m_double);
    case Kind::Text: return clampToUint64(std::strtod(std::string(m_text).c_str(), nullptr));
    }
    return 0;
}

double TextArg::asDouble() const {
    switch (m_kind) {
    case Kind::Signed: return static_cast<double>(m_signed);
    case Kind::Unsigned: return static_cast<double>(m_unsigned);
    case Kind::Double: return m_double;
    case Kind::Text: return std::strtod(std::string(m_text).c_str(), nullptr);
    }
    return 0.0;
}

std::string TextArg::asText() const {
    switch (m_kind) {
    case Kind::Signed: return std::to_string(m_signed);
    case Kind::Unsigned: return std::to_string(m_unsigned);
    // "%g" keeps six significant digits, so 1234567.0 under "%s" becomes 1.23457e+06.
    case Kind::Double: return printOne(std::string("%g"), m_double);
    case Kind::Text: return std::string(m_text);
    }
    return {};
}

std::string formatText(std::string_view format, const std::vector<TextArg>& args) {
    return Formatter(format, args).run();
}

}  // namespace platform
