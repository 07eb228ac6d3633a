// EngineLink: loading and ending the engine, and the server object's parts the engine calls
// (device reads, node settings, the tables of the client handle, windows). The database
// requests of clients: engine_requests.cpp.
#include "engine_link.h"

#include "engine_reads.h"
#include "node_serving.h"
#include "tollan_catcher.h"

#include "tollan/plant_link.h"
#include "tollan/tollan_server.h"

#include "tolapi/cmd_line.h"
#include "tolapi/controller_types.h"
#include "tolapi/system_log.h"
#include "tolapi/wyr_ctrl.h"

#include "platform/window.h"

#include <dlfcn.h>

#include <cstring>

namespace outside::tollan {

namespace {

// The client handle's application id (its Looks' id in the master).
constexpr platform::DWORD kEngineClientId = 0x7E500000;

// Besides an unknown node, the methods below return this when the client handle cannot be
// attached, since without it no node can be looked up.
constexpr platform::DWORD kNoNode = 9470;       // "Unable to connect to designated Node"
constexpr platform::DWORD kBadLength = 9459;    // "Illegal Data Length (0 or Out of Range)"
constexpr platform::DWORD kNotResolved = 9584;  // "Node name or Device name are not entered yet."

void log(const char* text, const std::string& detail = {}) {
    tolapi::OutputLog(1, text, detail.empty() ? nullptr : detail.c_str());
}

}  // namespace

EngineLink::EngineLink(TollanServer& server, PlantLink& plant, EngineHooks hooks)
    : m_server(server), m_plant(plant), m_hooks(std::move(hooks)) {}

// Ends the engine if it still runs; after an earlier stop() this does nothing. Held balls are
// answered through `m_catcher` here, so the catcher must outlive the link. TollanServer declares
// its catcher before its engine link, so the link is destroyed first.
EngineLink::~EngineLink() {
    stop();
}

// The window, the device reads and the client handle are set up before the engine is created,
// because the engine is given `this` as its server object. `m_engine` is set only on success, so a
// failed start leaves running() false and may be tried again.
bool EngineLink::start(const std::filesystem::path& library,
                       const std::filesystem::path& statusFile) {
    if (m_engine != nullptr) return true;
    // RTLD_NOW resolves the library's symbols here, so a missing one fails the load instead of a
    // later call. RTLD_LOCAL keeps its names out of the symbol lookup of other libraries.
    m_library = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_library == nullptr) {
        // dlerror() clears its message when read, so the text is fetched once and kept.
        const char* why = ::dlerror();
        log("TOLLAN: no database engine: ", why != nullptr ? why : library.string());
        return false;
    }
    auto create = reinterpret_cast<PFN_CreateDataBaseEngine>(
        ::dlsym(m_library, dbengine::kCreateDataBaseEngineName));
    if (create == nullptr) {
        log("TOLLAN: the database engine has no CreateDataBaseEngine: ", library.string());
        ::dlclose(m_library);
        m_library = nullptr;
        return false;
    }
    // This export is optional: when it is missing the pointer stays null and IsViewControlLocked()
    // answers false, unless a hook decides.
    m_viewControlLocked = reinterpret_cast<dbengine::PFN_DBEngineIsViewControlLocked>(
        ::dlsym(m_library, dbengine::kDBEngineIsViewControlLockedName));
    // An earlier stop() leaves the flag set, and ReadDevice refuses every read while it is.
    m_stopping = false;
    m_window = platform::CreateWindow(
        0, [this](platform::HWND hwnd, platform::UINT msg, platform::WPARAM w, platform::LPARAM l) {
            if (msg == kCompletionsReady) {
                deliverDone();
                return platform::LRESULT{0};
            }
            if (msg == kWarningsReady) {
                std::vector<std::string> texts;
                {
                    // The texts are swapped out so that the boxes are shown without the lock;
                    // holding it would block ShowWarningBox and the completions for as long as a
                    // box is open. One message may show several warnings, and the messages after
                    // it then find the list empty.
                    std::lock_guard lock(m_mutex);
                    texts.swap(m_warnings);
                }
                for (const std::string& text : texts)
                    if (m_hooks.warningBox) m_hooks.warningBox(text);
                return platform::LRESULT{0};
            }
            return platform::DefWindowProc(hwnd, msg, w, l);
        });
    m_reads = std::make_unique<EngineReads>(m_plant, m_engine);
    // The result is not checked: the callbacks that need the client handle call ensureClient()
    // again and report the failure themselves.
    ensureClient();
    dbengine::CDataBaseEngineAPI* engine = nullptr;
    // The sender id names this server in the engine's read headers.
    const platform::DWORD code =
        create(&engine, this, statusFile.c_str(), static_cast<platform::DWORD>(::getpid()));
    if (code != 0 || engine == nullptr) {
        log("TOLLAN: the database engine was not created: ", std::to_string(code));
        m_reads.reset();
        platform::DestroyWindow(m_window);
        m_window = 0;
        ::dlclose(m_library);
        m_library = nullptr;
        return false;
    }
    m_engine = engine;
    m_engine->StartDBEngineThread();
    log("TOLLAN: database engine started, status file ", statusFile.string());
    return true;
}

// Serving thread only, as it delivers answers and destroys the window. The order matters: refuse
// new device reads, end the read workers, end the engine, answer the balls, and only then free
// what the callbacks used and unload the library.
void EngineLink::stop() {
    if (m_engine == nullptr) return;
    m_stopping = true;
    // No device read is answered into an engine that is ending: the workers end first, and
    // reads the engine asks for from now on are refused.
    m_reads->end();
    dbengine::CDataBaseEngineAPI* engine = m_engine;
    engine->DeleteDataBaseEngine();  // the status file is written, the worker answers 9346
    m_engine = nullptr;
    // Called directly, because the window is destroyed below and a posted kCompletionsReady might
    // never be handled.
    deliverDone();
    // Balls whose requests the engine dropped unanswered still get an answer.
    std::map<platform::DWORD, std::unique_ptr<Pending>> left;
    {
        // The item tickets point at held balls by ticket, so they go together with them. A TL-item
        // ball with two of its three items still open is in this map once and gets one answer.
        std::lock_guard lock(m_mutex);
        left.swap(m_pending);
        m_itemTickets.clear();
    }
    for (auto& [ticket, held] : left) {
        held->request.code = kServerTerminated;
        if (m_catcher != nullptr) m_catcher->deliver(held->request);
    }
    // The accesses were handed out by the engine that has just ended, so the keys are dropped
    // without a call to it.
    m_accesses.clear();
    {
        std::lock_guard lock(m_clientMutex);
        m_client.reset();
    }
    m_reads.reset();
    platform::DestroyWindow(m_window);
    m_window = 0;
    // This points into the library and must be null before the library is unloaded.
    m_viewControlLocked = nullptr;
    ::dlclose(m_library);
    m_library = nullptr;
    log("TOLLAN: database engine ended");
}

void EngineLink::setProvideSheets(std::map<std::string, uint16_t> sheets) {
    std::lock_guard lock(m_mutex);
    m_provideSheets = std::move(sheets);
}

void EngineLink::provideDataArrived(uint16_t sheet) {
    if (m_engine != nullptr) m_engine->ReceivedProvidData(sheet);
}

// Attaches the client handle on first need. It locks `m_clientMutex` itself, and that mutex is not
// recursive, so callers must call this before they take the lock.
bool EngineLink::ensureClient() {
    std::lock_guard lock(m_clientMutex);
    if (m_client != nullptr) return true;
    // The handle is stored only once Init has succeeded, so a failed attach is tried afresh on the
    // next call.
    auto client = std::make_unique<tolapi::CWyrCtrl>();
    if (int code = client->Init(m_window, kEngineClientId)) {
        log("TOLLAN: the engine's client handle was not attached: ", std::to_string(code));
        return false;
    }
    m_client = std::move(client);
    return true;
}

// A return of 0 means only that the read was queued; its values come later through the device
// results.
platform::DWORD EngineLink::ReadDevice(platform::DWORD requestId,
                                       const dbengine::CScheduleItemHead& head,
                                       const tolapi::CDevSpecification& spec) {
    if (m_stopping.load()) return kServerTerminated;
    // A node outside the plant is answered like one that cannot be reached, through the same
    // slot as every answer.
    return m_reads->queue(requestId, head, spec) ? 0 : kServerTerminated;
}

platform::DWORD EngineLink::ReadDeviceCached(platform::DWORD requestId,
                                             const dbengine::CScheduleItemHead& head,
                                             const tolapi::CDevSpecification& spec) {
    // The server keeps no values between reads: a cached read reads the node afresh.
    return ReadDevice(requestId, head, spec);
}

platform::DWORD EngineLink::GetNodeSettings(platform::DWORD ip, dbengine::SNodeSettings* out) {
    if (out == nullptr) return kBadLength;
    if (!ensureClient()) return kNoNode;
    std::lock_guard lock(m_clientMutex);
    if (int code = m_client->AttachNodeProperty()) return static_cast<platform::DWORD>(code);
    const tolapi::CNodeProperty* found = m_client->FindNodeProperty(ip);
    // `found` is used only while the node table is attached, so the record is copied before the
    // detach. Afterwards the pointer is merely compared with null.
    tolapi::CNodeProperty copy{};
    if (found != nullptr) copy = *found;
    m_client->DetachNodeProperty();
    if (found == nullptr) return kNoNode;
    const tolapi::CNodeProperty* node = &copy;
    // A Separate Limit of -1 is the controller type's default.
    const platform::DWORD limit = node->SeparateLimit == 0xFFFFFFFFu
                                      ? tolapi::GetDefaultSeparateLimit()
                                      : node->SeparateLimit;
    // The field has 16 bits: a limit of 70000 becomes 65535, while 480 stays as it is.
    out->addressGap = static_cast<platform::WORD>(limit > 0xFFFF ? 0xFFFF : limit);
    out->extendFlag = 0;
    tolapi::CLookCncPlc* types = m_client->GetLookPlc();
    // Without the controller type table, a setting of 0 becomes mode 1 and any other value is
    // passed on unchanged.
    out->stringMode = types != nullptr
                          ? types->GetRealEXTENDED_CHG_ASCII(node->EXTENDED_CHG_ASCI, node->PLCType)
                          : (node->EXTENDED_CHG_ASCI != 0 ? node->EXTENDED_CHG_ASCI : 1);
    return 0;
}

platform::DWORD EngineLink::ValuesToDeviceForm(void* buffer, const void* values,
                                               platform::DWORD size,
                                               const tolapi::CDevSpecification& spec) {
    // A client's values come in the form a ball carries device values, which is the device
    // form the engine stores.
    const platform::DWORD need = tolapi::wd_GetDataPackSize(spec.packUnit, spec.count);
    // A `size` larger than needed is accepted, but only `need` bytes are copied.
    if (buffer == nullptr || values == nullptr || size < need) return kBadLength;
    std::memcpy(buffer, values, need);
    return 0;
}

// Returns 0 for a null or unknown name, so a sheet stored with id 0 could not be told from a
// missing one.
platform::WORD EngineLink::GetProvideSheetId(const char* name) {
    if (name == nullptr) return 0;
    std::lock_guard lock(m_mutex);
    auto it = m_provideSheets.find(name);
    return it != m_provideSheets.end() ? it->second : 0;
}

// Splits the node and device texts, then builds the access for `count` devices. The first step
// that fails gives the return code, and `out` is written only on success.
platform::DWORD EngineLink::ResolveDevice(const char* node, const char* device,
                                          platform::WORD kind, platform::WORD count,
                                          tolapi::CDevSpecification* out) {
    if (node == nullptr || device == nullptr || *node == '\0' || *device == '\0' || out == nullptr)
        return kNotResolved;
    if (!ensureClient()) return kNoNode;
    std::lock_guard lock(m_clientMutex);
    tolapi::CCmdLine line(m_client->GetPitcher());
    if (int code = line.SplitCmdLine(node, device, kind, 0)) return static_cast<platform::DWORD>(code);
    if (int code = line.MakeDevSpecification(0, count)) return static_cast<platform::DWORD>(code);
    const tolapi::CDevSpecification* made = line.GetDevSpecification();
    if (made == nullptr) return kNotResolved;
    *out = *made;
    return 0;
}

platform::DWORD EngineLink::GetIPAdr(const char* node, platform::DWORD* ip) {
    if (node == nullptr || ip == nullptr) return kNoNode;
    if (!ensureClient()) return kNoNode;
    std::lock_guard lock(m_clientMutex);
    // The lookup also yields the node's type, which is not passed on.
    platform::DWORD type = 0;
    return static_cast<platform::DWORD>(m_client->GetIPAdr(node, ip, &type));
}

bool EngineLink::IPAdrToNodeName(platform::DWORD ip, char name[32]) {
    if (name == nullptr || !ensureClient()) return false;
    std::lock_guard lock(m_clientMutex);
    char found[64] = {};
    if (m_client->GetNodeName(ip, found, nullptr) != 0 || found[0] == '\0') return false;
    std::memset(name, 0, 32);
    // At most 31 bytes are copied into the zeroed 32, so the name stays terminated; a name of 40
    // characters keeps its first 31.
    std::memcpy(name, found, strnlen(found, 31));
    return true;
}

bool EngineLink::FindQMRSymbol(platform::DWORD ip, platform::WORD address, char name[32]) {
    if (name == nullptr || !ensureClient()) return false;
    std::lock_guard lock(m_clientMutex);
    platform::DWORD hint = 0;
    const tolapi::CSymbol* symbol = m_client->FindQMRSymbol(ip, address, hint, true);
    if (symbol == nullptr) return false;
    std::memset(name, 0, 32);
    // Copies 31 bytes whatever the name's length; the last byte stays 0 from the memset.
    std::memcpy(name, symbol->Name, 31);
    return true;
}

bool EngineLink::FindQMRSymbolDevice(platform::DWORD ip, const char* name,
                                     tolapi::DEVADRSTR* out) {
    if (name == nullptr || out == nullptr || !ensureClient()) return false;
    std::lock_guard lock(m_clientMutex);
    tolapi::CName key{};
    // The key starts zeroed and its last byte is never written, so it is terminated; a longer name
    // is cut before the search.
    std::strncpy(key.text, name, sizeof key.text - 1);
    tolapi::CSymbol symbol{};
    if (!m_client->FindSymbol(symbol, ip, &key, true, 0)) return false;
    // One byte longer than the field, so the text is terminated even when the device name fills
    // it.
    char device[sizeof symbol.Device + 1] = {};
    std::memcpy(device, symbol.Device, sizeof symbol.Device);
    platform::WORD bit = 0;
    return tolapi::QMRDevCheck(device, out, &bit) != 0;
}

// A hook, when set, decides alone; the library's export is asked only without one.
bool EngineLink::IsViewControlLocked() {
    if (m_hooks.viewControlLocked) return m_hooks.viewControlLocked();
    return m_viewControlLocked != nullptr && m_viewControlLocked() != 0;
}

dbengine::IDBStatusWindow* EngineLink::CreateStatusWindow(dbengine::CDataBaseEngineAPI* engine) {
    // The library handle given to the hook is valid only until stop() closes it.
    return m_hooks.statusWindow ? m_hooks.statusWindow(engine, m_library) : nullptr;
}

void EngineLink::ShowWarningBox(const std::string& text) {
    // The log keeps what the box said after it is closed (or where nobody sees it).
    log("TOLLAN: database engine warning: ", text);
    // Called on the engine's worker: the box is made on the serving (main) thread.
    {
        // The text is stored before the message is posted, so the handler finds it.
        std::lock_guard lock(m_mutex);
        m_warnings.push_back(text);
    }
    platform::PostMessage(m_window, kWarningsReady, 0, 0);
}

size_t EngineLink::pending() const {
    std::lock_guard lock(m_mutex);
    // Counts the balls still waiting for the engine and those completed but not yet delivered.
    return m_pending.size() + m_done.size();
}

void EngineLink::deliverDone() {
    std::vector<std::unique_ptr<Pending>> done;
    {
        // Swapping the list out lets the engine's worker add completions during delivery, and
        // deliver() runs without the lock. A message that finds the list empty does nothing.
        std::lock_guard lock(m_mutex);
        done.swap(m_done);
    }
    for (auto& held : done)
        if (m_catcher != nullptr) m_catcher->deliver(held->request);
}

}  // namespace outside::tollan
