// The system-wide directory of windows and queues: which thread of which process owns a window
// handle, and where that thread's queue listens. Kept as symbolic links under runDir()/"msg", so
// every process of one CORVANE_HOME sees the same handles and no two homes meet.
#pragma once

#include "platform/win_types.h"

#include <filesystem>
#include <cstddef>
#include <optional>
#include <string>

namespace platform::detail {

// Where a thread's queue can be reached.
struct QueueAddress {
    DWORD processId = 0;
    DWORD threadId = 0;
    std::string socketName;  // file name of the listening socket in messageDir()

    std::string toText() const;
    // Parses what toText() made; nullopt for anything else (the text comes from a shared folder).
    static std::optional<QueueAddress> parse(const std::string& text);
};

// runDir()/"msg", made on demand.
std::filesystem::path messageDir();

// Gives a new handle, unique in the system, whose entry names `address`; 0 on failure.
// Both need the process's kept mapping of the directory's removal count (below): without it no
// handle is given and no entry is taken away, so that no removal ever goes uncounted.
HWND registerWindow(const std::filesystem::path& dir, const QueueAddress& address);
void unregisterWindow(const std::filesystem::path& dir, HWND hwnd);

// How many window entries were taken away in the directory (a DWORD in its file "removed",
// advanced after each removal), read through the process's kept mapping: a thread that remembers what a handle's entry
// said may use it again while the count stays, instead of reading the entry for every message.
class RemovalCount {
public:
    explicit RemovalCount(const std::filesystem::path& dir);
    // False when the file could not be mapped: then nothing may be remembered.
    bool valid() const { return m_count != nullptr; }
    DWORD load() const;

private:
    DWORD* m_count = nullptr;
};
// The text of `hwnd`'s entry, read into `text` (room for kMaxEntryText bytes, no NUL added): its
// length, or 0 when there is no entry. Allocates nothing; QueueAddress::parse reads the text.
size_t readWindowEntry(const std::filesystem::path& dir, HWND hwnd, char* text);
inline constexpr size_t kMaxEntryText = 200;

// A window's title, kept beside its entry ("n" + hex handle) so that every process can read it;
// unregisterWindow and the sweep of dead entries take it away. At most kMaxTitle bytes are kept.
bool writeWindowTitle(const std::filesystem::path& dir, HWND hwnd, const std::string& text);
std::string readWindowTitle(const std::filesystem::path& dir, HWND hwnd);
inline constexpr size_t kMaxTitle = 511;

// Entries of threads that have a queue, for PostThreadMessage.
bool registerThread(const std::filesystem::path& dir, const QueueAddress& address);
void unregisterThread(const std::filesystem::path& dir, DWORD threadId);
std::optional<QueueAddress> lookupThread(const std::filesystem::path& dir, DWORD threadId);

// A listening stream socket named `socketName` in messageDir(), non-blocking; -1 on failure.
int listenQueueSocket(const std::filesystem::path& dir, const std::string& socketName);

// A non-blocking stream connection to the queue socket `socketName`; -1 when nobody listens there
// (the owner ended) or it cannot be reached.
int connectQueueSocket(const std::filesystem::path& dir, const std::string& socketName);

// Removes the sockets and window and thread entries of processes that no longer exist (ended
// without taking them away, e.g. killed); returns how many. Run once by each process that starts.
size_t removeDeadEntries(const std::filesystem::path& dir);

void removeQueueSocket(const std::filesystem::path& dir, const std::string& socketName);

}  // namespace platform::detail
