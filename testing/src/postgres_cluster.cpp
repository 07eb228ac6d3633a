// A test program's own PostgreSQL cluster and unixODBC configuration (see postgres_cluster.h).
#include "testing/postgres_cluster.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>

#include <arpa/inet.h>
#include <fcntl.h>
#include <glob.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {
namespace {

constexpr const char* kServerUser = "postgres";

// No match and a failed search both give an empty list. The paths are copied, so they stay valid
// after globfree.
std::vector<std::string> globPaths(const std::string& pattern) {
    std::vector<std::string> paths;
    glob_t found{};
    if (::glob(pattern.c_str(), 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc; ++i) paths.emplace_back(found.gl_pathv[i]);
    }
    ::globfree(&found);
    return paths;
}

// glob sorts its matches, so with several of them this is the first in that order.
std::string firstPath(const std::string& pattern) {
    std::vector<std::string> paths = globPaths(pattern);
    return paths.empty() ? std::string() : paths.front();
}

// A port on 127.0.0.1 that nobody listens on right now.
int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // The port in `address` is still 0, which makes bind choose a free one; getsockname then reads
    // which it was. Failure leaves 0.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

// "pw" and 16 letters from a to z, 18 characters in all, so the password needs no quoting
// anywhere.
std::string randomPassword() {
    std::random_device device;
    std::string text = "pw";
    for (int i = 0; i < 16; ++i) text += static_cast<char>('a' + device() % 26);
    return text;
}

// Keeps an unset variable (no value) apart from one set to an empty string, so that restoreEnv can
// bring back either state.
std::optional<std::string> envValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void restoreEnv(const char* name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

}  // namespace

// Failures before the fork give -1 and a reason. After it the code comes from the child: 126 when
// it could not change user or folder, 127 when the program could not be executed.
std::pair<int, std::string> runProgram(const std::vector<std::string>& argv,
                                       const std::map<std::string, std::string>& extraEnv,
                                       const std::optional<std::string>& runAsUser) {
    if (argv.empty()) return {-1, "nothing to run"};
    uid_t uid = 0;
    gid_t gid = 0;
    if (runAsUser) {
        const passwd* entry = ::getpwnam(runAsUser->c_str());
        if (entry == nullptr) return {-1, "no user " + *runAsUser};
        // Copied out now, as getpwnam may not be called in the child after the fork.
        uid = entry->pw_uid;
        gid = entry->pw_gid;
    }
    // Everything the child needs is made before the fork: only async-signal-safe calls after it.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        // Names given in extraEnv are left out here and added below, so each of them appears once
        // and with the new value.
        if (extraEnv.count(name) == 0) environment.push_back(text);
    }
    for (const auto& [name, value] : extraEnv) environment.push_back(name + "=" + value);
    std::vector<char*> envp;
    // Pointers into the strings of `environment`, which must not grow or change after this.
    for (std::string& text : environment) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    int pipeFds[2];
    // Only the copies on descriptors 1 and 2 survive the exec, so the output ends when the holders
    // of those are gone.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {-1, "no pipe"};
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return {-1, "no fork"};
    }
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::dup2(pipeFds[1], 2);
        const int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0) ::dup2(devNull, 0);
        if (runAsUser) {
            // The order matters: setuid gives up the root rights that setgroups and setgid need,
            // so it comes last.
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) _exit(126);
            // The test's current folder may be closed to the other user.
            if (::chdir("/") != 0) _exit(126);
        }
        ::execvpe(args[0], args.data(), envp.data());
        // Reached only when the exec failed. _exit skips the exit handlers and buffered output
        // inherited from the test program, which belong to the parent.
        _exit(127);
    }
    ::close(pipeFds[1]);
    // The output is read to its end before waitpid, since a child with more to write than the pipe
    // holds would otherwise never exit. A background process that kept the pipe open would hold
    // this loop too.
    std::string output;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0) {
            output.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by SIGTERM (15) gives 143.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return {code, output};
}

// Each step that fails leaves its reason in m_error and returns with m_running false; the
// destructor still removes a folder made by then.
PostgresCluster::PostgresCluster() {
    std::vector<std::string> bins = globPaths("/usr/lib/postgresql/*/bin/initdb");
    if (bins.empty()) {
        m_error = "no PostgreSQL server installed (package postgresql)";
        return;
    }
    // The last path in text order wins: with versions 14 and 16 installed, m_binDir becomes the
    // bin folder of 16.
    std::sort(bins.begin(), bins.end());
    m_binDir = std::filesystem::path(bins.back()).parent_path().string();
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-pg-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        m_error = "cannot make a temporary folder";
        return;
    }
    // Set only once mkdtemp has made the folder and filled in its name, so the destructor removes
    // nothing else.
    m_dir = pattern;
    const std::optional<std::string> asUser = serverUser();
    if (asUser) {
        const passwd* entry = ::getpwnam(asUser->c_str());
        // mkdtemp makes the folder for its owner alone, so the server's user could not enter it
        // without this.
        if (entry == nullptr || ::chown(m_dir.c_str(), entry->pw_uid, entry->pw_gid) != 0) {
            m_error = "cannot hand the folder to the postgres user";
            return;
        }
    }
    m_password = randomPassword();
    const std::filesystem::path passwordFile = m_dir / "pwfile";
    {
        // The inner block closes the file, and so writes it out, before initdb reads it. The mode
        // set afterwards lets the server's user read a file that this program's user owns.
        std::ofstream out(passwordFile);
        out << m_password << "\n";
    }
    ::chmod(passwordFile.c_str(), 0644);
    // The locale is switched off so that sorting does not depend on the machine's settings, and
    // syncing is skipped because the data is thrown away after the tests.
    auto [code, output] =
        runProgram({binary("initdb"), "-D", (m_dir / "data").string(), "-U", m_user,
                    "--auth=scram-sha-256", "--pwfile=" + passwordFile.string(), "-E", "UTF8",
                    "--no-locale", "--no-sync"},
                   {}, asUser);
    // Removed whether initdb worked or not; from here on the password is taken from m_password.
    std::filesystem::remove(passwordFile);
    if (code != 0) {
        m_error = "initdb failed: " + output;
        return;
    }
    // A port taken between the probe and the start makes the start fail: try a few.
    for (int attempt = 0; attempt < 5 && !m_running; ++attempt) {
        // m_error may keep the text of an attempt that failed before one succeeded, so ok()
        // decides and not an empty error().
        m_port = freeLoopbackPort();
        start();
    }
}

PostgresCluster::~PostgresCluster() {
    // The server has to be down before its data folder is deleted.
    if (m_running) stop();
    std::error_code ignored;
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ignored);
}

std::string PostgresCluster::binary(const std::string& name) const {
    return m_binDir + "/" + name;
}

// No value means that programs run as the current user.
std::optional<std::string> PostgresCluster::serverUser() const {
    if (::geteuid() == 0) return std::string(kServerUser);
    return std::nullopt;
}

// Uses the port in m_port, so a start after stop() comes back where clients expect it. The socket
// goes into the cluster's own folder, which the server's user can write to.
bool PostgresCluster::start() {
    const std::string options = "-c listen_addresses=127.0.0.1 -p " + std::to_string(m_port) +
                                " -k " + m_dir.string() + " -c fsync=off" +
                                // Dynamic shared memory as files of the data folder, gone with it.
                                " -c dynamic_shared_memory_type=mmap";
    // The server belongs to the test program, not to the test home current at a restart: the end
    // of that home stops the processes that name it.
    const char* home = ::getenv("CORVANE_HOME");
    // Copied before the variable is unset, as the pointer from getenv may not outlast that.
    const std::optional<std::string> savedHome = home ? std::optional<std::string>(home) : std::nullopt;
    ::unsetenv("CORVANE_HOME");
    // "-w" waits up to 60 seconds until the server takes connections, so sql() can follow at once.
    // "-l" sends the server's output to a file; without it the server would keep runProgram's pipe
    // open and the call would not return.
    auto [code, output] = runProgram({binary("pg_ctl"), "-D", (m_dir / "data").string(), "-o",
                                      options, "-l", (m_dir / "server.log").string(), "-w", "-t",
                                      "60", "start"},
                                     {}, serverUser());
    // Put back before the result is looked at, so a failed start restores it too.
    if (savedHome) ::setenv("CORVANE_HOME", savedHome->c_str(), 1);
    m_running = code == 0;
    if (!m_running) m_error = "pg_ctl start failed: " + output;
    return m_running;
}

// The "fast" mode ends open sessions instead of waiting for clients to leave. After a failure
// m_running stays true, so the destructor tries once more.
bool PostgresCluster::stop() {
    auto [code, output] = runProgram(
        {binary("pg_ctl"), "-D", (m_dir / "data").string(), "-m", "fast", "-w", "stop"}, {},
        serverUser());
    if (code == 0) m_running = false;
    return code == 0;
}

// Output is bare values without headers or alignment: "select 1" gives "1\n". On failure the
// string holds psql's error text, as both streams share one pipe.
std::pair<bool, std::string> PostgresCluster::sql(const std::string& statements,
                                                  const std::string& database) const {
    // The password travels in the environment, which keeps it off the command line and stops psql
    // from asking for it. ON_ERROR_STOP makes an SQL error show in the exit code.
    auto [code, output] =
        runProgram({binary("psql"), "-X", "-q", "-A", "-t", "-h", "127.0.0.1", "-p",
                    std::to_string(m_port), "-U", m_user, "-d", database, "-v", "ON_ERROR_STOP=1",
                    "-c", statements},
                   {{"PGPASSWORD", m_password}, {"PGCONNECT_TIMEOUT", "10"}});
    return {code == 0, output};
}

// The star stands for the folder named after the machine's architecture.
std::string postgresOdbcDriverPath() {
    return firstPath("/usr/lib/*/odbc/psqlodbcw.so");
}

std::string sqliteOdbcDriverPath() {
    return firstPath("/usr/lib/*/odbc/libsqlite3odbc.so");
}

// The old values are read in the initialisers, before the body overwrites the variables.
ScopedOdbcConfig::ScopedOdbcConfig()
    : m_oldSysIni(envValue("ODBCSYSINI")), m_oldIni(envValue("ODBCINI")) {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-odbc-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) m_dir = pattern;
    std::ofstream drivers(m_dir / "odbcinst.ini");
    drivers << "[PostgreSQL Unicode]\nDriver=" << postgresOdbcDriverPath() << "\n\n"
            << "[SQLite3]\nDriver=" << sqliteOdbcDriverPath() << "\n";
    // Opening the stream creates an empty file, so ODBCINI names an existing one before the first
    // source is added.
    std::ofstream(m_dir / "odbc.ini").flush();
    ::setenv("ODBCSYSINI", m_dir.c_str(), 1);
    ::setenv("ODBCINI", (m_dir / "odbc.ini").c_str(), 1);
}

ScopedOdbcConfig::~ScopedOdbcConfig() {
    // The variables go back first, so they never name a folder that is already removed.
    restoreEnv("ODBCSYSINI", m_oldSysIni);
    restoreEnv("ODBCINI", m_oldIni);
    std::error_code ignored;
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ignored);
}

ScopedOdbcConfig& odbcConfig() {
    static ScopedOdbcConfig config;
    return config;
}

// m_sources holds the text of all sources, and each call writes the whole file anew from it.
void ScopedOdbcConfig::addDataSource(const std::string& name,
                                     const std::map<std::string, std::string>& attributes) {
    // A name given again replaces its earlier attributes (the last section wins for unixODBC too,
    // but a file with doubled sections is confusing to read).
    const std::string header = "[" + name + "]\n";
    // A section runs to its empty line, so no attribute may contain one. In
    // "[a]\nPort=1\n\n[b]..." the name "a" gives at = 0 and end = 10, and 12 characters are
    // erased, which leaves "[b]...".
    if (const size_t at = m_sources.find(header); at != std::string::npos) {
        const size_t end = m_sources.find("\n\n", at);
        m_sources.erase(at, end == std::string::npos ? std::string::npos : end + 2 - at);
    }
    m_sources += header;
    for (const auto& [key, value] : attributes) m_sources += key + "=" + value + "\n";
    m_sources += "\n";
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // method returns.
    std::ofstream(m_dir / "odbc.ini", std::ios::trunc) << m_sources;
}

void ScopedOdbcConfig::addPostgresDataSource(const std::string& name,
                                             const PostgresCluster& cluster,
                                             const std::string& database) {
    // User and password are not stored, so the connection has to supply them. The port is read
    // now, and a restart of the cluster keeps it.
    addDataSource(name, {{"Driver", "PostgreSQL Unicode"},
                         {"Servername", "127.0.0.1"},
                         {"Port", std::to_string(cluster.port())},
                         {"Database", database}});
}

}  // namespace testing_support
