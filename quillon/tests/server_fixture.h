// TOLLAN.EXE for the editor's tests: one server per test program over a small plant (the node
// program with a panel and a PC, the shipped controller types installed) (a child process in the program's
// own CORVANE_HOME, started as the installed program is), the base project in the install folder,
// projects written through planbase, and a second client that loads projects as another program
// would. Every test gets the server without a project loaded by that client unless it loads one.
#pragma once

#include "testing/child_process.h"
#include "testing/message_pump.h"
#include "testing/system_home.h"

#include "tolapi/wyr_ctrl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillon_test {

using namespace std::chrono_literals;

struct TestNode {
    std::string name;
    uint32_t ip;
    int type;
};

// Writes a project of `nodes` with `symbols` word symbols on the first node; the file version is
// the current one unless `versionDifference` (a [Version] row major.minor.provisional) is given.
void writeProject(const std::string& path, const std::vector<TestNode>& nodes, int symbols = 1);
// Rewrites the [Version] row of a project as major.minor.provisional.
void setProjectVersion(const std::string& path, int major, int minor, int provisional);

// Pumps this thread's messages until `done` or the time-out; false on time-out.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
    return testing_support::pumpUntil(done, timeout);
}

class ServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartSuite(nullptr); }
    static void TearDownTestSuite();
    // Makes the suite's home and starts its server; `beforeServer` runs in the home first (what
    // the server reads at its start, such as installed action modules).
    static void StartSuite(const std::function<void()>& beforeServer);
    void SetUp() override;

    static const std::filesystem::path& home();
    // The first PC address the server publishes (the plant's PC node).
    static uint32_t firstPcAddress();
    // Another program's client: it loads `path` and waits for the answer; 0 on success.
    static int loadByOtherClient(const std::string& path, uint32_t flags = 1);
    static tolapi::CWyrCtrl& otherClient();
    // Ends the server with `signal` (SIGKILL: it cannot close anything).
    static void killServer(int signal = 9);
    // A fresh folder for one test's files.
    std::filesystem::path testFolder() const { return m_folder; }

private:
    struct Server;
    static std::unique_ptr<Server> s_server;
    std::filesystem::path m_folder;
};

}  // namespace quillon_test
