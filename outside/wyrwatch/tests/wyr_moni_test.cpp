// The status monitor against TOLLAN.EXE and the node program: a node that answers, one in the
// server's table that does not, an unknown node, the close message, and the window in English and
// Japanese.
#include "wyrwatch/wyr_moni.h"

#include "demo_client.h"
#include "node_program.h"
#include "plant_install.h"

#include "tolapi/published_tables.h"

#include "wyrwatch/wyr_moni_form.h"

#include "platform_qt/qt_message_pump.h"
#include "platform_qt_widgets/widget_windows.h"
#include "platform/system_home.h"
#include "platform/window.h"

#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The monitor only hands this number back to the owner, so the tests just compare it with what
// arrives.
constexpr platform::UINT kClosed = 9208;
constexpr platform::DWORD kPress1 = 0xC0A80A0B;  // 192.168.10.11, served by the node program
constexpr platform::DWORD kSilent = 0xC0A80A63;  // 192.168.10.99, served by nobody

// Each test gets its own installed system, node program, client and owner window. The owner window
// records every message it receives, which is how the tests see the close message.
class WyrMoniTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        testing_support::offscreenApplication();
        m_pump = std::make_unique<platform::qt::QtMessagePump>();
        ASSERT_TRUE(m_pump->isValid());
        const fs::path plant = home() / "status.plant";
        const fs::path portMap = platform::runDir() / "status-ports.map";
        // Only PRESS1 is in the plant, so the node program serves no other address. The temporary
        // stream is closed at the end of the statement, so the file is complete before it is
        // installed.
        std::ofstream(plant) << "[node PRESS1]\naddress = 192.168.10.11\nport = 0\ntype = 16\n";
        std::string error;
        ASSERT_EQ(demo::installSystem(demo::imageSetupProgram(WYRWATCH_BIN_DIR), error), 0) << error;
        demo::InstallSources sources;
        sources.plantFile = plant;
        sources.portMap = portMap;
        ASSERT_EQ(demo::installPlant(sources, error), 0) << error;
        ASSERT_EQ(m_nodes.start(fs::path(WYRWATCH_BIN_DIR) / "corvane-nodes", plant, WYRWATCH_TABLES_DIR, portMap,
                                20s, error),
                  0)
            << error;
        m_client = std::make_unique<demo::DemoClient>();
        ASSERT_EQ(m_client->start(), 0);
        addNode("PRESS1", kPress1);
        // GHOST9 is known to the server but absent from the plant: CreateWyrMoni finds its
        // address, yet no node is there to answer.
        addNode("GHOST9", kSilent);
        m_ownerWidget = std::make_unique<QWidget>();
        // The callback stores the message and its first parameter, the one that carries the
        // monitor's handle.
        m_owner = platform::qt::createWidgetWindow(
            m_ownerWidget.get(), [this](platform::HWND, platform::UINT message, platform::WPARAM wParam, platform::LPARAM) {
                m_messages.push_back({message, wParam});
                return platform::LRESULT{0};
            });
        ASSERT_NE(m_owner, 0u);
    }
    void TearDown() override {
        // Runs deletions still pending from closed forms first, because their monitors hold the
        // client and report to the owner window, both of which go below.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The client is null when SetUp stopped at an earlier assertion.
        if (m_client) {
            std::string error;
            if (m_client->GetServerStatus(0) != 0) {
                EXPECT_EQ(m_client->stopServer(20s, error), 0) << error;
            }
            m_client.reset();
        }
        m_nodes.stop();
        m_ownerWidget.reset();
        m_pump.reset();
        // The variable belongs to the whole process, so it is removed to keep one test's language
        // out of the next.
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    void addNode(const char* name, platform::DWORD ip) {
        // Zeroed first, so the fields not set below reach the server as 0.
        tolapi::CNodeProperty node{};
        node.Size = tolapi::kNodePropertyFullSize;
        node.IPAdr = ip;
        node.PLCType = 16;
        // Cuts a name that is too long and still ends it with a zero byte.
        std::snprintf(node.NodeName, sizeof node.NodeName, "%s", name);
        ASSERT_EQ(m_client->AddNodeProperty(&node), 0);
    }
    // Runs the event loop while it waits, which the polling timer, the answers and the deferred
    // deletion all need. It returns as soon as the condition holds, or false after 20 seconds.
    bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }
    QString label(QWidget* form, const char* name) {
        auto* widget = form->findChild<QLabel*>(name);
        // A missing label gives an empty string, so the comparison fails instead of the test
        // crashing.
        return widget != nullptr ? widget->text() : QString();
    }

    struct Message {
        platform::UINT message;
        platform::WPARAM wParam;
    };
    demo::NodeProgram m_nodes;
    std::unique_ptr<demo::DemoClient> m_client;
    std::unique_ptr<platform::qt::QtMessagePump> m_pump;
    std::unique_ptr<QWidget> m_ownerWidget;
    platform::HWND m_owner = 0;
    std::vector<Message> m_messages;
};

// The three ways to get null: a name missing from the server's table, an empty name and a null
// control. Nothing is created, so nothing needs closing.
TEST_F(WyrMoniTest, UnknownNodeGivesNoMonitor) {
    EXPECT_EQ(CreateWyrMoni(m_owner, m_client.get(), "NOSUCH", kClosed, 500), nullptr);
    EXPECT_EQ(CreateWyrMoni(m_owner, m_client.get(), "", kClosed, 500), nullptr);
    EXPECT_EQ(CreateWyrMoni(m_owner, nullptr, "PRESS1", kClosed, 500), nullptr);
}

TEST_F(WyrMoniTest, AnsweringNodeShownAndClosingTellsTheOwner) {
    for (const char* language : {"en", "ja"}) {
        // Set before Init, because the form takes its caption and labels once, when it is built.
        setenv("CORVANE_LANGUAGE", language, 1);
        // Emptied in each round so that the count of exactly one message below holds for each
        // language.
        m_messages.clear();
        wyrwatch::CWyrMoni* monitor = CreateWyrMoni(m_owner, m_client.get(), "PRESS1", kClosed, 200);
        ASSERT_NE(monitor, nullptr);
        EXPECT_EQ(monitor->Address(), kPress1);
        EXPECT_EQ(monitor->SamplingTime(), 200u);
        // Kept apart because the monitor is gone by the time the handle is compared with the
        // message.
        const platform::HWND handle = monitor->Handle();
        ASSERT_NE(handle, 0u);
        ASSERT_TRUE(monitor->Init());
        // QPointer turns null when the form is destroyed, which makes the deletion visible to the
        // wait further down.
        QPointer<QWidget> form = platform::qt::widgetOfWindow(handle);
        ASSERT_FALSE(form.isNull());
        EXPECT_TRUE(form->isVisible());
        // Init makes only the first request, so a count of 2 shows that the timer polls too, and
        // that the first request was finished, since Poll skips while one is open.
        ASSERT_TRUE(waitFor([&] { return monitor->Answer() == wyrwatch::NodeAnswer::Answers && monitor->Requests() >= 2; }))
            << monitor->StateText();
        EXPECT_EQ(label(form, "node"), "PRESS1");
        EXPECT_EQ(label(form, "address"), "192.168.10.11");
        EXPECT_EQ(label(form, "state").toStdString(), wyrwatch::wyrText(wyrwatch::kTextAnswers));
        // Compared with literal texts, unlike the state above, so a wrong language choice would
        // show up here.
        EXPECT_EQ(form->windowTitle().toStdString(), std::string(language) == std::string("en")
                                                         ? "Status Monitor - PRESS1"
                                                         : "ステータスモニタ - PRESS1");
        EXPECT_FALSE(testing_support::saveScreenshot(*form, std::string("wyrwatch_status_monitor_") + language).empty());

        QTest::mouseClick(form->findChild<QPushButton*>("close"), Qt::LeftButton);
        // The click only schedules the deletion, so the event loop has to run before the form is
        // gone.
        ASSERT_TRUE(waitFor([&] { return form.isNull(); }));
        // Both closeEvent and the destructor call OnClosed, yet the owner must hear of it once.
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0].message, kClosed);
        EXPECT_EQ(m_messages[0].wParam, static_cast<platform::WPARAM>(handle));
        // The monitor's destructor has destroyed the window, so the handle no longer leads to a
        // widget.
        EXPECT_EQ(platform::qt::widgetOfWindow(handle), nullptr);
    }
}

TEST_F(WyrMoniTest, NodeThatDoesNotAnswerIsShownSilent) {
    setenv("CORVANE_LANGUAGE", "en", 1);
    wyrwatch::CWyrMoni* monitor = CreateWyrMoni(m_owner, m_client.get(), "GHOST9", kClosed, 200);
    ASSERT_NE(monitor, nullptr);
    const platform::HWND handle = monitor->Handle();
    ASSERT_TRUE(monitor->Init());
    // The state starts as Waiting, so Silent appears only after a request has ended with a code
    // other than 0.
    ASSERT_TRUE(waitFor([&] { return monitor->Answer() == wyrwatch::NodeAnswer::Silent; }));
    EXPECT_NE(monitor->LastCode(), 0u);
    // The code itself is not fixed by the test; only its place in the English text is.
    EXPECT_EQ(monitor->StateText(), "No answer (" + std::to_string(monitor->LastCode()) + ")");
    // Deleted by its owner without a close: the owner still hears of it once.
    delete platform::qt::widgetOfWindow(handle);
    // No wait is needed: the delete runs the form's destructor at once, and SendMessage calls the
    // owner's callback before it returns.
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].wParam, static_cast<platform::WPARAM>(handle));
}

}  // namespace
