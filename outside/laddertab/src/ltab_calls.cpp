// The exported _LTAB_ calls over a per-process table of handles. Handles are small numbers that
// are never reused, so a stale handle finds nothing instead of another caller's table.
#include "laddertab/laddertab.h"

#include "laddertab/device_text.h"
#include "laddertab/table_file.h"

#include "platform/log.h"

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace outside::laddertab {
namespace {

constexpr size_t kMaxPathBytes = 4096;
constexpr size_t kMaxFileNameBytes = 255;

// A handle's folder and table, read and replaced under the handle table's lock. A loaded table is
// never changed: a new load puts a new one in its place, so a caller holding the old one (another
// thread naming devices meanwhile) keeps reading it whole.
struct LadderTab {
    std::filesystem::path folder = tableFolder();
    std::shared_ptr<const ControllerTable> table;
};

struct HandleTable {
    std::mutex mutex;
    std::map<uint32_t, std::shared_ptr<LadderTab>> tabs;
    uint32_t next = 1;
};

HandleTable& handles() {
    static HandleTable table;
    return table;
}

// Advanced whenever a handle's table is loaded again or a handle is freed: what a thread kept of
// a handle (below) is good only while this stays where it was.
std::atomic<uint64_t> g_tableChanges{1};

void noteTableChange() {
    g_tableChanges.fetch_add(1, std::memory_order_acq_rel);
}

// The calling thread's last handle for _LTAB_GetDeviceAddr (called once per value a backup
// names): its table, and the entry that wrote the last code, so that the next call of the same
// handle takes neither the handle table's lock nor a search of the entries.
struct KeptTable {
    uint32_t handle = 0;
    uint64_t changes = 0;
    std::shared_ptr<const ControllerTable> table;
    int codeType = -1;
    uint16_t classAndSubCode = 0;
    const DeviceEntry* entry = nullptr;
};
thread_local KeptTable t_kept;

std::shared_ptr<LadderTab> find(uint32_t handle) {
    auto& h = handles();
    std::lock_guard lock(h.mutex);
    auto it = h.tabs.find(handle);
    return it == h.tabs.end() ? nullptr : it->second;
}

// The loaded table of a handle; null for a bad handle or one without a table.
std::shared_ptr<const ControllerTable> tableOf(uint32_t handle) {
    auto& h = handles();
    std::lock_guard lock(h.mutex);
    auto it = h.tabs.find(handle);
    return it == h.tabs.end() ? nullptr : it->second->table;
}

std::filesystem::path folderOf(const LadderTab& tab) {
    std::lock_guard lock(handles().mutex);
    return tab.folder;
}

void setTable(LadderTab& tab, std::shared_ptr<const ControllerTable> table) {
    {
        std::lock_guard lock(handles().mutex);
        tab.table = std::move(table);
    }
    noteTableChange();
}

// A caller's text, read no further than `limit` bytes; nothing when it is not terminated there.
std::optional<std::string_view> boundedText(const char* text, size_t limit) {
    if (!text) return std::nullopt;
    size_t n = strnlen(text, limit + 1);
    if (n > limit) return std::nullopt;
    return std::string_view(text, n);
}

bool isBareFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos;
}

}  // namespace
}  // namespace outside::laddertab

using namespace outside::laddertab;

extern "C" {

uint32_t _LTAB_MakeLadderTab(const char* /*name*/) {
    auto& h = handles();
    std::lock_guard lock(h.mutex);
    if (h.next == 0) return 0;  // every number has been used once
    uint32_t handle = h.next++;
    h.tabs.emplace(handle, std::make_shared<LadderTab>());
    return handle;
}

int _LTAB_SetLadderTabPath(uint32_t handle, const char* folder) {
    auto tab = find(handle);
    auto text = boundedText(folder, kMaxPathBytes);
    if (!tab || !text || text->empty()) return 0;
    std::filesystem::path path{std::string(*text)};
    std::lock_guard lock(handles().mutex);
    tab->folder = std::move(path);
    return 1;
}

int _LTAB_LoadPLCTable(uint32_t handle, const char* fileName, int /*loadDevices*/,
                       int /*loadComments*/) {
    auto tab = find(handle);
    auto name = boundedText(fileName, kMaxFileNameBytes);
    if (!tab) return 0;
    setTable(*tab, nullptr);
    if (!name || !isBareFileName(*name)) return 0;
    auto table = std::make_shared<ControllerTable>();
    std::string error;
    if (!readTableFile(folderOf(*tab) / std::string(*name), *table, error)) {
        platform::logLine("LadderTab: " + error);
        return 0;
    }
    setTable(*tab, std::move(table));
    return 1;
}

int _LTAB_FreeLadderTab(uint32_t handle) {
    auto& h = handles();
    std::lock_guard lock(h.mutex);
    if (!h.tabs.erase(handle)) return 0;
    noteTableChange();
    return 1;
}

int _LTAB_CheckDeviceAddr(uint32_t handle, char* text, int codeType) {
    auto table = tableOf(handle);
    auto input = boundedText(text, LTAB_DEVTEXT_SIZE - 1);
    if (!table || !input) return -1;
    auto parsed = parseDeviceText(*table, *input, codeType);
    return parsed ? parsed->entryIndex : -1;
}

int _LTAB_SetDeviceAddr(uint32_t handle, const char* text, DEVADRSTR* out, int codeType) {
    auto table = tableOf(handle);
    auto input = boundedText(text, LTAB_DEVTEXT_SIZE - 1);
    if (!table || !input || !out) return -1;
    auto parsed = parseDeviceText(*table, *input, codeType);
    if (!parsed) return -1;
    *out = parsed->address;
    return 0;
}

int _LTAB_GetDeviceAddr(uint32_t handle, char* out, const DEVADRSTR* address, int codeType) {
    if (!out) return -1;
    out[0] = '\0';
    KeptTable& kept = t_kept;
    const uint64_t changes = g_tableChanges.load(std::memory_order_acquire);
    if (kept.handle != handle || kept.changes != changes || !kept.table) {
        kept = KeptTable{};
        auto table = tableOf(handle);
        if (!table) return -1;
        kept.handle = handle;
        kept.changes = changes;
        kept.table = std::move(table);
    }
    if (!address) return -1;
    // The class without its lowest bit and the sub-code choose the entry.
    const auto classAndSubCode = static_cast<uint16_t>(address->code & 0xFEE0);
    if (kept.codeType != codeType || kept.classAndSubCode != classAndSubCode || !kept.entry) {
        kept.entry = formattingEntry(*kept.table, address->code, codeType);
        kept.codeType = codeType;
        kept.classAndSubCode = classAndSubCode;
    }
    const int length =
        kept.entry ? formatDeviceTextInto(*kept.table, *kept.entry, *address, codeType, out, LTAB_DEVTEXT_SIZE) : -1;
    if (length < 0) {
        std::strcpy(out, "????");
        return -1;
    }
    return length;
}

int16_t _LTAB_GetAddrList(uint32_t handle, LTAB_ADDRNAME** list, int codeType) {
    if (!list) return 0;
    *list = nullptr;
    auto table = tableOf(handle);
    if (!table) return 0;
    auto names = deviceNames(*table, codeType);
    if (names.empty()) return 0;
    auto* block = new LTAB_ADDRNAME[names.size()]();
    for (size_t i = 0; i < names.size(); ++i)
        std::strncpy(block[i].name, names[i].c_str(), LTAB_ADDRNAME_SIZE - 1);  // names <= 5 bytes
    *list = block;
    return static_cast<int16_t>(names.size());  // at most 100 a section
}

void _LTAB_FreeAddrList(uint32_t /*handle*/, LTAB_ADDRNAME* list) {
    delete[] list;
}

int _LTAB_GetDevName(uint32_t handle, char* text, int codeType) {
    if (!text) return -1;
    auto table = tableOf(handle);
    size_t n = strnlen(text, LTAB_DEVTEXT_SIZE - 1);
    auto length =
        table ? deviceNameLength(*table, std::string_view(text, n), codeType) : std::nullopt;
    if (!length) {
        text[0] = '\0';
        return -1;
    }
    text[*length] = '\0';
    return static_cast<int>(*length);
}

int _LTAB_IsMachineMode(uint32_t handle) {
    auto table = tableOf(handle);
    return table && table->machineMode ? 1 : 0;
}

int16_t _LTAB_GetMinMachineNo(uint32_t handle) {
    auto table = tableOf(handle);
    return table && table->machineMode ? static_cast<int16_t>(table->minStation) : 0;
}

int16_t _LTAB_GetMaxMachineNo(uint32_t handle) {
    auto table = tableOf(handle);
    return table && table->machineMode ? static_cast<int16_t>(table->maxStation) : 0;
}

uint32_t _LTAB_GetBitContinuity(uint8_t (*address)[4], int /*plcType*/, uint32_t deviceType,
                                uint32_t /*attribute*/, uint32_t bitFlag) {
    if (!address) return 0;
    DEVADRSTR adr;
    std::memcpy(&adr, *address, sizeof adr);
    return bitContinuity(adr, static_cast<uint8_t>(deviceType), bitFlag != 0);
}

uint32_t _LTAB_CutMachineNoInAddrCode(uint32_t* code, uint32_t value) {
    if (code) *code &= ~(static_cast<uint32_t>(~LTAB_STATION_ADDRESS_MASK & 0xFFFFu) << 16);
    return cutStation(value);
}

}  // extern "C"
