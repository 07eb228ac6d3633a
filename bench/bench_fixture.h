// The frame every bench program shares: one fixture of a kind made on first use, a failure that
// stops what the program started (node programs, the server, homes) before it exits, and a main
// that runs the benchmarks and then ends the fixtures. A bench program that starts something
// outside itself holds an `Ending` for it while it runs, so no way out of the program leaves it
// running: the normal end, `fail`, an uncaught exception, or a plain exit.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace bench_support {

// Runs an end when the program ends while it is armed; disarmed when it ends on its own first.
class Ending {
public:
    Ending() = default;
    explicit Ending(std::function<void()> end) { arm(std::move(end)); }
    ~Ending() { disarm(); }
    Ending(const Ending&) = delete;
    Ending& operator=(const Ending&) = delete;

    // Registers `end` (replacing an end armed before); ends run newest first.
    void arm(std::function<void()> end);
    // Takes the end back without running it.
    void disarm();

private:
    int m_id = 0;
};

// Runs every armed end, newest first, each once. The fixtures' ends are among them.
void endAll();

// Prints "<program>: text" to stderr, ends what was started, and exits with 1.
[[noreturn]] void fail(const std::string& text);

// Keeps `end` armed until the program ends (used by `fixture`).
void endAtExit(std::function<void()> end);

// The program's one T, made on first use and ended (destroyed) by `endAll`: at the end of
// `runBenchmarks`, by `fail`, or when the program exits some other way.
template <class T>
T& fixture() {
    static std::unique_ptr<T> made;
    if (!made) {
        made = std::make_unique<T>();
        endAtExit([] { made.reset(); });
    }
    return *made;
}

// A new folder "<prefix>-XXXXXX" under the temporary directory, removed with the object; with
// `asHome` it is also CORVANE_HOME while the object lives.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "corvane-bench", bool asHome = false);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
    bool m_asHome;
};

// The main of a bench program: parses the options, runs the benchmarks, ends the fixtures and
// what they started; 1 when an option is not known.
int runBenchmarks(int argc, char** argv);

}  // namespace bench_support
