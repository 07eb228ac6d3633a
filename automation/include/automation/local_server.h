// The server side of an out-of-process class: a running program offers its single-instance class
// object on a Unix socket in runDir() (mode 0600, folder 0700, peers of other users refused).
// Calls are served on the thread that calls serve(), one at a time, so objects see one thread.
#pragma once

#include "automation/dispatch_ptr.h"
#include "automation/export.h"
#include "automation/result_codes.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace automation {

class CORVANE_AUTOMATION_EXPORT LocalServer {
public:
    using Factory = std::function<DispatchPtr()>;

    LocalServer();
    ~LocalServer();  // closes every connection (releasing their objects) and removes the socket
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    // Offers `progId`: each client's create request gets a new object from `factory`.
    // CO_E_OBJISREG when another process offers it already; E_FAIL when the socket cannot be made.
    HRESULT start(const std::string& progId, Factory factory);

    // Makes createObject of this ProgID, called on the calling thread (the one that serves), give
    // the factory's object directly: the program's own code (a module it loaded) would otherwise
    // wait on its own socket for the thread that is waiting. Other threads still connect. Ends
    // with the server.
    void offerInProcess();

    // One descriptor for an event loop (a QSocketNotifier or a poll loop): readable whenever a new
    // client or a call waits; then call serve(0ms). -1 before start().
    int eventFd() const;

    // Accepts and serves whatever arrives within `timeout`, then returns. A client that sends a
    // malformed or truncated frame is disconnected; the server goes on.
    void serve(std::chrono::milliseconds timeout);

    // Serves until the last client has gone after at least one came, or no client came within
    // `firstClientTimeout`: the life of a program started for automation.
    void runUntilUnused(std::chrono::milliseconds firstClientTimeout);

    size_t connectionCount() const;
    size_t objectCount() const;  // objects that clients hold, over all connections

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// What a server program's command line asked for.
enum class ServerStart {
    Normal,        // no automation switch
    Automation,    // "/Automation" or "/Embedding": serve, show nothing
    Registered,    // "/regserver" done: end the program
    Unregistered,  // "/unregserver" done: end the program
    Failed,        // registration failed: end the program with an error
};

// Reads the switches (case-insensitive, "/" or "-") and does the registration ones, registering
// `progId` under `clsid` with this program's own path.
CORVANE_AUTOMATION_EXPORT ServerStart handleServerCommandLine(int argc, const char* const* argv,
                                                              const std::string& progId,
                                                              const std::string& clsid);

}  // namespace automation
