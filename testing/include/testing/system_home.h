// A fresh, private CORVANE_HOME for one test: made before the test, removed after it.
// Tests run in parallel processes; each gets its own folder and so its own shared-block
// namespace, sockets and registry hives.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace testing_support {

// Makes a temporary folder, points CORVANE_HOME at it for this process (children inherit it),
// and removes the folder and restores the variable when destroyed. Processes still living in
// the home then (a server a client started, a node program a failed test left) are stopped
// first, so no test leaves one behind.
class ScopedSystemHome {
public:
    ScopedSystemHome();
    ~ScopedSystemHome();
    ScopedSystemHome(const ScopedSystemHome&) = delete;
    ScopedSystemHome& operator=(const ScopedSystemHome&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
    bool m_hadPrevious = false;
    std::string m_previous;
};

// Stops every process other than this one whose environment names `home` as CORVANE_HOME:
// asks them to end, and kills those still there after a grace time. Returns how many there were.
int stopProcessesOfHome(const std::filesystem::path& home);

// Fixture base: every test gets its own ScopedSystemHome.
class SystemHomeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    const std::filesystem::path& home() const { return m_home->path(); }

private:
    std::unique_ptr<ScopedSystemHome> m_home;
};

}  // namespace testing_support
