#include "bench_fixture.h"

#include <benchmark/benchmark.h>

#include <errno.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace bench_support {

namespace {

struct Ends {
    std::mutex lock;
    int lastId = 0;
    std::vector<std::pair<int, std::function<void()>>> armed;
};

// Never destroyed: ends disarm from destructors that may run after other statics are gone.
Ends& ends() {
    static Ends* all = new Ends;
    return *all;
}

// Runs the ends still armed when the program exits some other way (a plain exit).
void endAtProgramExit() {
    static const bool registered = [] { return std::atexit(endAll) == 0; }();
    (void)registered;
}

}  // namespace

void Ending::arm(std::function<void()> end) {
    disarm();
    endAtProgramExit();
    Ends& all = ends();
    std::lock_guard<std::mutex> hold(all.lock);
    m_id = ++all.lastId;
    all.armed.emplace_back(m_id, std::move(end));
}

void Ending::disarm() {
    if (m_id == 0) return;
    Ends& all = ends();
    std::lock_guard<std::mutex> hold(all.lock);
    for (auto it = all.armed.begin(); it != all.armed.end(); ++it)
        if (it->first == m_id) {
            all.armed.erase(it);
            break;
        }
    m_id = 0;
}

void endAtExit(std::function<void()> end) {
    endAtProgramExit();
    Ends& all = ends();
    std::lock_guard<std::mutex> hold(all.lock);
    all.armed.emplace_back(++all.lastId, std::move(end));
}

void endAll() {
    Ends& all = ends();
    for (;;) {
        std::function<void()> end;
        {
            std::lock_guard<std::mutex> hold(all.lock);
            if (all.armed.empty()) return;
            end = std::move(all.armed.back().second);
            all.armed.pop_back();
        }
        // Unlocked: an end may disarm the ends of what it destroys.
        end();
    }
}

void fail(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
    endAll();
    std::exit(1);
}

TempFolder::TempFolder(const std::string& prefix, bool asHome) : m_asHome(asHome) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) fail("no temporary folder " + pattern);
    m_path = pattern;
    if (m_asHome) setenv("CORVANE_HOME", m_path.c_str(), 1);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
    if (m_asHome) unsetenv("CORVANE_HOME");
}

int runBenchmarks(int argc, char** argv) {
    std::set_terminate([] {
        endAll();
        std::abort();
    });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    endAll();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench_support
