// The form-independent half of the archive: field operations, groups, the write buffer and the
// search of a group's elements when loading.
#include "chartkit/permancence.h"

#include "chartkit/system_error_codes.h"

#include <cstring>

namespace chartkit {
namespace {

// One differing element makes the whole array count as changed, so {0, 0, 5} with default 0 is
// saved as three values. A count of 0 or less yields false, so an empty array is not written.
template <class T>
bool differsFromDefault(const T* values, T def, int count) {
    for (int i = 0; i < count; ++i) {
        if (values[i] != def) return true;
    }
    return false;
}

// Runs before the field is registered, so a field missing from the archive ends up holding its
// default.
template <class T>
void setDefaults(T* values, T def, int count) {
    for (int i = 0; i < count; ++i) values[i] = def;
}

}  // namespace

// Both directions use the same calls: BeginGroup, the field operations, EndGroup. When saving, a
// field operation writes at once; when loading it only registers where the value belongs, and
// EndGroup reads the elements. The stream is used again at every flush, so it must outlive that
// work.
CPermancence::CPermancence(CPermancenceStream* stream) : m_stream(stream) {}

// Remembers the address of the storage rather than filling it. The variable must therefore stay
// alive and in place until EndGroup has run for the current group.
DWORD CPermancence::AddEntry(EPermancenceKind kind, const char* key, void* storage, DWORD count,
                             const void* extra) {
    // Testing the count before the increment below keeps it within kMaxFields. A field registered
    // outside a group is refused as well.
    if (m_group == nullptr || m_group->count >= SPermancenceGroup::kMaxFields || key == nullptr) {
        return kErrorFileStructure;
    }
    SPermancenceField& entry = m_group->fields[m_group->count++];
    entry.kind = kind;
    entry.key = key;
    entry.storage = storage;
    entry.count = count;
    // The meaning of extra depends on the kind: a callback for Class, otherwise a code table, or
    // null for kinds without one. ClassField passes a non-const callback, so casting const away
    // here only restores its type.
    if (kind == EPermancenceKind::Class) {
        entry.callback = static_cast<CPermancenceCallBack*>(const_cast<void*>(extra));
    } else {
        entry.codes = static_cast<const SCodeText*>(extra);
    }
    return 0;
}

// Has no saving branch and overwrites the values at once, so it may be called only while loading.
DWORD CPermancence::loadDWordField(const char* key, DWORD* values, DWORD def, int count) {
    setDefaults(values, def, count);
    return AddEntry(EPermancenceKind::DWord, key, values, count > 0 ? count : 0, nullptr);
}

// An array equal to its default is left out of the archive. Saving and loading must therefore name
// the same default, or an omitted value would come back changed.
DWORD CPermancence::WordField(const char* key, WORD* values, WORD def, int count) {
    if (IsSaving()) {
        return differsFromDefault(values, def, count)
                   ? WriteWords(key, values, static_cast<DWORD>(count))
                   : 0;
    }
    setDefaults(values, def, count);
    // A negative count becomes 0 before it turns unsigned; -1 would otherwise register 4294967295
    // elements.
    return AddEntry(EPermancenceKind::Word, key, values, count > 0 ? count : 0, nullptr);
}

DWORD CPermancence::ByteField(const char* key, BYTE* values, BYTE def, int count) {
    if (IsSaving()) {
        return differsFromDefault(values, def, count)
                   ? WriteBytes(key, values, static_cast<DWORD>(count))
                   : 0;
    }
    setDefaults(values, def, count);
    return AddEntry(EPermancenceKind::Byte, key, values, count > 0 ? count : 0, nullptr);
}

DWORD CPermancence::CharField(const char* key, char* values, char def, int count) {
    if (IsSaving()) {
        return differsFromDefault(values, def, count)
                   ? WriteChars(key, values, static_cast<DWORD>(count))
                   : 0;
    }
    setDefaults(values, def, count);
    return AddEntry(EPermancenceKind::Char, key, values, count > 0 ? count : 0, nullptr);
}

// The code table goes to the writer when saving and into the entry when loading, so both
// directions translate by the same table.
DWORD CPermancence::CodeField(const char* key, DWORD* values, DWORD def, const SCodeText* codes,
                              int count) {
    if (IsSaving()) {
        return differsFromDefault(values, def, count)
                   ? WriteCodes(key, values, codes, static_cast<DWORD>(count))
                   : 0;
    }
    setDefaults(values, def, count);
    return AddEntry(EPermancenceKind::Code, key, values, count > 0 ? count : 0, codes);
}

// Saving ignores size and relies on the buffer being zero-terminated. Size limits only the loading
// side, where it includes the terminator.
DWORD CPermancence::TextField(const char* key, char* buffer, const char* def, int size) {
    if (def == nullptr) def = "";
    if (IsSaving()) {
        return std::strcmp(buffer, def) != 0 ? WriteText(key, buffer) : 0;
    }
    // There is no room even for a terminator, so the buffer stays untouched, but the key is still
    // registered.
    if (size <= 0) return AddEntry(EPermancenceKind::Text, key, buffer, 0, nullptr);
    // A default longer than the buffer is cut rather than written past it.
    size_t length = std::strlen(def);
    // With size 4 and the default "abcdef", length drops from 6 to 3: "abc" is copied and the
    // terminator lands at index 3, the last byte.
    if (length >= static_cast<size_t>(size)) length = static_cast<size_t>(size) - 1;
    std::memcpy(buffer, def, length);
    buffer[length] = '\0';
    return AddEntry(EPermancenceKind::Text, key, buffer, static_cast<DWORD>(size), nullptr);
}

// The entry refers to the string object itself, so it must not be moved or destroyed before
// EndGroup.
DWORD CPermancence::StringField(const char* key, std::string* value, const char* def) {
    if (def == nullptr) def = "";
    if (IsSaving()) {
        return *value != def ? WriteString(key, value) : 0;
    }
    *value = def;
    return AddEntry(EPermancenceKind::String, key, value, 1, nullptr);
}

// Registers no storage: on meeting this key, ReadGroup hands control to the callback. Nothing is
// written here when saving.
DWORD CPermancence::ClassField(const char* key, CPermancenceCallBack* callback) {
    if (IsSaving()) return 0;
    return AddEntry(EPermancenceKind::Class, key, nullptr, 0, callback);
}

// Pushes the caller's group onto a linked stack, so it must live until the matching EndGroup. It
// is current even if writing the opening fails, so EndGroup is still needed to take it off. A null
// key writes no tags.
DWORD CPermancence::BeginGroup(SPermancenceGroup* group, BOOL alreadyOpen, const char* key) {
    group->enclosing = m_group;
    group->key = key;
    group->alreadyOpen = alreadyOpen ? 1 : 0;
    group->count = 0;
    m_group = group;
    if (IsSaving() && key != nullptr) return WriteGroupOpen();
    return 0;
}

// When loading, the registered variables receive their archived values only here; before this call
// they hold defaults.
DWORD CPermancence::EndGroup() {
    SPermancenceGroup* group = m_group;
    if (group == nullptr) return kErrorFileStructure;
    DWORD result = 0;
    if (IsSaving()) {
        if (group->key != nullptr) result = WriteGroupClose();
        // The flush runs even if the closing could not be written, but the first error is the one
        // reported.
        DWORD flushed = Flush();
        if (result == 0) result = flushed;
    } else {
        result = ReadGroup(group);
    }
    // The enclosing group becomes current again on failure too, so the stack stays balanced.
    m_group = group->enclosing;
    return result;
}

// Flushing first keeps the bytes in order. With a 64-byte buffer, 150 bytes go as 64, 64 and 22,
// and the last 22 stay held until the next flush.
DWORD CPermancence::putAfterFlush(const void* data, DWORD size) {
    const BYTE* bytes = static_cast<const BYTE*>(data);
    if (DWORD r = Flush()) return r;
    // A piece larger than the whole buffer goes through it in parts.
    while (size > 0) {
        if (m_writeHeld == m_writeBufferSize) {
            if (DWORD r = Flush()) return r;
            // A stream that grants no room would otherwise keep this loop running for ever.
            if (m_writeBufferSize == 0) return kErrorFileWrite;
        }
        DWORD part = m_writeBufferSize - m_writeHeld;
        if (part > size) part = size;
        std::memcpy(m_writeBuffer + m_writeHeld, bytes, part);
        m_writeHeld += part;
        bytes += part;
        size -= part;
    }
    return 0;
}

// Null has two meanings: the flush failed and *error is non-zero, or the piece exceeds the whole
// buffer. If no flush was needed, *error keeps the caller's value.
BYTE* CPermancence::reserveAfterFlush(DWORD size, DWORD* error) {
    if (m_writeHeld > 0 || m_writeBuffer == nullptr) {
        if ((*error = Flush()) != 0) return nullptr;
    }
    return size <= m_writeBufferSize ? m_writeBuffer : nullptr;
}

DWORD CPermancence::Put(const char* text) {
    return Put(text, static_cast<DWORD>(std::strlen(text)));
}

// Commits what is held, then fetches the next buffer. The old one is forgotten in between, so if
// fetching fails, no stale pointer is left. After a failed commit the held bytes stay counted.
DWORD CPermancence::Flush() {
    if (!IsSaving()) return 0;
    if (m_writeHeld > 0) {
        if (DWORD r = m_stream->Commit(m_writeHeld)) return r;
    }
    m_writeHeld = 0;
    m_writeBuffer = nullptr;
    m_writeBufferSize = 0;
    return m_stream->GetWriteBuffer(&m_writeBuffer, &m_writeBufferSize);
}

// Works in two phases: find the group's opening, then match elements until its closing. A nested
// group skips the first phase, because the enclosing search has already consumed its opening.
DWORD CPermancence::ReadGroup(SPermancenceGroup* group) {
    if (!group->alreadyOpen) {
        if (IsEnd()) return 0;  // the group is absent: its fields keep their defaults
        for (;;) {
            if (DWORD r = NextToken()) return r;
            if (!IsOpenTag()) return kErrorNoTags;
            if (IsName(group->key)) break;
            // Another group stands here; it is passed over whole. Reaching the end afterwards
            // means the wanted group is absent, which is no error.
            if (DWORD r = SkipElement()) return r;
            if (IsEnd()) return 0;
        }
    }
    if (IsEnd()) return kErrorNoCompletionTag;
    // The search starts behind the entry matched last: elements come in the order of their
    // entries, and two entries whose names differ only in the ordering character (the text form
    // leaves it out) take their elements in turn.
    DWORD start = 0;
    for (;;) {
        if (DWORD r = NextToken()) return r;
        if (IsCloseTag()) return IsName(group->key) ? 0 : kErrorUnplannedEndTag;
        SPermancenceField* match = nullptr;
        for (DWORD n = 0; n < group->count; ++n) {
            // With three entries and the second matched last, start is 2 and the order tried is 2,
            // 0, 1. The remainder also wraps a start equal to count; an empty group never enters
            // the loop.
            DWORD index = (start + n) % group->count;
            if (IsName(group->fields[index].key)) {
                match = &group->fields[index];
                start = index + 1;
                break;
            }
        }
        DWORD r;
        if (match == nullptr) {
            // An unknown name is not an error, so archives with additional elements still load.
            r = SkipElement();
        } else if (match->kind == EPermancenceKind::Class) {
            // A nested group must begin with its opening; anything else is damage.
            r = (IsOpenTag() && match->callback != nullptr)
                    ? match->callback->OnLoadClass(this, match->key)
                    : kErrorFileStructure;
        } else {
            r = LoadField(match);
        }
        if (r != 0) return r;
        // Only the closing tag ends a group properly, so input that stops after an element is
        // reported.
        if (IsEnd()) return kErrorNoCompletionTag;
    }
}

}  // namespace chartkit
