// Starting, connecting to and watching one office process.
#include "office_session.h"

#include "uno_util.h"

#include "platform/system_home.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XEventListener.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/implbase1.hxx>
#include <rtl/bootstrap.hxx>

#include <atomic>
#include <csignal>
#include <mutex>
#include <cstdlib>

#include <unistd.h>

using namespace ::com::sun::star;
using ::com::sun::star::uno::Reference;
using ::com::sun::star::uno::UNO_QUERY_THROW;

namespace spreadsheet {
namespace {

// The client side of UNO: one local component context per process, made on first use.
Reference<uno::XComponentContext> localContext(std::string& error) {
    static std::mutex mutex;
    static Reference<uno::XComponentContext> context;
    std::lock_guard lock(mutex);
    if (context.is()) return context;
    try {
        // The office's own types (sheets, drawing) besides the runtime's, for the bridge.
        rtl::Bootstrap::set("URE_MORE_TYPES",
                            "file://" CORVANE_LIBREOFFICE_PROGRAM_DIR "/types/offapi.rdb");
        context = cppu::defaultBootstrap_InitialComponentContext(
            "file://" CORVANE_LIBREOFFICE_PROGRAM_DIR "/unorc");
    } catch (const uno::Exception& e) {
        error = "cannot start the UNO runtime: " + toUtf8(e.Message);
    }
    return context;
}

// Notices the bridge going away: the office ended, crashed or was killed.
class BridgeListener : public cppu::WeakImplHelper1<lang::XEventListener> {
public:
    explicit BridgeListener(OfficeSession* session) : m_session(session) {}
    void SAL_CALL disposing(const lang::EventObject&) override {
        if (OfficeSession* s = m_session.load()) s->markDisposed();
    }
    void detach() { m_session = nullptr; }

private:
    std::atomic<OfficeSession*> m_session;
};

// The bridge writes to the office's pipe; a write after the office died raises SIGPIPE, whose
// default action ends the whole program. Ignored here unless the program chose a handler itself.
void ignoreBrokenPipes() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        if (sigaction(SIGPIPE, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
            current.sa_handler == SIG_DFL)
            std::signal(SIGPIPE, SIG_IGN);
    });
}

bool displayExists() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

}  // namespace

std::shared_ptr<OfficeSession> OfficeSession::start(bool visible, std::string& error) {
    Reference<uno::XComponentContext> local = localContext(error);
    if (!local.is()) return nullptr;
    ignoreBrokenPipes();
    static std::atomic<unsigned> counter{0};
    const std::string name = "office-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    std::filesystem::path runDir = platform::runDir();
    if (!platform::ensurePrivateDir(runDir)) {
        error = "cannot make " + runDir.string();
        return nullptr;
    }
    std::shared_ptr<OfficeSession> session(new OfficeSession);
    session->m_headless = !(visible && displayExists());
    // The pipe name is global to the user: make it unique by the home's run folder and our pid.
    const std::string pipe =
        "corvane" + std::to_string(std::hash<std::string>{}(runDir.string())) + "_" + name;
    if (!session->m_process.start(runDir / name, pipe, session->m_headless, error)) return nullptr;
    session->m_watchdog = std::thread([s = session.get()] { s->watchdogLoop(); });
    if (!session->connect(pipe, std::chrono::seconds(30), error)) {
        session->m_process.kill();
        return nullptr;
    }
    return session;
}

bool OfficeSession::connect(const std::string& pipeName, std::chrono::milliseconds timeout,
                            std::string& error) {
    std::string localError;
    Reference<uno::XComponentContext> local = localContext(localError);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Reference<connection::XConnector> connector = connection::Connector::create(local);
    Reference<connection::XConnection> conn;
    while (!conn.is()) {
        try {
            conn = connector->connect(toOUString("pipe,name=" + pipeName));
        } catch (const connection::NoConnectException&) {
            if (!m_process.running()) {
                error = "the office ended while starting (see " +
                        (m_process.profileDir() / "office.log").string() + ")";
                return false;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                error = "the office did not answer within the start time-out";
                return false;
            }
            // The office opens its pipe when it is ready; no event tells us, so poll briefly.
            usleep(20000);
        }
    }
    try {
        Reference<bridge::XBridgeFactory2> factory = bridge::BridgeFactory::create(local);
        Reference<bridge::XBridge> bridge = factory->createBridge("", "urp", conn, nullptr);
        m_bridge.set(bridge, UNO_QUERY_THROW);
        auto* listener = new BridgeListener(this);
        m_listener.set(static_cast<cppu::OWeakObject*>(listener), UNO_QUERY_THROW);
        m_detachListener = [listener] { listener->detach(); };
        m_bridge->addEventListener(Reference<lang::XEventListener>(listener));
        m_context.set(bridge->getInstance("StarOffice.ComponentContext"), UNO_QUERY_THROW);
        m_desktop = frame::Desktop::create(m_context);
        m_process.markConnected();
    } catch (const uno::Exception& e) {
        error = "cannot connect to the office: " + toUtf8(e.Message);
        return false;
    }
    return true;
}

OfficeSession::~OfficeSession() {
    // Quit while the watchdog still runs: a hung office is then ended instead of blocking here.
    if (alive()) quit();
    {
        std::lock_guard lock(m_watchMutex);
        m_stopWatchdog = true;
    }
    m_watchCv.notify_all();
    if (m_watchdog.joinable()) m_watchdog.join();
    sheetImporter.clear();
    cellFinder.clear();
    m_desktop.clear();
    m_context.clear();
    if (m_detachListener) m_detachListener();  // the listener may outlive this object
    if (m_bridge.is()) {
        try {
            m_bridge->dispose();
        } catch (...) {
        }
        m_bridge.clear();
    }
}

bool OfficeSession::alive() {
    if (m_disposed) return false;
    if (!m_process.running()) {
        m_disposed = true;
        return false;
    }
    return true;
}

bool OfficeSession::waitGone(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (alive()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        usleep(5000);  // the process table has no event to wait on
    }
    return true;
}

void OfficeSession::requireAlive() {
    if (!alive()) throw OfficeGone{"the spreadsheet program is no longer running"};
}

void OfficeSession::quit() {
    if (m_process.running() && !m_disposed) {
        try {
            Watch watch(*this, std::chrono::seconds(20));
            m_desktop->terminate();
        } catch (...) {
            // A dead or disposed office cannot answer; the kill below ends it anyway.
        }
    }
    if (!m_process.waitForExit(std::chrono::seconds(10))) m_process.kill();
    m_process.kill();
    m_disposed = true;
}

void OfficeSession::killForTest() {
    m_process.kill();
}

OfficeSession::Watch::Watch(OfficeSession& session, std::chrono::milliseconds timeout)
    : m_session(session) {
    std::lock_guard lock(session.m_watchMutex);
    m_outer = session.m_watchDepth++ == 0;
    if (m_outer) {
        session.m_deadline = std::chrono::steady_clock::now() + timeout;
        session.m_watchCv.notify_all();
    }
}

OfficeSession::Watch::~Watch() {
    std::lock_guard lock(m_session.m_watchMutex);
    --m_session.m_watchDepth;
    m_session.m_watchCv.notify_all();
}

void OfficeSession::watchdogLoop() {
    std::unique_lock lock(m_watchMutex);
    while (!m_stopWatchdog) {
        if (m_watchDepth == 0) {
            m_watchCv.wait(lock);
            continue;
        }
        const auto deadline = m_deadline;
        if (m_watchCv.wait_until(lock, deadline) == std::cv_status::timeout && m_watchDepth > 0 &&
            m_deadline == deadline && !m_stopWatchdog) {
            // A call has hung: ending the office makes the bridge fail the blocked call.
            m_killedByWatchdog = true;
            m_disposed = true;
            m_process.signalKill();
        }
    }
}

}  // namespace spreadsheet
