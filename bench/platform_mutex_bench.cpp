// The named mutex (WaitForSingleObject + ReleaseMutex) and the library's CComemory::ComLock +
// ComUnlock beside a plain std::mutex and a bare robust, process-shared, recursive pthread mutex
// (what the named mutex is made of): uncontended, and contended by 2 and 4 threads of one process.
// The named mutex runs in a private system home.
#include "bench_fixture.h"

#include "platform/named_mutex.h"
#include "platform/system_home.h"
#include "tolapi/comemory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include <pthread.h>

using namespace platform;

namespace {

// The named mutex and shared block in the program's own CORVANE_HOME, closed before the home
// (and its shared blocks) is removed.
class BenchHome {
public:
    BenchHome() {
        bench_support::programHome();
        m_mutex = CreateMutex("BenchMutex");
        m_memoryOpen = m_memory.ComMemOpen(false, "BenchBlock", 64, false) != tolapi::kComMemFailed;
    }
    ~BenchHome() {
        m_memory.Close();
        CloseHandle(m_mutex);
    }
    HANDLE mutex() const { return m_mutex; }
    tolapi::CComemory* memory() { return m_memoryOpen ? &m_memory : nullptr; }

private:
    HANDLE m_mutex = NULL_HANDLE;
    tolapi::CComemory m_memory;
    bool m_memoryOpen = false;
};

BenchHome& benchHome() {
    return bench_support::fixture<BenchHome>();
}

HANDLE benchMutex() {
    return benchHome().mutex();
}

// The baseline the named mutex is measured against: the same kind of pthread mutex, used bare.
pthread_mutex_t* rawRobustMutex() {
    static pthread_mutex_t* mutex = [] {
        auto* made = new pthread_mutex_t;
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(made, &attr);
        pthread_mutexattr_destroy(&attr);
        return made;
    }();
    return mutex;
}

std::mutex g_plainMutex;
long g_plainCounter = 0;
long g_namedCounter = 0;
long g_rawCounter = 0;
long g_comCounter = 0;

void BM_StdMutex(benchmark::State& state) {
    for (auto _ : state) {
        std::lock_guard guard(g_plainMutex);
        benchmark::DoNotOptimize(++g_plainCounter);
    }
}

void BM_RawRobustMutex(benchmark::State& state) {
    pthread_mutex_t* mutex = rawRobustMutex();
    for (auto _ : state) {
        if (pthread_mutex_lock(mutex) != 0) {
            state.SkipWithError("lock failed");
            break;
        }
        benchmark::DoNotOptimize(++g_rawCounter);
        pthread_mutex_unlock(mutex);
    }
}

// ComLock waits with the library's timeout, so this is the timed wait, uncontended. One CComemory
// is used by one thread (it counts its own depth), so there is no contended case.
void BM_ComLock(benchmark::State& state) {
    tolapi::CComemory* memory = benchHome().memory();
    if (memory == nullptr) {
        state.SkipWithError("no shared block");
        return;
    }
    for (auto _ : state) {
        if (memory->ComLock() < 0) {
            state.SkipWithError("ComLock failed");
            break;
        }
        benchmark::DoNotOptimize(++g_comCounter);
        memory->ComUnlock();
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
BENCHMARK(BM_RawRobustMutex)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();
BENCHMARK(BM_NamedMutex)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();
BENCHMARK(BM_ComLock)->Threads(1)->UseRealTime();
