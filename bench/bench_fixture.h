// The frame every bench program shares: one fixture of a kind made on first use, a failure that
// stops what the program started (node programs, the server, homes) before it exits, and a main
// that runs the benchmarks and then ends the fixtures. A bench program that starts something
// outside itself holds an `Ending` for it while it runs, so no way out of the program leaves it
// running: the normal end, `fail`, an uncaught exception, or a plain exit.
//
// The order at a plain exit: the armed ends run, newest first, before the destructors of the
// static objects made before the newest of them was armed; fixtures are never destroyed by the
// runtime, only by their end, so each is destroyed exactly once. Ends belong to the process that
// armed them: a forked child that exits runs none.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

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

// The program's one T, made on first use and destroyed by `endAll` only: at the end of
// `runBenchmarks`, by `fail`, by an uncaught exception, or when the program exits some other
// way. A fixture made inside another's constructor is destroyed after it.
template <class T>
T& fixture() {
    // A plain pointer: no destructor of the runtime's competes with the end.
    static T* made = nullptr;
    if (made == nullptr) {
        made = new T();
        endAtExit([] { delete std::exchange(made, nullptr); });
    }
    return *made;
}

// A new folder "<prefix>-XXXXXX" under the temporary directory, removed with the object or, when
// the program ends first (`fail`, an exception, a plain exit), when it ends. With `asHome` it is
// CORVANE_HOME while the object lives, and the home's shared blocks under /dev/shm go with it.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "corvane-bench", bool asHome = false);
    ~TempFolder() { remove(); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

    // Removes the folder (and the home's shared blocks) now; nothing when it is gone already.
    void remove();

private:
    std::string m_path;
    std::string m_sharedDir;  // the home's shared blocks, with `asHome`
    std::string m_homeBefore;  // CORVANE_HOME before this folder took its place
    bool m_asHome;
    int m_owner;  // the process that made it
    Ending m_ending;
};

// The program's own CORVANE_HOME, a `TempFolder` "corvane-bench-XXXXXX" made on first use and
// removed with the fixtures.
const TempFolder& programHome();

// The main of a bench program: parses the options, runs the benchmarks, ends the fixtures and
// what they started; 1 when an option is not known.
int runBenchmarks(int argc, char** argv);

}  // namespace bench_support
