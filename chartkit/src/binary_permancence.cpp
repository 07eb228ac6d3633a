// The binary record form: 4-byte heads, values as their little-endian memory image.
#include "chartkit/binary_permancence.h"

#include "chartkit/system_error_codes.h"
#include "text_rules.h"

#include <bit>
#include <cstring>
#include <string_view>

namespace chartkit {
namespace {

constexpr std::string_view kSignOpen = "  <FILE:SIGN>";
constexpr std::string_view kSignClose = "</FILE:SIGN>";

char keyCharacter(const char* key) {
    return key != nullptr ? key[0] : '\0';
}

// Bytes of one value of each kind in storage and payload.
size_t valueWidth(EPermancenceKind kind) {
    switch (kind) {
        case EPermancenceKind::Code:
        case EPermancenceKind::DWord:
            return 4;
        case EPermancenceKind::Word:
            return 2;
        case EPermancenceKind::QWord:
            return 8;
        default:
            return 1;
    }
}

}  // namespace

DWORD CBinaryPermancence::FileSign(const char* signature) {
    if (signature == nullptr) return 0;
    std::string expected;
    expected.append(kSignOpen).append(signature).append(kSignClose);
    if (IsSaving()) return Put(expected.data(), static_cast<DWORD>(expected.size()));
    const BYTE* data = nullptr;
    if (DWORD r = GetStream()->Read(&data, static_cast<DWORD>(expected.size()))) return r;
    return std::memcmp(data, expected.data(), expected.size()) == 0 ? 0 : kErrorSignature;
}

// Payloads up to this size are written with their head in one piece.
constexpr size_t kInPlacePayload = 256;

DWORD CBinaryPermancence::writeRecord(EBinaryRecordKind kind, const char* key, const void* payload,
                                      size_t size) {
    if (size > kMaxPayload) return kErrorFileWrite;
    SBinaryRecordHead head{static_cast<uint8_t>(kind), keyCharacter(key),
                           static_cast<uint16_t>(size)};
    BYTE bytes[4] = {head.kind, static_cast<BYTE>(head.key), static_cast<BYTE>(size & 0xFF),
                     static_cast<BYTE>(size >> 8)};
    // A record of a usual size goes into the archive's buffer in one piece, head and payload.
    if (size <= kInPlacePayload) {
        DWORD error = 0;
        if (BYTE* place = Reserve(static_cast<DWORD>(sizeof(bytes) + size), &error)) {
            std::memcpy(place, bytes, sizeof(bytes));
            // A single DWORD, the usual field, is copied without a call.
            if (size == 4) {
                std::memcpy(place + sizeof(bytes), payload, 4);
            } else if (size != 0) {
                std::memcpy(place + sizeof(bytes), payload, size);
            }
            Written(static_cast<DWORD>(sizeof(bytes) + size));
            return 0;
        }
        if (error != 0) return error;
    }
    if (DWORD r = Put(bytes, sizeof(bytes))) return r;
    return size != 0 ? Put(payload, static_cast<DWORD>(size)) : 0;
}

// Values are written as their memory image: the host is little-endian like the format.
static_assert(std::endian::native == std::endian::little, "the binary form is little-endian");

DWORD CBinaryPermancence::WriteCodes(const char* key, const DWORD* values, const SCodeText*,
                                     DWORD count) {
    return writeRecord(EBinaryRecordKind::Value, key, values, size_t{count} * 4);
}
DWORD CBinaryPermancence::WriteDWords(const char* key, const DWORD* values, DWORD count) {
    // The usual field, one DWORD: head and value as two 4-byte stores, without a call.
    if (count == 1) {
        DWORD error = 0;
        if (BYTE* place = Reserve(8, &error)) {
            const BYTE head[4] = {static_cast<BYTE>(EBinaryRecordKind::Value),
                                  static_cast<BYTE>(keyCharacter(key)), 4, 0};
            std::memcpy(place, head, 4);
            std::memcpy(place + 4, values, 4);
            Written(8);
            return 0;
        }
        if (error != 0) return error;
    }
    return writeRecord(EBinaryRecordKind::Value, key, values, size_t{count} * 4);
}
DWORD CBinaryPermancence::WriteWords(const char* key, const WORD* values, DWORD count) {
    return writeRecord(EBinaryRecordKind::Value, key, values, size_t{count} * 2);
}
DWORD CBinaryPermancence::WriteChars(const char* key, const char* values, DWORD count) {
    return writeRecord(EBinaryRecordKind::Value, key, values, count);
}
DWORD CBinaryPermancence::WriteBytes(const char* key, const BYTE* values, DWORD count) {
    return writeRecord(EBinaryRecordKind::Value, key, values, count);
}
DWORD CBinaryPermancence::WriteHexBytes(const char* key, const BYTE* values, DWORD count) {
    return writeRecord(EBinaryRecordKind::Value, key, values, count);
}
DWORD CBinaryPermancence::WriteQWords(const char* key, const uint64_t* values, DWORD count) {
    return writeRecord(EBinaryRecordKind::Value, key, values, size_t{count} * 8);
}
DWORD CBinaryPermancence::WriteText(const char* key, const char* text) {
    return writeRecord(EBinaryRecordKind::Value, key, text, std::strlen(text) + 1);
}
DWORD CBinaryPermancence::WriteString(const char* key, const std::string* value) {
    // Up to its first NUL, as a C string, like the text form.
    return WriteText(key, value->c_str());
}
DWORD CBinaryPermancence::WriteGroupOpen() {
    return writeRecord(EBinaryRecordKind::GroupOpen, CurrentGroup()->key, nullptr, 0);
}
DWORD CBinaryPermancence::WriteGroupClose() {
    return writeRecord(EBinaryRecordKind::GroupClose, CurrentGroup()->key, nullptr, 0);
}

DWORD CBinaryPermancence::NextToken() {
    const BYTE* data = nullptr;
    if (DWORD r = GetStream()->Read(&data, sizeof(SBinaryRecordHead))) return r;
    m_head.kind = data[0];
    m_head.key = static_cast<char>(data[1]);
    m_head.length = static_cast<uint16_t>(data[2] | (data[3] << 8));
    // A record of an unknown kind is neither an opening nor a closing: where a group is searched
    // that is 9572; inside a group it cannot be loaded or skipped (9578).
    return 0;
}

bool CBinaryPermancence::knownKind() const {
    return m_head.kind >= static_cast<uint8_t>(EBinaryRecordKind::Value) &&
           m_head.kind <= static_cast<uint8_t>(EBinaryRecordKind::GroupClose);
}

bool CBinaryPermancence::IsOpenTag() {
    return m_head.kind == static_cast<uint8_t>(EBinaryRecordKind::GroupOpen);
}
bool CBinaryPermancence::IsCloseTag() {
    return m_head.kind == static_cast<uint8_t>(EBinaryRecordKind::GroupClose);
}
BOOL CBinaryPermancence::IsName(const char* key) {
    return key != nullptr && m_head.key == key[0];
}
std::string CBinaryPermancence::GetTokenName() {
    return std::string(1, m_head.key);
}
bool CBinaryPermancence::IsEnd() {
    return GetStream()->IsEnd();
}

DWORD CBinaryPermancence::SkipValues() {
    // An unknown record's length cannot be trusted to reach the next head.
    if (!knownKind()) return kErrorFileStructure;
    // Only value records carry a payload; the length of a group record means nothing.
    if (m_head.kind != static_cast<uint8_t>(EBinaryRecordKind::Value)) return 0;
    return GetStream()->Skip(m_head.length);
}

DWORD CBinaryPermancence::SkipElement() {
    return skipElement(0);
}

DWORD CBinaryPermancence::skipElement(int depth) {
    if (!IsOpenTag()) return SkipValues();
    if (depth >= kMaxSkipDepth) return kErrorFileStructure;
    char opening = m_head.key;
    for (;;) {
        if (IsEnd()) return kErrorNoCompletionTag;
        if (DWORD r = NextToken()) return r;
        DWORD r = 0;
        if (IsCloseTag()) return m_head.key == opening ? 0 : kErrorUnplannedEndTag;
        r = IsOpenTag() ? skipElement(depth + 1) : SkipValues();
        if (r != 0) return r;
    }
}

DWORD CBinaryPermancence::LoadField(SPermancenceField* entry) {
    if (m_head.kind != static_cast<uint8_t>(EBinaryRecordKind::Value)) return kErrorFileStructure;
    const BYTE* payload = nullptr;
    // The stream bounds the length by what remains of the data.
    if (DWORD r = GetStream()->Read(&payload, m_head.length)) return r;
    size_t length = m_head.length;
    switch (entry->kind) {
        case EPermancenceKind::String: {
            const char* text = reinterpret_cast<const char*>(payload);
            static_cast<std::string*>(entry->storage)->assign(text, strnlen(text, length));
            return 0;
        }
        case EPermancenceKind::Class:
            return kErrorFileStructure;
        case EPermancenceKind::Text: {
            size_t size = entry->count;
            if (size == 0) return 0;
            char* buffer = static_cast<char*>(entry->storage);
            size_t copied = length < size ? length : size;
            std::memcpy(buffer, payload, copied);
            // The buffer always ends up holding a terminated text.
            if (memchr(buffer, '\0', copied) == nullptr) {
                std::string_view text(buffer, copied);
                buffer[text_rules::cutOnCharacter(text, size - 1)] = '\0';
            }
            return 0;
        }
        default: {
            size_t capacity = size_t{entry->count} * valueWidth(entry->kind);
            if (capacity != 0 && length != 0)
                std::memcpy(entry->storage, payload, length < capacity ? length : capacity);
            return 0;
        }
    }
}

}  // namespace chartkit
