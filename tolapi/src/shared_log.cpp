// CLog: linking to the shared log block, writing entries (mirrored to the file when saving),
// loading and saving the file, and a viewer's private copy kept in step.
#include "tolapi/shared_log.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace tolapi {

using platform::BYTE;
using platform::DWORD;

namespace {

// Closes a stdio file on scope exit.
struct FileCloser {
    // May be null, so RegistLog can set up the closer whether or not the file opened.
    std::FILE* file;
    ~FileCloser() {
        if (file != nullptr) std::fclose(file);
    }
};

// Succeeds only if the seek worked and every byte was taken; a short write counts as failure.
bool writeAt(std::FILE* file, long offset, const void* data, size_t size) {
    return std::fseek(file, offset, SEEK_SET) == 0 && std::fwrite(data, 1, size, file) == size;
}

// Holds the log's lock for a scope.
class LogLock {
public:
    explicit LogLock(CLog& log) : m_log(log) { m_log.Lock(); }
    ~LogLock() { m_log.Unlock(); }
    LogLock(const LogLock&) = delete;
    LogLock& operator=(const LogLock&) = delete;

private:
    CLog& m_log;
};

}  // namespace

// Null and empty names both select the default log. A name "A" gives the prefix followed by "_A".
std::string LogBlockName(const char* name) {
    return std::string(kLogBlockPrefix) + "_" +
           (name != nullptr && *name != '\0' ? name : kDefaultLogName);
}

CLog::CLog() = default;

CLog::~CLog() {
    // Comes first so that the source does not keep this viewer's window registered after the
    // object is gone.
    SyncEnd();
    closeImage();
}

// Resets the object to no image. m_image may point into the shared block or into m_private, so the
// pointer and size must go along with either.
void CLog::closeImage() {
    while (m_block.GetComLockCount() > 0) m_block.ComUnlock();
    m_block.Close();
    m_image = nullptr;
    m_imageBytes = 0;
    m_private.clear();
}

// Does nothing for a private copy, which has no open block. Calls nest: LinkCommon still holds a
// level when LoadLogFile and Clear lock again.
void CLog::Lock() {
    if (m_block.IsOpen()) m_block.ComLock();
}

void CLog::Unlock() {
    if (m_block.IsOpen()) m_block.ComUnlock();
}

// Not a pure test: when the sizes fit but the positions do not, it empties the ring and sets
// m_reset for the viewer. Callers must therefore hold the log's lock.
bool CLog::usable() {
    if (m_image == nullptr) return false;
    if (m_image->IsConsistent(m_imageBytes)) return true;
    if (!m_image->SizesFit(m_imageBytes)) return false;  // nothing safe to do with it
    // Positions damaged in the block: start an empty ring rather than write outside it.
    m_image->Clear();
    m_image->m_reset = 1;
    return true;
}

// SyncLog does nothing while m_changed is 0, so setting it lets the viewer's next call go through.
void CLog::Touch() {
    LogLock lock(*this);
    if (m_image != nullptr) m_image->m_changed = 1;
}

// Links this object to the named block, creating it if needed. The sizes, save flag and level
// count only for the creator; whoever joins an existing block takes what is in it.
void CLog::LinkCommon(int lines, int characters, bool save, BYTE level, const char* name) {
    // The old link goes before the old image, because closeImage frees the private copy that
    // SyncLog fills.
    SyncEnd();
    closeImage();
    // One bad size replaces both, so the defaults are used as a pair.
    if (!CLogImage::SizesAllowed(lines, characters)) {
        lines = kDefaultLogLines;
        characters = kDefaultLogCharacters;
    }
    // Each line takes its characters plus a record head, and the ring starts kDataOffset into the
    // block.
    const DWORD size =
        static_cast<DWORD>(characters + CLogImage::kRecordHeadSize) * static_cast<DWORD>(lines) +
        CLogImage::kDataOffset;
    const int opened = m_block.ComMemOpen(true, LogBlockName(name), size, false);
    if (opened == kComMemFailed) {
        fatalLibraryExit(9330);
        return;  // only when a test's exit handler returned
    }
    // The block's real size, which for an existing block may differ from the one asked for; later
    // checks measure against it.
    m_imageBytes = m_block.GetMemSize();
    // A block too small for even the head is not a log: keep it linked but never touch it.
    m_image =
        m_imageBytes >= sizeof(CLogImage) ? static_cast<CLogImage*>(m_block.MemAccess()) : nullptr;
    if (opened == kComMemCreated && m_image != nullptr) {
        m_image->CommonImageInit(lines, characters, save, level);
        // A new ring starts from the saved file if that can be loaded, otherwise empty. This
        // happens before the unlock below, so others who lock the block do not see a half-built
        // log.
        if (!LoadLogFile()) Clear();
    }
    m_block.ComUnlock();
}

void CLog::RegistLog(BYTE kind, const char* text, const char* more) {
    LogLock lock(*this);
    // level is a bit mask: with m_level 0x03, kind 0x02 is logged and kind 0x04 is dropped.
    if (!usable() || (kind & m_image->m_level) == 0) return;
    std::FILE* file = nullptr;
    // "r+b" changes an existing file in place and does not create one. If it cannot be opened, the
    // entry still goes into the ring.
    if (m_image->m_save != 0) file = std::fopen(GetLogFileName().c_str(), "r+b");
    FileCloser closer{file};
    const DWORD now = static_cast<DWORD>(std::time(nullptr));
    std::string joined = text != nullptr ? text : "";
    if (more != nullptr) joined += more;
    const char* rest = joined.c_str();
    bool continuation = false;
    // One text may fill several records. The image's RegistLog moves rest forward past what it
    // stored, and records after the first are marked as continuations. An empty text adds no
    // record.
    while (*rest != '\0') {
        CLogRecord* record = m_image->RegistLog(kind, continuation, now, rest);
        continuation = true;
        if (file != nullptr) {
            // The slot number comes from the record's distance to the data start: two record sizes
            // in is index 2, so in the file it lies two records behind the head.
            const DWORD index =
                static_cast<DWORD>(reinterpret_cast<BYTE*>(record) - m_image->GetDataAdr()) /
                m_image->GetRecordSize(1);
            writeAt(file, static_cast<long>(CLogImage::kHeadSize + m_image->GetRecordSize(index)),
                    record, m_image->GetRecordSize(1));
        }
    }
    // Written after the loop, when the head describes all the records just added.
    if (file != nullptr) writeAt(file, 0, m_image->GetHeadAdr(), CLogImage::kHeadSize);
    m_image->m_changed = 1;
}

void CLog::Clear() {
    LogLock lock(*this);
    // Checks only the sizes, since damaged positions are what clearing puts right.
    if (m_image == nullptr || !m_image->SizesFit(m_imageBytes)) return;
    m_image->Clear();
    m_image->m_reset = 1;
    if (m_image->m_save != 0) writeWholeFile();
    m_image->m_changed = 1;
}

// Writes head and records in one piece and replaces the old file. The caller must hold the lock
// and have checked the image.
bool CLog::writeWholeFile() {
    std::FILE* file = std::fopen(GetLogFileName().c_str(), "wb");
    if (file == nullptr) return false;
    FileCloser closer{file};
    return std::fwrite(m_image->GetHeadAdr(), 1, m_image->GetThisSize(), file) ==
           m_image->GetThisSize();
}

bool CLog::SaveLogFile() {
    LogLock lock(*this);
    return usable() && writeWholeFile();
}

bool CLog::LoadLogFile() {
    LogLock lock(*this);
    if (m_image == nullptr || m_image->m_save == 0 || !m_image->SizesFit(m_imageBytes))
        return false;
    std::FILE* file = std::fopen(GetLogFileName().c_str(), "rb");
    if (file == nullptr) return false;
    FileCloser closer{file};
    // Never more than this image's file size: a longer file is not read past it.
    std::vector<BYTE> bytes(m_image->GetThisSize());
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    // The count actually read is passed on, so a short file is judged by its real length.
    return LoadLogFileBytes(m_image, m_imageBytes, bytes.data(), got);
}

// Reads the first two numbers of the file without lock or link, so it also works before
// LinkCommon. Both results are 0 on failure.
bool CLog::GetLogSize(int& lines, int& characters) {
    lines = 0;
    characters = 0;
    std::FILE* file = std::fopen(GetLogFileName().c_str(), "rb");
    if (file == nullptr) return false;
    FileCloser closer{file};
    DWORD head[2];
    if (std::fread(head, 1, sizeof head, file) != sizeof head) return false;
    lines = static_cast<int>(head[0]);
    characters = static_cast<int>(head[1]);
    return true;
}

void CLog::SetLogSaveFlag(bool save) {
    LogLock lock(*this);
    if (m_image != nullptr) m_image->SetLogSaveFlag(save);
}

void CLog::ChangeLogSaveFlag(bool save) {
    LogLock lock(*this);
    if (m_image == nullptr) return;
    m_image->SetLogSaveFlag(save);
    // Switching saving on writes the file at once, which also creates it; RegistLog can only
    // update a file that exists.
    if (save && usable()) writeWholeFile();
}

bool CLog::IsLogSave() {
    LogLock lock(*this);
    return m_image != nullptr && m_image->m_save != 0;
}

BYTE CLog::GetLogLevel() {
    LogLock lock(*this);
    return m_image != nullptr ? m_image->m_level : 0;
}

void CLog::SetLogLevel(BYTE level) {
    LogLock lock(*this);
    if (m_image != nullptr) m_image->m_level = level;
}

int CLog::GetHaveCount() {
    LogLock lock(*this);
    return usable() ? static_cast<int>(m_image->m_count) : 0;
}

void CLog::GetNowSize(int& count, int& characters) {
    LogLock lock(*this);
    const bool ok = usable();
    count = ok ? static_cast<int>(m_image->m_count) : 0;
    characters = ok ? static_cast<int>(m_image->m_charMax) : 0;
}

const CLogRecord* CLog::GetOldLog(int n) {
    LogLock lock(*this);
    if (!usable()) return nullptr;
    int index = -1;
    const CLogRecord* record = m_image->GetOldLog(n, index);
    // m_oldIndex keeps its last value when no record is found.
    if (record != nullptr) m_oldIndex = index;
    return record;
}

// Restarts the viewer's reading position along with the window. A window left here makes SyncStart
// refuse another viewer unless forced.
void CLog::SetViewWnd(platform::HWND window) {
    LogLock lock(*this);
    if (m_image == nullptr) return;
    m_image->m_viewWnd = window;
    m_image->m_readIndex = 0;
    m_image->m_reset = 1;
}

platform::HWND CLog::GetViewWnd() {
    LogLock lock(*this);
    return m_image != nullptr ? m_image->m_viewWnd : 0;
}

// Attaches this object as the viewer of source and makes a first copy. Only a bare pointer to
// source is kept, so it must stay alive until SyncEnd.
bool CLog::SyncStart(CLog* source, platform::HWND window, bool force) {
    if (source == nullptr || source == this) return false;
    // Runs before the new lock and the checks, so a refused start has already ended the previous
    // link.
    SyncEnd();
    LogLock lock(*source);
    if (!source->usable()) return false;
    CLogImage* shared = source->m_image;
    if (shared->m_viewWnd != 0 && !force) return false;
    // The copy takes the source's sizes, in this object's own memory.
    if (m_image == nullptr || m_block.IsOpen() || m_image->m_lineMax != shared->m_lineMax ||
        m_image->m_charMax != shared->m_charMax) {
        // An existing private copy is reused if its sizes match. An image in a shared block is
        // always replaced, so syncing never writes into another log.
        closeImage();
        m_private.assign(shared->CommonImageSize(), 0);
        m_image = reinterpret_cast<CLogImage*>(m_private.data());
        m_imageBytes = m_private.size();
        m_image->CommonImageInit(static_cast<int>(shared->m_lineMax),
                                 static_cast<int>(shared->m_charMax), false, shared->m_level);
        m_image->Clear();
    }
    m_source = source;
    shared->m_viewWnd = window;
    shared->m_readIndex = 0;
    shared->m_reset = 1;
    shared->SynchronizesViewLog(m_image);
    return true;
}

bool CLog::SyncLog() {
    if (m_source == nullptr) return false;
    LogLock lock(*m_source);
    if (!m_source->usable() || m_source->m_image->m_changed == 0) return false;
    CLogImage* shared = m_source->m_image;
    // The copy was allocated for the sizes seen at SyncStart; with others the records would no
    // longer line up.
    if (shared->m_lineMax != m_image->m_lineMax || shared->m_charMax != m_image->m_charMax)
        return false;
    return shared->SynchronizesViewLog(m_image);
}

void CLog::SyncEnd() {
    if (m_source == nullptr) return;
    {
        // The inner scope releases the source's lock before m_source is dropped.
        LogLock lock(*m_source);
        if (m_source->m_image != nullptr) {
            m_source->m_image->m_viewWnd = 0;
            m_source->m_image->m_readIndex = 0;
            m_source->m_image->m_reset = 1;
        }
    }
    m_source = nullptr;
}

}  // namespace tolapi
