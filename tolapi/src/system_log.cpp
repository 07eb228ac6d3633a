// The process-wide system log object and the plain functions over it, all under one lock.
#include "tolapi/system_log.h"

#include "tolapi/environment.h"

#include "library_exit.h"

#include <memory>
#include <mutex>

namespace tolapi {

namespace {

// Builds one log on demand and shares it across the process, with the pointer guarded by one lock.
// Both output functions run initLocked first, so they work without a prior LogSystemInit, and
// after LogSystemTem the next output builds a new log. GetLogSystemCtrl doesn't build one: it
// returns null until then, and its pointer dies with LogSystemTem.
std::recursive_mutex& logMutex() {
    static std::recursive_mutex* mutex = new std::recursive_mutex;  // outlives static destruction
    return *mutex;
}

std::unique_ptr<CSystemLog>& processLog() {
    static std::unique_ptr<CSystemLog>* log = new std::unique_ptr<CSystemLog>;
    return *log;
}

void initLocked(CEnvironment* environment, const char* name) {
    // The first caller's settings win; later environments and names are ignored while a log
    // exists.
    if (processLog() != nullptr) return;
    std::unique_ptr<CEnvironment> own;
    if (environment == nullptr) {
        own = std::make_unique<CEnvironment>();
        environment = own.get();
    }
    int lines = 0, characters = 0;
    bool save = false;
    platform::BYTE level = 0;
    std::string file;
    environment->GetLogParameter(lines, characters, save, level, file);
    auto log = std::make_unique<CSystemLog>(file);
    log->LinkCommon(lines, characters, save, level, name);
    ensureLibraryExitHook();
    // Stored last, so an exception in an earlier step leaves no half-built log and the next call
    // starts over.
    processLog() = std::move(log);
}

}  // namespace

void LogSystemInit(CEnvironment* environment, const char* name) {
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    initLocked(environment, name);
}

void OutputLog(platform::BYTE kind, const char* text, const char* more) {
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    initLocked(nullptr, nullptr);
    processLog()->RegistLog(kind, text, more);
}

void OutputLogClear() {
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    initLocked(nullptr, nullptr);
    processLog()->Clear();
}

void LogSystemTem() {
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    processLog().reset();
}

CLog* GetLogSystemCtrl() {
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    return processLog().get();
}

}  // namespace tolapi
