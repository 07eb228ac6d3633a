// The node file fetches of "TolPrPnl.dll" (easy_ReadFile, easy_ReadFinalFile, easy_ReadBackupData,
// easy_CaptuerScreen), bound by name from the panel library the action loaded (loaded here when
// the action has not yet).
#pragma once

#include "report/area_book.h"

#include "platform/dynamic_library.h"

namespace report {

class PanelFileFetch : public INodeFileFetch {
public:
    // `module` is the action's own handle of the panel library; it outlives this object.
    explicit PanelFileFetch(platform::HMODULE& module) : m_module(module) {}

    int32_t ReadFile(const std::string& node, int32_t kind, char* path, int32_t number) override;
    int32_t ReadFinalFile(const std::string& node, int32_t kind, char* path) override;
    int32_t ReadBackupData(const std::string& node, int32_t kind, char* path) override;
    int32_t CaptureScreen(const std::string& node, char* path) override;

private:
    void* bind(const char* name);

    platform::HMODULE& m_module;
};

}  // namespace report
