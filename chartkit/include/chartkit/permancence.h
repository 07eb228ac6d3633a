// CPermancence, the tagged archive through which persistent classes save and load themselves with
// one routine, OnPermancence: it opens a group, names each field with its storage and default, and
// closes the group; the stream's mode decides whether that writes or reads. Two forms derive from
// it: CTextPermancence (text_permancence.h) and CBinaryPermancence (binary_permancence.h).
#pragma once

#include "chartkit/code_text_table.h"
#include "chartkit/export.h"
#include "chartkit/permancence_stream.h"
#include "platform/win_types.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace chartkit {

using platform::BOOL;
using platform::BYTE;
using platform::DWORD;
using platform::WORD;

enum class EPermancenceKind : DWORD {
    Code = 0,  // DWORD codes, written as the texts of a code/text table
    DWord = 1,
    Word = 2,
    Char = 3,
    Byte = 4,  // a flag: loads from text as 1 or 0
    HexByte = 5,
    QWord = 6,   // 8-byte values (doubles as their bits)
    Text = 7,    // a char buffer of a given size
    String = 8,  // a std::string
    Class = 9,   // a nested group handed to a CPermancenceCallBack
};

class CPermancence;

// Classes that own nested groups: each element of a registered key is handed to OnLoadClass,
// which loads it (its group begins with the already-open flag) or returns 9576 for a key it
// does not own.
class CPermancenceCallBack {
public:
    virtual DWORD OnLoadClass(CPermancence* archive, const char* key) = 0;

protected:
    ~CPermancenceCallBack() = default;
};

struct SPermancenceField {
    EPermancenceKind kind;
    const char* key;
    void* storage;
    DWORD count;  // number of values; for Text the buffer size in bytes
    union {
        const SCodeText* codes;          // Code
        CPermancenceCallBack* callback;  // Class
    };
};

// One open group, owned by the caller (a local of its OnPermancence) from BeginGroup to EndGroup.
struct SPermancenceGroup {
    static constexpr DWORD kMaxFields = 50;

    SPermancenceGroup* enclosing;
    const char* key;  // null for a group without a tag
    DWORD count;
    BYTE alreadyOpen;
    SPermancenceField fields[kMaxFields];
};

class CORVANE_CHARTKIT_EXPORT CPermancence {
public:
    // The archive saves when the stream's mode is saving and loads otherwise. The stream must
    // outlive the archive.
    explicit CPermancence(CPermancenceStream* stream);
    virtual ~CPermancence() = default;
    CPermancence(const CPermancence&) = delete;
    CPermancence& operator=(const CPermancence&) = delete;

    bool IsSaving() const { return m_stream->IsSaving(); }
    CPermancenceStream* GetStream() const { return m_stream; }

    // Field operations, 0 or the first error. Saving writes the element when count >= 1 and a
    // value differs from the default; loading registers the field with the current group and
    // sets every value to the default (the group is read at EndGroup).
    // Inline: the most frequent field of a save goes straight to the form's writer.
    DWORD DWordField(const char* key, DWORD* values, DWORD def, int count = 1) {
        if (!IsSaving()) return loadDWordField(key, values, def, count);
        for (int i = 0; i < count; ++i)
            if (values[i] != def) return WriteDWords(key, values, static_cast<DWORD>(count));
        return 0;
    }
    DWORD WordField(const char* key, WORD* values, WORD def, int count = 1);
    DWORD ByteField(const char* key, BYTE* values, BYTE def, int count = 1);
    DWORD CharField(const char* key, char* values, char def, int count = 1);
    DWORD CodeField(const char* key, DWORD* values, DWORD def, const SCodeText* codes,
                    int count = 1);
    // `size` is the buffer's size in bytes; the default must fit it.
    DWORD TextField(const char* key, char* buffer, const char* def, int size);
    DWORD StringField(const char* key, std::string* value, const char* def);
    // Loading only: elements of `key` are handed to `callback`.
    DWORD ClassField(const char* key, CPermancenceCallBack* callback);

    // Makes `group` current. Saving writes its opening (unless the key is null); loading clears
    // its fields. `alreadyOpen` is set when an OnLoadClass loads the group.
    DWORD BeginGroup(SPermancenceGroup* group, BOOL alreadyOpen, const char* key);
    // Saving: writes the closing and flushes to the stream. Loading: reads the group into the
    // registered storage. The enclosing group becomes current again in both modes.
    DWORD EndGroup();

    // Loading: registers an entry with the current group; 9578 when there is no group or it is
    // full. Kinds without a field operation (HexByte, QWord) come in here.
    DWORD AddEntry(EPermancenceKind kind, const char* key, void* storage, DWORD count,
                   const void* extra);

    // Writes or checks the signature element; a null signature does nothing.
    virtual DWORD FileSign(const char* signature) = 0;

    // The form's reading primitives, used by group reading and by OnLoadClass routines.
    virtual DWORD SkipElement() = 0;
    virtual bool IsOpenTag() = 0;
    virtual bool IsCloseTag() = 0;
    virtual DWORD NextToken() = 0;
    virtual BOOL IsName(const char* key) = 0;
    virtual std::string GetTokenName() = 0;
    virtual DWORD SkipValues() = 0;
    virtual bool IsEnd() = 0;

    // The form's writers of one element.
    virtual DWORD WriteCodes(const char* key, const DWORD* values, const SCodeText* codes,
                             DWORD count) = 0;
    virtual DWORD WriteDWords(const char* key, const DWORD* values, DWORD count) = 0;
    virtual DWORD WriteWords(const char* key, const WORD* values, DWORD count) = 0;
    virtual DWORD WriteChars(const char* key, const char* values, DWORD count) = 0;
    virtual DWORD WriteBytes(const char* key, const BYTE* values, DWORD count) = 0;
    virtual DWORD WriteHexBytes(const char* key, const BYTE* values, DWORD count) = 0;
    virtual DWORD WriteQWords(const char* key, const uint64_t* values, DWORD count) = 0;
    virtual DWORD WriteText(const char* key, const char* text) = 0;
    virtual DWORD WriteString(const char* key, const std::string* value) = 0;
    virtual DWORD WriteGroupOpen() = 0;
    virtual DWORD WriteGroupClose() = 0;
    virtual DWORD LoadField(SPermancenceField* entry) = 0;

protected:
    // Copies bytes into the write buffer, flushing it to the stream as it fills. Inline for the
    // usual case of a piece that fits: a save puts one or two per field.
    DWORD Put(const void* data, DWORD size) {
        if (size > m_writeBufferSize - m_writeHeld) return putAfterFlush(data, size);
        std::memcpy(m_writeBuffer + m_writeHeld, data, size);
        m_writeHeld += size;
        return 0;
    }
    DWORD Put(const char* text);
    // Room for `size` bytes written in place: the place in the write buffer (flushed first when
    // the room is not left), or nullptr when the buffer is smaller (put the bytes in pieces
    // instead) or a flush failed (`*error`). `Written` then counts the bytes actually written,
    // at most `size`. The bytes are the same as with Put.
    BYTE* Reserve(DWORD size, DWORD* error) {
        *error = 0;
        if (size <= m_writeBufferSize - m_writeHeld) return m_writeBuffer + m_writeHeld;
        return reserveAfterFlush(size, error);
    }
    void Written(DWORD size) { m_writeHeld += size; }
    DWORD Flush();
    // The load half of EndGroup.
    DWORD ReadGroup(SPermancenceGroup* group);

    SPermancenceGroup* CurrentGroup() const { return m_group; }

    // Skipping nests no deeper than this, so damaged data cannot exhaust the stack.
    static constexpr int kMaxSkipDepth = 200;

private:
    DWORD loadDWordField(const char* key, DWORD* values, DWORD def, int count);
    DWORD putAfterFlush(const void* data, DWORD size);
    BYTE* reserveAfterFlush(DWORD size, DWORD* error);

    BYTE* m_writeBuffer = nullptr;
    DWORD m_writeBufferSize = 0;
    DWORD m_writeHeld = 0;
    SPermancenceGroup* m_group = nullptr;
    CPermancenceStream* m_stream;
};

}  // namespace chartkit
