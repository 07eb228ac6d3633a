// Window handles and queue addresses shared by every process of one system home: one symbolic
// link per window ("w" + hex handle) or thread ("t" + id), a counter file for new handles.
#include "window_directory.h"

#include "platform/system_home.h"

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::detail {
namespace {

constexpr HWND kFirstHandle = 0x00010000u;

DWORD* keptRemovalCount(const std::filesystem::path& dir);

std::string windowEntryName(HWND hwnd) {
    char name[16];
    snprintf(name, sizeof(name), "w%08" PRIx32, hwnd);
    return name;
}

std::string titleEntryName(HWND hwnd) {
    char name[16];
    snprintf(name, sizeof(name), "n%08" PRIx32, hwnd);
    return name;
}

std::string threadEntryName(DWORD threadId) {
    char name[16];
    snprintf(name, sizeof(name), "t%" PRIu32, threadId);
    return name;
}

std::optional<QueueAddress> readEntry(const std::filesystem::path& dir, const std::string& name) {
    auto path = dir / name;
    char text[kMaxEntryText + 1];
    ssize_t length = readlink(path.c_str(), text, kMaxEntryText);
    if (length <= 0 || static_cast<size_t>(length) >= kMaxEntryText) return std::nullopt;
    return QueueAddress::parse(std::string(text, static_cast<size_t>(length)));
}

bool validSocketName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-' || c == '.';
        if (!ok) return false;
    }
    return name[0] != '.';
}

// A socket address for `socketName`. A home deep enough to overflow sun_path is reached through
// an open descriptor of the folder (/proc/self/fd/N/name); `dirFd` then holds it for the caller.
bool socketAddress(const std::filesystem::path& dir, const std::string& socketName,
                   sockaddr_un* address, socklen_t* length, int* dirFd) {
    *dirFd = -1;
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    std::string path = (dir / socketName).string();
    if (path.size() >= sizeof(address->sun_path)) {
        *dirFd = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (*dirFd < 0) return false;
        path = "/proc/self/fd/" + std::to_string(*dirFd) + "/" + socketName;
        if (path.size() >= sizeof(address->sun_path)) return false;
    }
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

struct DirFdCloser {
    int fd;
    ~DirFdCloser() {
        if (fd >= 0) close(fd);
    }
};

}  // namespace

std::string QueueAddress::toText() const {
    return std::to_string(processId) + " " + std::to_string(threadId) + " " + socketName;
}

std::optional<QueueAddress> QueueAddress::parse(const std::string& text) {
    unsigned long long pid = 0, tid = 0;
    char name[80];
    int consumed = 0;
    if (text.size() > kMaxEntryText) return std::nullopt;
    if (sscanf(text.c_str(), "%llu %llu %79s%n", &pid, &tid, name, &consumed) != 3)
        return std::nullopt;
    if (static_cast<size_t>(consumed) != text.size()) return std::nullopt;
    if (pid == 0 || pid > UINT32_MAX || tid == 0 || tid > UINT32_MAX) return std::nullopt;
    QueueAddress address{static_cast<DWORD>(pid), static_cast<DWORD>(tid), name};
    if (!validSocketName(address.socketName)) return std::nullopt;
    return address;
}

std::filesystem::path messageDir() {
    auto dir = runDir() / "msg";
    ensurePrivateDir(dir);
    keptRemovalCount(dir);
    return dir;
}

HWND registerWindow(const std::filesystem::path& dir, const QueueAddress& address) {
    // A window whose removal could not be counted would stay alive to threads that remember it.
    if (keptRemovalCount(dir) == nullptr) return 0;
    int fd = open((dir / "handles").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return 0;
    if (flock(fd, LOCK_EX) != 0) {
        close(fd);
        return 0;
    }
    uint32_t next = 0;
    if (pread(fd, &next, sizeof(next), 0) != static_cast<ssize_t>(sizeof(next)) ||
        next < kFirstHandle)
        next = kFirstHandle;
    std::string target = address.toText();
    HWND hwnd = 0;
    // A handle whose entry still exists (a dead process's, after the counter wrapped) is skipped.
    for (int attempt = 0; attempt < 1000 && hwnd == 0; ++attempt) {
        HWND candidate = next;
        next = (next == UINT32_MAX) ? kFirstHandle : next + 1;
        if (symlink(target.c_str(), (dir / windowEntryName(candidate)).c_str()) == 0)
            hwnd = candidate;
        else if (errno != EEXIST)
            break;
    }
    pwrite(fd, &next, sizeof(next), 0);
    close(fd);  // also releases the lock
    return hwnd;
}

namespace {
constexpr const char* kRemovalFile = "removed";
constexpr size_t kRemovalFileSize = 4096;

// The mapped count of the directory's file; null when it cannot be made.
DWORD* mapRemovalCount(const std::filesystem::path& dir) {
    int fd = open((dir / kRemovalFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    struct stat info {};
    // A file shorter than the page (just made) is grown; growing keeps the bytes already there.
    if (fstat(fd, &info) != 0 ||
        (info.st_size < static_cast<off_t>(kRemovalFileSize) && ftruncate(fd, kRemovalFileSize) != 0)) {
        close(fd);
        return nullptr;
    }
    void* at = mmap(nullptr, kRemovalFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    return at == MAP_FAILED ? nullptr : static_cast<DWORD*>(at);
}

// Each directory's count is mapped once per process and kept to its end, so that counting a
// removal never needs a descriptor or memory it may not get. A failed mapping is tried again on
// the next call and never remembered.
DWORD* keptRemovalCount(const std::filesystem::path& dir) {
    // Never destroyed: threads still ending while the process exits may take their windows away.
    static auto* mutex = new std::mutex;
    static auto* kept = new std::unordered_map<std::string, DWORD*>;
    std::lock_guard lock(*mutex);
    auto it = kept->find(dir.string());
    if (it != kept->end()) return it->second;
    DWORD* count = mapRemovalCount(dir);
    if (count != nullptr) kept->emplace(dir.string(), count);
    return count;
}

// After the entry is gone: a reader that still sees the old count read the entry before it went.
void countRemoval(DWORD* count) {
    std::atomic_ref<DWORD>(*count).fetch_add(1, std::memory_order_release);
}
}  // namespace

// Only a process holding the count removes window entries or hands out handles: every removal is
// then counted, and a thread that remembers an entry can rely on the count.
void unregisterWindow(const std::filesystem::path& dir, HWND hwnd) {
    DWORD* count = keptRemovalCount(dir);
    if (count == nullptr) return;
    unlink((dir / windowEntryName(hwnd)).c_str());
    unlink((dir / titleEntryName(hwnd)).c_str());
    countRemoval(count);
}

RemovalCount::RemovalCount(const std::filesystem::path& dir) : m_count(keptRemovalCount(dir)) {}

DWORD RemovalCount::load() const {
    return m_count != nullptr ? std::atomic_ref<DWORD>(*m_count).load(std::memory_order_acquire) : 0;
}

bool writeWindowTitle(const std::filesystem::path& dir, HWND hwnd, const std::string& text) {
    if (hwnd == 0) return false;
    const std::string kept = text.substr(0, kMaxTitle);
    // Written whole under a name of its own, then put in place: a reader never sees half a title.
    // The thread id is in the name: two threads of one process may title the same window at once.
    const std::string temp = (dir / titleEntryName(hwnd)).string() + "." +
                             std::to_string(getpid()) + "." + std::to_string(gettid()) + ".tmp";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written =
        write(fd, kept.data(), kept.size()) == static_cast<ssize_t>(kept.size());
    close(fd);
    if (!written || rename(temp.c_str(), (dir / titleEntryName(hwnd)).c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

std::string readWindowTitle(const std::filesystem::path& dir, HWND hwnd) {
    if (hwnd == 0) return {};
    int fd = open((dir / titleEntryName(hwnd)).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char text[kMaxTitle];
    const ssize_t length = read(fd, text, sizeof(text));
    close(fd);
    return length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

size_t readWindowEntry(const std::filesystem::path& dir, HWND hwnd, char* text) {
    if (hwnd == 0) return 0;
    char path[PATH_MAX];
    int made = snprintf(path, sizeof(path), "%s/w%08" PRIx32, dir.c_str(), hwnd);
    if (made <= 0 || static_cast<size_t>(made) >= sizeof(path)) return 0;
    ssize_t length = readlink(path, text, kMaxEntryText);
    if (length <= 0 || static_cast<size_t>(length) >= kMaxEntryText) return 0;
    return static_cast<size_t>(length);
}

bool registerThread(const std::filesystem::path& dir, const QueueAddress& address) {
    auto path = dir / threadEntryName(address.threadId);
    // A thread id is reused only after its thread ended, so an entry left by a dead one is stale.
    unlink(path.c_str());
    return symlink(address.toText().c_str(), path.c_str()) == 0;
}

void unregisterThread(const std::filesystem::path& dir, DWORD threadId) {
    unlink((dir / threadEntryName(threadId)).c_str());
}

std::optional<QueueAddress> lookupThread(const std::filesystem::path& dir, DWORD threadId) {
    if (threadId == 0) return std::nullopt;
    return readEntry(dir, threadEntryName(threadId));
}

int listenQueueSocket(const std::filesystem::path& dir, const std::string& socketName) {
    sockaddr_un address;
    socklen_t length = 0;
    int dirFd = -1;
    bool ok = socketAddress(dir, socketName, &address, &length, &dirFd);
    DirFdCloser closer{dirFd};
    if (!ok) return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    unlink((dir / socketName).c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 128) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int connectQueueSocket(const std::filesystem::path& dir, const std::string& socketName) {
    if (!validSocketName(socketName)) return -1;
    sockaddr_un address;
    socklen_t length = 0;
    int dirFd = -1;
    bool ok = socketAddress(dir, socketName, &address, &length, &dirFd);
    DirFdCloser closer{dirFd};
    if (!ok) return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // A full backlog gives EAGAIN on a non-blocking Unix connect: the listener is alive but busy.
    for (int attempt = 0; attempt < 2000; ++attempt) {
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0) return fd;
        if (errno != EAGAIN && errno != EINTR) break;
        poll(nullptr, 0, 1);
    }
    close(fd);
    return -1;
}

namespace {
// True only when no process of that number exists: a number reused by another process keeps an
// entry, which is harmless, while a live owner never loses one.
bool processGone(unsigned long long pid) {
    if (pid == 0 || pid > static_cast<unsigned long long>(INT32_MAX)) return false;
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}
}  // namespace

size_t removeDeadEntries(const std::filesystem::path& dir) {
    DWORD* count = keptRemovalCount(dir);
    DIR* listing = opendir(dir.c_str());
    if (listing == nullptr) return 0;
    size_t removed = 0;
    while (dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        unsigned long long pid = 0;
        if (name[0] == 'n' && name.size() >= 9) {
            // A title (or a title being written) whose window entry is gone.
            struct stat window {};
            if (lstat((dir / ("w" + name.substr(1, 8))).c_str(), &window) != 0 &&
                unlink((dir / name).c_str()) == 0)
                ++removed;
            continue;
        }
        if ((name[0] == 'w' || name[0] == 't') && name.size() > 1) {
            if (auto address = readEntry(dir, name)) pid = address->processId;
        } else if (name.size() > 5 && name.compare(name.size() - 5, 5, ".sock") == 0 &&
                   validSocketName(name)) {
            pid = std::strtoull(name.c_str(), nullptr, 10);
        }
        // A dead window's entry stays until a process that can count its removal takes it.
        if (name[0] == 'w' && count == nullptr) continue;
        if (processGone(pid) && unlink((dir / name).c_str()) == 0) {
            ++removed;
            if (name[0] == 'w') {
                unlink((dir / ("n" + name.substr(1))).c_str());
                countRemoval(count);
            }
        }
    }
    closedir(listing);
    return removed;
}

void removeQueueSocket(const std::filesystem::path& dir, const std::string& socketName) {
    if (validSocketName(socketName)) unlink((dir / socketName).c_str());
}

}  // namespace platform::detail
