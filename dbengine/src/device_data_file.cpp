// CDeviceDataFile: the head area, appending with chains and the ring, navigation and searches.
// Everything read from the file is checked before it is followed: positions must lie in the
// occupied part, records must fit it, chain moves must go the way they claim to go.
#include "dbengine/device_data_file.h"

#include "dbengine/engine_log.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

namespace dbengine {
namespace {

constexpr const char* kTag = "Tollan DB:";

// Times are stored unsigned but compared signed, so every time comparison in the searches goes
// through this cast. A stored 0xFFFFFFFF counts as -1, one second before the epoch, not as the
// latest possible time.
int32_t s32(DWORD v) {
    return static_cast<int32_t>(v);
}

// Breaks a stored time into local calendar fields. Which records join the calendar chains
// therefore depends on the process's time zone at the moment of appending.
struct tm localOf(DWORD t) {
    time_t value = static_cast<time_t>(s32(t));
    struct tm out {};
    localtime_r(&value, &out);
    return out;
}

}  // namespace

CDeviceDataFile::CDeviceDataFile() {
    resetHeader(kModeUnlimited, kUnlimitedCapacity);
}

CDeviceDataFile::~CDeviceDataFile() {
    Close();
}

// Puts the object into the state of an empty file, in memory only. Copying the header to m_written
// makes the pair equal, so writeHeader sees nothing to do until a field changes. The chain
// positions stay 0 here, which in a linear file is where the first record goes.
void CDeviceDataFile::resetHeader(DWORD mode, DWORD capacity) {
    std::memset(&m_header, 0, sizeof(m_header));
    m_header.headerSize = sizeof(SDTHeader);
    for (SDTRecordRef* ref : {&m_header.oldest, &m_header.newest}) {
        ref->time = kNoPosition;
        ref->head.serial = kNoPosition;
        ref->head.time = kNoPosition;
    }
    m_header.mode = mode;
    m_header.capacity = capacity;
    m_written = m_header;
    m_current = kNoPosition;
    m_previousTrailer = 0;
    std::memset(&m_head, 0, sizeof(m_head));
    // All bits set reads as kNoPosition on both sides of each chain, the same pattern readRecord
    // gives a record without a link block.
    std::memset(&m_link, 0xFF, sizeof(m_link));
    m_dropped = 0;
    m_reachable = kNoPosition;
    m_lastLoggedDamage = kNoPosition;
    for (bool& valid : m_chainTmValid) valid = false;
}

// Opens or creates the file and leaves the oldest record current if there is one. The mode and
// capacity passed in count just for a file of length 0, because an existing file's own header
// replaces them. On failure the file is closed again and false is returned.
bool CDeviceDataFile::Open(const std::string& path, bool create, DWORD mode, DWORD capacity) {
    Close();
    resetHeader(mode, capacity);
    if (!OpenFile(path, create)) return false;
    uint64_t length = GetLength();
    if (length == 0) {
        char area[kHeadAreaSize] = {};
        std::memcpy(area, kDeviceDataSignature, sizeof(kDeviceDataSignature));
        std::memcpy(area + kHeaderOffset, &m_header, sizeof(m_header));
        if (!WriteAt(0, area, sizeof(area)) || !Flush()) {
            EasyOutputLog(kLogError, kTag, "file write error. (%s)", path.c_str());
            CloseFile();
            return false;
        }
        m_written = m_header;
        m_open = true;
        return true;
    }
    // The extra zero byte ends the string even if the file's signature area holds no terminator,
    // so strcmp stops inside the buffer.
    char sign[kSignatureAreaSize + 1] = {};
    if (length < kHeadAreaSize || !ReadAt(0, sign, kSignatureAreaSize) ||
        std::strcmp(sign, kDeviceDataSignature) != 0) {
        EasyOutputLog(kLogError, kTag, " (%s) file is not a tollan #DT file.", path.c_str());
        CloseFile();
        return false;
    }
    if (!ReadAt(kHeaderOffset, &m_header, sizeof(m_header))) {
        CloseFile();
        return false;
    }
    m_written = m_header;
    // m_open goes up before the checks because GoOldest below refuses to work without it. The
    // failure branch takes it down again before closing.
    m_open = true;
    // A header whose numbers do not fit the file is damage, not a file to follow.
    uint64_t area = length - kHeadAreaSize;
    bool sound = true;
    if (isRing()) {
        sound = m_header.writePosition < m_header.capacity;
        if (m_header.recordCount > 0) sound = sound && m_header.oldest.position < m_header.capacity;
    } else {
        sound = m_header.writePosition <= area;
    }
    if (sound && m_header.recordCount > 0) {
        SDTRecordHead head{};
        SDTLinkBlock link{};
        // The count must be possible for the occupied bytes, and both end records must be readable
        // and carry the serials the header names. The serial span must also fit the count: oldest
        // 10, newest 14 and count 5 give 4 < 5.
        sound = static_cast<uint64_t>(m_header.recordCount) * kRecordOverhead <= occupied() &&
                readRecord(m_header.oldest.position, &head, &link) &&
                head.serial == m_header.oldest.head.serial &&
                readRecord(m_header.newest.position, &head, &link) &&
                head.serial == m_header.newest.head.serial &&
                head.serial - m_header.oldest.head.serial < m_header.recordCount;
    }
    if (!sound) {
        EasyOutputLog(kLogError, kTag, " (%s) file is not a tollan #DT file.", path.c_str());
        m_open = false;
        CloseFile();
        // The header just read was rejected, so it is replaced by an empty one and later calls
        // can't follow its positions.
        resetHeader(mode, capacity);
        return false;
    }
    if (m_header.recordCount > 0) GoOldest();
    return true;
}

// Writes back a changed header before the file goes away. The m_open test keeps a failed or
// rejected open from writing its header into the file.
void CDeviceDataFile::Close() {
    m_damagedAt = kNoPosition;
    if (m_open) {
        writeHeader();
        Flush();
    }
    m_open = false;
    m_current = kNoPosition;
    CloseFile();
}

// Writes the header when it differs from the image last written. m_written is updated after a
// successful write, so a failed one is tried again at the next call.
bool CDeviceDataFile::writeHeader() {
    if (std::memcmp(&m_header, &m_written, sizeof(m_header)) == 0) return true;
    if (!WriteAt(kHeaderOffset, &m_header, sizeof(m_header))) return false;
    m_written = m_header;
    return true;
}

bool CDeviceDataFile::SetModeAndCapacity(DWORD mode, DWORD capacity) {
    if (!m_open) return false;
    m_header.mode = mode;
    m_header.capacity = capacity;
    return writeHeader() && Flush();
}

// The stored capacity counts for the modes from kModeStopWhenFull to kModeNextFileWhenFull. Any
// other mode value is reported as unlimited, whatever the field holds.
DWORD CDeviceDataFile::GetCapacity() const {
    DWORD mode = m_header.mode;
    return mode >= kModeStopWhenFull && mode <= kModeNextFileWhenFull ? m_header.capacity
                                                                      : kUnlimitedCapacity;
}

// Hands over the number of records dropped since the last call and starts again at 0, so each drop
// is reported once.
DWORD CDeviceDataFile::TakeDroppedCount() {
    DWORD n = m_dropped;
    m_dropped = 0;
    return n;
}

// ---- positions in the data area ----

DWORD CDeviceDataFile::advance(DWORD position, uint64_t by) const {
    // The sum is made in 64 bits and then wrapped: with capacity 1000, position 990 plus 30 gives
    // 20. A linear file saturates at kNoPosition instead, which isRecordStart rejects.
    if (isRing()) return static_cast<DWORD>((position + by) % m_header.capacity);
    uint64_t p = position + by;
    return p >= kNoPosition ? kNoPosition : static_cast<DWORD>(p);
}

DWORD CDeviceDataFile::retreat(DWORD position, uint64_t by) const {
    if (isRing()) {
        uint64_t cap = m_header.capacity;
        // Adding the capacity before subtracting keeps the unsigned value from going below zero:
        // with capacity 1000, going back 30 from 10 gives 980.
        return static_cast<DWORD>((position + cap - by % cap) % cap);
    }
    return by > position ? kNoPosition : static_cast<DWORD>(position - by);
}

// Bytes from one position forward to another. In a ring this always has an answer: with capacity
// 1000, from 900 to 100 is 200. In a linear file a target behind the start gives UINT64_MAX.
// Measured from the oldest record, this value is the age order that the chain and search code
// compares.
uint64_t CDeviceDataFile::distance(DWORD from, DWORD to) const {
    if (isRing()) {
        uint64_t cap = m_header.capacity;
        return (to + cap - from % cap) % cap;
    }
    return to >= from ? to - from : UINT64_MAX;
}

uint64_t CDeviceDataFile::occupied() const {
    if (m_header.recordCount == 0) return 0;
    uint64_t d = distance(m_header.oldest.position, m_header.writePosition);
    // The empty case has returned above, so a write position equal to the oldest record can mean
    // just one thing here, a full ring.
    if (isRing() && d == 0) return m_header.capacity;
    return d == UINT64_MAX ? 0 : d;
}

// Tests that the position lies in the occupied part. It does not prove that a record begins there;
// readRecord looks at the head for that.
bool CDeviceDataFile::isRecordStart(DWORD position) const {
    if (m_header.recordCount == 0 || position == kNoPosition) return false;
    if (isRing() && position >= m_header.capacity) return false;
    return distance(m_header.oldest.position, position) < occupied();
}

bool CDeviceDataFile::readArea(DWORD position, void* data, DWORD size) {
    if (!isRing()) return ReadAt(uint64_t{kHeadAreaSize} + position, data, size);
    DWORD cap = m_header.capacity;
    if (position >= cap || size > cap) return false;
    // A piece that crosses the end of the ring is read in two parts: with capacity 1000, 20 bytes
    // at 990 are 10 bytes from 990 and 10 from position 0. writeArea splits in the same way.
    DWORD first = size < cap - position ? size : cap - position;
    auto* out = static_cast<unsigned char*>(data);
    return ReadAt(uint64_t{kHeadAreaSize} + position, out, first) &&
           (first == size || ReadAt(kHeadAreaSize, out + first, size - first));
}

bool CDeviceDataFile::writeArea(DWORD position, const void* data, DWORD size) {
    if (!isRing()) return WriteAt(uint64_t{kHeadAreaSize} + position, data, size);
    DWORD cap = m_header.capacity;
    if (position >= cap || size > cap) return false;
    DWORD first = size < cap - position ? size : cap - position;
    const auto* in = static_cast<const unsigned char*>(data);
    return WriteAt(uint64_t{kHeadAreaSize} + position, in, first) &&
           (first == size || WriteAt(kHeadAreaSize, in + first, size - first));
}

// The gate for every position taken from a link or a computed step. It checks the head but not the
// trailer or the serial, which callers compare where they need them. On false, head and link may
// already have been overwritten.
bool CDeviceDataFile::readRecord(DWORD position, SDTRecordHead* head, SDTLinkBlock* link) {
    if (!isRecordStart(position)) return false;
    if (!readArea(position, head, sizeof(*head))) return false;
    if (head->mustBeZero1 != 0 || head->mustBeZero2 != 0) return false;
    if (head->type != 1 && head->type != 2) return false;
    // The room ends at the write position, so a damaged length can't lead a reader into free space
    // or, in a ring, back round into the oldest records.
    uint64_t room = occupied() - distance(m_header.oldest.position, position);
    if (uint64_t{head->length} + kRecordOverhead > room) return false;
    if (head->type == 2) {
        // The stored length of a type 2 record includes its link block. This check is what lets
        // GetBodyLength subtract the block's size without wrapping.
        if (head->length < sizeof(SDTLinkBlock)) return false;
        return readArea(advance(position, sizeof(*head)), link, sizeof(*link));
    }
    // A type 1 record has no link block. Filling the result with kNoPosition lets callers treat it
    // as a member of no chain, without a special case.
    std::memset(link, 0xFF, sizeof(*link));
    return true;
}

// Translates a chain flag into its index in the link block. Side 0 is the previous member and side
// 1 the next; an unknown flag gives kNoPosition.
DWORD CDeviceDataFile::linkOf(const SDTLinkBlock& link, DWORD chain, int side) const {
    for (DWORD i = 0; i < kChainCount; ++i) {
        if (kChainFlags[i] == chain) return link.link[i][side];
    }
    return kNoPosition;
}

// ---- navigation ----

DWORD CDeviceDataFile::GoPosition(DWORD position) {
    SDTRecordHead head{};
    SDTLinkBlock link{};
    if (!m_open || !readRecord(position, &head, &link)) return kNoPosition;
    DWORD trailer = 0;
    // The four bytes before a record are the length of the record before it, which GoPrevious
    // needs. The oldest record has none: in a ring those bytes may be free space or part of the
    // newest record.
    if (position != m_header.oldest.position && !readArea(retreat(position, 4), &trailer, 4)) {
        return kNoPosition;
    }
    m_current = position;
    m_head = head;
    m_link = link;
    m_previousTrailer = trailer;
    return position;
}

DWORD CDeviceDataFile::GoOldest() {
    return GoPosition(m_header.oldest.position);
}

DWORD CDeviceDataFile::GoNewest() {
    return GoPosition(m_header.newest.position);
}

// Steps to the next record in file order, jumping over damage if need be. m_damagedAt is cleared
// first, so afterwards it tells whether this step met damage. With nothing to go to, the current
// record stays as it was.
DWORD CDeviceDataFile::GoNext() {
    m_damagedAt = kNoPosition;
    if (m_current == kNoPosition || m_current == m_header.newest.position) return kNoPosition;
    // GoPosition replaces the current record as soon as the next head is readable, before serial
    // and trailer are compared. These copies bring the old one back when that comparison fails.
    const DWORD here = m_current;
    const SDTRecordHead head = m_head;
    const SDTLinkBlock link = m_link;
    const DWORD trailer = m_previousTrailer;
    const DWORD next = advance(here, uint64_t{head.length} + kRecordOverhead);
    // The next record names this one by its trailer and comes one serial later.
    if (GoPosition(next) != kNoPosition && m_head.serial == head.serial + 1 &&
        m_previousTrailer == head.length) {
        return next;
    }
    m_current = here;
    m_head = head;
    m_link = link;
    m_previousTrailer = trailer;
    const DWORD beyond = beyondDamage(here, head, link, next);
    return beyond == kNoPosition ? kNoPosition : GoPosition(beyond);
}

// Finds the same record GoNext would go to, but from a position given by the caller and without
// changing the current record. It can still set m_damagedAt and log.
DWORD CDeviceDataFile::followingRecord(DWORD position, const SDTRecordHead& head,
                                       const SDTLinkBlock& link) {
    if (position == m_header.newest.position) return kNoPosition;
    const DWORD next = advance(position, uint64_t{head.length} + kRecordOverhead);
    SDTRecordHead nextHead{};
    SDTLinkBlock nextLink{};
    if (readRecord(next, &nextHead, &nextLink) && followsOn(position, head, next, nextHead)) {
        return next;
    }
    return beyondDamage(position, head, link, next);
}

DWORD CDeviceDataFile::beyondDamage(DWORD position, const SDTRecordHead& head,
                                    const SDTLinkBlock& link, DWORD damaged) {
    reportDamage(damaged, position);
    // The chains give a target that is surely readable but may lie far off. The scan then tries to
    // find an earlier record between the damage and that target, and the target is used if it
    // finds none.
    const DWORD beyond = nearestBeyond(position, link);
    if (beyond == kNoPosition) return kNoPosition;
    const DWORD found = firstSoundBetween(damaged, beyond, head.serial);
    return found != kNoPosition ? found : beyond;
}

bool CDeviceDataFile::followsOn(DWORD position, const SDTRecordHead& head, DWORD next,
                                const SDTRecordHead& nextHead) {
    // The next record names the one before it by its trailer and comes one serial later.
    DWORD trailer = 0;
    return nextHead.serial == head.serial + 1 && readArea(retreat(next, 4), &trailer, 4) &&
           trailer == head.length && distance(m_header.oldest.position, next) >
                                         distance(m_header.oldest.position, position);
}

void CDeviceDataFile::reportDamage(DWORD position, DWORD after) {
    // Set before the repeat test below, so callers learn of damage that was already logged as
    // well.
    m_damagedAt = position;
    if (position == m_lastLoggedDamage) return;  // one line per damage, not one per pass
    m_lastLoggedDamage = position;
    EasyOutputLog(1, "DBENGINE", "damaged record in %s at data position %u (after the record at %u)",
                  GetPath().c_str(), static_cast<unsigned>(position), static_cast<unsigned>(after));
}

// Finds the closest readable record after the given one by using the chains. Say the oldest is at
// 0, this record at 300 and the damage at 400. The fine link to 400 is unreadable and ignored, a
// coarse link offers 2000, and a coarser chain's member at 100 names 900. Then 900 wins.
DWORD CDeviceDataFile::nearestBeyond(DWORD position, const SDTLinkBlock& chains) {
    const DWORD oldest = m_header.oldest.position;
    const uint64_t here = distance(oldest, position);
    // Damaged links could form a loop, so walks along a chain are bounded by the record count.
    const DWORD limit = m_header.recordCount + 2;
    DWORD best = kNoPosition;
    uint64_t bestOrder = UINT64_MAX;
    auto consider = [&](DWORD candidate) {
        SDTRecordHead head{};
        SDTLinkBlock link{};
        if (!readRecord(candidate, &head, &link)) return;
        const uint64_t order = distance(oldest, candidate);
        if (order > here && order < bestOrder) {
            best = candidate;
            bestOrder = order;
        }
    };
    for (DWORD c = 0; c < kChainCount; ++c) {
        consider(chains.link[c][1]);
        // The record may be no member of chain c: its last member before it names the next
        // member, which may lie beyond the damage.
        DWORD member = chains.link[c][0];
        SDTRecordHead head{};
        SDTLinkBlock link{};
        for (DWORD steps = 0; steps < limit && readRecord(member, &head, &link); ++steps) {
            const DWORD next = link.link[c][1];
            // Each hop must go to a later record. A link that stands still or goes back is taken
            // as broken and ends the walk on this chain.
            if (next == kNoPosition || distance(oldest, next) <= distance(oldest, member)) break;
            if (distance(oldest, next) > here) {
                consider(next);
                break;
            }
            member = next;
        }
    }
    // With no usable link, as for a type 1 record, the newest record is the last resort, provided
    // it is readable and lies after this one.
    if (best == kNoPosition) consider(m_header.newest.position);
    return best;
}

DWORD CDeviceDataFile::firstSoundBetween(DWORD from, DWORD to, DWORD serialBefore) {
    // The chains may lead far beyond the damage; the records between the damage and that target
    // are found by their heads: a head with a serial between the two, a trailer that matches and
    // a record after it that follows on is taken as sound.
    const uint64_t span = distance(from, to);
    // A span of 0 means the target stands at the damaged position itself, so nothing lies between.
    // The upper limit also bounds the buffer and the scan.
    if (span == 0 || span == UINT64_MAX || span > kMaxResyncBytes) return kNoPosition;
    SDTRecordHead target{};
    SDTLinkBlock targetLink{};
    if (!readRecord(to, &target, &targetLink)) return kNoPosition;
    std::vector<unsigned char> bytes(span);
    if (!readArea(from, bytes.data(), static_cast<DWORD>(span))) return kNoPosition;
    // Records have arbitrary lengths, so the next head may start at any byte and each offset is
    // tried.
    for (size_t offset = 0; offset + sizeof(SDTRecordHead) <= span; ++offset) {
        SDTRecordHead head{};
        std::memcpy(&head, bytes.data() + offset, sizeof(head));
        // The serial is compared by its unsigned distance from the last good one. With 10 before
        // the damage and 20 at the target, 11 to 19 pass; 10 gives 0, 20 gives 10, and 5 wraps to
        // a huge value, so these fail.
        if (head.mustBeZero1 != 0 || head.mustBeZero2 != 0 || (head.type != 1 && head.type != 2) ||
            head.serial - serialBefore == 0 ||
            head.serial - serialBefore >= target.serial - serialBefore) {
            continue;
        }
        const DWORD candidate = advance(from, offset);
        SDTRecordHead read{};
        SDTLinkBlock link{};
        if (!readRecord(candidate, &read, &link)) continue;
        const DWORD after = advance(candidate, uint64_t{read.length} + kRecordOverhead);
        SDTRecordHead afterHead{};
        SDTLinkBlock afterLink{};
        // The follower is read from the file, not from the buffer, so the last record before the
        // target can be confirmed by the target itself.
        if (readRecord(after, &afterHead, &afterLink) &&
            followsOn(candidate, read, after, afterHead)) {
            return candidate;
        }
    }
    return kNoPosition;
}

// Steps back by the length in the trailer before the current record, and accepts the record found
// there if its head states the same length. Unlike GoNext it does not look past damage: it returns
// kNoPosition and stays.
DWORD CDeviceDataFile::GoPrevious() {
    if (m_current == kNoPosition || m_current == m_header.oldest.position) return kNoPosition;
    uint64_t back = uint64_t{m_previousTrailer} + kRecordOverhead;
    if (back > distance(m_header.oldest.position, m_current)) return kNoPosition;
    DWORD position = retreat(m_current, back);
    SDTRecordHead head{};
    SDTLinkBlock link{};
    if (!readRecord(position, &head, &link) || head.length != m_previousTrailer) return kNoPosition;
    return GoPosition(position);
}

// Moves to the next member of a chain, given by its flag. Where the link is missing, unreadable or
// does not lead forward, it goes to the newest record instead of failing. A caller looping over a
// chain must stop at the newest record, as the return value there is still a position.
DWORD CDeviceDataFile::GoNextChain(DWORD chain) {
    if (m_current == kNoPosition) return kNoPosition;
    DWORD next = linkOf(m_link, chain, 1);
    SDTRecordHead head{};
    SDTLinkBlock link{};
    if (next == kNoPosition || !readRecord(next, &head, &link) ||
        distance(m_header.oldest.position, next) <= distance(m_header.oldest.position, m_current)) {
        return GoNewest();
    }
    return GoPosition(next);
}

// The mirror of GoNextChain: a missing or broken back link ends at the oldest record, so a loop
// has to stop there.
DWORD CDeviceDataFile::GoPreviousChain(DWORD chain) {
    if (m_current == kNoPosition) return kNoPosition;
    DWORD previous = linkOf(m_link, chain, 0);
    SDTRecordHead head{};
    SDTLinkBlock link{};
    if (previous == kNoPosition || !readRecord(previous, &head, &link) ||
        distance(m_header.oldest.position, previous) >=
            distance(m_header.oldest.position, m_current)) {
        return GoOldest();
    }
    return GoPosition(previous);
}

// Counts the records that a walk from the oldest can reach, which is less than the header's count
// when damage hides some. The result is kept with a copy of the header and reused until any header
// field changes, as it does with an append.
DWORD CDeviceDataFile::GetReachableCount() {
    if (!m_open || m_header.recordCount == 0) return 0;
    if (m_reachable != kNoPosition && std::memcmp(&m_reachableFor, &m_header, sizeof(m_header)) == 0) {
        return m_reachable;
    }
    const DWORD damagedAt = m_damagedAt;  // counting is no move
    DWORD count = 0;
    SDTRecordHead head{};
    SDTLinkBlock link{};
    DWORD position = m_header.oldest.position;
    const DWORD limit = m_header.recordCount;
    while (count < limit && readRecord(position, &head, &link)) {
        ++count;
        const DWORD next = followingRecord(position, head, link);
        if (next == kNoPosition ||
            distance(m_header.oldest.position, next) <= distance(m_header.oldest.position, position)) {
            break;
        }
        position = next;
    }
    m_damagedAt = damagedAt;
    m_reachable = count;
    m_reachableFor = m_header;
    return count;
}

// ---- the current record's body ----

DWORD CDeviceDataFile::GetBodyLength() const {
    if (m_current == kNoPosition) return 0;
    return m_head.type == 2 ? m_head.length - sizeof(SDTLinkBlock) : m_head.length;
}

// Copies up to size bytes from the start of the body and returns how many. A result of 0 can mean
// no current record, an empty body, a zero size or a failed read.
DWORD CDeviceDataFile::ReadBody(void* buffer, DWORD size) {
    if (m_current == kNoPosition) return 0;
    DWORD n = GetBodyLength();
    if (size < n) n = size;
    DWORD skip = sizeof(SDTRecordHead) + (m_head.type == 2 ? sizeof(SDTLinkBlock) : 0);
    if (n == 0) return 0;
    return readArea(advance(m_current, skip), buffer, n) ? n : 0;
}

// Overwrites the body in place. The size must match exactly because the trailer and the position
// of the next record depend on it.
bool CDeviceDataFile::RewriteBody(const void* buffer, DWORD size) {
    if (m_current == kNoPosition || size != GetBodyLength() || !EnsureWritable()) return false;
    DWORD skip = sizeof(SDTRecordHead) + (m_head.type == 2 ? sizeof(SDTLinkBlock) : 0);
    return writeArea(advance(m_current, skip), buffer, size) && Flush();
}

// ---- appending ----

bool CDeviceDataFile::writePiece(const void* data, DWORD size) {
    if (!writeArea(m_header.writePosition, data, size)) return false;
    m_header.writePosition = advance(m_header.writePosition, size);
    return true;
}

// Drops oldest records until a piece fits at the write position, so their space is given up before
// it is overwritten. A linear file grows and needs no room made.
bool CDeviceDataFile::makeRoom(DWORD piece, DWORD recordStart) {
    if (!isRing()) return true;
    uint64_t cap = m_header.capacity;
    for (;;) {
        // Once no older record is left, the used part is just what this append has written so far,
        // measured from its own start.
        uint64_t used = m_header.recordCount > 0
                            ? distance(m_header.oldest.position, m_header.writePosition)
                            : distance(recordStart, m_header.writePosition);
        if (m_header.recordCount > 0 && used == 0) used = cap;
        uint64_t free = cap - used;
        if (m_header.recordCount == 0) return piece <= free;
        // Strictly more room than the piece is asked for, so the write position can't land on the
        // oldest record. With capacity 1000 and 950 used, a piece of 50 still causes a drop.
        if (free > piece) return true;
        if (!dropOldest()) return false;
    }
}

// Gives up the oldest record and makes its follower the oldest. It returns false just for a failed
// write; losing every record is a success with a count of 0.
bool CDeviceDataFile::dropOldest() {
    SDTRecordHead old{};
    SDTLinkBlock oldLink{};
    DWORD count = m_header.recordCount;
    // Without a readable oldest record nothing leads to the next one, so the rest are counted as
    // dropped too.
    if (!readRecord(m_header.oldest.position, &old, &oldLink)) {
        m_dropped += count;
        m_header.recordCount = 0;
        return true;
    }
    // The last chain is joined by each appended record, so its forward link names the direct
    // successor.
    DWORD next = oldLink.link[kChainCount - 1][1];
    SDTRecordHead head{};
    SDTLinkBlock link{};
    if (count <= 1 || next == kNoPosition || !readRecord(next, &head, &link) ||
        distance(m_header.oldest.position, next) == 0) {
        m_dropped += count;
        m_header.recordCount = 0;
        return true;
    }
    // The count falls by the serial difference, which keeps the span that Open checks. With
    // serials 7 to 11 and count 5, dropping 7 leaves count 4 and 11 - 8 = 3 < 4. An implausible
    // difference counts as one record.
    DWORD skipped = head.serial - old.serial;
    if (skipped == 0 || skipped >= count) skipped = 1;
    m_header.recordCount = count - skipped;
    m_dropped += skipped;
    DWORD reserved = m_header.oldest.reserved;
    m_header.oldest = {next, head.time, head, reserved};
    if (head.type == 2) {
        // Nothing is older than the new oldest record, so its back links are ended before their
        // targets are overwritten.
        for (DWORD i = 0; i < kChainCount; ++i) link.link[i][0] = kNoPosition;
        if (!writeArea(advance(next, sizeof(SDTRecordHead)), &link, sizeof(link))) return false;
    }
    // Records that followed the dropped one in the coarse chains lose their way back.
    for (DWORD i = 0; i + 1 < kChainCount; ++i) {
        DWORD follower = oldLink.link[i][1];
        SDTRecordHead fh{};
        SDTLinkBlock fl{};
        // The follower is read again from the file. If it is also the new oldest record, the links
        // cleared just above are therefore kept.
        if (follower == kNoPosition || !readRecord(follower, &fh, &fl) || fh.type != 2) continue;
        fl.link[i][0] = kNoPosition;
        if (!writeArea(advance(follower, sizeof(SDTRecordHead)), &fl, sizeof(fl))) return false;
    }
    return true;
}

// Appends one type 2 record and returns its full size in the file, or 0 if nothing was added. The
// record's bytes go first, then the forward links of older records, and the header last, so the
// stored header does not count the record before it is complete.
DWORD CDeviceDataFile::AppendRecord(DWORD time, const void* body, DWORD length) {
    if (!m_open || !EnsureWritable()) return 0;
    uint64_t size = uint64_t{length} + kLinkedOverhead;
    if (length != 0 && body == nullptr) return 0;
    if (isRing()) {
        // The whole record must be smaller than the ring, or makeRoom could drop everything and
        // still lack space. The linear case below keeps positions under kNoPosition.
        if (size >= m_header.capacity || m_header.writePosition >= m_header.capacity) return 0;
    } else if (m_header.writePosition + size >= kNoPosition) {
        return 0;
    }

    struct tm now = localOf(time);
    DWORD flags = 32;
    // The calendar fields of the chains' last records, kept from when they joined.
    for (DWORD i = 0; i < 4; ++i) {
        // The cached fields are used while the chain's stored time still matches. After a rollback
        // restores an older time, they are worked out again.
        if (!m_chainTmValid[i] || m_chainTmTime[i] != m_header.chains[i].time) {
            m_chainTm[i] = localOf(m_header.chains[i].time);
            m_chainTmTime[i] = m_header.chains[i].time;
            m_chainTmValid[i] = true;
        }
    }
    const struct tm& year = m_chainTm[0];
    const struct tm& month = m_chainTm[1];
    const struct tm& day = m_chainTm[2];
    const struct tm& hour = m_chainTm[3];
    // The coarsest change wins, and the record then joins that chain and the finer calendar
    // chains. From 10:30 one day to 10:30 the next the hour number is equal, yet the day change
    // sets flag 4 and the record joins both the day and hour chains.
    if (now.tm_year != year.tm_year) {
        flags |= 1;
    } else if (now.tm_mon != month.tm_mon) {
        flags |= 2;
    } else if (now.tm_mday != day.tm_mday) {
        flags |= 4;
    } else if (now.tm_hour != hour.tm_hour) {
        flags |= 8;
    }
    DWORD newestSerial = m_header.newest.head.serial;
    // Tests the serial before the new one, so the record that joins this chain is the one right
    // after a multiple of kSerialStride.
    if (newestSerial % kSerialStride == 0) flags |= 16;

    SDTRecordHead head{
        length + static_cast<DWORD>(sizeof(SDTLinkBlock)), newestSerial + 1, 2, 0, time, 0};
    SDTLinkBlock link{};
    for (DWORD i = 0; i < kChainCount; ++i) {
        // Back links are set for each chain, whether or not the record joins it. This lets a
        // search or nearestBeyond get onto a coarse chain from a record that is no member.
        link.link[i][0] = m_header.chains[i].position;
        link.link[i][1] = kNoPosition;
    }

    const SDTHeader before = m_header;
    const DWORD position = m_header.writePosition;
    // Room is made piece by piece, right before each write. The trailer comes last and repeats
    // head.length, which followsOn and GoPrevious compare.
    bool ok = makeRoom(sizeof(head), position) && writePiece(&head, sizeof(head)) &&
              makeRoom(sizeof(link), position) && writePiece(&link, sizeof(link)) &&
              (length == 0 || (makeRoom(length, position) && writePiece(body, length))) &&
              makeRoom(4, position) && writePiece(&head.length, 4);
    // Drops are not undone by a rollback, since the space of the dropped records may already be
    // overwritten. Their reduced count is kept for that case.
    const DWORD countAfterDrops = m_header.recordCount;
    auto rollBack = [&]() {
        // Only what was written whole is counted: the header goes back to the last record.
        m_header.writePosition = before.writePosition;
        m_header.recordCount = countAfterDrops;
        // The old newest reference also brings back the last serial, so the next append uses the
        // failed one again. Forward links already pointing at the failed position don't pass
        // isRecordStart until a record is put there.
        m_header.newest = before.newest;
        std::memcpy(m_header.chains, before.chains, sizeof(m_header.chains));
        if (countAfterDrops == 0 && !isRing()) m_header.oldest = before.oldest;
        writeHeader();
        Flush();
        if (m_current != kNoPosition && !isRecordStart(m_current)) m_current = kNoPosition;
        return DWORD{0};
    };
    if (!ok) return rollBack();

    // Asked after room was made: a ring that held records before may have lost them all to this
    // append.
    const bool wasEmpty = m_header.recordCount == 0;
    m_header.recordCount += 1;
    if (wasEmpty) m_header.oldest = {position, time, head, m_header.oldest.reserved};
    m_header.newest = {position, time, head, m_header.newest.reserved};

    if (isRing()) {
        bool cleared = false;
        for (DWORD i = 0; i < kChainCount; ++i) {
            DWORD last = m_header.chains[i].position;
            if (last == kNoPosition) continue;
            // Making room may have dropped a chain's last member, or its position may now hold the
            // new record. A chain whose last member is no longer an older record starts anew, and
            // the link block already written is corrected to match.
            bool before_ = !wasEmpty && isRecordStart(last) &&
                           distance(m_header.oldest.position, last) <
                               distance(m_header.oldest.position, position);
            if (!before_) {
                m_header.chains[i].position = kNoPosition;
                link.link[i][0] = kNoPosition;
                cleared = true;
            }
        }
        if (cleared && !writeArea(advance(position, sizeof(head)), &link, sizeof(link))) {
            return rollBack();
        }
    }

    // Index of the coarsest calendar chain that changed, or 4 for none. Flag 4 gives 2, so chains
    // 2 and 3 are joined.
    DWORD first = (flags & 1) ? 0 : (flags & 2) ? 1 : (flags & 4) ? 2 : (flags & 8) ? 3 : 4;
    for (DWORD i = 0; i < kChainCount; ++i) {
        bool joins = (i < 4 && i >= first) || (i == 4 && (flags & 16)) || i == 5;
        if (!joins) continue;
        if (!wasEmpty) {
            DWORD target = m_header.chains[i].position;
            SDTRecordHead th{};
            SDTLinkBlock tl{};
            // If the chain's last member is gone, the oldest record gets the forward link instead,
            // so a search starting there can still enter the chain.
            if (target == position || !readRecord(target, &th, &tl)) {
                target = m_header.oldest.position;
                if (target == position || !readRecord(target, &th, &tl)) target = kNoPosition;
            }
            if (target != kNoPosition && th.type == 2) {
                // The link block is read and rewritten for each chain in turn. When two chains
                // share their last member, the second pass reads the link the first one wrote and
                // keeps it.
                tl.link[i][1] = position;
                if (!writeArea(advance(target, sizeof(SDTRecordHead)), &tl, sizeof(tl))) {
                    return rollBack();
                }
            }
        }
        m_header.chains[i].position = position;
        m_header.chains[i].time = time;
        if (i < 4) {
            m_chainTm[i] = now;
            m_chainTmTime[i] = time;
        }
    }
    if (!writeHeader() || !Flush()) return rollBack();
    if (m_current == position) GoPosition(position);  // a reused position holds a new record
    return static_cast<DWORD>(size);
}

// ---- searches ----

bool CDeviceDataFile::uniformLayout(DWORD* recordSize) {
    if (m_header.recordCount == 0) return false;
    const SDTRecordRef& o = m_header.oldest;
    const SDTRecordRef& n = m_header.newest;
    uint64_t size = uint64_t{o.head.length} + kRecordOverhead;
    if (n.head.length != o.head.length) return false;
    DWORD span = n.head.serial - o.head.serial;
    if (uint64_t{span} + 1 != m_header.recordCount) return false;
    if (distance(o.position, n.position) != uint64_t{span} * size) return false;
    *recordSize = static_cast<DWORD>(size);
    return true;
}

// With serial 5 the oldest at position 0 and 100 bytes a record, serial 8 is at 300. The unsigned
// difference also works when serials wrap past zero.
DWORD CDeviceDataFile::positionOfSerial(DWORD serial, DWORD recordSize) const {
    return advance(m_header.oldest.position,
                   uint64_t{serial - m_header.oldest.head.serial} * recordSize);
}

// Binary search by record number. It returns kNoPosition for a definite miss and kNoPosition - 1
// when a probe finds the layout not uniform after all; FindTime then walks. Times are expected not
// to fall from record to record.
DWORD CDeviceDataFile::findTimeUniform(DWORD time, int direction, DWORD recordSize) {
    // Every record has the same size, so record k starts at oldest + k * size; each probe is
    // checked against its serial, and any mismatch hands over to the walking search.
    DWORD count = m_header.recordCount;
    DWORD base = m_header.oldest.head.serial;
    auto probe = [&](DWORD k, int32_t* t) {
        SDTRecordHead head{};
        SDTLinkBlock link{};
        DWORD position = positionOfSerial(base + k, recordSize);
        if (!readRecord(position, &head, &link) || head.serial != base + k ||
            head.length + kRecordOverhead != recordSize) {
            return false;
        }
        *t = s32(head.time);
        return true;
    };
    int32_t target = s32(time);
    // First k with time(k) > target (direction -1) or >= target (0, +1). Samples come at
    // steady intervals, so the guess by interpolation usually lands next to the answer; after a
    // few guesses the search halves the range instead, which bounds the probes.
    bool strict = direction < 0;
    DWORD lo = 0;
    DWORD hi = count;
    int64_t timeLo = s32(m_header.oldest.time);
    int64_t timeHi = s32(m_header.newest.time);
    for (int round = 0; lo < hi; ++round) {
        DWORD mid = lo + (hi - lo) / 2;
        if (round < 4 && timeHi > timeLo && hi - lo > 2) {
            // For times 0, 10 to 100 and target 35, the first guess is 35 * 10 / 100 = 3, with
            // time 30, so lo becomes 4. The next guess is 4, with time 40, and the range closes:
            // record 4 is at or after, record 3 at or before.
            int64_t guess =
                lo + (int64_t{target} - timeLo) * (int64_t{hi} - 1 - lo) / (timeHi - timeLo);
            // A target outside the known times would give a guess outside the range. Clamping
            // keeps mid between lo and hi - 1, so each round shrinks the range.
            mid = static_cast<DWORD>(std::clamp<int64_t>(guess, lo, int64_t{hi} - 1));
        }
        int32_t t = 0;
        if (!probe(mid, &t)) return kNoPosition - 1;
        if (strict ? t <= target : t < target) {
            lo = mid + 1;
            timeLo = t;
        } else {
            hi = mid;
            timeHi = t;
        }
    }
    DWORD k = kNoPosition;
    if (direction < 0) {
        if (lo == 0) return kNoPosition;
        k = lo - 1;
    } else {
        if (lo == count) return kNoPosition;
        k = lo;
        // The first record at or after the time is an exact match just when its time is equal.
        // Among equal times this gives the oldest, while direction -1 gives the newest.
        if (direction == 0) {
            int32_t t = 0;
            if (!probe(k, &t)) return kNoPosition - 1;
            if (t != target) return kNoPosition;
        }
    }
    return GoPosition(positionOfSerial(base + k, recordSize));
}

// Goes back along the chains until not past the time, then forward from coarse to fine, and
// finally record by record. It starts at the current record, so a search near the last one is
// short. On kNoPosition the current record is unchanged.
DWORD CDeviceDataFile::findTimeWalking(DWORD time) {
    // Returns the newest record at or before `time` as the current record, or kNoPosition.
    int32_t target = s32(time);
    if (m_header.recordCount == 0) return kNoPosition;
    SDTRecordHead head{};
    SDTLinkBlock link{};
    DWORD cur = m_current;
    if (cur == kNoPosition || !readRecord(cur, &head, &link)) {
        cur = m_header.oldest.position;
        if (!readRecord(cur, &head, &link)) return kNoPosition;
    }
    const DWORD limit = m_header.recordCount + 2;
    DWORD oldest = m_header.oldest.position;
    auto order = [&](DWORD p) { return distance(oldest, p); };
    // Back along the coarse chains until at or before the time.
    for (DWORD c = 0; c < 5 && s32(head.time) > target; ++c) {
        for (DWORD steps = 0; steps < limit && s32(head.time) > target; ++steps) {
            DWORD p = link.link[c][0];
            SDTRecordHead h{};
            SDTLinkBlock l{};
            // Each step must reach an older record. The first record of a linear file can name
            // itself in its back links, and this ends the loop there too.
            if (!readRecord(p, &h, &l) || order(p) >= order(cur)) break;
            cur = p;
            head = h;
            link = l;
        }
    }
    if (s32(head.time) > target) {
        cur = oldest;
        if (!readRecord(cur, &head, &link)) return kNoPosition;
        if (s32(head.time) > target) return kNoPosition;
    }
    // Forward along each chain, coarse to fine, while its next member is not past the time.
    for (DWORD c = 0; c < 5; ++c) {
        // A record with no forward link in this chain is no member or its last one. Stepping back
        // to the last member before it gives a link to go on from: a record at 12:30 goes back to
        // the one that opened hour 12, which names hour 13.
        if (link.link[c][1] == kNoPosition) {
            DWORD p = link.link[c][0];
            SDTRecordHead h{};
            SDTLinkBlock l{};
            if (readRecord(p, &h, &l) && order(p) < order(cur) && s32(h.time) <= target) {
                cur = p;
                head = h;
                link = l;
            }
        }
        for (DWORD steps = 0; steps < limit; ++steps) {
            DWORD p = link.link[c][1];
            SDTRecordHead h{};
            SDTLinkBlock l{};
            if (!readRecord(p, &h, &l) || order(p) <= order(cur) || s32(h.time) > target) break;
            cur = p;
            head = h;
            link = l;
        }
    }
    // Record by record (past damage) to the last one at or before the time.
    for (DWORD steps = 0; steps < limit && cur != m_header.newest.position; ++steps) {
        DWORD p = followingRecord(cur, head, link);
        SDTRecordHead h{};
        SDTLinkBlock l{};
        if (!readRecord(p, &h, &l) || order(p) <= order(cur) || s32(h.time) > target) break;
        cur = p;
        head = h;
        link = l;
    }
    return GoPosition(cur);
}

// A negative direction finds the newest record at or before the time, 0 an exact match, and a
// positive one the oldest at or after it. The record found becomes current. A plain kNoPosition
// from the uniform search is final and does not start the walk.
DWORD CDeviceDataFile::FindTime(DWORD time, int direction) {
    m_damagedAt = kNoPosition;
    if (!m_open || m_header.recordCount == 0) return kNoPosition;
    DWORD recordSize = 0;
    if (uniformLayout(&recordSize)) {
        DWORD found = findTimeUniform(time, direction, recordSize);
        if (found != kNoPosition - 1) return found;
    }
    return applyDirection(time, direction);
}

DWORD CDeviceDataFile::applyDirection(DWORD time, int direction) {
    int32_t target = s32(time);
    DWORD floor = findTimeWalking(time);
    // The walk ends at the newest of several equal times, so this goes back to the first of them,
    // one step too far and then forward again.
    if (floor != kNoPosition && direction >= 0 && s32(m_head.time) == target) {
        // The oldest of equal times.
        for (DWORD i = 0; i < m_header.recordCount; ++i) {
            DWORD here = m_current;
            if (GoPrevious() == kNoPosition) break;
            if (s32(m_head.time) != target) {
                GoPosition(here);
                break;
            }
        }
        return m_current;
    }
    if (direction < 0) return floor;
    // A record before the time may have become current by now, so an exact search that fails here
    // can still move the current record.
    if (direction == 0) return kNoPosition;
    // No record is at or before the time, so the oldest is the first one after it.
    if (floor == kNoPosition) return GoOldest();
    return GoNext();
}

// Makes the record with this serial current and returns its time, not its position. kNoPosition
// means it was not found.
DWORD CDeviceDataFile::FindSerial(DWORD serial) {
    m_damagedAt = kNoPosition;
    if (!m_open || m_header.recordCount == 0) return kNoPosition;
    DWORD first = m_header.oldest.head.serial;
    // Comparing offsets from the oldest serial covers both ends in one test. With serials 10 to
    // 14, 12 gives 2 and passes, 15 gives 5 > 4, and 9 wraps to a huge value.
    if (serial - first > m_header.newest.head.serial - first) return kNoPosition;
    DWORD recordSize = 0;
    if (uniformLayout(&recordSize)) {
        DWORD position = positionOfSerial(serial, recordSize);
        // If another serial stands there, the current record has already moved to it, and the
        // search below starts from that record unless it lies past the wanted serial.
        if (GoPosition(position) != kNoPosition && m_head.serial == serial) return m_head.time;
    }
    SDTRecordHead head{};
    SDTLinkBlock link{};
    DWORD cur = m_current;
    if (cur == kNoPosition || !readRecord(cur, &head, &link) ||
        head.serial - first > serial - first) {
        cur = m_header.oldest.position;
        if (!readRecord(cur, &head, &link)) return kNoPosition;
    }
    const DWORD limit = m_header.recordCount + 2;
    auto order = [&](DWORD p) { return distance(m_header.oldest.position, p); };
    // Chain 4 takes the long strides and chain 5 then goes record by record, each stopping before
    // it would pass the wanted serial.
    for (DWORD c : {DWORD{4}, DWORD{5}}) {
        if (link.link[c][1] == kNoPosition) {
            DWORD p = link.link[c][0];
            SDTRecordHead h{};
            SDTLinkBlock l{};
            if (readRecord(p, &h, &l) && order(p) < order(cur) &&
                h.serial - first <= serial - first) {
                cur = p;
                head = h;
                link = l;
            }
        }
        for (DWORD steps = 0; steps < limit; ++steps) {
            DWORD p = link.link[c][1];
            SDTRecordHead h{};
            SDTLinkBlock l{};
            if (!readRecord(p, &h, &l) || order(p) <= order(cur) ||
                h.serial - first > serial - first) {
                break;
            }
            cur = p;
            head = h;
            link = l;
        }
    }
    // Reached with the serial still missing when the links end early, as with type 1 records or
    // damage. The walk gives up at the newest record or when a step does not lead forward.
    for (DWORD steps = 0; steps < limit && head.serial != serial; ++steps) {
        if (cur == m_header.newest.position) break;
        DWORD p = followingRecord(cur, head, link);
        SDTRecordHead h{};
        SDTLinkBlock l{};
        if (!readRecord(p, &h, &l) || order(p) <= order(cur)) break;
        cur = p;
        head = h;
        link = l;
    }
    if (head.serial != serial || GoPosition(cur) == kNoPosition) return kNoPosition;
    return m_head.time;
}

}  // namespace dbengine
