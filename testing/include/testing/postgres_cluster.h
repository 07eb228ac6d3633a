// A PostgreSQL cluster of the test program's own: initdb with password authentication and pg_ctl
// in a temporary folder, listening on 127.0.0.1 at a free port, stopped and removed when the
// object goes. Running as root (as CI does), initdb and the server run as the "postgres" user,
// which they require. Also the ODBC configuration a test points unixODBC at (ODBCSYSINI/ODBCINI).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// Runs `argv` (no shell) with extra environment values, waits for it, and returns (exit code,
// standard output and error). Exit code -1 when it could not be started.
std::pair<int, std::string> runProgram(const std::vector<std::string>& argv,
                                       const std::map<std::string, std::string>& extraEnv = {},
                                       const std::optional<std::string>& runAsUser = std::nullopt);

class PostgresCluster {
public:
    // Makes and starts a cluster; ok() tells whether it runs (error() says why not).
    PostgresCluster();
    ~PostgresCluster();  // stops the server, removes the folder
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    bool ok() const { return m_running; }
    const std::string& error() const { return m_error; }
    int port() const { return m_port; }
    // The superuser the cluster was made with, and its password.
    const std::string& user() const { return m_user; }
    const std::string& password() const { return m_password; }

    // Runs SQL through psql as the superuser on `database`: (true, output) on success.
    std::pair<bool, std::string> sql(const std::string& statements,
                                     const std::string& database = "postgres") const;
    // Stops and starts the same cluster on the same port (tests of an unreachable server).
    bool stop();
    bool start();

private:
    std::string binary(const std::string& name) const;
    std::optional<std::string> serverUser() const;

    std::filesystem::path m_dir;
    std::string m_binDir;
    std::string m_user = "corvane";
    std::string m_password;
    int m_port = 0;
    bool m_running = false;
    std::string m_error;
};

// A private unixODBC configuration: a folder with odbcinst.ini (the PostgreSQL and SQLite3
// drivers under the names "PostgreSQL Unicode" and "SQLite3") and odbc.ini, ODBCSYSINI and ODBCINI
// pointed at it while the object lives. unixODBC reads ODBCSYSINI once per process: take the
// process's one configuration from odbcConfig().
class ScopedOdbcConfig {
public:
    ScopedOdbcConfig();
    ~ScopedOdbcConfig();
    ScopedOdbcConfig(const ScopedOdbcConfig&) = delete;
    ScopedOdbcConfig& operator=(const ScopedOdbcConfig&) = delete;

    // Adds a data source with the given attributes (Driver and the driver's own keys).
    void addDataSource(const std::string& name, const std::map<std::string, std::string>& attributes);
    // A data source for `database` of the cluster.
    void addPostgresDataSource(const std::string& name, const PostgresCluster& cluster,
                               const std::string& database = "postgres");
    const std::filesystem::path& dir() const { return m_dir; }

private:
    std::filesystem::path m_dir;
    std::string m_sources;
    std::optional<std::string> m_oldSysIni;
    std::optional<std::string> m_oldIni;
};

// The test program's unixODBC configuration, made at the first call and removed at exit.
ScopedOdbcConfig& odbcConfig();

// Where the drivers live ("" when the package is missing).
std::string postgresOdbcDriverPath();
std::string sqliteOdbcDriverPath();

}  // namespace testing_support
