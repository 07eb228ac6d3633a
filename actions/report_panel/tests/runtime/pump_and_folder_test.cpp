// CheckMessagePump and TolPrPnl_SelectFolder from the installed library, in a process with an
// offscreen Qt application: the pump dispatches the thread's messages and Qt's events; the
// chooser preselects the buffer's folder without its trailing blanks, hands back the chosen
// folder, and leaves the buffer alone on Cancel or for a path longer than 259 bytes.
#include "installed_library.h"

#include "platform/window.h"

#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QTimer>

#include <cstring>

using report_panel_test::InstalledLibrary;

namespace {

using PumpFn = int32_t (*)();
using SelectFn = uint8_t (*)(uint32_t, const char*, char*);

class PumpAndFolderTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        testing_support::offscreenApplication();
    }
};

TEST_F(PumpAndFolderTest, PumpDispatchesPostedMessagesAndQtEventsAndAnEmptyQueueReturnsZero) {
    InstalledLibrary lib;
    ASSERT_TRUE(lib.loaded());
    auto pump = lib.bind<PumpFn>("CheckMessagePump");
    ASSERT_NE(pump, nullptr);
    EXPECT_EQ(pump(), 0);
    int seen = 0;
    const platform::HWND window = platform::CreateWindow(
        0, [&](platform::HWND, platform::UINT message, platform::WPARAM, platform::LPARAM) {
            if (message == platform::WM_USER + 7) ++seen;
            return platform::LRESULT{0};
        });
    ASSERT_NE(window, 0u);
    platform::PostMessage(window, platform::WM_USER + 7, 0, 0);
    platform::PostMessage(window, platform::WM_USER + 7, 0, 0);
    bool qtEventRan = false;
    QTimer::singleShot(0, [&] { qtEventRan = true; });
    EXPECT_EQ(pump(), 0);
    EXPECT_EQ(seen, 2);
    EXPECT_TRUE(qtEventRan);
    platform::DestroyWindow(window);
}

TEST_F(PumpAndFolderTest, ChooserPreselectsTheFolderWithoutBlanksAndHandsBackTheChoice) {
    InstalledLibrary lib;
    auto select = lib.bind<SelectFn>("TolPrPnl_SelectFolder");
    ASSERT_NE(select, nullptr);
    const std::filesystem::path start = home() / "start here";
    const std::filesystem::path other = home() / "other";
    std::filesystem::create_directories(start);
    std::filesystem::create_directories(other);
    char buffer[260] = {};
    std::snprintf(buffer, sizeof buffer, "%s   ", start.c_str());
    QString preselected;
    testing_support::onNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        preselected = dialog->directory().absolutePath();
        dialog->setDirectory(QString::fromStdString(other.string()));
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(select(0, "Output folder", buffer), 1);
    EXPECT_EQ(preselected.toStdString(), start.string());
    EXPECT_EQ(std::string(buffer), other.string());

    std::snprintf(buffer, sizeof buffer, "%s", start.c_str());
    testing_support::onNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(select(0, "Output folder", buffer), 0);
    EXPECT_EQ(std::string(buffer), start.string());

    // A chosen folder whose path does not fit 259 bytes is not handed back.
    std::filesystem::path deep = home();
    while (deep.string().size() <= 259) deep /= std::string(60, 'd');
    std::filesystem::create_directories(deep);
    testing_support::onNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        dialog->setDirectory(QString::fromStdString(deep.string()));
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(select(0, "Output folder", buffer), 0);
    EXPECT_EQ(std::string(buffer), start.string());
}

}  // namespace
