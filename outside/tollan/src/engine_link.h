// The server's side of the database engine: loads the engine library from the install folder,
// creates the engine (slot 0 starts it, slot 1 ends it) and is its server object. Clients' database
// requests (kinds 263 to 268, device reads and writes carrying an `SDBBall`) go to the engine
// through the accesses it hands out; their completions come on the engine's worker and are handed
// to the serving thread, which answers the held ball. The engine's own device reads are served by
// per-node workers and answered into slots 13 and 14. Private to the server.
#pragma once

#include "tollan/engine_hooks.h"

#include "node_serving.h"
#include "tl_items.h"

#include "dbengine/engine_interface.h"

#include "tolapi/connector.h"
#include "tolapi/device_access_record.h"

#include "platform/window.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tolapi {
class CWyrCtrl;
}

namespace outside::tollan {

class BallView;
class EngineReads;
class PlantLink;
class TollanCatcher;
class TollanServer;

// The engine's status file unless a project's database settings were saved (kind 265).
inline constexpr char kEngineStatusFileName[] = "TollanEngine.#DBS";
// The extension of the status file that kind 265 writes beside a project.
inline constexpr char kProjectStatusExtension[] = ".#DBS";

// Answer codes of the database requests.
inline constexpr uint32_t kDatabaseNotOpen = 9590;     // "Database is not opened yet."
inline constexpr uint32_t kServerTerminated = 9346;    // "Tollan has been terminated..."
inline constexpr uint32_t kEngineOutOfMemory = 9579;   // "Insufficient memory ..."

// Messages of the link's own window on the serving thread.
inline constexpr platform::UINT kCompletionsReady = platform::WM_USER + 0x51;
inline constexpr platform::UINT kWarningsReady = platform::WM_USER + 0x52;

class EngineLink : public dbengine::CWyrApiServer,
                   public dbengine::IDBResults,
                   public dbengine::IDeviceResults {
public:
    EngineLink(TollanServer& server, PlantLink& plant, EngineHooks hooks);
    ~EngineLink() override;
    EngineLink(const EngineLink&) = delete;
    EngineLink& operator=(const EngineLink&) = delete;

    // Loads `library`, creates the engine with `statusFile` and starts it (slot 0). False (and
    // logged) when the library is missing or refuses; the server then answers database requests
    // 9350. Serving thread; the server's tables are published.
    bool start(const std::filesystem::path& library, const std::filesystem::path& statusFile);
    // Sets the stopping flag, ends the device workers, ends the engine (slot 1) and answers every
    // held ball with 9346. Idempotent.
    void stop();
    bool running() const { return m_engine != nullptr; }

    // A checked ball that goes to the engine: kinds 263 to 268, and reads and writes that carry a
    // database (`SDBBall` with a non-zero handle).
    static bool isEngineBall(BallView ball);
    // Starts a ball's request. True when the ball is held for a completion; false with its answer
    // code in `code` when it is answered now. Serving thread.
    bool submit(TollanCatcher& catcher, platform::DWORD throwerSlot,
                const tolapi::CConnectorContents& slot, BallView ball, uint32_t& code);
    // Forgets the accesses whose client window is gone (releases them in the engine).
    void releaseDeadClients();
    // The project's provide sheets (name → id) for database operation 4.
    void setProvideSheets(std::map<std::string, uint16_t> sheets);
    // The data of provide sheet `sheet` reached the PC (slot 9).
    void provideDataArrived(uint16_t sheet);

    // ---- CWyrApiServer --------------------------------------------------------------------
    bool IsStopping() override { return m_stopping.load(); }
    platform::DWORD ReadDevice(platform::DWORD requestId, const dbengine::CScheduleItemHead& head,
                               const tolapi::CDevSpecification& spec) override;
    platform::DWORD ReadDeviceCached(platform::DWORD requestId,
                                     const dbengine::CScheduleItemHead& head,
                                     const tolapi::CDevSpecification& spec) override;
    platform::DWORD GetNodeSettings(platform::DWORD ip, dbengine::SNodeSettings* out) override;
    platform::DWORD ValuesToDeviceForm(void* buffer, const void* values, platform::DWORD size,
                                       const tolapi::CDevSpecification& spec) override;
    platform::WORD GetProvideSheetId(const char* name) override;
    platform::DWORD ResolveDevice(const char* node, const char* device, platform::WORD kind,
                                  platform::WORD count, tolapi::CDevSpecification* out) override;
    platform::DWORD GetIPAdr(const char* node, platform::DWORD* ip) override;
    bool IPAdrToNodeName(platform::DWORD ip, char name[32]) override;
    bool FindQMRSymbol(platform::DWORD ip, platform::WORD address, char name[32]) override;
    bool FindQMRSymbolDevice(platform::DWORD ip, const char* name,
                             tolapi::DEVADRSTR* out) override;
    bool IsViewControlLocked() override;
    dbengine::IDBStatusWindow* CreateStatusWindow(dbengine::CDataBaseEngineAPI* engine) override;
    void ShowWarningBox(const std::string& text) override;
    dbengine::IDBResults* GetDBResults() override { return this; }
    dbengine::IDeviceResults* GetDeviceResults() override { return this; }

    // ---- IDBResults, IDeviceResults (on the engine's worker) ---------------------------------
    void SurfaceResult(platform::DWORD ticket, platform::DWORD result) override;
    void ControlResult(platform::DWORD ticket, platform::DWORD result,
                       const dbengine::SDBInfo* info) override;
    void CatalogResult(platform::DWORD ticket, platform::DWORD result, const platform::BYTE* bitmap,
                       platform::DWORD size) override;
    void MaxFileNoResult(platform::DWORD ticket, platform::DWORD result,
                         platform::DWORD count) override;
    void MaxIndexResult(platform::DWORD ticket, platform::DWORD result,
                        platform::DWORD count) override;
    void PositionResult(platform::DWORD ticket, platform::DWORD result, platform::LONG time,
                        platform::DWORD fileNumber, platform::DWORD index) override;
    void ReadResult(platform::DWORD ticket, platform::DWORD zero, platform::DWORD result,
                    const void* data, platform::DWORD size) override;
    void WriteResult(platform::DWORD ticket, platform::DWORD zero, platform::DWORD result) override;

    // Held balls (for tests and the log).
    size_t pending() const;

    struct Pending;

private:
    // The answer of a held ball, written into its copy by `fill` under the lock, then handed
    // to the serving thread.
    template <typename Fill>
    void complete(platform::DWORD ticket, platform::DWORD result, Fill fill);
    // Serving thread: answers the balls whose completions came.
    void deliverDone();
    // The access of a ball's database handle, or null when no open access has that key.
    dbengine::CDBAccess* accessOf(platform::DWORD key);
    uint32_t openDatabase(BallView ball, platform::HWND& window);
    uint32_t saveDatabases(BallView ball);
    // Starts the request of a held ball; a non-zero result answers it at once.
    uint32_t startHeld(Pending& held, dbengine::CDBAccess* access);
    // TL items of a database (260, 261): one engine request per item, each with its own ticket;
    // the ball is answered when the last item's completion came.
    uint32_t startItems(Pending& held, dbengine::CDBAccess* access);
    // Writes the answer of a ball whose items are all done and moves it to the answered list;
    // called with m_mutex held.
    void finishItemsLocked(std::map<platform::DWORD, std::unique_ptr<Pending>>::iterator it);
    // An item's completion: false when `ticket` is not an item's.
    bool itemDone(platform::DWORD ticket, platform::DWORD result, const void* data,
                  platform::DWORD size);
    bool ensureClient();

    TollanServer& m_server;
    PlantLink& m_plant;
    EngineHooks m_hooks;
    void* m_library = nullptr;
    dbengine::PFN_DBEngineIsViewControlLocked m_viewControlLocked = nullptr;
    dbengine::CDataBaseEngineAPI* m_engine = nullptr;
    std::atomic<bool> m_stopping{false};
    std::unique_ptr<EngineReads> m_reads;
    platform::HWND m_window = 0;  // on the serving thread: completions and warnings reach it
    TollanCatcher* m_catcher = nullptr;

    // Accesses handed to clients by key, with the client's window.
    struct ClientAccess {
        dbengine::CDBAccess* access;
        platform::HWND window;
    };
    std::map<platform::DWORD, ClientAccess> m_accesses;  // serving thread only

    mutable std::mutex m_mutex;  // guards what follows
    platform::DWORD m_nextTicket = 1;
    std::map<platform::DWORD, std::unique_ptr<Pending>> m_pending;
    // Item tickets of TL-item requests: the held ball's ticket and the item's index.
    std::map<platform::DWORD, std::pair<platform::DWORD, uint32_t>> m_itemTickets;
    std::vector<std::unique_ptr<Pending>> m_done;
    std::vector<std::string> m_warnings;
    std::map<std::string, uint16_t> m_provideSheets;

    std::mutex m_clientMutex;  // the client handle is used by the engine's worker
    std::unique_ptr<tolapi::CWyrCtrl> m_client;
};

// One held ball.
struct EngineLink::Pending {
    NodeRequest request;  // the thrower and the ball copy the answer is written into
    platform::DWORD ticket = 0;
    uint16_t kind = 0;
    platform::DWORD control = 0;  // kind 267's code
    dbengine::SDBRecordPosition position{};
    std::vector<uint8_t> spec;  // kinds 5 and 6: the CDevSpecification block (and entries)
    std::vector<uint8_t> data;  // kind 6's values, kind 266's surface block
    uint32_t dataAt = 0;        // where a read's values go in the ball
    uint32_t entries = 0;       // a read's compound entries
    // TL items of a database: each item's access, values (writes), size and outcome.
    std::vector<std::vector<uint8_t>> itemSpecs;
    std::vector<std::vector<uint8_t>> itemValues;
    std::vector<uint32_t> itemSizes;
    std::vector<TLItemOutcome> items;
    size_t itemsLeft = 0;
};

}  // namespace outside::tollan
