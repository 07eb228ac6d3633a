// Temporary system home for tests.
#include "testing/system_home.h"

#include "platform/system_home.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

// Gives a test a private directory named by CORVANE_HOME and clears up after it. The constructor
// saves the old value, makes the directory and points the variable at it; the destructor stops the
// processes whose environment names that directory, deletes the files and restores the variable.
// CORVANE_HOME is shared by the whole process, so nested homes must end in reverse order of
// creation, or a stale value is put back.
ScopedSystemHome::ScopedSystemHome() {
    if (const char* previous = std::getenv("CORVANE_HOME")) {
        m_hadPrevious = true;
        m_previous = previous;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary system home");
    }
    m_path = pattern;
    setenv("CORVANE_HOME", m_path.c_str(), 1);
}

namespace {

constexpr auto kStopGrace = std::chrono::seconds(3);
constexpr auto kStopPoll = std::chrono::milliseconds(20);

bool environmentNamesHome(pid_t pid, const std::string& wanted) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    if (!in) {
        return false;
    }
    const std::string block{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::size_t start = 0;
    while (start < block.size()) {
        std::size_t end = block.find('\0', start);
        if (end == std::string::npos) {
            end = block.size();
        }
        // Entries end at zero bytes and are compared whole, so a search for /tmp/a does not match
        // a process whose home is /tmp/ab.
        if (block.compare(start, end - start, wanted) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// A process that has ended but is still a zombie of ours counts as gone once reaped; a zombie
// of someone else's is gone for our purpose too.
bool processGone(pid_t pid) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
        return true;
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) {
        return true;
    }
    std::string line;
    std::getline(stat, line);
    // The command name in parentheses may itself contain spaces or ')', so the state letter is
    // located from the last one: in "12 (a) b) Z 1" it stands two places after it.
    const auto close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z';
}

}  // namespace

int stopProcessesOfHome(const std::filesystem::path& home) {
    const std::string wanted = "CORVANE_HOME=" + home.string();
    const pid_t self = getpid();
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid != self && environmentNamesHome(pid, wanted)) {
            found.push_back(pid);
        }
    }
    for (pid_t pid : found) {
        kill(pid, SIGTERM);
    }
    // One deadline covers the whole list, so the grace is 3 seconds in total, not per process;
    // SIGTERM has gone to all of them already, so they shut down side by side.
    const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
    for (pid_t pid : found) {
        while (!processGone(pid) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(kStopPoll);
        }
        if (!processGone(pid)) {
            kill(pid, SIGKILL);
            while (!processGone(pid)) {
                std::this_thread::sleep_for(kStopPoll);
            }
        }
    }
    return static_cast<int>(found.size());
}

ScopedSystemHome::~ScopedSystemHome() {
    // Processes go first, since a live one could still create files while the directories are
    // being deleted.
    stopProcessesOfHome(m_path);
    std::error_code ignored;
    std::filesystem::remove_all(platform::sharedMemoryDir(false), ignored);
    std::filesystem::remove_all(m_path, ignored);
    if (m_hadPrevious) {
        setenv("CORVANE_HOME", m_previous.c_str(), 1);
    } else {
        unsetenv("CORVANE_HOME");
    }
}

void SystemHomeTest::SetUp() { m_home = std::make_unique<ScopedSystemHome>(); }

void SystemHomeTest::TearDown() { m_home.reset(); }

}  // namespace testing_support
