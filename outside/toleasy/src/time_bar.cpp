// Time bars and surfaces: a time bar (a 32-bit key) is a position on one sampling database of the
// data server, reached through TolApi's database requests with a pitcher of its own. The database
// engine's notices arrive at the time bar's own window and are passed on to the caller's window as
// its message (event bits in WPARAM, the time bar in LPARAM). Control codes of TolEasy's own
// (polling, status, surface lock): doc/formats/toleasy-database-control.md.
#include "toleasy/toleasy.h"

#include "easy_client.h"
#include "time_bar_widget.h"

#include "tolapi/ball_command.h"

#include "platform/window.h"
#include "platform_qt_widgets/widget_windows.h"

#include <QWidget>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::DWORD;
using tolapi::SDataBaseStatus;

constexpr DWORD kClosed = 0xFFFFFFFF;
constexpr DWORD kRecordByIndex = 2;  // an engine record position by (file, index)
constexpr DWORD kRecordTestSample = 3;  // the database's last test sample
constexpr int32_t kTimeBarNotCreated = 9407;
constexpr int32_t kTimeBarLocked = 9410;
constexpr int32_t kAlreadyLinked = 9411;
constexpr int32_t kNotLinked = 9412;
constexpr int32_t kOutOfData = 9416;
constexpr int32_t kDatabaseClosed = 9585;

// The message the engine's notices reach a time bar's own window with.
constexpr platform::UINT kEngineNotice = 0x0400 + 0x224;
// Notices that leave the records of the files before the newest as they were: polling started or
// stopped, accesses changed, alive, overrun, a sample started, a test, one-time or polled sample
// done. Any other (opened, closing, files rewritten after deletions) makes a time bar walk the
// files again.
constexpr DWORD kRoutineNotices = 1 | 2 | 128 | 4096 | 8192 | 16384 | 0x10000 | 0x20000 | 0x40000;
constexpr DWORD kNoticeReopened = 0x100000;  // the files were rewritten after deletions
// The surface operation that applies an edit history's deletions.
constexpr uint32_t kSurfaceApplyDeletions = 3;

// Control codes of TolEasy's database requests (kind 267) besides TolApi's status queries 5 to 8.
enum ControlCode : DWORD {
    kStartPolling = 1,
    kStopPolling = 2,
    kOneTimePolling = 3,
    kTestPolling = 4,
    kPollingStatus = 9,
    kGatheringStatus = 10,
    kLockSurface = 11,
};
// Where the answers of codes 9 and 10 lie in the status block.
constexpr size_t kPollingStatusAt = 0;
constexpr size_t kGatheringStatusAt = 4;
constexpr uint32_t kGatheringValues = 8;

enum class Position : uint32_t { Now = 0, LastRead = 1, Past = 2, Index = 3 };

struct TimeBar {
    std::thread::id thread;
    std::unique_ptr<toleasy::EasyPitcher> pitcher;
    platform::HWND window = 0;  // the time bar's own window
    QWidget* widget = nullptr;  // its visible part, in a process with a widget application
    platform::HWND client = 0;
    platform::UINT message = 0;
    std::string path;
    DWORD database = kClosed;
    int locks = 0;
    Position mode = Position::Now;
    DWORD file = 0;
    DWORD index = 0;
    int32_t time = 0;
    DWORD tolerance = 0xFFFFFFFF;  // how far before a time a record may lie
    bool shown = true;
    std::set<uint32_t> linked;  // server handles linked to it

    // The files before the newest only change when deletions rewrite them, so their record
    // counts and the outer times are read once and then only the newest file is asked. The walk
    // is in force while `changes` is where it was when it was made and no deletion is under way.
    struct Older {
        DWORD files = 0;            // the database's file count at the walk
        std::vector<DWORD> counts;  // records of files 0 .. files - 2
        DWORD records = 0;          // their sum
        DWORD oldest = 0;           // the first of them that holds records (records != 0)
        int32_t first = 0;          // its first record's time
        DWORD newest = 0;           // the last of them that holds records
        int32_t last = 0;           // its last record's time
    } older;
    uint32_t walkedAt = 0;
    std::atomic<uint32_t> changes{1};
    // A deletion was sent for this database and the engine's notice of the rewritten files has
    // not come yet: every range walks all files.
    std::atomic<bool> deleting{false};

    void* handle() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(database)); }
};

struct TimeBars {
    std::map<uint32_t, std::unique_ptr<TimeBar>> bars;
    uint32_t next = 1;
};

TimeBars& timeBars() {
    static TimeBars* t = new TimeBars;  // lives to the end of the process
    return *t;
}

// Time bars end with the thread that made them (their windows are the thread's).
struct TimeBarThreadExit {
    bool armed = false;
    ~TimeBarThreadExit() {
        if (!armed) return;
        std::lock_guard lock(toleasy::stateMutex());
        auto& bars = timeBars().bars;
        for (auto it = bars.begin(); it != bars.end();) {
            if (it->second->thread != std::this_thread::get_id()) {
                ++it;
                continue;
            }
            if (it->second->widget != nullptr)
                delete it->second->widget;
            else
                platform::DestroyWindow(it->second->window);
            it = bars.erase(it);
        }
    }
};

// The time bar of `key` made on the calling thread; null otherwise.
TimeBar* find(uint32_t key) {
    std::lock_guard lock(toleasy::stateMutex());
    auto it = timeBars().bars.find(key);
    if (it == timeBars().bars.end() || it->second->thread != std::this_thread::get_id())
        return nullptr;
    return it->second.get();
}

int open(TimeBar& bar, const char* path) {
    void* handle = reinterpret_cast<void*>(static_cast<uintptr_t>(kClosed));
    const int code = bar.pitcher->OpenDB(&handle, path, bar.window, kEngineNotice, false);
    bar.database = static_cast<DWORD>(reinterpret_cast<uintptr_t>(handle));
    if (code != 0) bar.database = kClosed;
    bar.path = path;
    bar.mode = Position::Now;
    bar.deleting = false;
    ++bar.changes;
    return code;
}

int control(TimeBar& bar, DWORD code, SDataBaseStatus* status, platform::HWND window = 0) {
    if (bar.database == kClosed) return kDatabaseClosed;
    return bar.pitcher->DBCtrl(bar.handle(), code, status, window, 0);
}

int fileCount(TimeBar& bar, DWORD& files) {
    if (bar.database == kClosed) return kDatabaseClosed;
    return bar.pitcher->GetMaxFileNo(bar.handle(), &files);
}

int recordCount(TimeBar& bar, DWORD file, DWORD& records) {
    if (bar.database == kClosed) return kDatabaseClosed;
    return bar.pitcher->GetMaxIndex(bar.handle(), file, &records);
}

int timeOf(TimeBar& bar, DWORD file, DWORD index, int32_t& time) {
    if (bar.database == kClosed) return kDatabaseClosed;
    platform::LONG t = 0;
    const int code = bar.pitcher->GetPositionIndexToTime(bar.handle(), file, index, &t);
    time = t;
    return code;
}

// The file count and the newest file's records, with `bar.older` in force for that file count:
// walked again when the database changed, extended by the files that were added since.
int survey(TimeBar& bar, DWORD& files, DWORD& newestRecords) {
    files = newestRecords = 0;
    if (int code = fileCount(bar, files)) return code;
    const uint32_t changes = bar.changes;
    TimeBar::Older& o = bar.older;
    const bool inForce = bar.walkedAt == changes && !bar.deleting && files >= o.files;
    if (!inForce || files != o.files) {
        if (!inForce) o = {};
        const DWORD from = o.counts.size();
        const DWORD to = files > 0 ? files - 1 : 0;
        o.counts.resize(to, 0);
        bool firstMoved = false;
        bool lastMoved = false;
        for (DWORD file = from; file < to; ++file) {
            DWORD count = 0;
            if (int code = recordCount(bar, file, count)) {
                bar.walkedAt = changes - 1;
                return code;
            }
            o.counts[file] = count;
            if (count == 0) continue;
            if (o.records == 0) {
                o.oldest = file;
                firstMoved = true;
            }
            o.newest = file;
            lastMoved = true;
            o.records += count;
        }
        o.files = files;
        int code = 0;
        if (firstMoved) code = timeOf(bar, o.oldest, 0, o.first);
        if (code == 0 && lastMoved) code = timeOf(bar, o.newest, o.counts[o.newest] - 1, o.last);
        if (code != 0) {
            bar.walkedAt = changes - 1;
            return code;
        }
        bar.walkedAt = changes;
    }
    if (files == 0) return 0;
    return recordCount(bar, files - 1, newestRecords);
}

// The database's range over all its files: the times of the oldest file's first record and the
// newest file's last record (files that hold no record are passed over), the file count and the
// records of all files. 0 and 0 for the times of a database without records.
int range(TimeBar& bar, int32_t& first, int32_t& last, DWORD& files, DWORD& records) {
    first = last = 0;
    records = 0;
    DWORD newestRecords = 0;
    if (int code = survey(bar, files, newestRecords)) return code;
    records = bar.older.records + newestRecords;
    if (records == 0) return 0;
    if (bar.older.records != 0)
        first = bar.older.first;
    else if (int code = timeOf(bar, files - 1, 0, first))
        return code;
    if (newestRecords == 0) {
        last = bar.older.last;
        return 0;
    }
    return timeOf(bar, files - 1, newestRecords - 1, last);
}

// The newest record: the last of the newest file that holds records. 9416 without records.
int newestRecord(TimeBar& bar, DWORD& file, DWORD& index) {
    DWORD files = 0;
    DWORD newestRecords = 0;
    if (int code = survey(bar, files, newestRecords)) return code;
    if (newestRecords != 0) {
        file = files - 1;
        index = newestRecords - 1;
        return 0;
    }
    if (bar.older.records == 0) return kOutOfData;
    file = bar.older.newest;
    index = bar.older.counts[file] - 1;
    return 0;
}

// Shows the database's range and the position in the time bar's widget, when it has one.
void refresh(TimeBar& bar) {
    if (bar.widget == nullptr) return;
    toleasy::TimeBarView view;
    DWORD files = 0;
    DWORD total = 0;
    view.now = bar.mode == Position::Now || bar.mode == Position::LastRead;
    if (range(bar, view.first, view.last, files, total) == 0) {
        view.total = total;
        // The records of the files before the position's file, from the counts already known.
        for (DWORD f = 0; f < files && f < bar.file; ++f)
            view.records +=
                f < bar.older.counts.size() ? bar.older.counts[f] : total - bar.older.records;
    }
    view.records += bar.index + 1;
    view.time = bar.time;
    toleasy::showTimeBarView(bar.widget, view);
}

template <typename Work>
int32_t withBar(uint32_t key, Work work) {
    TimeBar* bar = find(key);
    if (bar == nullptr) return kTolEasyIllegalHandle;
    return work(*bar);
}

template <typename Work>
int32_t withUnlockedBar(uint32_t key, Work work) {
    return withBar(key, [&](TimeBar& bar) { return bar.locks > 0 ? kTimeBarLocked : work(bar); });
}

}  // namespace

namespace toleasy {

bool linkedRecord(uint32_t handle, tolapi::SDBBall& record) {
    std::lock_guard lock(stateMutex());
    for (const auto& [key, bar] : timeBars().bars) {
        if (bar->linked.count(handle) == 0 || bar->database == kClosed) continue;
        if (bar->mode == Position::Now) return false;
        record = {};
        record.Value[0] = bar->database;
        // The last-read position is the sample test polling took last, never the file and index
        // an earlier position (or database) left behind.
        if (bar->mode == Position::LastRead) {
            record.Value[1] = kRecordTestSample;
            return true;
        }
        record.Value[1] = kRecordByIndex;
        record.Value[4] = bar->file;
        record.Value[5] = bar->index;
        return true;
    }
    return false;
}

tolapi::SDBBall* linkedRecordOf(const EasyPitcher& pitcher, tolapi::SDBBall& record) {
    return linkedRecord(pitcher.key, record) ? &record : nullptr;
}

}  // namespace toleasy

extern "C" {

int32_t EasyCreateTimeBar(uint32_t* timeBar, uint32_t* openResult, const char* path,
                          platform::HWND window, uint32_t /*style*/, uint32_t message) {
    if (timeBar == nullptr || path == nullptr) return kTolEasyIllegalParameter;
    int code = 0;
    toleasy::EasyClient* c = toleasy::client(code);
    if (c == nullptr) return code;
    auto bar = std::make_unique<TimeBar>();
    bar->thread = std::this_thread::get_id();
    bar->client = window;
    bar->message = message;
    bar->pitcher = std::make_unique<toleasy::EasyPitcher>(c);
    if (bar->pitcher->InitBall() != 0) return kTimeBarNotCreated;
    uint32_t key = 0;
    {
        std::lock_guard lock(toleasy::stateMutex());
        key = timeBars().next;
        while (key == 0 || timeBars().bars.count(key) != 0) ++key;
        timeBars().next = key + 1;
    }
    TimeBar* raw = bar.get();
    platform::WindowProc proc = [raw, key](platform::HWND hwnd, platform::UINT msg,
                                           platform::WPARAM wParam, platform::LPARAM lParam) {
        if (msg == kEngineNotice) {
            const auto bits = static_cast<DWORD>(wParam);
            if (bits & kNoticeReopened) raw->deleting = false;
            if (bits & ~kRoutineNotices) ++raw->changes;
            if (raw->client != 0 && raw->message != 0)
                platform::PostMessage(raw->client, raw->message, wParam,
                                      static_cast<platform::LPARAM>(key));
            refresh(*raw);
            return platform::LRESULT{1};
        }
        return platform::DefWindowProc(hwnd, msg, wParam, lParam);
    };
    bar->widget = toleasy::makeTimeBarWidget();
    bar->window = bar->widget != nullptr ? platform::qt::createWidgetWindow(bar->widget, proc)
                                         : platform::CreateWindow(0, proc);
    if (bar->window == 0) return kTimeBarNotCreated;
    const int opened = open(*bar, path);
    refresh(*bar);
    if (openResult != nullptr) *openResult = static_cast<uint32_t>(opened);
    {
        std::lock_guard lock(toleasy::stateMutex());
        timeBars().bars[key] = std::move(bar);
    }
    thread_local TimeBarThreadExit exit;
    exit.armed = true;
    *timeBar = key;
    return 0;
}

int32_t EasyDestroyTimeBar(uint32_t timeBar) {
    TimeBar* bar = find(timeBar);
    if (bar == nullptr) return kTolEasyIllegalHandle;
    if (bar->widget != nullptr)
        delete bar->widget;  // its window goes with it
    else
        platform::DestroyWindow(bar->window);
    std::lock_guard lock(toleasy::stateMutex());
    timeBars().bars.erase(timeBar);
    return 0;
}

platform::HWND EasyGetTimeBarWindowHandle(uint32_t timeBar) {
    TimeBar* bar = find(timeBar);
    return bar != nullptr ? bar->window : 0;
}

int32_t EasyShowTimeBar(uint32_t timeBar, int32_t show) {
    return withBar(timeBar, [&](TimeBar& bar) {
        bar.shown = show != 0;
        if (bar.widget != nullptr) bar.widget->setVisible(bar.shown);
        return 0;
    });
}

int32_t EasyLinkTimeBarM(uint32_t handle, uint32_t timeBar) {
    if (toleasy::handlePitcher(handle) == nullptr) return kTolEasyIllegalHandle;
    return withBar(timeBar, [&](TimeBar& bar) {
        return bar.linked.insert(handle).second ? 0 : kAlreadyLinked;
    });
}

int32_t EasyUnlinkTimeBarM(uint32_t handle, uint32_t timeBar) {
    return withBar(timeBar,
                   [&](TimeBar& bar) { return bar.linked.erase(handle) == 1 ? 0 : kNotLinked; });
}

int32_t EasyChangeTimeBarDataBase(uint32_t timeBar, const char* path) {
    if (path == nullptr) return kTolEasyIllegalParameter;
    return withUnlockedBar(timeBar, [&](TimeBar& bar) {
        const int code = open(bar, path);
        refresh(bar);
        return code;
    });
}

uint32_t EasyGetDBHandle(uint32_t timeBar) {
    TimeBar* bar = find(timeBar);
    return bar != nullptr ? bar->database : kClosed;
}

int32_t EasyTimeBarTestPolling(uint32_t timeBar) {
    return withBar(timeBar, [](TimeBar& bar) { return control(bar, kTestPolling, nullptr); });
}

int32_t EasyTimeBarOneTimePolling(uint32_t timeBar) {
    return withBar(timeBar, [](TimeBar& bar) { return control(bar, kOneTimePolling, nullptr); });
}

int32_t EasyTimeBarPollingStart(uint32_t timeBar) {
    return withBar(timeBar, [](TimeBar& bar) { return control(bar, kStartPolling, nullptr); });
}

int32_t EasyTimeBarPollingStop(uint32_t timeBar) {
    return withBar(timeBar, [](TimeBar& bar) { return control(bar, kStopPolling, nullptr); });
}

int32_t EasyGetTimeBarPollingStatus(uint32_t timeBar, uint32_t* status) {
    if (status == nullptr) return kTolEasyIllegalParameter;
    return withBar(timeBar, [&](TimeBar& bar) {
        SDataBaseStatus block{};
        if (int code = control(bar, kPollingStatus, &block)) return code;
        std::memcpy(status, block.Other + kPollingStatusAt, 4);
        return 0;
    });
}

int32_t EasyGetTimeBarGatheringStatus(uint32_t timeBar, uint32_t* status, uint32_t count) {
    if (status == nullptr || count == 0) return kTolEasyIllegalParameter;
    return withBar(timeBar, [&](TimeBar& bar) {
        SDataBaseStatus block{};
        if (int code = control(bar, kGatheringStatus, &block)) return code;
        const uint32_t n = count < kGatheringValues ? count : kGatheringValues;
        std::memcpy(status, block.Other + kGatheringStatusAt, 4 * n);
        return 0;
    });
}

int32_t EasyGetTimeBarPositionStatus(uint32_t timeBar, uint32_t* status) {
    if (status == nullptr) return kTolEasyIllegalParameter;
    return withBar(timeBar, [&](TimeBar& bar) {
        *status = static_cast<uint32_t>(bar.mode);
        return 0;
    });
}

int32_t EasyGetTimeBarRange(uint32_t timeBar, int32_t* first, int32_t* last, uint32_t* files,
                            uint32_t* records) {
    return withBar(timeBar, [&](TimeBar& bar) {
        int32_t f = 0;
        int32_t l = 0;
        DWORD fileN = 0;
        DWORD recordN = 0;
        if (int code = range(bar, f, l, fileN, recordN)) return code;
        if (first != nullptr) *first = f;
        if (last != nullptr) *last = l;
        if (files != nullptr) *files = fileN;
        if (records != nullptr) *records = recordN;
        return 0;
    });
}

int32_t EasySetTimeBarPositionTime(uint32_t timeBar, int32_t time) {
    return withUnlockedBar(timeBar, [&](TimeBar& bar) {
        int32_t first = 0;
        int32_t last = 0;
        DWORD files = 0;
        DWORD records = 0;
        if (int code = range(bar, first, last, files, records)) return code;
        if (records == 0 || time < first || time > last) return kOutOfData;
        DWORD file = 0;
        DWORD index = 0;
        if (bar.pitcher->GetPositionTimeToIndex(bar.handle(), time, bar.tolerance, &file, &index))
            return kOutOfData;
        int32_t found = 0;
        if (int code = timeOf(bar, file, index, found)) return code;
        bar.file = file;
        bar.index = index;
        bar.time = found;
        bar.mode = Position::Past;
        refresh(bar);
        return 0;
    });
}

int32_t EasyGetTimeBarPositionTime(uint32_t timeBar, int32_t* time) {
    if (time == nullptr) return kTolEasyIllegalParameter;
    return withBar(timeBar, [&](TimeBar& bar) {
        if (bar.mode == Position::Past || bar.mode == Position::Index) {
            *time = bar.time;
            return 0;
        }
        int32_t first = 0;
        DWORD files = 0;
        DWORD records = 0;
        return range(bar, first, *time, files, records);
    });
}

int32_t EasyGetTimeBarPositionIndex(uint32_t timeBar, uint32_t* file, uint32_t* index) {
    if (file == nullptr || index == nullptr) return kTolEasyIllegalParameter;
    return withBar(timeBar, [&](TimeBar& bar) {
        if (bar.mode == Position::Past || bar.mode == Position::Index) {
            *file = bar.file;
            *index = bar.index;
            return 0;
        }
        DWORD newestFile = 0;
        DWORD newestIndex = 0;
        if (int code = newestRecord(bar, newestFile, newestIndex)) return code;
        *file = newestFile;
        *index = newestIndex;
        return 0;
    });
}

int32_t EasySetTimeBarPositionIndex(uint32_t timeBar, uint32_t file, uint32_t index) {
    return withUnlockedBar(timeBar, [&](TimeBar& bar) {
        int32_t found = 0;
        if (timeOf(bar, file, index, found) != 0) return kOutOfData;
        bar.file = file;
        bar.index = index;
        bar.time = found;
        bar.mode = Position::Index;
        refresh(bar);
        return 0;
    });
}

int32_t EasySetTimeBarPositionNow(uint32_t timeBar) {
    return withUnlockedBar(timeBar, [](TimeBar& bar) {
        bar.mode = Position::Now;
        refresh(bar);
        return 0;
    });
}

int32_t EasySetTimeBarPositionLastRead(uint32_t timeBar) {
    return withUnlockedBar(timeBar, [](TimeBar& bar) {
        bar.mode = Position::LastRead;
        return 0;
    });
}

int32_t EasyGetTimeBarMaxFileNo(uint32_t timeBar, uint32_t* count) {
    if (count == nullptr) return kTolEasyIllegalParameter;
    return withBar(timeBar, [&](TimeBar& bar) {
        DWORD files = 0;
        if (int code = fileCount(bar, files)) return code;
        *count = files;
        return 0;
    });
}

int32_t EasyGetTimeBarMaxIndex(uint32_t timeBar, uint32_t file, uint32_t* count) {
    if (count == nullptr) return kTolEasyIllegalParameter;
    return withBar(timeBar, [&](TimeBar& bar) {
        DWORD records = 0;
        if (int code = recordCount(bar, file, records)) return code;
        *count = records;
        return 0;
    });
}

int32_t EasyLockTimeBar(uint32_t timeBar) {
    return withBar(timeBar, [](TimeBar& bar) {
        ++bar.locks;
        return 0;
    });
}

int32_t EasyUnlockTimeBar(uint32_t timeBar) {
    return withBar(timeBar, [](TimeBar& bar) {
        if (bar.locks == 0) return kTolEasyIllegalParameter;
        --bar.locks;
        return 0;
    });
}

int32_t EasyBackwardConfirmation(uint32_t timeBar, int32_t /*reserved*/, int32_t span) {
    return withBar(timeBar, [&](TimeBar& bar) {
        bar.tolerance = static_cast<DWORD>(span);  // -1: any distance before
        return 0;
    });
}

int32_t EasySetTimeBarWriteModeM(uint32_t handle, uint32_t mode) {
    if (mode > 3) return kTolEasyIllegalParameter;
    toleasy::EasyPitcher* pitcher = toleasy::handlePitcher(handle);
    if (pitcher == nullptr) return kTolEasyIllegalHandle;
    pitcher->SetWriteMode(mode);
    return 0;
}

int32_t EasyLockSurface(uint32_t timeBar, platform::HWND window) {
    return withBar(timeBar,
                   [&](TimeBar& bar) { return control(bar, kLockSurface, nullptr, window); });
}

int32_t EasyUpdateSurfaceM(uint32_t handle, uint32_t database, const uint8_t* data, uint32_t length,
                           platform::HWND window, uint32_t operation) {
    if ((data == nullptr && length != 0) || operation > 3 || length > (1u << 30))
        return kTolEasyIllegalParameter;
    // The engine's surface block: three reserved words, the lock owner, the operation, the
    // length, then the data.
    constexpr size_t kHead = 6 * 4;
    std::vector<uint8_t> block(kHead + length, 0);
    const DWORD words[6] = {0, 0, 0, window, operation, length};
    std::memcpy(block.data(), words, kHead);
    if (length != 0) std::memcpy(block.data() + kHead, data, length);
    // Deletions rewrite the database's files: its time bars walk them again, every time until
    // the engine's notice of the rewritten files (a queued request is sent later), and once
    // more after an answer.
    const bool deletes = operation == kSurfaceApplyDeletions;
    const auto mark = [&](bool deleting) {
        std::lock_guard lock(toleasy::stateMutex());
        for (auto& [key, bar] : timeBars().bars) {
            if (bar->database != database) continue;
            bar->deleting = deleting;
            ++bar->changes;
        }
    };
    if (deletes) mark(true);
    const int32_t code = toleasy::withPitcher(handle, [&](toleasy::EasyPitcher& pitcher) {
        return pitcher.UpdateSurface(reinterpret_cast<void*>(static_cast<uintptr_t>(database)),
                                     block.data(), static_cast<DWORD>(block.size()), window, 0);
    });
    // A refused request brings no notice; an answered one has left the files as they are.
    if (deletes && code != 0) mark(false);
    return code;
}

}  // extern "C"
