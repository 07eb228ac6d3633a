// CBinaryPermancence, the binary record form of the tagged archive (the field table a view hands
// to the database engine in memory). Layout: doc/formats/tagged-archive-binary.md.
#pragma once

#include "chartkit/export.h"
#include "chartkit/permancence.h"

#include <cstdint>

namespace chartkit {

// A record head: kind, the key's first character, the payload length (little-endian).
#pragma pack(push, 1)
struct SBinaryRecordHead {
    uint8_t kind;
    char key;
    uint16_t length;
};
#pragma pack(pop)
static_assert(sizeof(SBinaryRecordHead) == 1 + 1 + 2, "record head is 4 bytes");

enum class EBinaryRecordKind : uint8_t { Value = 1, GroupOpen = 2, GroupClose = 3 };

class CORVANE_CHARTKIT_EXPORT CBinaryPermancence : public CPermancence {
public:
    static constexpr DWORD kMaxPayload = 0xFFFF;

    explicit CBinaryPermancence(CPermancenceStream* stream) : CPermancence(stream) {}

    // Saving: the signature element's bytes with no line end; loading: the same bytes, compared
    // byte for byte (9575), 9570 when fewer remain.
    DWORD FileSign(const char* signature) override;
    DWORD SkipElement() override;
    bool IsOpenTag() override;
    bool IsCloseTag() override;
    // Reads the next head; 9570 when fewer than 4 bytes remain. A head of an unknown record kind
    // is read too: it is neither an opening nor a closing, and skipping it gives 9578.
    DWORD NextToken() override;
    BOOL IsName(const char* key) override;
    std::string GetTokenName() override;
    DWORD SkipValues() override;
    bool IsEnd() override;

    // Value writers give 9571 when the payload exceeds 65535 bytes.
    DWORD WriteCodes(const char* key, const DWORD* values, const SCodeText* codes,
                     DWORD count) override;
    DWORD WriteDWords(const char* key, const DWORD* values, DWORD count) override;
    DWORD WriteWords(const char* key, const WORD* values, DWORD count) override;
    DWORD WriteChars(const char* key, const char* values, DWORD count) override;
    DWORD WriteBytes(const char* key, const BYTE* values, DWORD count) override;
    DWORD WriteHexBytes(const char* key, const BYTE* values, DWORD count) override;
    DWORD WriteQWords(const char* key, const uint64_t* values, DWORD count) override;
    DWORD WriteText(const char* key, const char* text) override;
    DWORD WriteString(const char* key, const std::string* value) override;
    DWORD WriteGroupOpen() override;
    DWORD WriteGroupClose() override;
    // Copies the payload into the entry's storage, never beyond it; 9578 when the current record
    // is not a value.
    DWORD LoadField(SPermancenceField* entry) override;

private:
    DWORD writeRecord(EBinaryRecordKind kind, const char* key, const void* payload, size_t size);
    DWORD skipElement(int depth);
    bool knownKind() const;

    SBinaryRecordHead m_head{};
};

}  // namespace chartkit
