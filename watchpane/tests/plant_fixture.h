// A plant for the monitor's form tests: the node program serving one node (PRESS1, a UC-16 with
// a counter on D100), TOLLAN.EXE started by a client handle as every client starts it, an
// offscreen Qt application with the platform message pump, and an owner window that records the
// messages it gets. Monitors are made as the editor makes them: CreateWatchPane, then Init.
#pragma once

#include "demo_client.h"
#include "node_program.h"

#include "watchpane/pane_form.h"
#include "watchpane/watch_pane.h"

#include "platform_qt/qt_message_pump.h"

#include "testing/system_home.h"

#include <QWidget>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace watchpane_test {

struct OwnerMessage {
    platform::UINT message;
    platform::WPARAM wParam;
};

class PlantTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A monitor on `text` made and initialised as the editor does it; null (with a failure)
    // when Init fails.
    watchpane::CWatchPane* openMonitor(const char* text, platform::WORD kind,
                                       platform::DWORD pollingTime = 100,
                                       watchpane::SYMBOL_TYPE type = watchpane::SYMBOL_DEVICE);
    watchpane::PaneForm* formOf(watchpane::CWatchPane* pane) const;
    // Closes a monitor that the test did not close (Exit, as the user would).
    void closeMonitor(watchpane::CWatchPane*& pane);
    // Runs Qt and platform events until `done` or `timeout`.
    bool waitFor(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // Ends and restarts the node program (its ports change; the server finds them again).
    void stopNodes();
    void startNodes();
    // Writes through TolEasy, as the monitor does: 0 or the code.
    int write(const char* device, const void* data, platform::WORD count, platform::WORD kind);
    // One 16-bit device read back through the server.
    int readWord(const char* device, uint16_t& value);

    std::filesystem::path m_plant;
    std::filesystem::path m_portMap;
    demo::NodeProgram m_nodes;
    std::unique_ptr<demo::DemoClient> m_client;
    std::unique_ptr<platform::qt::QtMessagePump> m_pump;
    // The owner: a widget with a platform window, as the editor's frame is.
    std::unique_ptr<QWidget> m_ownerWidget;
    platform::HWND m_ownerWindow = 0;
    std::vector<OwnerMessage> m_ownerMessages;
};

}  // namespace watchpane_test
