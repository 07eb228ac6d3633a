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
    // created. Empty: the engine keeps its status file without a window.
    std::function<dbengine::IDBStatusWindow*(dbengine::CDataBaseEngineAPI*)> statusWindow;
    // Shows a warning box with the text; called on the serving (main) thread. Empty: the text
    // only goes to the log.
    std::function<void(const std::string&)> warningBox;
    // True while a view holds TolEasy's view-control lock. Empty: never held.
    std::function<bool()> viewControlLocked;
};

}  // namespace outside::tollan
