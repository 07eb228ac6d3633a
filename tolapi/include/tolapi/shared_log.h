// CLog: a process's link to the shared system log (the block "Corvane_Net_<name>" holding a
// CLogImage, optionally mirrored to a file), its writer and reader, and a viewer's private copy
// kept in step with it. The process-wide log and its plain functions: system_log.h.
#pragma once

#include "platform/win_types.h"
#include "tolapi/comemory.h"
#include "tolapi/export.h"
#include "tolapi/log_image.h"

#include <string>
#include <vector>

namespace tolapi {

inline constexpr const char* kLogBlockPrefix = "Corvane_Net_";
inline constexpr const char* kDefaultLogName = "LOG";
inline constexpr int kDefaultLogLines = 500;
inline constexpr int kDefaultLogCharacters = 200;
inline constexpr platform::BYTE kDefaultLogLevel = 63;

// The block name of a log: "Corvane_Net_" + "_" + name ("LOG" when null or empty).
CORVANE_TOLAPI_EXPORT std::string LogBlockName(const char* name);

// One object is used by one thread at a time (the process-wide log serialises its functions);
// objects in many threads and processes share the block under its mutex.
class CORVANE_TOLAPI_EXPORT CLog {
public:
    CLog();
    virtual ~CLog();  // SyncEnd, then closes the block
    CLog(const CLog&) = delete;
    CLog& operator=(const CLog&) = delete;

    // The log's file.
    virtual std::string GetLogFileName() = 0;

    // Links to the log block of `name`, creating it with these sizes (outside the log's limits:
    // 500 lines of 200 bytes), save flag and level, and filling it from the file when saving is
    // on (an unreadable or damaged file gives an empty log, rewritten when saving). An existing
    // block keeps the sizes of its creator. A block that cannot be made ends the process (9330).
    void LinkCommon(int lines, int characters, bool save, platform::BYTE level, const char* name);

    // Writes one entry, `text` followed by `more` (either may be null), when kind & level mask is
    // not 0; long texts continue in following records. Mirrored to the file when saving.
    void RegistLog(platform::BYTE kind, const char* text, const char* more);

    // Empties the ring (zeroed records), starts the viewer again, writes the file when saving.
    void Clear();
    // Whole head and records to the file; true when all bytes were written.
    bool SaveLogFile();
    // The file into the image when saving is on and the file matches (see LoadLogFileBytes).
    bool LoadLogFile();
    // The sizes in the file's head; false (both 0) when it cannot be read.
    bool GetLogSize(int& lines, int& characters);

    void SetLogSaveFlag(bool save);
    // Sets the flag; turning it on saves the whole log.
    void ChangeLogSaveFlag(bool save);
    bool IsLogSave();
    platform::BYTE GetLogLevel();
    void SetLogLevel(platform::BYTE level);
    int GetHaveCount();
    void GetNowSize(int& count, int& characters);
    // The n-th record from the oldest (1 the oldest), or null; keeps its ring index. On the shared
    // image call it between Lock and Unlock: other processes write the ring.
    const CLogRecord* GetOldLog(int n);
    int GetOldLogIndex() const { return m_oldIndex; }

    // Sets the viewer window (0 none), read index 0 and the reset flag.
    void SetViewWnd(platform::HWND window);
    platform::HWND GetViewWnd();

    // Follows `source` in a private copy: false when the source already has a viewer and not
    // `force`; else sets this viewer's window, copies what the source holds and returns true.
    bool SyncStart(CLog* source, platform::HWND window, bool force);
    // Copies what was written since; false when not following or nothing changed.
    bool SyncLog();
    // Stops following and frees the source's viewer slot.
    void SyncEnd();
    bool IsSynced() const { return m_source != nullptr; }

    // The log block's mutex (recursive; the 20000 ms rule), and the changed flag.
    void Lock();
    void Unlock();
    void Touch();

    // The image (shared block or private copy), null when not linked.
    CLogImage* GetImage() { return m_image; }

private:
    bool
    usable();  // under the lock: the image is there and its head consistent (repaired if it can be)
    bool writeWholeFile();
    void closeImage();

    CComemory m_block;
    CLogImage* m_image = nullptr;
    size_t m_imageBytes = 0;
    std::vector<platform::BYTE> m_private;  // a viewer's copy
    int m_oldIndex = -1;
    CLog* m_source = nullptr;
};

}  // namespace tolapi
