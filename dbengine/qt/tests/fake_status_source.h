// A stand-in of the engine for the windows' tests: databases by access with their information
// blocks, the commands the window gave, in order, and the refusals the engine answers them with.
#pragma once

#include "dbengine_qt/status_models.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace dbengine_qt {

class FakeStatusSource : public StatusSource {
public:
    std::map<void*, dbengine::SDBInfo> databases;
    std::vector<std::string> calls;
    bool locked = false;

    dbengine::SDBInfo& add(void* access, const char* basePath, DWORD accesses, DWORD state,
                           DWORD scanTime, DWORD overruns) {
        dbengine::SDBInfo& info = databases[access];
        info = dbengine::SDBInfo{};
        info.size = sizeof info;
        info.accessCount = accesses;
        info.pollingState = state;
        info.scanTime = scanTime;
        info.overrunCount = overruns;
        std::snprintf(info.basePath, sizeof info.basePath, "%s", basePath);
        return info;
    }
    bool info(void* access, dbengine::SDBInfo& out) override {
        auto it = databases.find(access);
        if (it == databases.end()) return false;
        out = it->second;
        return true;
    }
    DWORD openDatabase(const std::string& path) override {
        calls.push_back("open " + path);
        return 0;
    }
    DWORD closeDatabase(void*) override { return command("close"); }
    DWORD startPolling(void*) override { return command("start"); }
    DWORD stopPolling(void*) override { return command("stop"); }
    bool viewControlLocked() override { return locked; }
    DWORD editSettings(void*) override { return command("property"); }

    // What the engine answers a command ("close", "start", "stop", "property"); 0 when absent.
    std::map<std::string, DWORD> refusals;

private:
    DWORD command(const std::string& name) {
        calls.push_back(name);
        auto it = refusals.find(name);
        return it == refusals.end() ? 0 : it->second;
    }
};

}  // namespace dbengine_qt
