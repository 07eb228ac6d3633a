// A command-panel library for the template editor's tests, installed as "TolPrPnl.dll": the
// Settings dialog's exports record their calls (TestSettings_Calls), and the dialog's OK is played
// on the settings file as the real dialog writes it: the caller's groups (each once, in order)
// become the group names and a provider sheet "Made" with the editor's flag 4 is added.
// TolPrPnl_DeleteProviderSheet records the sheets it is asked to delete.
#include "tolprpnl/tolprpnl.h"

#include "report/temporary_data.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex g_mutex;
std::string g_calls;
std::vector<std::string> g_groups;
std::string g_file;

void record(const std::string& line) {
    std::lock_guard lock(g_mutex);
    g_calls += line + "\n";
}

}  // namespace

#define PANEL_EXPORT extern "C" __attribute__((visibility("default")))

PANEL_EXPORT uint32_t TolPrPnl_CreateProcessEdit() {
    record("Create");
    std::lock_guard lock(g_mutex);
    g_groups.clear();
    g_file.clear();
    return 7;
}
PANEL_EXPORT void TolPrPnl_AddGroupData(uint32_t edit, const char* group) {
    record("Group " + std::to_string(edit) + " " + group);
    std::lock_guard lock(g_mutex);
    for (const std::string& g : g_groups)
        if (g == group) return;
    g_groups.emplace_back(group);
}
PANEL_EXPORT void TolPrPnl_AddWorkSheetData(uint32_t edit, const char* sheet) {
    record("Sheet " + std::to_string(edit) + " " + sheet);
}
PANEL_EXPORT void TolPrPnl_SetActionName(uint32_t edit, const char* name) {
    record("Action " + std::to_string(edit) + " " + name);
}
PANEL_EXPORT void TolPrPnl_SetProcessEditTemporary(uint32_t edit, const char* path) {
    record("File " + std::to_string(edit));
    std::lock_guard lock(g_mutex);
    g_file = path;
}
PANEL_EXPORT int32_t TolPrPnl_ProcessEditDoModal(uint32_t edit) {
    record("DoModal " + std::to_string(edit));
    std::lock_guard lock(g_mutex);
    report::c_TemporaryData settings;
    settings.LoadFromFile(g_file);
    settings.SetGroupNames(g_groups, static_cast<int16_t>(g_groups.size()));
    settings.AddProviderSheet({report::kProviderFlagTemplateEditor, "Made"});
    settings.SaveToFile(g_file);
    return 1;
}
PANEL_EXPORT void TolPrPnl_DeleteProcessEdit(uint32_t edit) {
    record("Delete " + std::to_string(edit));
}
PANEL_EXPORT uint8_t TolPrPnl_DeleteProviderSheet(const char* sheet) {
    record(std::string("DeleteSheet ") + sheet);
    return 1;
}
// The report action's wait for a program pumps the caller's messages through this.
PANEL_EXPORT int32_t CheckMessagePump() { return 0; }
PANEL_EXPORT const char* TestSettings_Calls() {
    std::lock_guard lock(g_mutex);
    static std::string copy;
    copy = g_calls;
    return copy.c_str();
}
PANEL_EXPORT void TestSettings_Reset() {
    std::lock_guard lock(g_mutex);
    g_calls.clear();
}
