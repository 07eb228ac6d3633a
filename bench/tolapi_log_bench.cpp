// The shared system log: one entry written through CLog (the block's named mutex, the ring, and
// with saving on the file's record and head) beside a plain baseline of the same work without
// the shared block (std::mutex, a copy into a private buffer, one pwrite of the record).
#include "forked_peer.h"

#include "tolapi/shared_log.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

const char* home() {
    static const std::string made = bench_support::programHome().path();
    return made.c_str();
}

class BenchLog : public tolapi::CLog {
public:
    std::string GetLogFileName() override { return std::string(home()) + "/System.log"; }
};

const char kText[] = "Node 192.168.0.10 answered after 3 retries: device D100 read 16 words";

void BM_LogEntry(benchmark::State& state) {
    home();
    const bool save = state.range(0) != 0;
    auto* log = new BenchLog;  // kept to the end: the process exits with it
    log->LinkCommon(500, 200, save, 63, save ? "bench_file" : "bench_memory");
    for (auto _ : state) log->RegistLog(1, kText, nullptr);
}
BENCHMARK(BM_LogEntry)->Arg(0)->Arg(1)->Name("log_entry/save");

void BM_PlainEntry(benchmark::State& state) {
    home();
    const bool save = state.range(0) != 0;
    std::mutex mutex;
    std::vector<char> ring(500 * 206, 0);
    size_t next = 0;
    const int fd = save ? ::open((std::string(home()) + "/plain.log").c_str(), O_RDWR | O_CREAT, 0600) : -1;
    for (auto _ : state) {
        std::lock_guard<std::mutex> lock(mutex);
        char* record = ring.data() + next * 206;
        std::strncpy(record + 6, kText, 199);
        if (fd >= 0 && ::pwrite(fd, record, 206, static_cast<off_t>(20 + next * 206)) != 206) std::abort();
        next = (next + 1) % 500;
        benchmark::DoNotOptimize(record);
    }
    if (fd >= 0) ::close(fd);
}
BENCHMARK(BM_PlainEntry)->Arg(0)->Arg(1)->Name("plain_entry/save");

}  // namespace
