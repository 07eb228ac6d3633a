// TolPrPnl's node file fetches, bound by name.
#include "report/node_file_fetch.h"

#include "report/panel_library.h"
#include "report/report_error.h"

namespace report {

// Calls the panel library's exported functions, each looked up by name at the moment of the call.
// Every fetch goes through bind, which gets the module from LoadPanelLibrary and turns a missing
// library or a missing export into a ReportError, so the wrappers only cast the address to the
// right signature and forward their arguments. The number they return is the library's own result,
// passed on untested.
void* PanelFileFetch::bind(const char* name) {
    if (!LoadPanelLibrary(m_module))
        throw ReportError(kPanelLoadCode, std::string(kPanelLibraryFile) + " cannot be loaded");
    void* function = platform::GetProcAddress(m_module, name);
    if (function == nullptr)
        throw ReportError(kErrEntryPointMissing, std::string("Can't find DLL entry point ") +
                                                     name + " in " + kPanelLibraryFile);
    return function;
}

int32_t PanelFileFetch::ReadFile(const std::string& node, int32_t kind, char* path,
                                 int32_t number) {
    using Fn = int32_t (*)(const char*, int32_t, char*, int32_t);
    return reinterpret_cast<Fn>(bind("easy_ReadFile"))(node.c_str(), kind, path, number);
}

int32_t PanelFileFetch::ReadFinalFile(const std::string& node, int32_t kind, char* path) {
    using Fn = int32_t (*)(const char*, int32_t, char*);
    return reinterpret_cast<Fn>(bind("easy_ReadFinalFile"))(node.c_str(), kind, path);
}

int32_t PanelFileFetch::ReadBackupData(const std::string& node, int32_t kind, char* path) {
    using Fn = int32_t (*)(const char*, int32_t, char*);
    return reinterpret_cast<Fn>(bind("easy_ReadBackupData"))(node.c_str(), kind, path);
}

int32_t PanelFileFetch::CaptureScreen(const std::string& node, char* path) {
    using Fn = int32_t (*)(const char*, char*);
    // The name is looked up letter for letter, so tidying its spelling would ask for another
    // export.
    return reinterpret_cast<Fn>(bind("easy_CaptuerScreen"))(node.c_str(), path);
}

}  // namespace report
