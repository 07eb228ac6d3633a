// CTextPermancence, the tagged text form of the archive (view files, gathering settings, surface
// and engine status files): every group and value element a tag pair on its own line, read back by
// a small tokenizer. Grammar: doc/formats/tagged-archive-text.md.
#pragma once

#include "chartkit/export.h"
#include "chartkit/permancence.h"

#include <cstdint>

namespace chartkit {

class CORVANE_CHARTKIT_EXPORT CTextPermancence : public CPermancence {
public:
    static constexpr DWORD kTokenSize = 3000;  // 2999 characters and a NUL
    static constexpr DWORD kChunkSize = 3000;

    explicit CTextPermancence(CPermancenceStream* stream) : CPermancence(stream) {}

    // Saving: "  <FILE:SIGN>signature</FILE:SIGN>" CR LF. Loading: passes over leading elements
    // and compares the signature ignoring case; 9575 when missing, other or misplaced.
    DWORD FileSign(const char* signature) override;
    DWORD SkipElement() override;
    bool IsOpenTag() override;
    bool IsCloseTag() override;
    // The next value, opening or closing (declarations are dropped); 9577 when only blanks are
    // left, 9578 for a damaged tag or a token longer than 2999 characters.
    DWORD NextToken() override;
    BOOL IsName(const char* key) override;
    std::string GetTokenName() override;
    DWORD SkipValues() override;
    bool IsEnd() override;

    DWORD WriteCodes(const char* key, const DWORD* values, const SCodeText* codes,
                     DWORD count) override;
    DWORD WriteDWords(const char* key, const DWORD* values, DWORD count) override;
    DWORD WriteWords(const char* key, const WORD* values, DWORD count) override;
    DWORD WriteChars(const char* key, const char* values, DWORD count) override;
    DWORD WriteBytes(const char* key, const BYTE* values, DWORD count) override;
    DWORD WriteHexBytes(const char* key, const BYTE* values, DWORD count) override;
    DWORD WriteQWords(const char* key, const uint64_t* values, DWORD count) override;
    // Texts and strings write nothing when empty; 9571 for a text longer than a token can hold.
    DWORD WriteText(const char* key, const char* text) override;
    DWORD WriteString(const char* key, const std::string* value) override;
    DWORD WriteGroupOpen() override;
    DWORD WriteGroupClose() override;
    DWORD LoadField(SPermancenceField* entry) override;

private:
    enum class TokenKind : uint8_t { None = 0, Value = 1, Open = 2, Close = 3, Declaration = 4 };

    // The next character: the given-back one, else the next of the chunk, else a new chunk.
    DWORD GetChar(char* c) {
        if (m_givenBack == 0 && m_readPosition != m_readEnd) {
            *c = static_cast<char>(*m_readPosition++);
            return 0;
        }
        return getCharSlow(c);
    }
    DWORD getCharSlow(char* c);
    void giveBack(char c) { m_givenBack = static_cast<unsigned char>(c) | 0x100; }
    DWORD SkipSpaces();
    DWORD ReadTag();
    DWORD ReadValue();
    DWORD readEntity(DWORD* length);
    bool appendToken(DWORD* length, char c) {
        if (*length >= kTokenSize - 1) return false;
        m_token[(*length)++] = c;
        return true;
    }
    DWORD skipElement(int depth);

    DWORD WriteOpenTag(const char* key);
    DWORD WriteCloseTag(const char* key);
    DWORD WriteEscaped(const char* text, size_t length);
    DWORD writeIndent();
    template <class Format>
    DWORD writeValues(const char* key, DWORD count, Format format);

    char m_token[kTokenSize] = {};
    DWORD m_tokenLength = 0;
    unsigned m_givenBack = 0;  // 0x100 | the character, 0 when none
    bool m_tokenUnread = false;
    DWORD m_depth = 0;
    const BYTE* m_readPosition = nullptr;
    const BYTE* m_readEnd = nullptr;
    TokenKind m_tokenKind = TokenKind::None;
};

}  // namespace chartkit
