// The engine status file: the open databases with their polling state, so the next start of the
// engine reopens them and resumes polling (doc/formats/engine-status-file.md). SaveEngineStatus
// and LoadEngineStatus are what any status window uses; CEngineStatusKeeper is the engine's own
// window-less keeper when the server makes no status window.
#pragma once

#include "dbengine/engine_interface.h"
#include "dbengine/export.h"

#include <string>

namespace dbengine {

inline constexpr char kEngineStatusSignature[] = "Tollan_DataBase";

// Writes every open database of `engine` (in its order) with its state; an empty path does
// nothing (0). The archive's first error, or 0. The file is replaced whole.
CORVANE_DBENGINE_EXPORT DWORD SaveEngineStatus(const std::string& path, CDataBaseEngine& engine);
// Reopens each listed database through slot 2 (mode 1, message 1224, `window`) and restarts
// continuous polling (slot 11, no completion) of those saved polling or sampling; entries that
// do not open are skipped. An empty path does nothing (0); else the archive's first error or 0.
CORVANE_DBENGINE_EXPORT DWORD LoadEngineStatus(const std::string& path, CDataBaseEngineAPI& engine,
                                               HWND window);

// The engine's status keeper without a window: it keeps the status file only.
class CORVANE_DBENGINE_EXPORT CEngineStatusKeeper : public IDBStatusWindow {
public:
    explicit CEngineStatusKeeper(CDataBaseEngine* engine) : m_engine(engine) {}
    HWND GetWindowHandle() override { return 0; }
    IDBCtrlBlock* GetCompletion() override { return nullptr; }
    void SetStatusPath(const std::string& path) override { m_path = path; }
    void SetWriting(bool on) override { m_writing = on; }
    bool IsWriting() const override { return m_writing; }
    DWORD LoadStatus(const char* path) override;
    DWORD SaveStatus(const char* path, bool force) override;
    void Display() override {}
    void DestroyWindow() override {}

private:
    CDataBaseEngine* m_engine;
    std::string m_path;
    bool m_writing = false;
};

}  // namespace dbengine
