// TollanServer: start (master image, status words, catcher, queue, tables), the serving loop and
// the orderly end. Everything runs on the thread that called start.
#include "tollan/tollan_server.h"

#include "engine_link.h"
#include "tl_items.h"
#include "loop_reads.h"
#include "node_serving.h"
#include "pc_listener.h"
#include "tollan_catcher.h"

#include "nodes/protocol.h"

#include "tolapi/access_level.h"
#include "tolapi/environment.h"
#include "tolapi/node_address.h"
#include "tolapi/queue_connector.h"
#include "tolapi/system_log.h"

#include "platform/profile.h"
#include "platform/system_home.h"
#include "platform/system_time.h"
#include "platform/window.h"

#include "planbase/npj_tables.h"

#include <cstring>

namespace outside::tollan {

// Both options need a value and a repeated option overwrites the earlier one. The settings file is
// consulted only when no --plant came, so a plant named on the command line is never paired with
// the PortMap of the settings.
bool parseServerOptions(int argc, char** argv, ServerOptions& out, std::string& error) {
    bool plantGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The bound on i + 1 sends a trailing --plant or --port-map without a file to the error
        // branch instead of reading past argv.
        if ((arg == "--plant" || arg == "--port-map") && i + 1 < argc) {
            (arg == "--plant" ? out.plantFile : out.portMap) = argv[++i];
            plantGiven = plantGiven || arg == "--plant";
        } else {
            error = "unknown argument: " + arg + " (use --plant FILE [--port-map FILE])";
            return false;
        }
    }
    if (!plantGiven) {
        const std::filesystem::path settings = platform::installDir() / "Tollan.INI";
        out.plantFile = platform::GetPrivateProfileString("Plant", "File", "", settings);
        // A port map from the command line wins over the settings, even when the plant file itself
        // comes from there.
        if (out.portMap.empty())
            out.portMap = platform::GetPrivateProfileString("Plant", "PortMap", "", settings);
    }
    return true;
}

TollanServer::TollanServer(ServerOptions options)
    : m_options(std::move(options)), m_tlItems(std::make_unique<TLItemTable>()) {
    // Read from m_options, because the initializer list has already moved the parameter's contents
    // away.
    m_plant.setTimeout(m_options.nodeTimeout);
}

TollanServer::~TollanServer() {
    // Does nothing for a server that never started or was already stopped, so an explicit stop()
    // before destruction is fine.
    stop();
}

// Null both when no engine was loaded and when the loaded one no longer runs, so callers must test
// the result at each use.
EngineLink* TollanServer::engine() const {
    return m_engine != nullptr && m_engine->running() ? m_engine.get() : nullptr;
}

namespace {

// The project's provide sheets by name, for the engine's database operation 4.
std::map<std::string, uint16_t> provideSheetsOf(const std::string& project) {
    std::map<std::string, uint16_t> sheets;
    NpjTableHandle handle{};
    // A project whose table cannot be opened gives an empty map, not an error. A record that fails
    // to read ends the loop, and the rows read before it are kept.
    if (!CDBSyncScheduleReadOpen(&handle, project.c_str())) return sheets;
    while (!CDBSyncScheduleIsEOFRead(handle)) {
        planbase::CSyncScheduleDB row;
        if (!CDBSyncScheduleRecordRead(handle, &row)) break;
        // A later row with the same name replaces the earlier one. The id is narrowed to 16 bits,
        // the width in which the listener's callback reports a sheet.
        sheets[row.SheetName] = static_cast<uint16_t>(row.SyncScheduleID);
    }
    return sheets;
}

}  // namespace

void TollanServer::setStatus(uint32_t status) {
    if (m_master.GetImage() == nullptr) return;
    m_master.ComLock();
    m_master.GetImage()->programStatus[0] = status;
    m_master.ComUnlock();
}

// Unlike setStatus this does not test the image, so the master must be open. The lock covers the
// store alone and is released before the log is written.
void TollanServer::setAccessLevel(uint32_t level) {
    m_master.ComLock();
    m_master.GetImage()->accessLevel = level;
    m_master.ComUnlock();
    const std::string text = std::to_string(level);
    tolapi::OutputLog(1, "TOLLAN: access level ", text.c_str());
}

uint32_t TollanServer::accessLevel() {
    m_master.ComLock();
    const uint32_t level = m_master.GetImage()->accessLevel;
    m_master.ComUnlock();
    return level;
}

// Copies the addresses of the plant's Windows PCs into the master image, in plant order and at
// most kServerValues of them; further PCs are left out. Two PCs fill entries 0 and 1, the rest
// become 0 and the count is 2. One lock spans values and count, so a reader that takes it never
// sees them disagree.
void TollanServer::publishPcAddresses() {
    m_master.ComLock();
    tolapi::CWYRMemImage* image = m_master.GetImage();
    tolapi::WORD count = 0;
    for (const PlantNode& node : m_plant.nodes()) {
        if (count == tolapi::kServerValues) break;
        if (tolapi::IsWindowsPC(node.type)) image->serverValues[count++] = node.ip;
    }
    // Clears the entries past the count, so addresses left in the image by an earlier run do not
    // linger.
    for (int i = count; i < tolapi::kServerValues; ++i) image->serverValues[i] = 0;
    image->serverValueCount = count;
    m_master.ComUnlock();
}

// Must run after m_catcher is set, since the callback uses it unchecked. A listener that fails to
// start is only logged and start() still succeeds; m_pcListener then stays null.
void TollanServer::listenForNodes() {
    if (m_options.portMap.empty()) return;  // the nodes find the PC through the port map's side file
    std::vector<uint32_t> pcs;
    for (const PlantNode& node : m_plant.nodes())
        if (tolapi::IsWindowsPC(node.type)) pcs.push_back(node.ip);
    if (pcs.empty()) return;
    auto listener = std::make_unique<PcListener>();
    std::string error;
    const std::filesystem::path map = m_options.portMap.string() + outside::nodes::kPcPortMapSuffix;
    if (!listener->start(map, pcs,
                         [this](uint32_t writer, uint16_t deviceCode, uint16_t deviceAddress,
                                const std::string& text, uint16_t provideSheet) {
                             // m_engine is tested below because the listener starts before the
                             // engine is made, and the engine may also fail to load.
                             const uint32_t code = m_catcher->answerAsCatch([&] {
                                 return writeNodeText(*this, writer, deviceCode, deviceAddress, text);
                             });
                             // A provide sheet's data arrived: databases sampling on that
                             // sheet take their sample, whatever the write itself answered.
                             if (provideSheet != 0 && m_engine != nullptr)
                                 m_engine->provideDataArrived(provideSheet);
                             return code;
                         },
                         error)) {
        tolapi::OutputLog(1, "TOLLAN: the nodes cannot reach the PC: ", error.c_str());
        return;
    }
    m_pcListener = std::move(listener);
}

uint32_t TollanServer::levelWithoutCode() {
    tolapi::CEnvironment environment;
    tolapi::CWP codes(&environment);
    const uint32_t level = codes.CompareCodeRegistry("");
    // A registry result of 0 is turned into read-only access; another level passes through
    // unchanged.
    return level != 0 ? level : uint32_t{tolapi::AccessLevelReadOnly};
}

// Brings the parts up in dependency order: master image, plant, catcher, node workers, tables,
// listener, engine. A second call on a started server returns 0 and changes nothing. Failures
// before m_started is set simply return; later ones go through stop().
int TollanServer::start(std::string& error) {
    if (m_started) return 0;
    const tolapi::DWORD opened = m_master.Open();
    if (opened != 0) {
        error = "the master image cannot be opened";
        return static_cast<int>(opened);
    }
    tolapi::OutputLog(1, "TOLLAN: starting", nullptr);
    // An empty plant file name is accepted: loading is skipped and the server starts with the
    // plant as it stands.
    if (!m_options.plantFile.empty() &&
        !m_plant.load(m_options.plantFile, m_options.portMap, error)) {
        tolapi::OutputLog(1, "TOLLAN: plant file refused: ", error.c_str());
        return 9507;  // "Tollan LAN initialization has failed."
    }
    auto catcher = std::make_unique<TollanCatcher>(*this);
    int code =
        catcher->Init(&m_master, 0, tolapi::kServerCatcherId, tolapi::EConnector_Kind::Catcher);
    // The catcher id doubles as the single-server check. It comes before the first status write,
    // so a refused second server leaves the running one's status word alone.
    if (code == 9343) {
        error = "another server holds the catcher 0x10001";
        return 9358;  // "Tollan is already started."
    }
    if (code == 0)
        code = catcher->QueCreate(tolapi::kQueConnectorName, tolapi::kQueConnectorEntries);
    if (code != 0) {
        error = "the catcher cannot be registered";
        return code;
    }
    m_catcher = std::move(catcher);
    // A worker answers a ball held in a byte vector of its own. The result reaches the thrower's
    // ball later, when serveOnce collects it and calls deliver.
    m_nodeServing = std::make_unique<NodeServing>(
        [this](std::vector<uint8_t>& ball) {
            return answerKind(*this, BallView(ball.data(), static_cast<uint32_t>(ball.size())));
        },
        std::make_unique<LoopReads>(m_plant, m_options.nodeTimeout));
    // From here stop() has something to undo; before this point it would return at once.
    m_started = true;
    setStatus(kStatusStarting);
    setAccessLevel(levelWithoutCode());
    publishPcAddresses();

    // Each table step runs only while code is still 0, so the first failure is the one returned.
    // An empty project is published so that the project tables exist before loadProject is called.
    code = m_tables.init(&m_master);
    tolapi::CEnvironment environment;
    // Kept in a member because loadProject later needs its attachments to build and bind the
    // actions.
    m_install = makeInstallImages(environment.GetCorvaneDir() + "LadderTab");
    if (code == 0) code = m_tables.publishInstall(m_install);
    if (code == 0) code = m_tables.publishProject(emptyProjectImages());
    if (code != 0) {
        error = "the tables cannot be published";
        stop();
        return code;
    }
    // Written only after the tables are published.
    setStatus(kStatusRunning);
    m_stopping = false;
    listenForNodes();
    m_engine = std::make_unique<EngineLink>(*this, m_plant, m_options.engineHooks);
    const std::filesystem::path library = !m_options.engineLibrary.empty()
                                              ? m_options.engineLibrary
                                              : platform::installDir() / dbengine::kDataBaseEngineLibrary;
    const std::filesystem::path statusFile = !m_options.engineStatusFile.empty()
                                                 ? m_options.engineStatusFile
                                                 : platform::systemHome() / kEngineStatusFileName;
    // The engine is optional: when it does not start, the pointer is dropped, engine() gives null
    // and the server runs on without it.
    if (!m_engine->start(library, statusFile)) m_engine.reset();
    const std::string text = std::to_string(m_plant.nodes().size()) + " nodes, " +
                             std::to_string(m_install.types.size()) + " controller types";
    tolapi::OutputLog(1, "TOLLAN: running, ", text.c_str());
    return 0;
}

// The images are built completely before anything is replaced, so a project that cannot be read
// leaves the current tables and modules in place.
uint32_t TollanServer::loadProject(const std::string& path, std::string& error) {
    ProjectLoad load = loadProjectImages(path, m_install.attachments);
    if (load.code != 0) {
        error = load.message;
        tolapi::OutputLog(1, "TOLLAN: project not loaded: ", load.message.c_str());
        return load.code;
    }
    // The module objects are made before the tables are published: their data kinds go into the
    // action records that the clients read.
    if (m_loadedWriter != nullptr) m_loadedWriter->actionsEnded();
    // Remembers which writer received this load, so the matching actionsEnded goes to it even if
    // another writer is set in the meantime.
    m_loadedWriter = m_actionWriter;
    if (m_loadedWriter != nullptr) m_loadedWriter->nodesLoaded(load.images.nodes);
    if (m_loadedWriter != nullptr)
        m_loadedWriter->actionsLoaded(load.images.actions, m_install.attachments);
    const int code = m_tables.publishProject(load.images);
    // The new module objects are ended again here, since their actions were not published.
    if (code != 0) {
        if (m_loadedWriter != nullptr) m_loadedWriter->actionsEnded();
        error = "the project's tables cannot be published";
        return static_cast<uint32_t>(code);
    }
    // Done only after publishing, so the engine does not get the sheets of a project that was
    // refused.
    if (m_engine != nullptr) m_engine->setProvideSheets(provideSheetsOf(path));
    tolapi::OutputLog(1, "TOLLAN: project loaded: ", path.c_str());
    return 0;
}

// Returns partners, readers and master slots together; deleted TL items are only logged. With 2
// partners, 1 reader, 1 slot and 5 items the result is 4.
uint32_t TollanServer::releaseDeadPartners() {
    if (!m_started) return 0;
    if (m_engine != nullptr) m_engine->releaseDeadClients();
    uint32_t freed = m_catcher->ReleaseDeadPartners() + m_tables.releaseDeadReaders();
    // TL items of clients whose connection is gone (IsWindow looks the window up; a window of a
    // process that died is none).
    if (const size_t items = m_tlItems->releaseGoneOwners(
            [](platform::HWND owner) { return platform::IsWindow(owner) != 0; })) {
        const std::string text = std::to_string(items);
        tolapi::OutputLog(1, "TOLLAN: TL items of ended clients deleted: ", text.c_str());
    }
    // The reclaim of master slots is made under the master lock taken here.
    m_master.ComLock();
    freed += m_master.ReclaimDeadSlots();
    m_master.ComUnlock();
    if (freed != 0) {
        const std::string text = std::to_string(freed);
        tolapi::OutputLog(1, "TOLLAN: slots of ended clients freed: ", text.c_str());
    }
    return freed;
}

// One pass of the loop: look for dead clients when due, check the queue, deliver finished node
// answers, drain the window messages, then perhaps wait. A waitMs of 0 makes it a pure poll.
void TollanServer::serveOnce(int waitMs) {
    if (!m_started) return;
    const uint64_t now = platform::GetTickCount64();
    if (now - m_lastDeadCheck >= kDeadPartnerCheckMs) {
        m_lastDeadCheck = now;
        releaseDeadPartners();
    }
    m_catcher->QueConnectorCheck();
    m_nodeServing->collect([this](NodeRequest& request) { m_catcher->deliver(request); });
    platform::MSG msg;
    bool any = false;
    while (platform::PeekMessage(&msg, 0, 0, 0, platform::PM_REMOVE)) {
        any = true;
        // A quit message is removed but not acted on; run() ends through its stop flag alone.
        if (msg.message != platform::WM_QUIT) platform::DispatchMessage(&msg);
    }
    // A pass that handled a message skips the wait, so that work it caused is picked up at once by
    // the next pass.
    if (!any && waitMs > 0) {
        // One wait for window messages, the workers' answers and the nodes' replies to the
        // loop's reads (a sender to the shared queue posts a message too), until the next look
        // for dead clients at the latest.
        const uint64_t sinceCheck = platform::GetTickCount64() - m_lastDeadCheck;
        // The comparison keeps the unsigned subtraction from wrapping when the check is already
        // overdue. If the check is due in 1 ms, a wait of 2 ms is cut to 1; if overdue, to 0.
        const uint64_t untilCheck =
            sinceCheck >= kDeadPartnerCheckMs ? 0 : kDeadPartnerCheckMs - sinceCheck;
        waitMs = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(waitMs), untilCheck));
        m_nodeServing->wait(platform::messageQueueFd(), waitMs, m_wakeFd);
    }
}

// The flag is looked at between passes, so a pass in progress finishes first. The caller still has
// to call stop() or destroy the server.
void TollanServer::run(const std::atomic<bool>& stopFlag) {
    while (!stopFlag.load()) serveOnce(2);
}

// Takes the parts down so that each one ends before those it uses. The listener goes first because
// its callback reaches into the engine and the catcher.
void TollanServer::stop() {
    if (!m_started) return;
    m_stopping = true;
    tolapi::OutputLog(1, "TOLLAN: stopping", nullptr);
    // The engine ends while the catcher can still answer the balls it holds (9346), and writes
    // its status file while the tables are still published.
    m_pcListener.reset();  // no node's write reaches the actions from here on
    if (m_engine != nullptr) m_engine->stop();
    m_engine.reset();
    // From here serveOnce and releaseDeadPartners return at once; they use the catcher and the
    // node workers without a null test, and both are about to go.
    m_started = false;
    // The modules are told of the end before the tables holding their action records are
    // withdrawn.
    if (m_loadedWriter != nullptr) m_loadedWriter->actionsEnded();
    m_loadedWriter = nullptr;
    m_tables.end();
    m_nodeServing.reset();  // the workers end (a node request in progress finishes first)
    m_catcher.reset();      // CatchEnd: every pitcher's slot is closed
    // Comes last, so the stopped status appears only when the tables, workers and catcher are
    // gone.
    setStatus(kStatusStopped);
}

}  // namespace outside::tollan
