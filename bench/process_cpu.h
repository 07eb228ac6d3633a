// CPU time of another process (every thread of it), for benches that run part of a path in
// programs of their own: read before and after the timed loop, the difference divided by the
// iterations is that program's CPU time per iteration. From /proc/<pid>/task/*/schedstat, whose
// first field is the thread's time on a CPU in nanoseconds. Header only.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bench_cpu {

// Nanoseconds on a CPU of every thread `pid` has now; 0 when the process is not there.
inline uint64_t processCpuNs(pid_t pid) {
    namespace fs = std::filesystem;
    std::error_code ec;
    uint64_t total = 0;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        uint64_t ns = 0;
        if (in >> ns) total += ns;
    }
    return total;
}

// The processes whose parent is `parent` (any parent when it is negative) and whose command name
// is `name` (as /proc shows it, at most 15 characters).
inline std::vector<pid_t> childrenNamed(pid_t parent, const std::string& name) {
    namespace fs = std::filesystem;
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string dir = entry.path().filename().string();
        if (dir.empty() || dir.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::string line;
        if (!std::getline(in, line)) continue;
        // pid (comm) state ppid ...: the name may hold blanks and parentheses, so cut at the last ')'.
        const size_t open = line.find('(');
        const size_t close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        const std::string comm = line.substr(open + 1, close - open - 1);
        char state = 0;
        long ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) != 2) continue;
        if ((parent < 0 || ppid == parent) && comm == name) found.push_back(static_cast<pid_t>(std::stol(dir)));
    }
    return found;
}

// The parent of `pid`; 0 when it cannot be read.
inline pid_t parentOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return 0;
    const size_t close = line.rfind(')');
    char state = 0;
    long ppid = 0;
    if (close == std::string::npos || std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) != 2)
        return 0;
    return static_cast<pid_t>(ppid);
}

// The processes named `name` that descend from `ancestor` (children, grandchildren, ...).
inline std::vector<pid_t> descendantsNamed(pid_t ancestor, const std::string& name) {
    std::vector<pid_t> found;
    for (pid_t candidate : childrenNamed(-1, name)) {
        for (pid_t p = parentOf(candidate); p > 1; p = parentOf(p)) {
            if (p == ancestor) {
                found.push_back(candidate);
                break;
            }
        }
    }
    return found;
}

}  // namespace bench_cpu
