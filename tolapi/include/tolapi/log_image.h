// CLogImage and CLogRecord: the layout of the shared system log (a ring of fixed-size records
// behind a 32-byte head), used in the shared block, in a viewer's private copy and, from offset
// 12 on, as the file "System.log". Layout: doc/formats/tolapi-shared-log.md.
#pragma once

#include "platform/win_types.h"
#include "tolapi/export.h"

#include <cstddef>
#include <cstdint>

namespace tolapi {

#pragma pack(push, 1)
// The fixed part of a record; `characters` text bytes (ending with a zero) follow it.
struct CLogRecord {
    platform::BYTE kind;          // log level bit of the entry
    platform::BYTE continuation;  // 0 first record of an entry, 1 a following one
    platform::DWORD time;         // seconds since 1970

    char* Text() { return reinterpret_cast<char*>(this) + sizeof(CLogRecord); }
    const char* Text() const { return reinterpret_cast<const char*>(this) + sizeof(CLogRecord); }
};

// The 32-byte head; the records follow it. Every operation expects the caller to hold the log
// block's mutex and the head to have passed IsConsistent for the memory behind it.
class CORVANE_TOLAPI_EXPORT CLogImage {
public:
    void CommonImageInit(int lines, int characters, bool save, platform::BYTE level);
    void ImageInit(int lines, int characters);
    void SetLogSaveFlag(bool save) { m_save = save ? 1 : 0; }
    // Count, oldest and next index 0, records zeroed.
    void Clear();

    platform::DWORD GetRecordSize(platform::DWORD n) const {
        return (m_charMax + kRecordHeadSize) * n;
    }
    platform::BYTE* GetHeadAdr() { return reinterpret_cast<platform::BYTE*>(this) + kHeadOffset; }
    static constexpr platform::DWORD GetHeadSize() { return kHeadSize; }
    platform::BYTE* GetDataAdr() { return reinterpret_cast<platform::BYTE*>(this) + kDataOffset; }
    static constexpr platform::DWORD GetDataTopOffset() { return kDataOffset; }
    platform::DWORD GetDataIndexOffset(platform::DWORD i) const {
        return GetRecordSize(i) + kDataOffset;
    }
    CLogRecord* GetDataIndexAdr(platform::DWORD i) {
        return reinterpret_cast<CLogRecord*>(reinterpret_cast<platform::BYTE*>(this) +
                                             GetDataIndexOffset(i));
    }
    platform::DWORD GetDataSize() const { return GetRecordSize(m_lineMax); }
    platform::DWORD GetThisSize() const { return GetDataSize() + kHeadSize; }        // the file
    platform::DWORD CommonImageSize() const { return GetDataSize() + kDataOffset; }  // the block

    // Stores one record of an entry: makes room, writes kind, continuation and time and as many
    // text bytes as fit (characters - 1, never splitting a UTF-8 character), zero-terminated.
    // `text` is moved past the bytes stored. Returns the record.
    CLogRecord* RegistLog(platform::BYTE kind, bool continuation, platform::DWORD time,
                          const char*& text);
    // Stores a copy of a record of an image with the same sizes (its text kept terminated).
    CLogRecord* RegistLog(const CLogRecord* record);
    // The record at the next index, made free as RegistLog does, with the count raised.
    CLogRecord* InsertLog();
    // Drops the oldest entry whole.
    void OldRecardDelete();
    // The n-th record from the oldest (1 the oldest) and its ring index; null when n is
    // not 1..count.
    CLogRecord* GetOldLog(int n, int& index);
    // Copies the records a viewer has not seen into `copy` (same sizes); true when anything was
    // copied or the copy emptied. Clears the changed flag.
    bool SynchronizesViewLog(CLogImage* copy);

    // True when the sizes are within the log's limits and the image of `available` bytes holds
    // them, and count and ring positions are in range and agree with each other.
    bool IsConsistent(size_t available) const;
    // True when the sizes alone fit (the positions may still be damaged).
    bool SizesFit(size_t available) const;

    platform::BYTE m_save;        // 0: mirror to the file
    platform::BYTE m_changed;     // 1: set by every write, cleared by the viewer's copy
    platform::BYTE m_level;       // 2: level mask
    platform::DWORD m_viewWnd;    // 3: viewer window in step with the log, 0 none
    platform::DWORD m_readIndex;  // 7: the viewer's next record to copy
    platform::BYTE m_reset;       // 11: the viewer starts again from the oldest record
    platform::DWORD m_lineMax;    // 12: records in the ring
    platform::DWORD m_charMax;    // 16: text bytes per record, zero included
    platform::DWORD m_count;      // 20: records held
    platform::DWORD m_oldest;     // 24: index of the oldest record
    platform::DWORD m_next;       // 28: index of the next record

    static constexpr platform::DWORD kRecordHeadSize = 6;
    static constexpr platform::DWORD kHeadOffset = 12;
    static constexpr platform::DWORD kHeadSize = 5 * 4;
    static constexpr platform::DWORD kDataOffset = kHeadOffset + kHeadSize;

    // Limits of the sizes: a record holds at least one 4-byte character and its zero, and a ring
    // stays far below what a DWORD can address.
    static constexpr platform::DWORD kMinCharacters = 5;
    static constexpr platform::DWORD kMaxCharacters = 65535;
    static constexpr platform::DWORD kMaxLines = 1000000;
    static constexpr uint64_t kMaxImageBytes = 256u * 1024 * 1024;
    static bool SizesAllowed(int64_t lines, int64_t characters);

private:
    void makeRoom();
    platform::DWORD wrap(platform::DWORD i) const { return i + 1 >= m_lineMax ? 0 : i + 1; }
};
#pragma pack(pop)

static_assert(sizeof(CLogRecord) == 1 + 1 + 4, "record head: kind, continuation, time");
static_assert(offsetof(CLogRecord, continuation) == 1);
static_assert(offsetof(CLogRecord, time) == 2);
static_assert(sizeof(CLogImage) == 3 * 1 + 2 * 4 + 1 + 5 * 4,
              "image head: 12 bytes, then the 20-byte file head");
static_assert(offsetof(CLogImage, m_changed) == 1);
static_assert(offsetof(CLogImage, m_level) == 2);
static_assert(offsetof(CLogImage, m_viewWnd) == 3);
static_assert(offsetof(CLogImage, m_readIndex) == 7);
static_assert(offsetof(CLogImage, m_reset) == 11);
static_assert(offsetof(CLogImage, m_lineMax) == 12);
static_assert(offsetof(CLogImage, m_charMax) == 16);
static_assert(offsetof(CLogImage, m_count) == 20);
static_assert(offsetof(CLogImage, m_oldest) == 24);
static_assert(offsetof(CLogImage, m_next) == 28);

// Takes the bytes of a log file (head and records) into `image` (of `imageBytes` bytes, already
// sized) when the file's line and character max equal the image's, its count and positions are
// consistent and all records are there; every record text is kept terminated. False (image
// unchanged) otherwise.
CORVANE_TOLAPI_EXPORT bool LoadLogFileBytes(CLogImage* image, size_t imageBytes,
                                            const platform::BYTE* file, size_t fileSize);

}  // namespace tolapi
