// The ring of the shared log: storing entries record by record, dropping whole entries when the
// ring is full, the viewer's copy, and the checks that keep a damaged head from sending any
// process outside its block.
#include "tolapi/log_image.h"

#include <cstring>

namespace tolapi {

using platform::BYTE;
using platform::DWORD;

namespace {

// Bytes of the UTF-8 character at `p` that may be stored whole: its length when its
// continuation bytes are all there, else 1 (a stray byte goes alone).
size_t characterLength(const char* p) {
    const unsigned char lead = static_cast<unsigned char>(*p);
    size_t length = 1;
    if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    }
    // The terminating zero is no continuation byte, so a character cut off by the end of the text
    // gives 1 and nothing past the end is read.
    for (size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return 1;
    }
    return length;
}

}  // namespace

bool CLogImage::SizesAllowed(int64_t lines, int64_t characters) {
    // Negative sizes have to be refused here, before the casts below turn them into huge unsigned
    // values.
    if (lines < 1 || lines > kMaxLines || characters < kMinCharacters ||
        characters > kMaxCharacters)
        return false;
    return static_cast<uint64_t>(characters + kRecordHeadSize) * static_cast<uint64_t>(lines) +
               kDataOffset <=
           kMaxImageBytes;
}

void CLogImage::CommonImageInit(int lines, int characters, bool save, BYTE level) {
    ImageInit(lines, characters);
    m_save = save ? 1 : 0;
    m_level = level;
    m_changed = 0;
    m_viewWnd = 0;
    m_readIndex = 0;
    // Makes the first SynchronizesViewLog start from the oldest record, whatever the read index
    // says.
    m_reset = 1;
}

void CLogImage::ImageInit(int lines, int characters) {
    m_lineMax = static_cast<DWORD>(lines);
    m_charMax = static_cast<DWORD>(characters);
}

void CLogImage::Clear() {
    m_count = 0;
    m_oldest = 0;
    m_next = 0;
    std::memset(GetDataAdr(), 0, GetDataSize());
}

bool CLogImage::SizesFit(size_t available) const {
    return SizesAllowed(m_lineMax, m_charMax) && CommonImageSize() <= available;
}

bool CLogImage::IsConsistent(size_t available) const {
    if (!SizesFit(available)) return false;
    if (m_count > m_lineMax || m_oldest >= m_lineMax || m_next >= m_lineMax) return false;
    // With 10 lines, oldest 7 and count 5, next must be 2. An empty and a full ring both have next
    // equal to oldest; only the count tells them apart.
    return (static_cast<uint64_t>(m_oldest) + m_count) % m_lineMax == m_next;
}

// In a full ring the oldest record goes together with its continuation records, so that what is
// left starts with the first record of an entry. An entry filling the whole ring goes completely,
// down to count 0.
void CLogImage::makeRoom() {
    if (m_count == 0 || m_next != m_oldest) return;
    do {
        // A read index on the dropped slot asks for a restart, even if the viewer had read
        // everything, since in a full ring next equals oldest.
        if (m_reset == 0 && m_oldest == m_readIndex) m_reset = 1;
        m_oldest = wrap(m_oldest);
        --m_count;
    } while (m_count != 0 && GetDataIndexAdr(m_oldest)->continuation != 0);
}

CLogRecord* CLogImage::InsertLog() {
    makeRoom();
    CLogRecord* record = GetDataIndexAdr(m_next);
    m_next = wrap(m_next);
    ++m_count;
    return record;
}

// Drops one whole entry as makeRoom does, but also while slots are still free.
void CLogImage::OldRecardDelete() {
    if (m_count == 0) return;
    do {
        if (m_reset == 0 && m_oldest == m_readIndex) m_reset = 1;
        m_oldest = wrap(m_oldest);
        --m_count;
    } while (m_count != 0 && GetDataIndexAdr(m_oldest)->continuation != 0);
}

// Stores as much of the text as one record holds and leaves `text` at the first byte not stored,
// so the caller can put the rest into continuation records. With a character maximum of 8, six
// ASCII bytes and a 3-byte character store 6 bytes, because 6 + 3 exceeds the room of 7.
CLogRecord* CLogImage::RegistLog(BYTE kind, bool continuation, DWORD time, const char*& text) {
    CLogRecord* record = InsertLog();
    record->kind = kind;
    record->continuation = continuation ? 1 : 0;
    record->time = time;
    char* out = record->Text();
    const size_t room = m_charMax - 1;
    size_t stored = 0;
    while (*text != '\0') {
        const size_t length = characterLength(text);
        if (stored + length > room) break;
        std::memcpy(out + stored, text, length);
        stored += length;
        text += length;
    }
    // At least one byte is left here, which ends the text; the rest wipes what an older entry left
    // in the slot.
    std::memset(out + stored, 0, m_charMax - stored);
    return record;
}

CLogRecord* CLogImage::RegistLog(const CLogRecord* source) {
    CLogRecord* record = InsertLog();
    // The length is this image's record size, so the source must come from a ring with the same
    // character maximum.
    std::memcpy(record, source, GetRecordSize(1));
    record->Text()[m_charMax - 1] = '\0';  // the source may be another process's block
    return record;
}

CLogRecord* CLogImage::GetOldLog(int n, int& index) {
    if (n < 1 || static_cast<DWORD>(n) > m_count) return nullptr;
    // `n` counts from 1 at the oldest record: with 10 lines, oldest 7 and n 4, the index is (7 + 4
    // - 1) % 10 = 0.
    index =
        static_cast<int>((static_cast<uint64_t>(m_oldest) + static_cast<DWORD>(n) - 1) % m_lineMax);
    return GetDataIndexAdr(static_cast<DWORD>(index));
}

bool CLogImage::SynchronizesViewLog(CLogImage* copy) {
    bool copied = false;
    if (m_readIndex >= m_lineMax) m_reset = 1;  // a damaged read index starts the viewer again
    auto restart = [&] {
        copy->Clear();
        m_reset = 0;
        m_readIndex = m_oldest;
        copied = true;
    };
    if (m_count != 0) {
        // Bounded by the ring: a full copy takes at most line max records after a restart.
        for (DWORD steps = 0; (m_next != m_readIndex || m_reset != 0) && steps <= 2 * m_lineMax;
             ++steps) {
            // In a full ring the read index equals next right after a restart. The reset mark
            // brings the loop into this first step, and the index then runs once round the ring.
            if (m_reset != 0) restart();
            copy->RegistLog(GetDataIndexAdr(m_readIndex));
            m_readIndex = wrap(m_readIndex);
            copied = true;
        }
    } else if (m_reset != 0) {
        restart();
    }
    m_changed = 0;
    return copied;
}

bool LoadLogFileBytes(CLogImage* image, size_t imageBytes, const BYTE* file, size_t fileSize) {
    if (image == nullptr || file == nullptr || !image->SizesFit(imageBytes)) return false;
    if (fileSize < CLogImage::kHeadSize) return false;
    // The head is checked in a local copy, so a refused file leaves the image untouched.
    DWORD head[5];
    std::memcpy(head, file, sizeof head);
    const DWORD lineMax = head[0], charMax = head[1], count = head[2], oldest = head[3],
                next = head[4];
    if (lineMax != image->m_lineMax || charMax != image->m_charMax) return false;
    if (fileSize < image->GetThisSize()) return false;  // records missing
    if (count > lineMax || oldest >= lineMax || next >= lineMax ||
        (static_cast<uint64_t>(oldest) + count) % lineMax != next) {
        return false;
    }
    std::memcpy(image->GetHeadAdr(), file, image->GetThisSize());
    for (DWORD i = 0; i < lineMax; ++i) image->GetDataIndexAdr(i)->Text()[charMax - 1] = '\0';
    return true;
}

}  // namespace tolapi
