// The plant of the monitor's form tests.
#include "plant_fixture.h"

#include "plant_install.h"

#include "watchpane/create_watch_pane.h"
#include "watchpane/input_data_dlg.h"

#include "toleasy/toleasy.h"

#include "tolapi/published_tables.h"

#include "platform_qt_widgets/widget_windows.h"
#include "platform/system_home.h"
#include "platform/window.h"

#include "testing_qt/offscreen_widgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <fstream>

namespace watchpane_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
// Name, address and type must agree with the CNodeProperty that SetUp registers, or the client
// would ask for a node that this plant does not serve.
constexpr const char* kPlant =
    "[node PRESS1]\n"
    "address = 192.168.10.11\n"
    "port = 0\n"
    "type = 16\n"
    "generator = D100 counter start=0 step=1 period-ms=100\n";
}  // namespace

// The steps depend on one another: the plant file is written before it is installed and served,
// and the client starts before it can register the node. A failed assertion leaves the later
// members null, and googletest still runs TearDown, which has to cope with that.
void PlantTest::SetUp() {
    SystemHomeTest::SetUp();
    testing_support::offscreenApplication();
    m_pump = std::make_unique<platform::qt::QtMessagePump>();
    ASSERT_TRUE(m_pump->isValid());
    m_plant = home() / "monitor.plant";
    m_portMap = platform::runDir() / "monitor-ports.map";
    std::ofstream(m_plant) << kPlant;
    std::string error;
    ASSERT_EQ(demo::installSystem(demo::imageSetupProgram(WATCHPANE_BIN_DIR), error), 0) << error;
    demo::InstallSources sources;
    sources.plantFile = m_plant;
    sources.portMap = m_portMap;
    ASSERT_EQ(demo::installPlant(sources, error), 0) << error;
    startNodes();
    m_client = std::make_unique<demo::DemoClient>();
    ASSERT_EQ(m_client->start(), 0);
    tolapi::CNodeProperty node{};
    node.Size = tolapi::kNodePropertyFullSize;
    // The first octet is in the highest byte: C0 is 192, A8 is 168, 0A is 10 and 0B is 11. The
    // number is written as is, with no htonl.
    node.IPAdr = 0xC0A80A0B;  // 192.168.10.11
    node.PLCType = 16;
    std::snprintf(node.NodeName, sizeof node.NodeName, "PRESS1");
    ASSERT_EQ(m_client->AddNodeProperty(&node), 0);
    m_ownerWidget = std::make_unique<QWidget>();
    // The callback captures this and appends to m_ownerMessages, so the window must go before the
    // fixture does; TearDown sees to that by resetting the widget. The LPARAM is not recorded.
    m_ownerWindow = platform::qt::createWidgetWindow(
        m_ownerWidget.get(), [this](platform::HWND, platform::UINT message,
                                    platform::WPARAM wParam, platform::LPARAM) {
            m_ownerMessages.push_back({message, wParam});
            return platform::LRESULT{0};
        });
    ASSERT_NE(m_ownerWindow, 0u);
}

// Undoes SetUp roughly in reverse: clients and server first, then the nodes, then the Qt objects,
// and the base class last.
void PlantTest::TearDown() {
    EasyTerm();  // TolEasy's client handle belongs to this test's server
    if (m_client) {
        std::string error;
        // The server is stopped through the client, so this comes before the reset; a status of 0
        // skips the stop.
        if (m_client->GetServerStatus(0) != 0) {
            EXPECT_EQ(m_client->stopServer(20s, error), 0) << error;
        }
        m_client.reset();
    }
    m_nodes.stop();
    // Forms closed by the tests go with deleteLater.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_ownerWidget.reset();  // its platform window goes with it
    m_pump.reset();
    // The environment belongs to the process, so a language set by one test would carry over into
    // the next.
    unsetenv("CORVANE_LANGUAGE");
    SystemHomeTest::TearDown();
}

// Also serves to restart the nodes after stopNodes, with the same plant and port map paths. A
// failed assertion returns from this function and not from its caller.
void PlantTest::startNodes() {
    std::string error;
    ASSERT_EQ(m_nodes.start(fs::path(WATCHPANE_BIN_DIR) / "corvane-nodes", m_plant,
                            WATCHPANE_TABLES_DIR, m_portMap, 20s, error),
              0)
        << error;
}

void PlantTest::stopNodes() {
    m_nodes.stop();
}

// A null result has already recorded a test failure, so callers need only stop using the pane.
watchpane::CWatchPane* PlantTest::openMonitor(const char* text, platform::WORD kind,
                                              platform::DWORD pollingTime,
                                              watchpane::SYMBOL_TYPE type) {
    watchpane::CWatchPane* pane =
        CreateWatchPane(m_ownerWindow, m_client.get(), text, kind, watchpane::WM_MONITOR_CLOSED, type,
                        pollingTime, 0, 5);
    EXPECT_NE(pane, nullptr);
    if (pane == nullptr) return nullptr;
    if (!pane->Init()) {
        ADD_FAILURE() << "Init failed";
        // The pane is ended here because the caller gets null and could not do it.
        pane->Destroyed();
        return nullptr;
    }
    return pane;
}

// Gives null for a null pane, and also when the pane's site is not a PaneForm.
watchpane::PaneForm* PlantTest::formOf(watchpane::CWatchPane* pane) const {
    return pane != nullptr ? dynamic_cast<watchpane::PaneForm*>(pane->Site()) : nullptr;
}

// Takes the pointer by reference and clears it after the click, so the test keeps no pointer to a
// closed monitor and a second call does nothing. If the form is not found, the pointer stays as it
// was.
void PlantTest::closeMonitor(watchpane::CWatchPane*& pane) {
    if (pane == nullptr) return;
    watchpane::PaneForm* form = formOf(pane);
    ASSERT_NE(form, nullptr);
    QTest::mouseClick(form->findChild<QWidget*>("2"), Qt::LeftButton);
    pane = nullptr;
}

// Qt handles events between checks of the condition, so timers and posted messages keep working; a
// plain sleep would stall them. The result is false when the time runs out first.
bool PlantTest::waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return QTest::qWaitFor(done, static_cast<int>(timeout.count()));
}

// Goes through TolEasy's own client handle, the one TearDown ends with EasyTerm, and not through
// m_client.
int PlantTest::write(const char* device, const void* data, platform::WORD count,
                     platform::WORD kind) {
    return WriteDevice("PRESS1", device, data, count, kind);
}

// Resolves a name such as PRESS1!D100, then reads it through m_client, so a value sent by write is
// checked over a different handle. A nonzero code from the resolve returns early and leaves value
// untouched.
int PlantTest::readWord(const char* device, uint16_t& value) {
    demo::DemoDevice d;
    if (int code = m_client->resolve(std::string("PRESS1!") + device, 0, d)) return code;
    return m_client->readWord(d, value);
}

}  // namespace watchpane_test
