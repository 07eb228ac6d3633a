// Starting and watching programs, in place of CreateProcess and WaitForSingleObject: a Windows
// command line split by the CommandLineToArgv rules or an argument list, an optional working
// folder and extra environment; waits with a time-out, also while pumping messages; exit code,
// running state and termination. Programs are started directly, never through a shell.
#pragma once

#include "platform/export.h"
#include "platform/win_types.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace platform {

// Splits a Windows command line as CommandLineToArgvW does. The program (first) part ends at the
// next space or tab, or, when it starts with a quote, at the next quote; backslashes in it are
// literal. Later arguments are split at spaces and tabs outside quotes; 2n backslashes before a
// quote give n backslashes and the quote opens or closes a quoted part, 2n+1 give n backslashes
// and a literal quote; "" inside a quoted part is a literal quote; other backslashes are literal.
// An empty or blank line gives an empty list.
CORVANE_PLATFORM_EXPORT std::vector<std::string> CommandLineToArgv(const std::string& commandLine);

// `value` as one later argument of a Windows command line, whatever it holds: in quotes, with its
// quotes and the backslashes before them (or before the closing quote) escaped so that
// CommandLineToArgv reads back exactly `value`.
CORVANE_PLATFORM_EXPORT std::string QuoteArgument(const std::string& value);

// The absolute path of the running program, as GetModuleFileName(NULL, ...) gives it on Windows
// (the settings take the install folder from it); empty when it cannot be read.
CORVANE_PLATFORM_EXPORT std::string programPath();

struct ProcessOptions {
    // The folder the program starts in; empty keeps the caller's.
    std::string workingDirectory;
    // Variables set (or replaced) in the program's environment on top of the caller's.
    std::vector<std::pair<std::string, std::string>> environment;
};

enum class WaitResult { Ended, TimedOut, Failed };

// A started program. Not copyable; moving hands over the watch. Destroying the object leaves the
// program running, as closing a Windows process handle does (it is reaped when it ends).
// One thread at a time may use an object.
class CORVANE_PLATFORM_EXPORT Process {
public:
    Process() = default;
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();

    // Starts `arguments[0]` with all of `arguments` as its argument list. A program name without
    // "/" is searched in PATH. False with errorText() set when the list is empty, the program or
    // the working folder does not exist or cannot be run, or an environment name is invalid.
    bool start(const std::vector<std::string>& arguments, const ProcessOptions& options = {});
    // The same for a Windows command line (see CommandLineToArgv).
    bool startCommandLine(const std::string& commandLine, const ProcessOptions& options = {});

    // Why the last start failed, e.g. "program not found: /opt/x/TOLLAN.EXE".
    const std::string& errorText() const { return m_error; }

    pid_t pid() const { return m_pid; }

    // Waits until the program ends or `timeoutMs` passes (INFINITE_WAIT: no limit; 0: just look).
    // Failed when nothing was started.
    WaitResult wait(DWORD timeoutMs);

    // The same, calling `pump` before the first and after every wait of at most `sliceMs`, so the
    // calling thread keeps handling its messages while it waits.
    WaitResult waitPumping(DWORD timeoutMs, const std::function<void()>& pump, DWORD sliceMs = 20);

    // Still running (started and not ended).
    bool isRunning();

    // The exit code once the program ended (low 8 bits of what it passed to exit; 128 + the
    // signal when a signal ended it; the code given to terminate() when that ended it); nullopt
    // while it runs or when nothing was started.
    std::optional<DWORD> exitCode();

    // Ends the program at once (SIGKILL) and records `exitCode` as its exit code. False when it
    // was not running.
    bool terminate(UINT exitCode);

private:
    void reapWith(int status);
    bool pollEnded();
    void release();

    pid_t m_pid = -1;
    int m_pidFd = -1;
    std::optional<DWORD> m_exitCode;
    std::optional<DWORD> m_terminateCode;
    std::string m_error;
};

}  // namespace platform
