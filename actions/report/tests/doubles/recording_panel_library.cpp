// A command-panel library for the tests, installed as "TolPrPnl.dll": every runtime export appends
// one line to a call list that the test reads back through TestPanel_Calls.
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Plays the panel library by turning panel calls into text lines, so that a test can compare what
// was called and in which order. The exports share the globals below under one mutex: record
// appends the lines, and the TestPanel_ functions read, set or reset the state. The state lasts as
// long as the library stays loaded, so tests need TestPanel_Reset for a known start.
std::mutex g_mutex;
std::string g_calls;
uint32_t g_nextPanel = 100;
int32_t g_pumps = 0;
uint8_t g_deleteResult = 1;

void record(const std::string& line) {
    std::lock_guard lock(g_mutex);
    g_calls += line + "\n";
}

std::string n(int64_t value) { return std::to_string(value); }

}  // namespace

// C linkage keeps the names unmangled for lookup by name, and default visibility exports them even
// in a build that hides symbols.
#define PANEL_EXPORT extern "C" __attribute__((visibility("default")))

PANEL_EXPORT uint32_t TolPrPnl_MakeRuntimeDialog(const char* name) {
    uint32_t panel;
    {
        // The inner block frees the mutex before record locks it again; std::mutex is not
        // recursive, so holding it across that call could deadlock.
        std::lock_guard lock(g_mutex);
        panel = g_nextPanel++;
    }
    record("Make " + std::string(name) + " -> " + n(panel));
    return panel;
}
PANEL_EXPORT void TolPrPnl_SetRuntimeDialogPanelPosition(uint32_t p, int32_t x, int32_t y) {
    record("Position " + n(p) + " " + n(x) + " " + n(y));
}
PANEL_EXPORT void TolPrPnl_SetRuntimeDialogBunttonNum(uint32_t p, int32_t c, int32_t r) {
    record("Buttons " + n(p) + " " + n(c) + " " + n(r));
}
// The last argument is unnamed and not recorded, so a test cannot see its value.
PANEL_EXPORT void TolPrPnl_SetRuntimeDialogProcessData(uint32_t p, int32_t x, int32_t y,
                                                       const char* name, const char* command,
                                                       const char* provider, const char*) {
    record("Data " + n(p) + " " + n(x) + " " + n(y) + " " + name + "|" + command + "|" + provider);
}
PANEL_EXPORT void TolPrPnl_CreateRuntimeDialog(uint32_t p) { record("Create " + n(p)); }
PANEL_EXPORT void TolPrPnl_ShowRuntimeDialog(uint32_t p) { record("Show " + n(p)); }
PANEL_EXPORT void TolPrPnl_HideRuntimeDialog(uint32_t p) { record("Hide " + n(p)); }
PANEL_EXPORT void TolPrPnl_ShowAction(uint32_t p) { record("Menu " + n(p)); }
PANEL_EXPORT void TolPrPnl_EndRuntimeDialog(uint32_t p) { record("End " + n(p)); }
// Pumps are counted, not recorded, so their number does not change the call list.
PANEL_EXPORT int32_t CheckMessagePump() {
    std::lock_guard lock(g_mutex);
    ++g_pumps;
    return 0;
}

// The settings sheet's exports: a provider sheet deletion answers as set (1 unless told), the
// folder chooser picks "/srv/picked".
PANEL_EXPORT uint8_t TolPrPnl_DeleteProviderSheet(const char* sheet) {
    record(std::string("DeleteProviderSheet ") + sheet);
    std::lock_guard lock(g_mutex);
    return g_deleteResult;
}
PANEL_EXPORT uint8_t TolPrPnl_SelectFolder(uint32_t, const char* title, char* path) {
    record(std::string("SelectFolder ") + title + "|" + path);
    // Overwrites the caller's start path, which is why it is recorded first. The buffer needs room
    // for 12 bytes, the terminator included.
    std::strcpy(path, "/srv/picked");
    return 1;
}
PANEL_EXPORT void TestPanel_SetDeleteResult(uint8_t result) {
    std::lock_guard lock(g_mutex);
    g_deleteResult = result;
}

// Test side: the recorded lines, the pump count, and a fresh start.
PANEL_EXPORT const char* TestPanel_Calls() {
    // The copy keeps the returned pointer valid after the mutex is freed, until the same thread
    // calls again.
    static thread_local std::string copy;
    std::lock_guard lock(g_mutex);
    copy = g_calls;
    return copy.c_str();
}
PANEL_EXPORT int32_t TestPanel_Pumps() {
    std::lock_guard lock(g_mutex);
    return g_pumps;
}
PANEL_EXPORT void TestPanel_Reset() {
    std::lock_guard lock(g_mutex);
    g_calls.clear();
    g_pumps = 0;
    // Restarting at 100 lets tests expect fixed panel numbers in the lines.
    g_nextPanel = 100;
    g_deleteResult = 1;
}
