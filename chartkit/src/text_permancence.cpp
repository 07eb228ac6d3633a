// The tagged text form: writing elements as indented tag pairs with escaped values, and the
// tokenizer that reads them back from the stream in chunks without allocating per element.
#include "chartkit/text_permancence.h"

#include "chartkit/system_error_codes.h"
#include "text_rules.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace chartkit {
namespace {

// Turns fields into tagged lines and reads them back token by token. When saving, a field's Write
// method puts an open tag, the values and a close tag, while the group methods move m_depth, which
// sets the indent. When loading, NextToken calls ReadTag or ReadValue, which leave one token in
// m_token, m_tokenLength and m_tokenKind. LoadField, FileSign and the skip methods work on that
// shared token, so text needed later must be copied before the next call. m_givenBack and
// m_tokenUnread allow one step back, by a character and by a token.
struct Entity {
    char character;
    std::string_view name;
};

// In the order escaping tests them.
constexpr Entity kEntities[] = {
    {'<', "&lt;"},   {'>', "&gt;"},   {'&', "&amp;"}, {'\'', "&apos;"}, {'"', "&quot;"},
    {' ', "&nbsp;"}, {'\t', "&tab;"}, {',', "&#44;"}, {'\r', "&#13;"},  {'\n', "&#10;"},
};

const Entity* entityOf(char c) {
    for (const Entity& e : kEntities) {
        if (e.character == c) return &e;
    }
    return nullptr;
}

constexpr std::string_view kSignName = "FILE:SIGN";
constexpr std::string_view kTabs = "\t\t\t\t\t\t\t\t\t\t";
// Sixteen tabs: an indent of up to ten is copied as one fixed piece, only its depth counted.
constexpr char kSixteenTabs[17] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
static_assert(kTabs.size() <= 16);

// The two digits of 0 to 99.
constexpr char kDigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// value must be 0 to 99: 7 reads the pair at offset 14, which gives "07".
inline void putPair(char* out, uint32_t value) {
    std::memcpy(out, kDigitPairs + 2 * value, 2);
}
// Exactly four digits of a value below 10000.
inline void putFour(char* out, uint32_t value) {
    const uint32_t high = value / 100;
    putPair(out, high);
    putPair(out + 2, value - high * 100);
}
// A value below 10000 without leading zeros; the end.
inline char* putUpToFour(char* out, uint32_t value) {
    if (value < 100) {
        if (value < 10) {
            *out = static_cast<char>('0' + value);
            return out + 1;
        }
        putPair(out, value);
        return out + 2;
    }
    const uint32_t high = value / 100;
    const uint32_t low = value - high * 100;
    if (high < 10) {
        *out = static_cast<char>('0' + high);
        putPair(out + 1, low);
        return out + 3;
    }
    putPair(out, high);
    putPair(out + 2, low);
    return out + 4;
}

// "%u" of a value (at most ten digits), without the cost of a format string: the digits in
// groups of four, two at a time, so few divisions wait on each other. Returns the length.
inline int decimal(char* out, size_t, uint32_t value) {
    char* end;
    if (value < 10000) {
        end = putUpToFour(out, value);
    } else if (value < 100000000) {
        // 70012 gives high 7, without zeros, and then 12 as the full group "0012".
        const uint32_t high = value / 10000;
        end = putUpToFour(out, high);
        putFour(end, value - high * 10000);
        end += 4;
    } else {
        // 4294967295 splits into 42, 9496 and 7295. high is at most 42, so putUpToFour stays
        // within its range.
        const uint32_t high = value / 100000000;
        const uint32_t low = value - high * 100000000;
        const uint32_t middle = low / 10000;
        end = putUpToFour(out, high);
        putFour(end, middle);
        putFour(end + 4, low - middle * 10000);
        end += 8;
    }
    return static_cast<int>(end - out);
}

// Copies a piece of up to 16 bytes as two overlapping fixed pieces, without a call (the bytes
// read are all within the piece).
inline void copyShort(char* out, const char* in, size_t size) {
    if (size >= 8) {
        uint64_t head, tail;
        // Both pieces are read before either is written. For 11 bytes they cover 0 to 7 and 3 to
        // 10, so the overlap is written twice with the same bytes.
        std::memcpy(&head, in, 8);
        std::memcpy(&tail, in + size - 8, 8);
        std::memcpy(out, &head, 8);
        std::memcpy(out + size - 8, &tail, 8);
    } else if (size >= 4) {
        uint32_t head, tail;
        std::memcpy(&head, in, 4);
        std::memcpy(&tail, in + size - 4, 4);
        std::memcpy(out, &head, 4);
        std::memcpy(out + size - 4, &tail, 4);
    } else {
        for (size_t i = 0; i < size; ++i) out[i] = in[i];
    }
}

// The key without its ordering character.
const char* tagName(const char* key) {
    // A null or empty key has no first character to drop, so both give an empty name.
    return (key == nullptr || key[0] == '\0') ? "" : key + 1;
}

// Returns false and leaves *out alone when no digit is found, so a field keeps its earlier value.
// Other numbers are cut to 32 bits: "-1" becomes 4294967295.
bool toDWord(std::string_view value, DWORD* out) {
    uint64_t v;
    if (value.empty() || !text_rules::parseInteger(value, true, &v)) return false;
    *out = static_cast<DWORD>(v);
    return true;
}

// Gives the bit pattern of a double, not an integer: "1.5" yields 0x3FF8000000000000. Text
// beginning with 0x is taken as the bits themselves, the form WriteQWords produces.
bool toDouble(std::string_view value, uint64_t* bits) {
    size_t i = 0;
    while (i < value.size() && text_rules::isBlank(value[i])) ++i;
    value.remove_prefix(i);
    if (value.size() >= 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
        return text_rules::parseInteger(value, true, bits);
    }
    // from_chars accepts a minus sign but no plus sign.
    if (!value.empty() && value[0] == '+') value.remove_prefix(1);
    // from_chars does not follow the process locale, so "1.5" reads the same everywhere.
    double d;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), d);
    if (ec != std::errc()) return false;
    std::memcpy(bits, &d, sizeof(d));
    return true;
}

}  // namespace

// ---- writing

DWORD CTextPermancence::writeIndent() {
    for (DWORD left = m_depth; left > 0;) {
        DWORD part = left < kTabs.size() ? left : static_cast<DWORD>(kTabs.size());
        if (DWORD r = Put(kTabs.data(), part)) return r;
        left -= part;
    }
    return 0;
}

// A tag of a usual length is put in one piece: a save puts two per field.
constexpr size_t kShortTag = 120;

DWORD CTextPermancence::WriteOpenTag(const char* key) {
    const char* name = tagName(key);
    size_t length = std::strlen(name);
    // The buffer is sized for the largest case this test lets through: 10 tabs, 120 name bytes and
    // the two brackets. Put gets an explicit length, so no terminator is needed. Deeper or longer
    // tags take the piecewise path below with the same output.
    if (m_depth <= kTabs.size() && length <= kShortTag) {
        char tag[kTabs.size() + kShortTag + 2];
        std::memcpy(tag, kTabs.data(), m_depth);
        tag[m_depth] = '<';
        std::memcpy(tag + m_depth + 1, name, length);
        tag[m_depth + 1 + length] = '>';
        return Put(tag, static_cast<DWORD>(m_depth + length + 2));
    }
    if (DWORD r = writeIndent()) return r;
    if (DWORD r = Put("<")) return r;
    if (DWORD r = Put(name, static_cast<DWORD>(length))) return r;
    return Put(">");
}

// Writes no indent, because after values the tag stays on their line.
DWORD CTextPermancence::WriteCloseTag(const char* key) {
    const char* name = tagName(key);
    size_t length = std::strlen(name);
    if (length <= kShortTag) {
        char tag[kShortTag + 5];
        tag[0] = '<';
        tag[1] = '/';
        std::memcpy(tag + 2, name, length);
        std::memcpy(tag + 2 + length, ">\r\n", 3);
        return Put(tag, static_cast<DWORD>(length + 5));
    }
    if (DWORD r = Put("</")) return r;
    if (DWORD r = Put(name, static_cast<DWORD>(length))) return r;
    return Put(">\r\n");
}

// Puts unchanged runs whole: "a<b" goes out as "a", "&lt;" and "b". Escaping blanks and commas
// keeps ReadValue from trimming or splitting the text.
DWORD CTextPermancence::WriteEscaped(const char* text, size_t length) {
    // Bytes of UTF-8 multi-byte characters are never entity characters, so they pass unchanged.
    size_t plain = 0;
    for (size_t i = 0; i < length; ++i) {
        const Entity* e = entityOf(text[i]);
        if (e == nullptr) continue;
        if (DWORD r = Put(text + plain, static_cast<DWORD>(i - plain))) return r;
        if (DWORD r = Put(e->name.data(), static_cast<DWORD>(e->name.size()))) return r;
        plain = i + 1;
    }
    return Put(text + plain, static_cast<DWORD>(length - plain));
}

// The longest number a value format writes ("0x" and 16 hex digits, or 20 decimal digits).
constexpr size_t kLongestNumber = 20;
// An element of up to kInPlaceValues values and a name of up to kShortTag characters is written
// in place in the archive's buffer, in one piece, within this room: the indent (copied as 16
// bytes), "<name>", the values with commas, "</name>" and CR LF.
constexpr size_t kInPlaceValues = 12;
// Upper bound of the bytes written in place; each value has one byte beyond kLongestNumber for its
// comma.
constexpr size_t kInPlaceElement = 16 + 1 + kShortTag + 1 +
                                   kInPlaceValues * (kLongestNumber + 1) + 2 + kShortTag + 3;

// format(i, out, size) writes value i and returns its length without a NUL. An empty array writes
// no element at all. The in-place path and the piecewise path produce the same text.
template <class Format>
DWORD CTextPermancence::writeValues(const char* key, DWORD count, Format format) {
    if (count == 0) return 0;
    const char* name = tagName(key);
    if (m_depth <= kTabs.size() && count <= kInPlaceValues) {
        DWORD error = 0;
        // A null result with error still 0 is no failure: the piecewise path takes over. A set
        // error ends the write.
        if (BYTE* place = Reserve(static_cast<DWORD>(kInPlaceElement), &error)) {
            char* out = reinterpret_cast<char*>(place);
            // Copies 16 bytes whatever the depth, so the size is constant. Tabs beyond m_depth are
            // overwritten by the element or lie past the length given to Written.
            std::memcpy(out, kSixteenTabs, 16);
            out += m_depth;
            *out++ = '<';
            const size_t length = std::strlen(name);
            // With a longer name nothing has been reported through Written yet, so the room is
            // left unused and the element is written from its start below.
            if (length <= kShortTag) {
                auto putName = [&] {
                    if (length <= 16)
                        copyShort(out, name, length);
                    else
                        std::memcpy(out, name, length);
                    out += length;
                };
                putName();
                *out++ = '>';
                for (DWORD i = 0; i < count; ++i) {
                    if (i > 0) *out++ = ',';
                    // The NUL that snprintf adds lands at the new out and is overwritten by the
                    // next comma or '<'.
                    out += format(i, out, kLongestNumber + 1);
                }
                *out++ = '<';
                *out++ = '/';
                putName();
                std::memcpy(out, ">\r\n", 3);
                out += 3;
                Written(static_cast<DWORD>(out - reinterpret_cast<char*>(place)));
                return 0;
            }
        }
        if (error != 0) return error;
    }
    if (DWORD r = WriteOpenTag(key)) return r;
    char number[32];
    for (DWORD i = 0; i < count; ++i) {
        if (i > 0) {
            if (DWORD r = Put(",")) return r;
        }
        const int written = format(i, number, sizeof(number));
        if (DWORD r = Put(number, static_cast<DWORD>(written))) return r;
    }
    return WriteCloseTag(key);
}

DWORD CTextPermancence::WriteCodes(const char* key, const DWORD* values, const SCodeText* codes,
                                   DWORD count) {
    if (count == 0) return 0;
    if (DWORD r = WriteOpenTag(key)) return r;
    for (DWORD i = 0; i < count; ++i) {
        if (i > 0) {
            if (DWORD r = Put(",")) return r;
        }
        const char* text = nullptr;
        CCodeTextTable::FindText(codes, values[i], &text);
        // A comma inside a code text must be escaped, or ReadValue would end the value there.
        if (DWORD r = WriteEscaped(text, std::strlen(text))) return r;
    }
    return WriteCloseTag(key);
}

DWORD CTextPermancence::WriteDWords(const char* key, const DWORD* values, DWORD count) {
    return writeValues(
        key, count, [&](DWORD i, char* out, size_t size) { return decimal(out, size, values[i]); });
}

DWORD CTextPermancence::WriteWords(const char* key, const WORD* values, DWORD count) {
    return writeValues(
        key, count, [&](DWORD i, char* out, size_t size) { return decimal(out, size, values[i]); });
}

DWORD CTextPermancence::WriteChars(const char* key, const char* values, DWORD count) {
    return writeValues(key, count, [&](DWORD i, char* out, size_t size) {
        // Where char is signed, 0xE9 without the cast would come out as 4294967273 instead of 233.
        return decimal(out, size, static_cast<unsigned char>(values[i]));
    });
}

DWORD CTextPermancence::WriteBytes(const char* key, const BYTE* values, DWORD count) {
    return writeValues(
        key, count, [&](DWORD i, char* out, size_t size) { return decimal(out, size, values[i]); });
}

DWORD CTextPermancence::WriteHexBytes(const char* key, const BYTE* values, DWORD count) {
    return writeValues(key, count, [&](DWORD i, char* out, size_t size) {
        return std::snprintf(out, size, "0x%02X", static_cast<unsigned>(values[i]));
    });
}

DWORD CTextPermancence::WriteQWords(const char* key, const uint64_t* values, DWORD count) {
    return writeValues(key, count, [&](DWORD i, char* out, size_t size) {
        return std::snprintf(out, size, "0x%" PRIx64, values[i]);
    });
}

// An empty text writes no element. The limit applies to the unescaped length, because ReadValue
// stores entities already decoded.
DWORD CTextPermancence::WriteText(const char* key, const char* text) {
    size_t length = std::strlen(text);
    if (length == 0) return 0;
    // A longer text could not be read back as one token.
    if (length > kTokenSize - 1) return kErrorFileWrite;
    if (DWORD r = WriteOpenTag(key)) return r;
    if (DWORD r = WriteEscaped(text, length)) return r;
    return WriteCloseTag(key);
}

DWORD CTextPermancence::WriteString(const char* key, const std::string* value) {
    // Written up to its first NUL, as a C string.
    return WriteText(key, value->c_str());
}

// Children are indented one deeper than their group's tag, so m_depth rises only after the tag is
// written.
DWORD CTextPermancence::WriteGroupOpen() {
    if (DWORD r = WriteOpenTag(CurrentGroup()->key)) return r;
    if (DWORD r = Put("\r\n")) return r;
    ++m_depth;
    return 0;
}

// m_depth drops first, which lines the close tag up with its open tag. The indent is put here
// because WriteCloseTag adds none.
DWORD CTextPermancence::WriteGroupClose() {
    if (m_depth > 0) --m_depth;
    if (DWORD r = writeIndent()) return r;
    return WriteCloseTag(CurrentGroup()->key);
}

// Writes the signature, or checks it when loading; a null signature does neither. A reading
// failure, end of file included, is reported as kErrorSignature.
DWORD CTextPermancence::FileSign(const char* signature) {
    if (signature == nullptr) return 0;
    if (IsSaving()) {
        if (DWORD r = Put("  <FILE:SIGN>")) return r;
        if (DWORD r = Put(signature)) return r;
        return Put("</FILE:SIGN>\r\n");
    }
    auto isSignTag = [&] {
        return text_rules::equalsIgnoringCase({m_token, m_tokenLength}, kSignName);
    };
    if (NextToken() != 0) return kErrorSignature;
    // Elements before the signature are skipped whole. SkipElement ends on their close tag, so
    // NextToken is needed to reach the next one.
    while (IsOpenTag() && !isSignTag()) {
        if (SkipElement() != 0 || NextToken() != 0) return kErrorSignature;
    }
    if (!IsOpenTag()) return kErrorSignature;
    if (NextToken() != 0 || m_tokenKind != TokenKind::Value ||
        !text_rules::equalsIgnoringCase({m_token, m_tokenLength}, signature)) {
        return kErrorSignature;
    }
    if (NextToken() != 0 || !IsCloseTag() || !isSignTag()) return kErrorSignature;
    return 0;
}

// ---- reading

DWORD CTextPermancence::getCharSlow(char* c) {
    // A given-back character comes before the buffer. The low 8 bits hold it and zero means none,
    // so only one can wait.
    if (m_givenBack != 0) {
        *c = static_cast<char>(m_givenBack & 0xFF);
        m_givenBack = 0;
        return 0;
    }
    if (m_readPosition == m_readEnd) {
        CPermancenceStream* stream = GetStream();
        if (stream->IsEnd()) return kErrorReachedFileEnd;
        DWORD remaining = 0;
        if (DWORD r = stream->GetRemaining(&remaining)) return r;
        if (remaining == 0) return kErrorReachedFileEnd;
        DWORD chunk = remaining < kChunkSize ? remaining : kChunkSize;
        const BYTE* data = nullptr;
        if (DWORD r = stream->Read(&data, chunk)) return r;
        // The pointers refer to the data Read returned, with no copy, so that data must stay valid
        // until the chunk is used up.
        m_readPosition = data;
        m_readEnd = data + chunk;
    }
    *c = static_cast<char>(*m_readPosition++);
    return 0;
}

DWORD CTextPermancence::SkipSpaces() {
    for (;;) {
        char c;
        if (DWORD r = GetChar(&c)) return r;
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            giveBack(c);
            return 0;
        }
    }
}

DWORD CTextPermancence::NextToken() {
    if (m_tokenUnread) {
        m_tokenUnread = false;
        return 0;
    }
    for (;;) {
        if (DWORD r = SkipSpaces()) return r;
        char c;
        if (DWORD r = GetChar(&c)) return r;
        if (c != '<') {
            giveBack(c);
            return ReadValue();
        }
        if (DWORD r = ReadTag()) return r;
        // Tags beginning with '!' or '?' are passed over here, so NextToken does not return them
        // to its callers.
        if (m_tokenKind != TokenKind::Declaration) return 0;
    }
}

DWORD CTextPermancence::ReadTag() {
    // Cleared first, so a failed read leaves a token that is neither an open nor a close tag.
    m_tokenKind = TokenKind::None;
    m_tokenLength = 0;
    m_token[0] = '\0';
    auto readError = [](DWORD r) {
        return r == kErrorReachedFileEnd ? kErrorReachedFileEnd : kErrorFileStructure;
    };
    char c;
    if (DWORD r = GetChar(&c)) return readError(r);
    TokenKind kind = TokenKind::Open;
    DWORD length = 0;
    bool pending = true;  // c still to be taken as the first character of the text
    if (c == '!' || c == '?') {
        kind = TokenKind::Declaration;
    } else if (c == '/') {
        // The slash is dropped, so a close tag holds the same name as its open tag, while '!' or
        // '?' stays in the text.
        kind = TokenKind::Close;
        pending = false;
    }
    // UTF-8 trail bytes are never '>', '<', CR or LF, so a character is never split here.
    for (;;) {
        if (!pending) {
            if (DWORD r = GetChar(&c)) return readError(r);
        }
        pending = false;
        if (c == '>') break;
        if (c == '\r' || c == '\n' || c == '<') return kErrorFileStructure;
        if (!appendToken(&length, c)) return kErrorFileStructure;
    }
    m_token[length] = '\0';
    m_tokenLength = length;
    m_tokenKind = kind;
    return 0;
}

// Called after '&' was read. Gathers up to nine more characters, enough for the longest name in
// kEntities, and stops at ';'. The result is not scanned again: "&amp;lt;" becomes "&lt;" and not
// "<".
DWORD CTextPermancence::readEntity(DWORD* length) {
    constexpr size_t kMaxName = 9;
    char text[1 + kMaxName];
    size_t size = 0;
    text[size++] = '&';
    bool closed = false;
    while (size < sizeof(text)) {
        char c;
        if (DWORD r = GetChar(&c)) return r == kErrorReachedFileEnd ? kErrorFileStructure : r;
        text[size++] = c;
        if (c == ';') {
            closed = true;
            break;
        }
    }
    if (closed) {
        std::string_view name(text, size);
        for (const Entity& e : kEntities) {
            if (text_rules::equalsIgnoringCase(name, e.name)) {
                return appendToken(length, e.character) ? 0 : kErrorFileStructure;
            }
        }
    }
    // An unknown or unfinished entity stays as it stands.
    for (size_t i = 0; i < size; ++i) {
        if (!appendToken(length, text[i])) return kErrorFileStructure;
    }
    return 0;
}

// Reads one value up to a comma, a line end or '<'. The first two are consumed; '<' is given back
// because it begins the next tag. The end of file also ends the value.
DWORD CTextPermancence::ReadValue() {
    m_tokenKind = TokenKind::None;
    DWORD length = 0;
    DWORD kept = 0;  // characters up to here came from entities or multi-byte characters: never cut
    for (;;) {
        char c;
        DWORD r = GetChar(&c);
        if (r == kErrorReachedFileEnd) break;
        if (r != 0) return r;
        if (c == ',' || c == '\r' || c == '\n') break;
        if (c == '<') {
            giveBack(c);
            break;
        }
        // An entity's character is content even when blank. In "a&nbsp; " kept becomes 2, so the
        // trimming below drops only the last plain space and leaves "a ".
        if (c == '&') {
            if (DWORD e = readEntity(&length)) return e;
            kept = length;
            continue;
        }
        if (!appendToken(&length, c)) return kErrorFileStructure;
        if (static_cast<unsigned char>(c) >= 0x80) kept = length;
    }
    while (length > kept && (m_token[length - 1] == ' ' || m_token[length - 1] == '\t')) --length;
    m_token[length] = '\0';
    m_tokenLength = length;
    m_tokenKind = TokenKind::Value;
    return 0;
}

bool CTextPermancence::IsOpenTag() {
    return m_tokenKind == TokenKind::Open;
}
bool CTextPermancence::IsCloseTag() {
    return m_tokenKind == TokenKind::Close;
}

BOOL CTextPermancence::IsName(const char* key) {
    if (key == nullptr) return false;
    return text_rules::equalsIgnoringCase({m_token, m_tokenLength}, tagName(key));
}

// The '#' fills the place of the ordering character, so the result can be passed to IsName, which
// drops it.
std::string CTextPermancence::GetTokenName() {
    return "#" + std::string(m_token, m_tokenLength);
}

// A waiting character, an unread token or the rest of a chunk still counts as input, even if the
// stream itself has been read to its end.
bool CTextPermancence::IsEnd() {
    return m_givenBack == 0 && !m_tokenUnread && m_readPosition == m_readEnd &&
           GetStream()->IsEnd();
}

// Reads past values and leaves the close tag unread, so the caller's NextToken returns it and can
// check its name. An open tag among values is a structure error.
DWORD CTextPermancence::SkipValues() {
    for (;;) {
        if (DWORD r = NextToken()) return r;
        if (IsCloseTag()) {
            m_tokenUnread = true;
            return 0;
        }
        if (IsOpenTag()) return kErrorFileStructure;
    }
}

DWORD CTextPermancence::SkipElement() {
    return skipElement(0);
}

// Starts from the element's open tag as the current token and ends on the matching close tag.
// Nested elements recurse one deeper, and kMaxSkipDepth bounds the recursion.
DWORD CTextPermancence::skipElement(int depth) {
    if (!IsOpenTag()) return SkipValues();
    if (depth >= kMaxSkipDepth) return kErrorFileStructure;
    // Copied because the following NextToken calls overwrite m_token.
    std::string name = GetTokenName();
    if (IsEnd()) return kErrorNoCompletionTag;
    for (;;) {
        if (DWORD r = NextToken()) return r;
        if (IsCloseTag()) return IsName(name.c_str()) ? 0 : kErrorUnplannedEndTag;
        DWORD r = IsOpenTag() ? skipElement(depth + 1) : SkipValues();
        if (r != 0) return r;
        if (IsEnd()) return kErrorNoCompletionTag;
    }
}

// Expects the open tag to be read already and, on success, ends with a close tag as the current
// token. An element without values leaves storage unchanged, so its earlier contents act as the
// default.
DWORD CTextPermancence::LoadField(SPermancenceField* entry) {
    if (DWORD r = NextToken()) return r;
    if (m_tokenKind == TokenKind::Value) {
        std::string_view value(m_token, m_tokenLength);
        switch (entry->kind) {
            case EPermancenceKind::Text: {
                // count is the buffer size including the NUL: with count 4, "abcde" is stored as
                // "abc".
                if (entry->count > 0) {
                    // Cut to the buffer, never inside a character.
                    size_t length = text_rules::cutOnCharacter(value, entry->count - 1);
                    char* buffer = static_cast<char*>(entry->storage);
                    std::memcpy(buffer, value.data(), length);
                    buffer[length] = '\0';
                }
                // A text is one value. A raw comma would produce a second one here and fail the
                // close tag check at the end.
                if (DWORD r = NextToken()) return r;
                break;
            }
            case EPermancenceKind::String:
                static_cast<std::string*>(entry->storage)->assign(value);
                if (DWORD r = NextToken()) return r;
                break;
            case EPermancenceKind::Class:
                return kErrorFileStructure;
            default: {
                if (entry->count == 0) return kErrorFileStructure;
                for (DWORD i = 0; m_tokenKind == TokenKind::Value; ++i) {
                    // Values past count are read and dropped, so a longer list in the file neither
                    // overruns storage nor fails.
                    if (i < entry->count) {
                        std::string_view v(m_token, m_tokenLength);
                        void* storage = entry->storage;
                        DWORD number;
                        switch (entry->kind) {
                            case EPermancenceKind::Code:
                                CCodeTextTable::FindCode(entry->codes, m_token,
                                                         static_cast<DWORD*>(storage) + i);
                                break;
                            case EPermancenceKind::DWord:
                                toDWord(v, static_cast<DWORD*>(storage) + i);
                                break;
                            case EPermancenceKind::Word:
                                number = static_cast<WORD*>(storage)[i];
                                // Stored modulo 65536: "65537" gives 1. Text without a number
                                // leaves the word as it was.
                                if (toDWord(v, &number))
                                    static_cast<WORD*>(storage)[i] = static_cast<WORD>(number);
                                break;
                            case EPermancenceKind::Char:
                                number = static_cast<unsigned char>(static_cast<char*>(storage)[i]);
                                if (toDWord(v, &number))
                                    static_cast<char*>(storage)[i] =
                                        static_cast<char>(number & 0xFF);
                                break;
                            case EPermancenceKind::HexByte:
                                number = static_cast<BYTE*>(storage)[i];
                                if (toDWord(v, &number))
                                    static_cast<BYTE*>(storage)[i] = static_cast<BYTE>(number);
                                break;
                            case EPermancenceKind::Byte:
                                number = static_cast<BYTE*>(storage)[i];
                                // This kind holds a flag: a nonzero number is stored as 1, whereas
                                // HexByte keeps the low 8 bits.
                                if (toDWord(v, &number))
                                    static_cast<BYTE*>(storage)[i] = number != 0 ? 1 : 0;
                                break;
                            case EPermancenceKind::QWord:
                                toDouble(v, static_cast<uint64_t*>(storage) + i);
                                break;
                            default:
                                break;
                        }
                    }
                    if (DWORD r = NextToken()) return r;
                }
                break;
            }
        }
    }
    // Fails for a nested open tag and for a value left over after a single text.
    return IsCloseTag() ? 0 : kErrorFileStructure;
}

}  // namespace chartkit
