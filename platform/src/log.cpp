// The platform log: a line per call, appended with one write under O_APPEND so concurrent writers
// never mix their lines.
#include "platform/log.h"

#include "platform/system_home.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

namespace platform {

namespace {

// -1 not decided yet, 0 off, 1 on.
std::atomic<int> g_toStandardError{-1};

// The environment is read only while the state is undecided, normally at the first line logged.
// Unset, empty and exactly "0" mean off; other values, even "00", mean on.
bool toStandardError() {
    int state = g_toStandardError.load();
    if (state < 0) {
        const char* env = std::getenv("CORVANE_LOG_STDERR");
        int wanted = (env != nullptr && *env != '\0' && std::strcmp(env, "0") != 0) ? 1 : 0;
        // Stores only if the state is still undecided, so a setLogToStandardError call made
        // meanwhile wins over the environment; the reload below picks up whichever value stands.
        g_toStandardError.compare_exchange_strong(state, wanted);
        state = g_toStandardError.load();
    }
    return state == 1;
}

void writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

}  // namespace

std::filesystem::path logFilePath() { return runDir() / "corvane.log"; }

void logLine(std::string_view text) {
    struct timeval now {};
    gettimeofday(&now, nullptr);
    struct tm local {};
    time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d [%d] ", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(now.tv_usec / 1000), static_cast<int>(::getpid()));
    std::string line = stamp;
    line.reserve(line.size() + text.size() + 1);
    // Control characters become spaces, so text with line breaks still yields one line; bytes from
    // 0x80 up pass, which keeps UTF-8 intact. The cast matters where char is signed: there 0xC3
    // would be negative and count as below 0x20.
    for (char c : text) line += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;
    line += '\n';

    // Standard error comes first, so the line still shows there when the log folder or file can't
    // be opened.
    if (toStandardError()) writeAll(STDERR_FILENO, line);
    std::filesystem::path dir = runDir();
    if (!ensurePrivateDir(dir)) return;
    int fd = ::open((dir / "corvane.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    writeAll(fd, line);
    ::close(fd);
}

void setLogToStandardError(bool on) { g_toStandardError.store(on ? 1 : 0); }

}  // namespace platform
