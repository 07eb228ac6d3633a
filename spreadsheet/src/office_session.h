// A connection to one office process of our own: start, UNO bridge, the desktop, the watchdog
// that ends a hung office, and the notice that the office went away.
#pragma once

#include "office_process.h"

#include "spreadsheet/export.h"

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/script/provider/XScript.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace spreadsheet {

namespace css = ::com::sun::star;

// The session is gone (the office ended or was never reached); thrown inside the library only.
struct OfficeGone {
    std::string message;
};

class CORVANE_SPREADSHEET_EXPORT OfficeSession {
public:
    // Starts an office (headless unless `visible` and a display exists) with its own profile
    // under platform::runDir() and connects to it. Null with `error` set on failure.
    static std::shared_ptr<OfficeSession> start(bool visible, std::string& error);

    ~OfficeSession();

    // False once the bridge was disposed or the process ended.
    bool alive();

    // Waits up to `timeout` for the office to be seen gone; true when it is.
    bool waitGone(std::chrono::milliseconds timeout);

    // Throws OfficeGone when the office is no longer there.
    void requireAlive();

    // Asks the office to end and waits for it; kills it when it does not end in time.
    void quit();

    // Kills the office process (tests use it to play a crash).
    void killForTest();

    bool headless() const { return m_headless; }
    pid_t officePid() { return m_process.officePid(); }

    const css::uno::Reference<css::uno::XComponentContext>& context() const { return m_context; }
    const css::uno::Reference<css::frame::XDesktop2>& desktop() const { return m_desktop; }

    // Arms the watchdog for one call into the office: when the call has not returned after
    // `timeout`, the office is killed, which ends the blocked call with an error. Nests.
    class Watch {
    public:
        Watch(OfficeSession& session, std::chrono::milliseconds timeout);
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

    private:
        OfficeSession& m_session;
        bool m_outer;
    };

    void markDisposed() { m_disposed = true; }

    // The office's sheet import function (see sheet_import.h) and its cell search (cellAtPoint in
    // model_impl.h), each set up on first use.
    css::uno::Reference<css::script::provider::XScript> sheetImporter;
    css::uno::Reference<css::script::provider::XScript> cellFinder;

private:
    OfficeSession() = default;
    bool connect(const std::string& pipeName, std::chrono::milliseconds timeout,
                 std::string& error);
    void watchdogLoop();

    OfficeProcess m_process;
    bool m_headless = true;
    std::atomic<bool> m_disposed{false};
    css::uno::Reference<css::uno::XComponentContext> m_context;
    css::uno::Reference<css::frame::XDesktop2> m_desktop;
    css::uno::Reference<css::lang::XComponent> m_bridge;
    css::uno::Reference<css::uno::XInterface> m_listener;  // keeps the bridge listener alive
    std::function<void()> m_detachListener;

    std::mutex m_watchMutex;
    std::condition_variable m_watchCv;
    int m_watchDepth = 0;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_stopWatchdog = false;
    bool m_killedByWatchdog = false;
    std::thread m_watchdog;
};

// The default time-out of one call into the office; loading, saving and printing get more.
constexpr std::chrono::milliseconds kCallTimeout{60000};

}  // namespace spreadsheet
