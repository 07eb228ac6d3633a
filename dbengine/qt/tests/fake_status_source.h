// A stand-in of the engine for the windows' tests: databases by access with their information
// blocks, and the commands the window gave, in order.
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
    void closeDatabase(void*) override { calls.push_back("close"); }
    void startPolling(void*) override { calls.push_back("start"); }
    void stopPolling(void*) override { calls.push_back("stop"); }
    bool viewControlLocked() override { return locked; }
    void editSettings(void*) override { calls.push_back("property"); }
};

}  // namespace dbengine_qt
