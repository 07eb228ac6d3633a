// CDeviceDataFile, one device-data file ("#DT"): its header, appending records (bounded, or as a
// ring that overwrites the oldest), moving between records and along the six chains, and finding
// a record by time or serial. The layout is in device_data_format.h.
#pragma once

#include "dbengine/data_file.h"
#include "dbengine/device_data_format.h"
#include "dbengine/export.h"

#include <ctime>
#include <string>

namespace dbengine {

class CORVANE_DBENGINE_EXPORT CDeviceDataFile : public CDataFile {
public:
    CDeviceDataFile();
    ~CDeviceDataFile();

    // Opens an existing file, or with `create` makes a new one with `mode` and `capacity`.
    // Every header and record read is checked against the file; a damaged file fails to open
    // or reads as holding fewer records, never beyond what it holds.
    bool Open(const std::string& path, bool create, DWORD mode = kModeUnlimited,
              DWORD capacity = kUnlimitedCapacity);
    void Close();
    bool IsFileOpen() const { return m_open; }

    // Stores both in the header and writes it when it changed.
    bool SetModeAndCapacity(DWORD mode, DWORD capacity);

    // Appends a record; the bytes written (length + 80), or 0 with the file as it was before
    // (the record count counts only records that were written whole).
    DWORD AppendRecord(DWORD time, const void* body, DWORD length);

    // Navigation: the new current position, or kNoPosition (the current record stays). A record
    // that fails its checks on the way is reported (a log line with the file and the position,
    // and DamageMet() turns true until the next move); GoNext then goes on to the first sound
    // record beyond the damage (found by its head between the damage and the nearest record a
    // chain leads to), or the newest one. Time and serial searches go past damage the same way.
    DWORD GoOldest();
    DWORD GoNewest();
    DWORD GoPosition(DWORD position);
    DWORD GoNext();
    DWORD GoPrevious();
    DWORD GoNextChain(DWORD chain);
    DWORD GoPreviousChain(DWORD chain);

    // Direction -1: the newest record at or before `time`; 0 exactly at it; +1 the oldest at or
    // after it. The record's position (it becomes current) or kNoPosition.
    DWORD FindTime(DWORD time, int direction);
    // The time of the record with `serial` (it becomes current), or kNoPosition.
    DWORD FindSerial(DWORD serial);

    // The current record.
    DWORD GetCurrentPosition() const { return m_current; }
    // Whether the last GoNext, FindTime or FindSerial met a damaged record (what tells "no more
    // records" from "the walk could not go on"), and the position of the damaged record then.
    bool DamageMet() const { return m_damagedAt != kNoPosition; }
    DWORD GetDamagedPosition() const { return m_damagedAt; }
    DWORD GetCurrentTime() const { return m_current == kNoPosition ? kNoPosition : m_head.time; }
    DWORD GetCurrentSerial() const {
        return m_current == kNoPosition ? kNoPosition : m_head.serial;
    }
    DWORD GetBodyLength() const;
    // Reads up to `size` bytes of the body; the bytes read, 0 on failure.
    DWORD ReadBody(void* buffer, DWORD size);
    // Rewrites the body in place; only a body of exactly the stored length is taken.
    bool RewriteBody(const void* buffer, DWORD size);

    // The header's count: serials and indexes run over it, destroyed records included.
    DWORD GetRecordCount() const { return m_header.recordCount; }
    // The records a walk reaches: fewer than GetRecordCount() when records are damaged. Walks
    // the whole file the first time after a change (reporting the damage it meets).
    DWORD GetReachableCount();
    DWORD GetOldestPosition() const { return m_header.oldest.position; }
    DWORD GetNewestPosition() const { return m_header.newest.position; }
    DWORD GetOldestTime() const {
        return m_header.recordCount ? m_header.oldest.time : kNoPosition;
    }
    DWORD GetNewestTime() const {
        return m_header.recordCount ? m_header.newest.time : kNoPosition;
    }
    DWORD GetOldestSerial() const {
        return m_header.recordCount ? m_header.oldest.head.serial : kNoPosition;
    }
    DWORD GetNewestSerial() const {
        return m_header.recordCount ? m_header.newest.head.serial : kNoPosition;
    }
    DWORD GetMode() const { return m_header.mode; }
    // Modes 1 to 3 give the header's capacity, every other mode kUnlimitedCapacity.
    DWORD GetCapacity() const;
    uint64_t GetFileLength() { return GetLength(); }
    // Records the ring dropped since the last call.
    DWORD TakeDroppedCount();
    const SDTHeader& GetHeaderForTest() const { return m_header; }
    const SDTLinkBlock& GetLinkForTest() const { return m_link; }

private:
    bool isRing() const { return m_header.mode == kModeRing && m_header.capacity > 0; }
    bool readArea(DWORD position, void* data, DWORD size);
    bool writeArea(DWORD position, const void* data, DWORD size);
    DWORD advance(DWORD position, uint64_t by) const;
    DWORD retreat(DWORD position, uint64_t by) const;
    // Bytes from `from` forward to `to` inside the data area (wrapping in ring mode).
    uint64_t distance(DWORD from, DWORD to) const;
    // The occupied part: bytes from the oldest record to the write position.
    uint64_t occupied() const;
    bool isRecordStart(DWORD position) const;
    // Reads and checks the record at `position` without making it current.
    bool readRecord(DWORD position, SDTRecordHead* head, SDTLinkBlock* link);
    bool writeHeader();
    bool writePiece(const void* data, DWORD size);
    bool makeRoom(DWORD piece, DWORD recordStart);
    bool dropOldest();
    void resetHeader(DWORD mode, DWORD capacity);
    DWORD linkOf(const SDTLinkBlock& link, DWORD chain, int side) const;
    void reportDamage(DWORD position, DWORD after);
    // The record after the one at `position` (its head and links given), past damage when the
    // next one fails its checks (reported); kNoPosition after the newest or when none is found.
    DWORD followingRecord(DWORD position, const SDTRecordHead& head, const SDTLinkBlock& link);
    DWORD beyondDamage(DWORD position, const SDTRecordHead& head, const SDTLinkBlock& link,
                       DWORD damaged);
    // Whether `nextHead` at `next` is the sound successor of the record at `position`.
    bool followsOn(DWORD position, const SDTRecordHead& head, DWORD next,
                   const SDTRecordHead& nextHead);
    // The nearest record after `position` that one of its chains (or the header's newest) names
    // and that reads whole; kNoPosition when none.
    DWORD nearestBeyond(DWORD position, const SDTLinkBlock& chains);
    // The first sound record in [from, to) with a serial between `serialBefore` and the serial
    // of the record at `to`, found by scanning its bytes; kNoPosition when none.
    DWORD firstSoundBetween(DWORD from, DWORD to, DWORD serialBefore);
    // A damaged stretch longer than this is passed by the chains alone.
    static constexpr uint64_t kMaxResyncBytes = 16u << 20;
    // Search helpers.
    bool uniformLayout(DWORD* recordSize);
    DWORD positionOfSerial(DWORD serial, DWORD recordSize) const;
    DWORD findTimeUniform(DWORD time, int direction, DWORD recordSize);
    DWORD findTimeWalking(DWORD time);
    DWORD applyDirection(DWORD time, int direction);

    SDTHeader m_header{};
    SDTHeader m_written{};
    bool m_open = false;
    DWORD m_current = kNoPosition;
    SDTRecordHead m_head{};
    DWORD m_previousTrailer = 0;
    SDTLinkBlock m_link{};
    DWORD m_dropped = 0;
    DWORD m_damagedAt = kNoPosition;
    DWORD m_lastLoggedDamage = kNoPosition;
    // The reachable count and the header state it was counted for.
    DWORD m_reachable = kNoPosition;
    SDTHeader m_reachableFor{};
    struct tm m_chainTm[4] = {};
    DWORD m_chainTmTime[4] = {};
    bool m_chainTmValid[4] = {};
};

}  // namespace dbengine
