// Two steps timed side by side in one benchmark loop: each step's real time and the calling
// thread's CPU time add up over the iterations, and the counters give both ratios. Header only.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

namespace bench_pair {

struct Spent {
    std::chrono::steady_clock::duration real{};
    int64_t cpuNs = 0;
};

inline int64_t threadCpuNs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// Runs `step` and adds its real and calling-thread CPU time to `spent`; false when it failed.
template <typename Step>
bool timed(Spent& spent, Step step) {
    const auto start = std::chrono::steady_clock::now();
    const int64_t cpu = threadCpuNs();
    const bool ok = step();
    spent.cpuNs += threadCpuNs() - cpu;
    spent.real += std::chrono::steady_clock::now() - start;
    return ok;
}

// Runs both steps, `ours` first when `oursFirst`; false as soon as one failed.
template <typename Ours, typename Base>
bool timedPair(Spent& ours, Ours oursStep, Spent& base, Base baseStep, bool oursFirst) {
    return oursFirst ? timed(ours, oursStep) && timed(base, baseStep)
                     : timed(base, baseStep) && timed(ours, oursStep);
}

// Counters "<ours>_us", "<base>_us", "<ours>_cpu_us", "<base>_cpu_us" (per iteration), "ratio"
// (real time ours / base) and "cpu_ratio".
inline void setPairCounters(benchmark::State& state, const Spent& ours, const std::string& oursName,
                            const Spent& base, const std::string& baseName) {
    using Us = std::chrono::duration<double, std::micro>;
    const double n = static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
    state.counters[oursName + "_us"] = Us(ours.real).count() / n;
    state.counters[baseName + "_us"] = Us(base.real).count() / n;
    state.counters[oursName + "_cpu_us"] = static_cast<double>(ours.cpuNs) / 1000.0 / n;
    state.counters[baseName + "_cpu_us"] = static_cast<double>(base.cpuNs) / 1000.0 / n;
    state.counters["ratio"] =
        base.real.count() > 0 ? double(ours.real.count()) / double(base.real.count()) : 0.0;
    state.counters["cpu_ratio"] =
        base.cpuNs > 0 ? double(ours.cpuNs) / double(base.cpuNs) : 0.0;
}

}  // namespace bench_pair
