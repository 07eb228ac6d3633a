// CDeviceDataFileSet, the numbered data files of one database (<dir>/<name>.<n>.#DT beside the
// settings file <dir>/<name>.#DB): scanning and renumbering them on open, starting a new file by
// size, day or month, the ring, finding records by time or by (file, index) across the set, and
// rewriting files to remove deleted records. The inherited CDeviceDataFile is the current file.
#pragma once

#include "dbengine/device_data_file.h"
#include "dbengine/export.h"
#include "dbengine/system_error_codes.h"

#include <string>
#include <utility>
#include <vector>

namespace chartkit {
class CFileMaxSizeProperty;
class CDBEditHistory;
}  // namespace chartkit

namespace dbengine {

// The bytes per MB: registry value OneMegaDefinition of the environment settings, 0x100000 (and
// written back) when missing; read once per process, a stored 0 is read again next time.
CORVANE_DBENGINE_EXPORT DWORD GetOneMegaDefinition();
CORVANE_DBENGINE_EXPORT void ResetOneMegaDefinitionForTest();

class CORVANE_DBENGINE_EXPORT CDeviceDataFileSet : public CDeviceDataFile {
public:
    // The size settings stay the caller's (the database's CGatheringProperty) and must outlive
    // the set; they are read at every decision, so changes take effect at the next open.
    explicit CDeviceDataFileSet(const chartkit::CFileMaxSizeProperty* sizeSettings);
    ~CDeviceDataFileSet();

    // Mode and capacity that the size settings give (limitation and sub-method as in the table
    // of the saving methods; an unknown combination is unlimited).
    static DWORD ModeFromSettings(const chartkit::CFileMaxSizeProperty& settings);
    static DWORD CapacityFromSettings(const chartkit::CFileMaxSizeProperty& settings);

    // Scans, renumbers and opens the newest file (creating file 0 for an empty set), converting
    // it when the settings changed. False for an empty path, a damaged data file (logged) or a
    // file that cannot be opened.
    bool Open(const std::string& settingsPath);
    void Close();

    // 0, 9571 (cannot write), 9592 (not newer than the newest record), 9594 (full).
    SystemErrorCode WriteRecord(DWORD time, const void* body, DWORD length);

    // The found record's time and its (file, index), or kNoPosition with both outputs so.
    DWORD FindByTime(DWORD time, int direction, DWORD* fileNumber, DWORD* index);
    // `index`, with the record's time; kNoPosition (time too) when file or record is missing.
    DWORD FindByIndex(DWORD fileNumber, DWORD index, DWORD* time);

    DWORD GetFileCount() const { return static_cast<DWORD>(m_files.size()); }
    DWORD GetRecordCount(DWORD fileNumber);
    // The records of that file a walk reaches (fewer than its count when records are damaged);
    // reads the whole file.
    DWORD GetReachableCount(DWORD fileNumber);
    uint64_t GetNewestFileLength();
    bool NextFile();
    bool PreviousFile();

    // Removes the listed (file, index) records (sorted; duplicates count once) by rewriting each
    // file concerned, then opens the set again. 0, 9569, 9571 or 9579; the first error stops it
    // and leaves that file as it was.
    SystemErrorCode ApplyDeletions(std::vector<std::pair<DWORD, DWORD>> deletions);
    // Takes the deleted-record entries out of an edit history: their sorted (file, index) pairs;
    // the entries are removed from the history.
    static std::vector<std::pair<DWORD, DWORD>> TakeDeletions(chartkit::CDBEditHistory& history);

    DWORD GetTotalRecords() const { return m_total; }
    DWORD GetSetOldestTime() const { return m_oldestTime; }
    DWORD GetSetNewestTime() const { return m_newestTime; }
    DWORD GetCurrentFileNumber() const { return m_currentNumber; }
    DWORD GetModeInForce() const { return m_modeInForce; }
    std::string DataFilePath(DWORD fileNumber) const;

private:
    struct FileInfo {
        DWORD count = 0;
        DWORD oldestTime = kNoPosition;
        DWORD newestTime = kNoPosition;
        DWORD oldestSerial = kNoPosition;
    };
    bool scan(SystemErrorCode* error);
    bool openNumber(DWORD fileNumber, bool create);
    void noteCurrent();
    bool convertCurrent(DWORD mode, DWORD capacity);
    std::string makeTemporary() const;

    const chartkit::CFileMaxSizeProperty* m_settings;
    std::string m_settingsPath;
    std::string m_directory;
    std::string m_basePath;
    std::string m_name;
    DWORD m_currentNumber = kNoPosition;
    std::vector<FileInfo> m_files;
    DWORD m_total = 0;
    DWORD m_oldestTime = kNoPosition;
    DWORD m_newestTime = kNoPosition;
    DWORD m_modeInForce = kModeUnlimited;
};

}  // namespace dbengine
