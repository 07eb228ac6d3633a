// One office process of our own: its profile folder, the launcher we start and the soffice.bin
// child that is the office itself (the process to watch and, when it hangs, to kill).
#pragma once

#include "spreadsheet/export.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

#include <sys/types.h>

namespace spreadsheet {

class OfficeProcess {
public:
    OfficeProcess() = default;
    OfficeProcess(const OfficeProcess&) = delete;
    OfficeProcess& operator=(const OfficeProcess&) = delete;
    // Kills an office still running and removes the profile folder and the office's pipe sockets
    // (an office that was killed or crashed leaves them in /tmp).
    ~OfficeProcess();

    // Seeds a fresh profile in `profileDir` and starts the office listening on the pipe
    // `pipeName`. Headless when `headless`. False with `error` set when the launcher cannot start.
    bool start(const std::filesystem::path& profileDir, const std::string& pipeName, bool headless,
               std::string& error);

    // The soffice.bin process, found among the launcher's children; -1 until it is seen.
    pid_t officePid();

    // True while the launcher or the office still runs.
    bool running();

    // Waits up to `timeout` for both processes to end; true when they did.
    bool waitForExit(std::chrono::milliseconds timeout);

    // Kills the office and its launcher (SIGKILL) and reaps the launcher.
    void kill();

    // Sends SIGKILL to the office and its launcher without reaping; safe from another thread.
    void signalKill();

    const std::filesystem::path& profileDir() const { return m_profileDir; }

    // Called once a connection to the office stands: from then on the office itself must run.
    void markConnected() { m_connected = true; }

private:
    void reapLauncher(bool block);

    std::atomic<pid_t> m_launcherPid{-1};
    std::atomic<pid_t> m_officePid{-1};
    bool m_launcherReaped = true;
    bool m_connected = false;
    std::filesystem::path m_profileDir;
    std::string m_pipeName;
};

// True when `statLine` (the text of /proc/<pid>/stat) shows an office that runs: a soffice.bin
// child of `launcher` that is neither a zombie nor exiting.
CORVANE_SPREADSHEET_EXPORT bool statShowsLiveOffice(const std::string& statLine, pid_t launcher);

// Writes the settings a new profile starts with: the last-version mark that skips the first-start
// checks (the office then starts in well under a second) and English (United States) as locale.
bool seedProfile(const std::filesystem::path& profileDir, std::string& error);

// Makes `profileDir` a ready profile: a copy of the model profile kept in `runDir`, which is set up
// on first use (the office run once on it). False with `error` set on failure.
bool prepareProfile(const std::filesystem::path& runDir, const std::filesystem::path& profileDir,
                    std::string& error);

}  // namespace spreadsheet
