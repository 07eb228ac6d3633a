// CDeviceDataFileSet: the numbered files of one database, their roll-over and record access.
// Files are replaced by one atomic rename of the rewritten copy over the old name, so a crash
// leaves either the old or the new file, never neither.
#include "dbengine/device_data_file_set.h"

#include "chartkit/edit_history.h"
#include "chartkit/gathering_property.h"
#include "dbengine/engine_log.h"
#include "platform/registry.h"

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>

namespace dbengine {
namespace fs = std::filesystem;

namespace {

// Keeps one database as a row of numbered data files, of which the base class holds at most one
// open at a time. Opening scans the directory, closes gaps in the numbering, opens the newest file
// and fits it to the settings. Writes go to the last file and may start another; searches choose a
// file from the summaries in m_files and then look inside it. The index in m_files is the file
// number, and its order is time order, so the summaries must be refreshed after each change to the
// open file.
constexpr const char* kTagSet = "Tollan DB";
constexpr const char* kTag = "Tollan DB:";
constexpr const char* kEnvironmentKey = "Software\\VANTARO\\Corvane_Net\\Environment";
constexpr DWORD kDefaultOneMega = 0x100000;

DWORD g_oneMega = 0;

int32_t s32(DWORD v) {
    return static_cast<int32_t>(v);
}

// Breaks a stamp down in local time, so day and month changes follow the machine's time zone. The
// stamp is taken as signed: 0xFFFFFFFF is one second before 1970.
struct tm localOf(DWORD t) {
    time_t value = static_cast<time_t>(s32(t));
    struct tm out {};
    localtime_r(&value, &out);
    return out;
}

}  // namespace

// Zero in g_oneMega means not read yet. A missing registry value is written back with the default;
// a stored zero is not cached, so it is read again on the next call.
DWORD GetOneMegaDefinition() {
    if (g_oneMega != 0) return g_oneMega;
    auto value =
        platform::regReadDword(platform::HKEY_CURRENT_USER, kEnvironmentKey, "OneMegaDefinition");
    if (!value) {
        platform::regWriteDword(platform::HKEY_CURRENT_USER, kEnvironmentKey, "OneMegaDefinition",
                                kDefaultOneMega);
        value = kDefaultOneMega;
    }
    g_oneMega = *value;
    return g_oneMega;
}

void ResetOneMegaDefinitionForTest() {
    g_oneMega = 0;
}

CDeviceDataFileSet::CDeviceDataFileSet(const chartkit::CFileMaxSizeProperty* sizeSettings)
    : m_settings(sizeSettings) {}

CDeviceDataFileSet::~CDeviceDataFileSet() {
    Close();
}

// The sub-method is read for the chosen limitation, and each pair without a mode of its own falls
// through to unlimited.
DWORD CDeviceDataFileSet::ModeFromSettings(const chartkit::CFileMaxSizeProperty& settings) {
    DWORD limitation = settings.GetLimitation();
    DWORD sub = settings.GetSubMethod(limitation);
    if (limitation == 2) {
        if (sub == 1) return kModeNextFileWhenFull;
        if (sub == 2) return kModeRing;
        if (sub == 3) return kModeStopWhenFull;
    } else if (limitation == 3) {
        if (sub == 1) return kModeFilePerDay;
        if (sub == 2) return kModeFilePerMonth;
    }
    return kModeUnlimited;
}

// Capacity counts the bytes after the head area. The product is taken in 64 bits: 5000 units of
// 0x100000 make 5,242,880,000, which would wrap to 947,912,704 in 32. Products no larger than the
// head area, zero included, and those too large both mean unlimited.
DWORD CDeviceDataFileSet::CapacityFromSettings(const chartkit::CFileMaxSizeProperty& settings) {
    uint64_t product = uint64_t{settings.GetMaxFileSize()} * GetOneMegaDefinition();
    if (product <= kHeadAreaSize || product - kHeadAreaSize >= 0xFFEFF801u)
        return kUnlimitedCapacity;
    return static_cast<DWORD>(product - kHeadAreaSize);
}

// The number is not padded: base path /d/a and number 3 give /d/a.3.#DT. The scan looks for names
// of this shape.
std::string CDeviceDataFileSet::DataFilePath(DWORD fileNumber) const {
    char number[16];
    std::snprintf(number, sizeof(number), "%u", fileNumber);
    return m_basePath + "." + number + ".#DT";
}

// Creates an empty file and returns its name, or an empty string on failure. It lies in the
// database's own directory because a rename is atomic only within one file system. The caller must
// rename or remove it.
std::string CDeviceDataFileSet::makeTemporary() const {
    std::string pattern = m_directory + "/DBPollingFileXXXXXX";
    // mkstemp overwrites the six X in place, so it needs a writable buffer with its own end mark.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) return {};
    ::close(fd);
    return name.data();
}

// Rebuilds m_files and the totals from the directory: reads a summary of each data file, sorts
// them by time, deletes those without records and renames the rest to 0, 1, 2 and so on.
bool CDeviceDataFileSet::scan(SystemErrorCode* error) {
    struct Entry {
        bool hasRecords;
        DWORD number;
        FileInfo info;
        std::string path;
    };
    std::vector<Entry> entries;
    std::error_code ec;
    const std::string prefix = m_name + ".";
    for (const fs::directory_entry& item : fs::directory_iterator(m_directory, ec)) {
        std::string file = item.path().filename().string();
        // The length test demands at least one character between prefix and suffix. For database
        // a, "a.0.#DT" has 7 characters and passes, while "a..#DT" has 6 and is skipped.
        if (file.size() <= prefix.size() + 4 || file.compare(0, prefix.size(), prefix) != 0 ||
            file.compare(file.size() - 4, 4, ".#DT") != 0) {
            continue;
        }
        std::string stem = file.substr(0, file.size() - 4);
        std::string digits = stem.substr(stem.rfind('.') + 1);
        DWORD number = kNoPosition;
        // Nine digits at most fit a DWORD without overflow. Other names keep kNoPosition, match no
        // slot below and so get a proper number.
        if (!digits.empty() && digits.size() < 10 &&
            digits.find_first_not_of("0123456789") == std::string::npos) {
            number = static_cast<DWORD>(std::strtoul(digits.c_str(), nullptr, 10));
        }
        CDeviceDataFile data;
        if (!data.Open(item.path().string(), false)) {
            EasyOutputLog(kLogError, kTagSet, "file open error. (%s)", item.path().c_str());
            *error = kErrorDatabaseAccess;
            return false;
        }
        Entry entry{data.GetRecordCount() > 0, number, {}, item.path().string()};
        entry.info = {data.GetRecordCount(), data.GetOldestTime(), data.GetNewestTime(),
                      data.GetOldestSerial()};
        entries.push_back(std::move(entry));
    }
    if (ec) {
        *error = kErrorDatabaseAccess;
        return false;
    }
    // Files without records come first, the others by newest time. The signed difference puts
    // 0xFFFFFFFF before 5, as the difference is -6.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.hasRecords != b.hasRecords) return !a.hasRecords;
        return static_cast<int32_t>(a.info.newestTime - b.info.newestTime) < 0;
    });
    // Counts the leading files whose number is already right. Numbers 0, 1, 3 keep two, and file 3
    // becomes 2. A file without records sorts first and makes this zero, so all files with records
    // are then renamed.
    size_t kept = 0;
    while (kept < entries.size() && entries[kept].hasRecords && entries[kept].number == kept)
        ++kept;
    // Two passes, so no file is ever renamed onto a name another file still has.
    std::vector<std::pair<std::string, FileInfo>> moved;
    for (size_t i = kept; i < entries.size(); ++i) {
        if (!entries[i].hasRecords) {
            fs::remove(entries[i].path, ec);
            continue;
        }
        std::string temp = makeTemporary();
        if (temp.empty() || std::rename(entries[i].path.c_str(), temp.c_str()) != 0) {
            if (!temp.empty()) fs::remove(temp, ec);
            *error = kErrorDatabaseAccess;
            return false;
        }
        moved.emplace_back(temp, entries[i].info);
    }
    m_files.clear();
    for (size_t i = 0; i < kept; ++i) m_files.push_back(entries[i].info);
    for (auto& [temp, info] : moved) {
        // The size of m_files is the next free number, since each file moved adds one entry.
        std::string target = DataFilePath(static_cast<DWORD>(m_files.size()));
        if (std::rename(temp.c_str(), target.c_str()) != 0) {
            *error = kErrorDatabaseAccess;
            return false;
        }
        m_files.push_back(info);
    }
    m_total = 0;
    for (const FileInfo& info : m_files) m_total += info.count;
    // Only valid because the files were sorted: the last holds the newest record and the first the
    // oldest.
    m_newestTime = m_files.empty() ? kNoPosition : m_files.back().newestTime;
    m_oldestTime = m_files.empty() ? kNoPosition : m_files.front().oldestTime;
    return true;
}

// The settings path gives the names of the data files: /d/a.set leads to /d/a.0.#DT and onwards. A
// database without files gets file 0 at once.
bool CDeviceDataFileSet::Open(const std::string& settingsPath) {
    Close();
    if (settingsPath.empty() || m_settings == nullptr) return false;
    fs::path full = fs::absolute(settingsPath);
    m_settingsPath = full.string();
    m_directory = full.parent_path().string();
    m_name = full.stem().string();
    m_basePath = (full.parent_path() / m_name).string();
    SystemErrorCode error = 0;
    if (!scan(&error)) return false;
    DWORD mode = ModeFromSettings(*m_settings);
    DWORD capacity = CapacityFromSettings(*m_settings);
    if (m_files.empty()) {
        if (!CDeviceDataFile::Open(DataFilePath(0), true, mode, capacity)) return false;
        m_files.push_back({});
        m_currentNumber = 0;
    } else {
        if (!openNumber(static_cast<DWORD>(m_files.size() - 1), false)) return false;
        // Only the newest file is fitted to changed settings; earlier files keep the mode and
        // capacity in their heads.
        if (GetMode() != mode || GetHeaderForTest().capacity != capacity) {
            if (!convertCurrent(mode, capacity)) return false;
        }
    }
    m_modeInForce = GetMode();
    return true;
}

// m_files and the totals survive, so openNumber can reopen a file later and ApplyDeletions can
// still walk the list.
void CDeviceDataFileSet::Close() {
    CDeviceDataFile::Close();
    m_currentNumber = kNoPosition;
}

// Switches the base class to another file and does nothing if that one is open already. After a
// failure no file is open and m_currentNumber says so.
bool CDeviceDataFileSet::openNumber(DWORD fileNumber, bool create) {
    if (m_currentNumber == fileNumber && IsFileOpen()) return true;
    CDeviceDataFile::Close();
    m_currentNumber = kNoPosition;
    bool ok = create ? CDeviceDataFile::Open(DataFilePath(fileNumber), true,
                                             ModeFromSettings(*m_settings),
                                             CapacityFromSettings(*m_settings))
                     : CDeviceDataFile::Open(DataFilePath(fileNumber), false);
    if (ok) m_currentNumber = fileNumber;
    return ok;
}

// Must follow each change to the open file, because FindByTime picks files by these summaries
// alone.
void CDeviceDataFileSet::noteCurrent() {
    if (m_currentNumber >= m_files.size()) return;
    m_files[m_currentNumber] = {CDeviceDataFile::GetRecordCount(), GetOldestTime(), GetNewestTime(),
                                GetOldestSerial()};
}

// Between two modes that are not ring, changing the settings in the file is enough. With a ring on
// either side the records are copied, oldest first, into a new file that then takes the old name.
bool CDeviceDataFileSet::convertCurrent(DWORD mode, DWORD capacity) {
    DWORD oldMode = GetMode();
    if (oldMode != kModeRing && mode != kModeRing) return SetModeAndCapacity(mode, capacity);
    std::string temp = makeTemporary();
    if (temp.empty()) return false;
    CDeviceDataFile copy;
    std::error_code ec;
    if (!copy.Open(temp, false, mode, capacity)) {
        fs::remove(temp, ec);
        return false;
    }
    std::vector<unsigned char> body;
    DWORD oldCount = CDeviceDataFile::GetRecordCount();
    DWORD number = m_currentNumber;
    for (DWORD p = GoOldest(), i = 0; p != kNoPosition && i < oldCount; p = GoNext(), ++i) {
        body.resize(GetBodyLength());
        if ((ReadBody(body.data(), static_cast<DWORD>(body.size())) != body.size()) ||
            copy.AppendRecord(GetCurrentTime(), body.data(), static_cast<DWORD>(body.size())) ==
                0) {
            EasyOutputLog(kLogError, kTag, "Temp file write error %s", temp.c_str());
            break;
        }
    }
    // Read from the copy before it closes, as it may hold fewer records than the source.
    DWORD newCount = copy.GetRecordCount();
    copy.Close();
    std::string path = DataFilePath(number);
    // Without this close openNumber would take its early return and go on using the replaced file.
    CDeviceDataFile::Close();
    m_currentNumber = kNoPosition;
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        fs::remove(temp, ec);
        return false;
    }
    if (!openNumber(number, false)) {
        EasyOutputLog(kLogError, kTag, "file open error %s", path.c_str());
        return false;
    }
    // With a total of 100, 40 old records and 25 copied ones, the total becomes 85.
    m_total = m_total - oldCount + newCount;
    noteCurrent();
    if (number == 0) m_oldestTime = GetOldestTime();
    if (number + 1 == m_files.size()) m_newestTime = GetNewestTime();
    return true;
}

// Appends to the newest file, first starting another when the local day or month has changed or
// the file is full. Returns 0 or an error code.
SystemErrorCode CDeviceDataFileSet::WriteRecord(DWORD time, const void* body, DWORD length) {
    if (m_settings == nullptr) return kErrorFileWrite;
    // In a set without records the record is compared with itself, so no day or month change is
    // seen.
    DWORD reference = m_newestTime != kNoPosition ? m_newestTime : time;
    bool due = false;
    if (!m_files.empty()) {
        // A search may have left an older file open, so the last one is selected again.
        if (!openNumber(static_cast<DWORD>(m_files.size() - 1), false) || !EnsureWritable()) {
            return kErrorFileWrite;
        }
        DWORD mode = GetMode();
        if (mode == kModeFilePerDay || mode == kModeFilePerMonth) {
            struct tm a = localOf(time);
            struct tm b = localOf(reference);
            // Month and year count in both modes: 5 March and 5 April share the day of the month
            // but belong to different files.
            due = a.tm_mon != b.tm_mon || a.tm_year != b.tm_year ||
                  (mode == kModeFilePerDay && a.tm_mday != b.tm_mday);
        }
        // The size is checked only once the file has a record, so a record too big for the
        // capacity does not start one new file after another.
        if (!due && CDeviceDataFile::GetRecordCount() > 0) {
            // A file of 100,000 bytes and a body of 200 need 100,700. The capacity leaves out the
            // head area, so it is added back, in 64 bits to avoid wrapping near the DWORD limit.
            uint64_t need = GetFileLength() + length + 500;
            // A ring always passes, since it makes room by dropping old records, which are counted
            // below.
            bool fits = need <= uint64_t{GetCapacity()} + kHeadAreaSize || mode == kModeRing;
            if (!fits) {
                if (mode != kModeNextFileWhenFull) return kErrorFileSizeExceeded;
                due = true;
            }
        }
    }
    if (m_files.empty() || due) {
        DWORD number = static_cast<DWORD>(m_files.size());
        if (!openNumber(number, true)) return kErrorFileWrite;
        m_files.push_back({});
    }
    // Times must rise strictly, so an equal time is refused too. The searches by time depend on
    // this order.
    if (m_newestTime != kNoPosition && s32(time) <= s32(m_newestTime)) return kErrorOlderRecord;
    DWORD written = AppendRecord(time, body, length);
    // Dropped records are deducted even if the append failed, so that total and summary still
    // match the file. With 10 records, 3 dropped and 1 written, the total is 8.
    DWORD dropped = TakeDroppedCount();
    m_total = dropped > m_total ? 0 : m_total - dropped;
    noteCurrent();
    // Only file 0 holds the oldest record of the set, so drops elsewhere leave m_oldestTime alone.
    if (m_currentNumber == 0 && dropped > 0) m_oldestTime = GetOldestTime();
    if (written == 0) return kErrorFileWrite;
    if (m_total == 0) m_oldestTime = time;
    m_newestTime = time;
    m_total += 1;
    return 0;
}

// Direction below zero seeks the last record at or before the time, above zero the first at or
// after it, and zero the exact time. Returns the time found and sets file and index, or gives
// kNoPosition in all three.
DWORD CDeviceDataFileSet::FindByTime(DWORD time, int direction, DWORD* fileNumber, DWORD* index) {
    *fileNumber = kNoPosition;
    *index = kNoPosition;
    int32_t t = s32(time);
    // The files are in time order: pick the one file that can hold the answer.
    DWORD pick = kNoPosition;
    // With files spanning 10 to 20 and 30 to 40, time 25 picks the first for a backward search,
    // the second for a forward one and none for an exact one. The backward case has no break,
    // because a later file may still fit better.
    for (DWORD f = 0; f < m_files.size(); ++f) {
        const FileInfo& info = m_files[f];
        if (info.count == 0) continue;
        if (direction < 0) {
            if (s32(info.oldestTime) <= t) pick = f;
        } else if (direction > 0) {
            if (s32(info.newestTime) >= t) {
                pick = f;
                break;
            }
        } else if (s32(info.oldestTime) <= t && t <= s32(info.newestTime)) {
            pick = f;
            break;
        }
    }
    if (pick == kNoPosition || !openNumber(pick, false)) return kNoPosition;
    // FindTime also moves the read position, from which the index is taken: serial 57 with oldest
    // serial 50 is index 7.
    if (FindTime(time, direction) == kNoPosition) return kNoPosition;
    *fileNumber = pick;
    *index = GetCurrentSerial() - GetOldestSerial();
    return GetCurrentTime();
}

// The reverse of the index made in FindByTime: index 7 with oldest serial 50 looks for serial 57.
// Returns the index, and the record's time through the pointer.
DWORD CDeviceDataFileSet::FindByIndex(DWORD fileNumber, DWORD index, DWORD* time) {
    *time = kNoPosition;
    if (fileNumber >= m_files.size() || !openNumber(fileNumber, false)) return kNoPosition;
    if (index >= CDeviceDataFile::GetRecordCount()) return kNoPosition;
    DWORD found = FindSerial(GetOldestSerial() + index);
    if (found == kNoPosition) return kNoPosition;
    *time = found;
    return index;
}

// Another file is opened in a separate object, so the current file and its read position stay as
// they are. An unknown number or a failed open counts as 0.
DWORD CDeviceDataFileSet::GetRecordCount(DWORD fileNumber) {
    if (fileNumber == m_currentNumber && IsFileOpen()) return CDeviceDataFile::GetRecordCount();
    CDeviceDataFile other;
    if (fileNumber >= m_files.size() || !other.Open(DataFilePath(fileNumber), false)) return 0;
    return other.GetRecordCount();
}

DWORD CDeviceDataFileSet::GetReachableCount(DWORD fileNumber) {
    if (fileNumber == m_currentNumber && IsFileOpen()) return CDeviceDataFile::GetReachableCount();
    CDeviceDataFile other;
    if (fileNumber >= m_files.size() || !other.Open(DataFilePath(fileNumber), false)) return 0;
    return other.GetReachableCount();
}

// Leaves the newest file as the current one, whichever was open before.
uint64_t CDeviceDataFileSet::GetNewestFileLength() {
    if (m_files.empty() || !openNumber(static_cast<DWORD>(m_files.size() - 1), false)) return 0;
    return GetFileLength();
}

// With no file open it starts at the newest. At the last file it returns false and keeps that file
// open.
bool CDeviceDataFileSet::NextFile() {
    if (m_files.empty()) return false;
    if (m_currentNumber == kNoPosition)
        return openNumber(static_cast<DWORD>(m_files.size() - 1), false);
    if (m_currentNumber + 1 >= m_files.size()) return false;
    return openNumber(m_currentNumber + 1, false);
}

// With no file open this too starts at the newest, so a walk backwards begins there.
bool CDeviceDataFileSet::PreviousFile() {
    if (m_files.empty()) return false;
    if (m_currentNumber == kNoPosition)
        return openNumber(static_cast<DWORD>(m_files.size() - 1), false);
    if (m_currentNumber == 0) return false;
    return openNumber(m_currentNumber - 1, false);
}

std::vector<std::pair<DWORD, DWORD>> CDeviceDataFileSet::TakeDeletions(
    chartkit::CDBEditHistory& history) {
    std::vector<std::pair<DWORD, DWORD>> pairs;
    // Runs downwards, so removing an entry does not shift those still to be visited.
    for (DWORD i = history.GetHistoryCount(); i-- > 0;) {
        if (history.GetHistoryCommand(i) != chartkit::DB_HISTORY_DEL_RECORD) continue;
        chartkit::SDB_HISTORY_DEL_RECORD record{};
        // Cleared first, so an entry the read did not fill in fails the size check and stays in
        // the history.
        record.dwStructSize = 0;
        history.ReaddHistoryDelRecord(i, &record);
        if (record.dwStructSize != sizeof(record)) continue;
        pairs.emplace_back(record.dwFileNo, record.dwRecordIndex);
        history.DelHistory(i);
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// Rewrites each file that has deletions, leaving out the listed records. An index counts from the
// oldest record of its file as it was before the call, so the whole list must be applied in one
// go.
SystemErrorCode CDeviceDataFileSet::ApplyDeletions(std::vector<std::pair<DWORD, DWORD>> deletions) {
    std::sort(deletions.begin(), deletions.end());
    // The cursor moves one entry per deleted record. A second (0, 3) would hold it there after
    // record 3 and all later deletions would be missed.
    deletions.erase(std::unique(deletions.begin(), deletions.end()), deletions.end());
    Close();
    SystemErrorCode result = 0;
    std::error_code ec;
    size_t next = 0;
    for (DWORD f = 0; f < m_files.size() && result == 0; ++f) {
        while (next < deletions.size() && deletions[next].first < f) ++next;
        if (next == deletions.size()) break;
        if (deletions[next].first != f) continue;
        std::string path = DataFilePath(f);
        CDeviceDataFile source;
        if (!source.Open(path, false)) {
            result = kErrorFileOpen;
            break;
        }
        std::string temp = makeTemporary();
        CDeviceDataFile copy;
        if (temp.empty() ||
            !copy.Open(temp, false, source.GetMode(), source.GetHeaderForTest().capacity)) {
            EasyOutputLog(kLogError, kTag, " Create Error %s", temp.c_str());
            if (!temp.empty()) fs::remove(temp, ec);
            result = kErrorFileOpen;
            break;
        }
        std::vector<unsigned char> body;
        DWORD count = source.GetRecordCount();
        DWORD k = 0;
        // For deletions (1, 2) and (1, 4) in a file 1 of six records, k skips 2 and 4, and records
        // 0, 1, 3 and 5 are copied.
        for (DWORD p = source.GoOldest(); p != kNoPosition && k < count; p = source.GoNext(), ++k) {
            if (next < deletions.size() && deletions[next] == std::make_pair(f, k)) {
                ++next;
                continue;
            }
            try {
                body.resize(source.GetBodyLength());
            } catch (const std::bad_alloc&) {
                result = kErrorNoMemory;
                break;
            }
            DWORD n = static_cast<DWORD>(body.size());
            // An append that reports fewer bytes than body plus link overhead counts as a failed
            // write.
            if (source.ReadBody(body.data(), n) != n ||
                copy.AppendRecord(source.GetCurrentTime(), body.data(), n) < n + kLinkedOverhead) {
                EasyOutputLog(kLogError, kTag, " Media Full (%s)", temp.c_str());
                result = kErrorFileWrite;
                break;
            }
        }
        DWORD kept = copy.GetRecordCount();
        copy.Close();
        source.Close();
        // The old file is still untouched here, so dropping the copy is enough. Files handled
        // earlier in the loop stay rewritten.
        if (result != 0) {
            fs::remove(temp, ec);
            break;
        }
        if (kept > 0) {
            if (std::rename(temp.c_str(), path.c_str()) != 0) {
                fs::remove(temp, ec);
                result = kErrorFileWrite;
            }
        } else {
            // With no record left, both the file and its empty copy go; the scan on reopening
            // closes the gap in the numbers.
            fs::remove(path, ec);
            fs::remove(temp, ec);
        }
    }
    // The set opens again in place: the scan renumbers around files that became empty.
    if (!m_settingsPath.empty()) Open(m_settingsPath);
    return result;
}

}  // namespace dbengine
