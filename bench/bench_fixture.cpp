#include "bench_fixture.h"

#include "platform/system_home.h"

#include <benchmark/benchmark.h>

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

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
    pid_t owner = 0;  // the process that armed them
    std::vector<std::pair<int, std::function<void()>>> armed;
};

// Never destroyed: ends disarm from destructors that may run after other statics are gone.
Ends& ends() {
    static Ends* all = new Ends;
    return *all;
}

// Arms the program's ways out for a new end (called with the lock not held): an uncaught
// exception runs the ends before the program aborts, and a plain exit runs them before the
// static objects made until now are destroyed (the runtime runs exit handlers and static
// destructors newest first, so the handler is registered anew with every end).
void endAtProgramExit() {
    static const bool terminating = [] {
        std::set_terminate([] {
            endAll();
            std::abort();
        });
        return true;
    }();
    (void)terminating;
    if (std::atexit(endAll) != 0) std::fputs("bench: no exit handler for the ends\n", stderr);
}

void add(int& id, std::function<void()> end) {
    endAtProgramExit();
    Ends& all = ends();
    std::lock_guard<std::mutex> hold(all.lock);
    const pid_t self = ::getpid();
    if (all.owner != self) {
        // A forked child: what its parent armed is the parent's to end.
        all.armed.clear();
        all.owner = self;
    }
    id = ++all.lastId;
    all.armed.emplace_back(id, std::move(end));
}

}  // namespace

void Ending::arm(std::function<void()> end) {
    disarm();
    add(m_id, std::move(end));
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
    int id = 0;
    add(id, std::move(end));
}

void endAll() {
    Ends& all = ends();
    for (;;) {
        std::function<void()> end;
        {
            std::lock_guard<std::mutex> hold(all.lock);
            if (all.owner != ::getpid()) all.armed.clear();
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

TempFolder::TempFolder(const std::string& prefix, bool asHome)
    : m_asHome(asHome), m_owner(::getpid()) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) fail("no temporary folder " + pattern);
    m_path = pattern;
    if (m_asHome) {
        // A home made inside another (the program's own) gives that one back when it goes.
        if (const char* before = std::getenv("CORVANE_HOME")) m_homeBefore = before;
        setenv("CORVANE_HOME", m_path.c_str(), 1);
        m_sharedDir = platform::sharedMemoryDir(false).string();
    }
    m_ending.arm([this] { remove(); });
}

void TempFolder::remove() {
    m_ending.disarm();
    // A forked child leaves its parent's folder alone.
    if (m_path.empty() || ::getpid() != m_owner) return;
    std::error_code ignored;
    if (!m_sharedDir.empty()) std::filesystem::remove_all(m_sharedDir, ignored);
    std::filesystem::remove_all(m_path, ignored);
    m_path.clear();
    if (!m_asHome) return;
    if (m_homeBefore.empty())
        unsetenv("CORVANE_HOME");
    else
        setenv("CORVANE_HOME", m_homeBefore.c_str(), 1);
}

namespace {
struct ProgramHome {
    TempFolder folder{"corvane-bench", true};
};
}  // namespace

const TempFolder& programHome() {
    return fixture<ProgramHome>().folder;
}

int runBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    endAll();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench_support
