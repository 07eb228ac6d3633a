// Starting and ending one office process with a profile of its own.
#include "office_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include <rtl/digest.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace spreadsheet {
namespace {

const char* const kLauncher = CORVANE_LIBREOFFICE_PROGRAM_DIR "/soffice";

// The folder of an office's temporary files, inside its profile.
const char* const kTempFolder = "tmp";

// The kernel's flag (in /proc/<pid>/stat) of a process that has begun to exit (PF_EXITING).
constexpr unsigned long kProcessExiting = 0x4;

// The office reads these at start; without the last-version mark every start runs the first-start
// checks (a graphics self-test among them), which costs seconds.
const char* const kProfileSettings = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooSetupLastVersion" oor:op="fuse"><value>7.4</value></prop></item>
<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooLocale" oor:op="fuse"><value>en-US</value></prop></item>
<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooSetupSystemLocale" oor:op="fuse"><value>en-US</value></prop></item>
<item oor:path="/org.openoffice.Office.Linguistic/General"><prop oor:name="DefaultLocale" oor:op="fuse"><value>en-US</value></prop></item>
<item oor:path="/org.openoffice.Office.Recovery/AutoSave"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Recovery/RecoveryInfo"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Save/Document"><prop oor:name="WarnAlienFormat" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
)";

std::string fileUrl(const std::filesystem::path& path) {
    // Profile folders are ours (runDir()), so plain characters; still escape what a URL reserves.
    std::string url = "file://";
    for (unsigned char c : path.string()) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            url += static_cast<char>(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            url += buf;
        }
    }
    return url;
}

// The office's named pipes are sockets "/tmp/OSL_PIPE_<uid>_<name>": the one it accepts our
// connection on, and its single-instance pipe, named after an MD5 of its profile's URL in UTF-16
// (each byte in hex without a leading zero). It removes both when it ends normally.
void removePipeSockets(const std::filesystem::path& profileDir, const std::string& acceptPipe) {
    const std::string prefix = "/tmp/OSL_PIPE_" + std::to_string(getuid()) + "_";
    const std::string url = fileUrl(profileDir);
    std::u16string wide(url.begin(), url.end());  // the URL is ASCII (fileUrl escapes the rest)
    sal_uInt8 digest[RTL_DIGEST_LENGTH_MD5];
    rtl_digest_MD5(wide.data(), static_cast<sal_uInt32>(wide.size() * sizeof(char16_t)), digest,
                   sizeof digest);
    std::string hash;
    char hex[3];
    for (sal_uInt8 byte : digest) {
        std::snprintf(hex, sizeof hex, "%x", byte);
        hash += hex;
    }
    for (const std::string& name : {acceptPipe, "SingleOfficeIPC_" + hash}) {
        std::error_code ec;
        const std::filesystem::path socket = prefix + name;
        if (std::filesystem::is_socket(socket, ec)) std::filesystem::remove(socket, ec);
    }
}

// The environment the office starts with: ours without the client's own UNO bootstrap settings
// (they would point it at the client's configuration instead of its own), and with its temporary
// files in `tempDir`, inside its profile: a killed office leaves its temporary folders behind, and
// they go with the profile instead of piling up in /tmp.
std::vector<std::string> officeEnvironment(const std::filesystem::path& tempDir) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "URE_BOOTSTRAP=", 14) == 0 || std::strncmp(*e, "TMPDIR=", 7) == 0)
            continue;
        env.emplace_back(*e);
    }
    env.push_back("TMPDIR=" + tempDir.string());
    return env;
}

// Makes the office's temporary folder `tempDir`; false with `error` set when it cannot.
bool makeTempDir(const std::filesystem::path& tempDir, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(tempDir, ec);
    if (ec) {
        error = "cannot make the office's temporary folder " + tempDir.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// Initialises `attr` so that the office starts with SIGPIPE at its default action: we ignore it
// for the bridge, and an ignored signal would stay ignored across the office's exec.
void defaultSignalsFor(posix_spawnattr_t* attr) {
    posix_spawnattr_init(attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(attr, &defaults);
    posix_spawnattr_setflags(attr, POSIX_SPAWN_SETSIGDEF);
}

}  // namespace

bool seedProfile(const std::filesystem::path& profileDir, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(profileDir / "user", ec);
    if (ec) {
        error = "cannot make the profile folder " + profileDir.string() + ": " + ec.message();
        return false;
    }
    std::ofstream out(profileDir / "user" / "registrymodifications.xcu", std::ios::trunc);
    out << kProfileSettings;
    if (!out.good()) {
        error = "cannot write the profile settings in " + profileDir.string();
        return false;
    }
    return true;
}

namespace {

// Runs the office once on `profileDir` until it has set the profile up, then lets it end.
bool primeProfile(const std::filesystem::path& profileDir, std::string& error) {
    std::vector<std::string> args = {kLauncher,     "-env:UserInstallation=" + fileUrl(profileDir),
                                     "--headless",  "--nologo",
                                     "--norestore", "--terminate_after_init"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::filesystem::path tempDir = profileDir / kTempFolder;
    if (!makeTempDir(tempDir, error)) return false;
    std::vector<std::string> env = officeEnvironment(tempDir);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attr;
    defaultSignalsFor(&attr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, kLauncher, &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        error = std::string("cannot start ") + kLauncher + ": " + std::strerror(rc);
        return false;
    }
    // Bounded: a set-up that hangs is ended.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            error = "the office did not finish setting up a profile";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

bool prepareProfile(const std::filesystem::path& runDir, const std::filesystem::path& profileDir,
                    std::string& error) {
    // A new profile makes the office restart itself once to set it up (seconds). One profile set
    // up per system home serves as the model that every office's own profile is copied from.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const std::filesystem::path model = runDir / "office-profile-model";
    std::error_code ec;
    if (!std::filesystem::exists(model / "ready", ec)) {
        const std::filesystem::path building =
            runDir / ("office-profile-model." + std::to_string(getpid()));
        std::filesystem::remove_all(building, ec);
        if (!seedProfile(building, error) || !primeProfile(building, error)) {
            std::filesystem::remove_all(building, ec);
            return false;
        }
        std::filesystem::remove_all(building / kTempFolder, ec);
        std::ofstream(building / "ready") << "1";
        std::filesystem::rename(building, model, ec);
        if (ec) std::filesystem::remove_all(building, ec);  // another process made it first
    }
    std::filesystem::copy(model, profileDir, std::filesystem::copy_options::recursive, ec);
    if (ec) {
        error = "cannot copy the profile model: " + ec.message();
        return false;
    }
    std::filesystem::remove(profileDir / "ready", ec);
    return true;
}

OfficeProcess::~OfficeProcess() {
    if (m_launcherPid > 0) {
        kill();
    }
    if (!m_pipeName.empty()) removePipeSockets(m_profileDir, m_pipeName);
    if (!m_profileDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_profileDir, ec);
    }
}

bool OfficeProcess::start(const std::filesystem::path& profileDir, const std::string& pipeName,
                          bool headless, std::string& error) {
    m_profileDir = profileDir;
    m_pipeName = pipeName;
    if (!prepareProfile(profileDir.parent_path(), profileDir, error)) {
        return false;
    }
    std::vector<std::string> args = {
        kLauncher,
        "-env:UserInstallation=" + fileUrl(profileDir),
        "--accept=pipe,name=" + pipeName + ";urp;StarOffice.ComponentContext",
        "--nologo",
        "--nodefault",
        "--norestore",
        "--invisible"};
    if (headless) {
        args.push_back("--headless");
    }
    if (!makeTempDir(profileDir / kTempFolder, error)) return false;
    std::vector<std::string> env = officeEnvironment(profileDir / kTempFolder);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string logPath = (profileDir / "office.log").string();
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attr;
    defaultSignalsFor(&attr);
    // Its own process group, so that a kill reaches the launcher and the office together.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, kLauncher, &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        error = std::string("cannot start ") + kLauncher + ": " + std::strerror(rc);
        return false;
    }
    m_launcherPid = pid;
    m_launcherReaped = false;
    m_officePid = -1;
    return true;
}

namespace {

// A live (not zombie, not exiting) soffice.bin child of the launcher.
bool isOfficeOf(pid_t pid, pid_t launcher) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    return std::getline(stat, line) && statShowsLiveOffice(line, launcher);
}

}  // namespace

bool statShowsLiveOffice(const std::string& statLine, pid_t launcher) {
    // Fields: pid (comm) state ppid pgrp session tty_nr tpgid flags ...; comm may hold blanks
    // and parentheses, so parse from the last ')'.
    const auto open = statLine.find('(');
    const auto close = statLine.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    if (statLine.compare(open + 1, close - open - 1, "soffice.bin") != 0) return false;
    char state = 0;
    long ppid = 0;
    unsigned long flags = 0;
    if (std::sscanf(statLine.c_str() + close + 1, " %c %ld %*d %*d %*d %*d %lu", &state, &ppid,
                    &flags) != 3)
        return false;
    // A killed office lets its memory and files go for tens of milliseconds before it becomes a
    // zombie (or is reaped at once): it counts as gone from the first moment it exits.
    return ppid == launcher && state != 'Z' && state != 'X' && (flags & kProcessExiting) == 0;
}

pid_t OfficeProcess::officePid() {
    const pid_t launcher = m_launcherPid;
    if (launcher <= 0) return -1;
    // The launcher restarts the office once when a new profile asks for it, so a remembered
    // office that ended is looked up again.
    if (m_officePid > 0 && isOfficeOf(m_officePid, launcher)) return m_officePid;
    m_officePid = -1;
    DIR* dir = opendir("/proc");
    if (!dir) return -1;
    while (dirent* entry = readdir(dir)) {
        char* end = nullptr;
        long pid = std::strtol(entry->d_name, &end, 10);
        if (!end || *end || pid <= 0) continue;
        if (isOfficeOf(static_cast<pid_t>(pid), launcher)) {
            m_officePid = static_cast<pid_t>(pid);
            break;
        }
    }
    closedir(dir);
    return m_officePid;
}

void OfficeProcess::reapLauncher(bool block) {
    if (m_launcherReaped || m_launcherPid <= 0) return;
    int status = 0;
    pid_t r = waitpid(m_launcherPid, &status, block ? 0 : WNOHANG);
    if (r == m_launcherPid || (r < 0 && errno == ECHILD)) {
        m_launcherReaped = true;
    }
}

bool OfficeProcess::running() {
    if (m_launcherPid <= 0) return false;
    reapLauncher(false);
    if (m_launcherReaped) return false;
    // While starting, the launcher may restart its office; once connected, the office must be
    // there (a killed office leaves a zombie until the launcher reaps it and ends).
    return !m_connected || officePid() > 0;
}

bool OfficeProcess::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(
            std::chrono::milliseconds(10));  // polling a pid; no fd to wait on
    }
    return true;
}

void OfficeProcess::signalKill() {
    const pid_t office = m_officePid;
    const pid_t launcher = m_launcherPid;
    if (office > 0) ::kill(office, SIGKILL);
    if (launcher > 0) ::kill(-launcher, SIGKILL);
}

void OfficeProcess::kill() {
    if (m_launcherPid <= 0) return;
    const pid_t office = officePid();
    if (office > 0) ::kill(office, SIGKILL);
    ::kill(-m_launcherPid, SIGKILL);  // the process group of the launcher
    ::kill(m_launcherPid, SIGKILL);
    reapLauncher(true);
    m_launcherPid = -1;
}

}  // namespace spreadsheet
