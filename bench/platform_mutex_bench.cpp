// The named mutex (WaitForSingleObject + ReleaseMutex) beside a plain std::mutex: uncontended,
// and contended by 2 and 4 threads of one process. The named mutex runs in a private system home.
#include "platform/named_mutex.h"
#include "platform/system_home.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

using namespace platform;

namespace {

// A temporary CORVANE_HOME for the whole run, removed (with its shared blocks) at exit.
class BenchHome {
public:
    BenchHome() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvane-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
            setenv("CORVANE_HOME", m_path.c_str(), 1);
        }
        m_mutex = CreateMutex("BenchMutex");
    }
    ~BenchHome() {
        CloseHandle(m_mutex);
        std::error_code ignored;
        std::filesystem::remove_all(sharedMemoryDir(false), ignored);
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    HANDLE mutex() const { return m_mutex; }

private:
    std::filesystem::path m_path;
    HANDLE m_mutex = NULL_HANDLE;
};

HANDLE benchMutex() {
    static BenchHome home;
    return home.mutex();
}

std::mutex g_plainMutex;
long g_plainCounter = 0;
long g_namedCounter = 0;

void BM_StdMutex(benchmark::State& state) {
    for (auto _ : state) {
        std::lock_guard guard(g_plainMutex);
        benchmark::DoNotOptimize(++g_plainCounter);
    }
}

void BM_NamedMutex(benchmark::State& state) {
    HANDLE mutex = benchMutex();
    if (mutex == NULL_HANDLE) {
        state.SkipWithError("no named mutex");
        return;
    }
    for (auto _ : state) {
        if (WaitForSingleObject(mutex, INFINITE_WAIT) != WAIT_OBJECT_0) {
            state.SkipWithError("wait failed");
            break;
        }
        benchmark::DoNotOptimize(++g_namedCounter);
        ReleaseMutex(mutex);
    }
}

}  // namespace

BENCHMARK(BM_StdMutex)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();
BENCHMARK(BM_NamedMutex)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();
