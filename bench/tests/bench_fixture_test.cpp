// The ends of bench_fixture.h, seen from outside a bench-shaped child program: whichever way it
// ends (the normal end of runBenchmarks, fail, an uncaught exception, a plain exit), its fixtures
// are destroyed exactly once, the newest first, before the ends armed earlier, its temporary
// folders are gone, and a forked child that exits on its own ends nothing of its parent's.
#include "bench_fixture.h"

#include "testing/child_process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Where the child's ends write their lines: named by the parent in the environment.
void note(const std::string& line) {
    std::ofstream(std::getenv("BENCH_FIXTURE_NOTES"), std::ios::app) << line << '\n';
}

// A fixture made inside the plant's constructor, as a plant uses a shared set-up.
struct Inner {
    ~Inner() { note("inner stopped"); }
};

// Stands for a started plant: a folder of its own and a line when it is stopped.
struct Plant {
    Plant() {
        bench_support::fixture<Inner>();
        std::printf("folder %s\n", folder.path().c_str());
        std::fflush(stdout);
    }
    ~Plant() { note(fs::exists(folder.path()) ? "plant stopped" : "plant stopped without its folder"); }
    bench_support::TempFolder folder{"bench-fixture-test"};
};

CORVANE_TEST_CHILD(bench_fixture_way_out) {
    // An end armed before any fixture: the exit handler exists before the fixtures are made.
    static bench_support::Ending early([] { note("early end"); });
    bench_support::fixture<Plant>();
    // A forked child that leaves by a plain exit: the ends are its parent's.
    const pid_t child = fork();
    if (child == 0) std::exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    const std::string way = args.at(0);
    if (way == "fail") bench_support::fail("the set-up failed");
    if (way == "exception") {
        const rlimit noCore{0, 0};  // the abort leaves no core file behind
        setrlimit(RLIMIT_CORE, &noCore);
        std::thread([] { throw std::runtime_error("nobody catches this"); }).join();
    }
    if (way == "exit") std::exit(3);
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    return bench_support::runBenchmarks(1, argv);
}

struct WayOut {
    const char* way;
    int exitCode;
};

void PrintTo(const WayOut& out, std::ostream* os) {
    *os << out.way;
}

class BenchFixtureEndTest : public ::testing::TestWithParam<WayOut> {};

TEST_P(BenchFixtureEndTest, FixturesAreStoppedOnceNewestFirstAndTheirFoldersRemoved) {
    const fs::path notes = fs::temp_directory_path() / ("bench-fixture-notes-" + std::to_string(::getpid()));
    fs::remove(notes);
    setenv("BENCH_FIXTURE_NOTES", notes.c_str(), 1);
    const auto [code, output] = testing_support::runChild("bench_fixture_way_out", {GetParam().way});
    unsetenv("BENCH_FIXTURE_NOTES");
    std::stringstream text;
    text << std::ifstream(notes).rdbuf();
    fs::remove(notes);

    EXPECT_EQ(code, GetParam().exitCode) << output;
    EXPECT_EQ(text.str(), "plant stopped\ninner stopped\nearly end\n") << output;
    const size_t at = output.find("folder ");
    ASSERT_NE(at, std::string::npos) << output;
    const std::string folder = output.substr(at + 7, output.find('\n', at) - at - 7);
    EXPECT_FALSE(fs::exists(folder)) << folder;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

INSTANTIATE_TEST_SUITE_P(WaysOut, BenchFixtureEndTest,
                         ::testing::Values(WayOut{"normal", 0}, WayOut{"fail", 1},
                                           WayOut{"exception", 128 + SIGABRT}, WayOut{"exit", 3}),
                         [](const auto& test) { return std::string(test.param.way); });

}  // namespace

namespace {

// A folder that serves as the home for a while gives the home before it back when it goes, so a
// bench's later steps do not fall back to the user's own home.
TEST(BenchTempFolderTest, AHomeFolderGivesTheEarlierHomeBack) {
    const char* outer = std::getenv("CORVANE_HOME");
    const std::string before = outer != nullptr ? outer : "";
    setenv("CORVANE_HOME", "/tmp/bench-fixture-test-outer-home", 1);
    {
        bench_support::TempFolder inner("bench-fixture-test", true);
        EXPECT_EQ(std::string(std::getenv("CORVANE_HOME")), inner.path());
    }
    const char* after = std::getenv("CORVANE_HOME");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(std::string(after), "/tmp/bench-fixture-test-outer-home");
    {
        unsetenv("CORVANE_HOME");
        bench_support::TempFolder only("bench-fixture-test", true);
    }
    EXPECT_EQ(std::getenv("CORVANE_HOME"), nullptr);
    if (before.empty())
        unsetenv("CORVANE_HOME");
    else
        setenv("CORVANE_HOME", before.c_str(), 1);
}

}  // namespace
