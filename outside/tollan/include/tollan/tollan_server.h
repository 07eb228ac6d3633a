// TollanServer: the data server stand-in. It creates or opens the master image, registers the
// catcher 0x10001, publishes the six tables, answers every request ball (and the shared queue)
// on its own thread, and at its end closes every connector and sets its status word to 0.
#pragma once

#include "tollan/action_writer.h"
#include "tollan/engine_hooks.h"
#include "tollan/module_action_writer.h"
#include "tollan/plant_link.h"
#include "tollan/table_publisher.h"

#include "tolapi/connector.h"
#include "tolapi/master_image.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace outside::tollan {

// Status words of the server in the master header (word 0).
inline constexpr uint32_t kStatusStopped = 0;
inline constexpr uint32_t kStatusStarting = 1;
inline constexpr uint32_t kStatusRunning = 2;

// Answer code of the kinds that wait for the database engine (TL items, polling view, database).
inline constexpr uint32_t kNotAvailableCode = 9350;  // "Unsupported Command"
// Answer code of a ball whose sizes, counts or texts do not fit the ball.
inline constexpr uint32_t kMalformedBallCode = 9505;  // "Tollan API Parameter Error"

// How often the serving loop looks for clients that died without closing.
inline constexpr int kDeadPartnerCheckMs = 500;

struct ServerOptions {
    std::filesystem::path plantFile;  // empty: no plant, every node request fails
    std::filesystem::path portMap;    // optional; replaces the plant file's ports
    std::chrono::milliseconds nodeTimeout{1500};
    // The database engine: the library (empty: "libdbengine.so" of the install folder; a server
    // without one answers database requests 9350), its status file (empty: the one under
    // CORVANE_HOME) and what the program gives it (windows, the view-control lock).
    std::filesystem::path engineLibrary;
    std::filesystem::path engineStatusFile;
    EngineHooks engineHooks;
};

// Reads the options: "--plant FILE" and "--port-map FILE" on the command line, else the keys
// "File" and "PortMap" of section [Plant] of "Tollan.INI" in the install folder. False with
// `error` for an unknown argument.
bool parseServerOptions(int argc, char** argv, ServerOptions& out, std::string& error);

class TollanCatcher;
class NodeServing;
class EngineLink;
class PcListener;
class TLItemTable;

class TollanServer {
public:
    explicit TollanServer(ServerOptions options);
    ~TollanServer();
    TollanServer(const TollanServer&) = delete;
    TollanServer& operator=(const TollanServer&) = delete;

    // Starts serving on the calling thread: 0, or 9358 when another server runs, the plant's or
    // the connector layer's code otherwise (with `error` set). Sets the status word 1, then 2.
    int start(std::string& error);
    // Handles what waits (window messages, the shared queue), waiting at most `waitMs` for the
    // first (less when the look for dead clients is due sooner). Everything that brings work
    // ends the wait: a client's ball or queue entry (both come with a message), the workers'
    // answers, the nodes' replies, the engine's completions. Call on the thread that called start.
    void serveOnce(int waitMs);
    // A descriptor whose readability also ends the serving wait (the program's stop signal); -1
    // none.
    void setWakeFd(int fd) { m_wakeFd = fd; }
    // Serves until `stop` becomes true.
    void run(const std::atomic<bool>& stop);
    // Ends every connector (clients see them closed) and sets the status word 0. Idempotent.
    void stop();

    // Where writes to action devices go: the server's own `ModuleActionWriter` unless another is
    // set before start; null answers action writes with 9425.
    void setActionWriter(ActionWriter* writer) { m_actionWriter = writer; }
    ActionWriter* actionWriter() const { return m_actionWriter; }

    // Parts the catcher uses.
    PlantLink& plant() { return m_plant; }
    // The node queues, while the server serves.
    NodeServing* nodeServing() const { return m_nodeServing.get(); }
    TablePublisher& tables() { return m_tables; }
    // The database engine's link, while the server serves with an engine; else null.
    EngineLink* engine() const;
    // The TL items clients registered (258 to 261).
    TLItemTable& tlItems() { return *m_tlItems; }
    // True from the start of stop() on (the status word 0 means starting, not stopping).
    bool stopping() const { return m_stopping.load(); }
    tolapi::CWYRMaster& master() { return m_master; }
    // Loads a project file and republishes its tables: 0, 9300 (no project file), 9340 (missing or
    // unreadable) or 9351 (with `error`).
    uint32_t loadProject(const std::string& path, std::string& error);
    // The access level of the master header.
    uint32_t accessLevel();
    // Sets the access level of the master header.
    void setAccessLevel(uint32_t level);
    // The level that needs no code: 15 while no code is set, else 3 (read only, so a user can
    // still log on).
    uint32_t levelWithoutCode();

    // Frees what the server holds for clients that died without closing (their slots, balls and
    // Looks) and any other slot whose process is gone; returns how many slots. The serving loop
    // calls it every kDeadPartnerCheckMs.
    uint32_t releaseDeadPartners();

private:
    void setStatus(uint32_t status);
    // The addresses of the plant's PC nodes (at most ten) as the published server values of the
    // master header, before any client attaches: the PC's own addresses for its clients.
    void publishPcAddresses();
    // Where the plant's nodes write to the PC (a command text to an action): started with a port map.
    void listenForNodes();

    ServerOptions m_options;
    tolapi::CWYRMaster m_master;
    PlantLink m_plant;
    TablePublisher m_tables;
    InstallImages m_install;
    std::unique_ptr<TollanCatcher> m_catcher;
    std::unique_ptr<NodeServing> m_nodeServing;
    std::unique_ptr<PcListener> m_pcListener;  // with a port map: where the nodes write to the PC
    std::unique_ptr<EngineLink> m_engine;
    std::unique_ptr<TLItemTable> m_tlItems;
    std::atomic<bool> m_stopping{false};
    ModuleActionWriter m_moduleWriter;
    ActionWriter* m_actionWriter = &m_moduleWriter;
    ActionWriter* m_loadedWriter = nullptr;  // the writer told of the loaded actions
    bool m_started = false;
    uint64_t m_lastDeadCheck = 0;
    int m_wakeFd = -1;
};

}  // namespace outside::tollan
