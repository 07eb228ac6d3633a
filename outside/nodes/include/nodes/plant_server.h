// The plant server: builds every node of a plant file on its controller-type table, listens for
// each on 127.0.0.1 at its own port, and answers frames on one poll loop until told to stop.
#pragma once

#include "nodes/plant_file.h"
#include "nodes/read_log.h"
#include "nodes/sim_node.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace outside::nodes {

class PcWrites;

struct ServerOptions {
    std::filesystem::path plantFile;
    std::filesystem::path tablesDir;   // folder of "*.TBL" files
    std::filesystem::path stateFile;   // empty: no state file
    std::filesystem::path portMapFile; // empty: none written
    bool anyPort = false;              // every node listens on a free port (port 0)
    std::filesystem::path readLogFile; // empty: no log of the answered device reads
};

class PlantServer {
public:
    PlantServer();
    ~PlantServer();
    PlantServer(const PlantServer&) = delete;
    PlantServer& operator=(const PlantServer&) = delete;

    // Reads the plant and the tables, builds the nodes, loads the state file when it exists, and
    // binds every node's port. False with `error` on the first fault.
    bool start(const ServerOptions& options, std::string& error);
    // Writes "address = port" lines for every node to the port map file (atomically).
    bool writePortMap(std::string& error) const;
    // Serves until `stopFd` becomes readable (a signalfd or pipe) or stop() is called from a
    // handler. The loop wakes at least every 100 ms.
    void run(int stopFd);
    // Writes every node's state to the state file (atomically). False with `error`.
    bool saveState(std::string& error) const;

    // The port each node listens on, by configured address.
    const std::map<std::string, uint16_t>& ports() const { return m_ports; }

private:
    struct Connection;
    struct Listener;
    void accept(Listener& listener);
    bool service(Connection& connection);  // false: close it
    // Answers the whole frames read so far, in order; stops at a write to a PC until its answer.
    void answerFrames(Connection& connection);
    bool flush(Connection& connection);  // false: close it
    void answer(Connection& connection, const FrameHead& head, const std::vector<uint8_t>& payload);
    // WriteToPc: handed to a thread; false when the payload is malformed (answered at once).
    bool startPcWrite(Connection& connection, const FrameHead& head, const std::vector<uint8_t>& payload);
    void finishPcWrites();

    ServerOptions m_options;
    std::vector<laddertab::ControllerTable> m_tables;
    std::vector<std::unique_ptr<SimNode>> m_nodes;
    std::vector<std::unique_ptr<Listener>> m_listeners;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::unique_ptr<PcWrites> m_pcWrites;
    std::map<std::string, uint16_t> m_ports;
    uint64_t m_nextConnection = 1;
    int64_t m_startMs = 0;
    ReadLog m_readLog;
};

// The program's clock: milliseconds since the process's steady clock began (monotonic).
int64_t steadyMs();

}  // namespace outside::nodes

namespace outside::nodes {

// The node program: starts the plant, writes the port map, prints "READY" on standard output,
// serves until SIGTERM or SIGINT and then saves the state file when one is given. Errors are
// written to standard error. Returns the process exit code (0, or 1 on a start failure).
int runNodeProgram(const ServerOptions& options);

}  // namespace outside::nodes
