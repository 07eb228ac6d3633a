// What the program around the server gives the database engine that the server library itself
// does not have: the engine's windows (Qt, on the main thread) and TolEasy's view-control lock.
#pragma once

#include <functional>
#include <string>

namespace dbengine {
class CDataBaseEngineAPI;
class IDBStatusWindow;
}  // namespace dbengine

namespace outside::tollan {

struct EngineHooks {
    // Makes the engine's status window; called on the serving (main) thread while the engine is
    // created, with the engine library's dlopen handle (the window binds the engine's helpers
    // from it). Empty or null: the engine keeps its status file without a window.
    std::function<dbengine::IDBStatusWindow*(dbengine::CDataBaseEngineAPI*, void* library)>
        statusWindow;
    // Shows a warning box with the text; called on the serving (main) thread. Empty: the text
    // only goes to the log.
    std::function<void(const std::string&)> warningBox;
    // True while a view holds TolEasy's view-control lock. Empty: the engine library's own
    // reading of the lock.
    std::function<bool()> viewControlLocked;
};

}  // namespace outside::tollan
