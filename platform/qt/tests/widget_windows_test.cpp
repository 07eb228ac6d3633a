// The handle -> widget table: registration rules, entries that go with their widget, windows made
// for widgets, and the window calls (enable, title, restore, top-most) reaching the widget.
#include "platform_qt_widgets/widget_windows.h"

#include "platform/window_title.h"

#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QWidget>

#include <memory>

using namespace platform;

namespace {

// Checks the handle table and the window calls against real platform windows and real widgets.
// Some tests make the window themselves and register a widget for it, so they must also destroy
// the window; others use createWidgetWindow, where the widget's end destroys it. Lookups are
// repeated after unregistering or destroying, to show that nothing stale is returned.
class WidgetWindowsTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        // This override hides the base version, so the base set-up runs only because it is called
        // here.
        SystemHomeTest::SetUp();
        testing_support::offscreenApplication();
    }
};

TEST_F(WidgetWindowsTest, RegistrationMapsBothWaysAndRefusesATakenHandle) {
    QWidget first;
    QWidget second;
    const HWND hwnd = CreateWindow(0, DefWindowProc);
    ASSERT_NE(hwnd, 0u);

    EXPECT_FALSE(qt::registerWidgetWindow(0, &first));
    EXPECT_FALSE(qt::registerWidgetWindow(hwnd, nullptr));
    ASSERT_TRUE(qt::registerWidgetWindow(hwnd, &first));
    EXPECT_TRUE(qt::registerWidgetWindow(hwnd, &first)) << "the same pair again is fine";
    EXPECT_FALSE(qt::registerWidgetWindow(hwnd, &second)) << "a living widget keeps its handle";
    EXPECT_EQ(qt::widgetOfWindow(hwnd), &first);
    EXPECT_EQ(qt::windowOfWidget(&first), hwnd);
    EXPECT_EQ(qt::windowOfWidget(&second), 0u);

    // Unregistering removes the table entry but not the platform window, which is why the same
    // handle can be registered for the second widget.
    qt::unregisterWidgetWindow(hwnd);
    EXPECT_EQ(qt::widgetOfWindow(hwnd), nullptr);
    EXPECT_TRUE(qt::registerWidgetWindow(hwnd, &second)) << "a freed handle can be given again";
    EXPECT_EQ(qt::widgetOfWindow(hwnd), &second);
    qt::unregisterWidgetWindow(hwnd);
    DestroyWindow(hwnd);
}

TEST_F(WidgetWindowsTest, EntryGoesWhenTheWidgetIsDestroyed) {
    const HWND hwnd = CreateWindow(0, DefWindowProc);
    auto combo = std::make_unique<QComboBox>();
    ASSERT_TRUE(qt::registerWidgetWindow(hwnd, combo.get()));
    combo.reset();
    EXPECT_EQ(qt::widgetOfWindow(hwnd), nullptr);
    // FALSE_VALUE here means that no widget was found; the same value for a living widget means it
    // was enabled before the call.
    EXPECT_EQ(qt::EnableWindow(hwnd, FALSE_VALUE), FALSE_VALUE);
    EXPECT_EQ(qt::windowText(hwnd), "");

    QWidget other;
    // The window outlived the combo box, as it was made separately, so its handle can take a new
    // widget.
    EXPECT_TRUE(qt::registerWidgetWindow(hwnd, &other));
    qt::unregisterWidgetWindow(hwnd);
    DestroyWindow(hwnd);
}

TEST_F(WidgetWindowsTest, WindowMadeForAWidgetAnswersMessagesAndEndsWithIt) {
    auto widget = std::make_unique<QWidget>();
    UINT seen = 0;
    const HWND hwnd =
        qt::createWidgetWindow(widget.get(), [&](HWND, UINT message, WPARAM w, LPARAM) {
            // The message sent below carries 9 in wParam and is answered with 5, so both
            // directions through the procedure are checked.
            if (message == WM_USER) seen = w;
            return LRESULT{message == WM_USER ? 5 : 0};
        });
    ASSERT_NE(hwnd, 0u);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(qt::widgetOfWindow(hwnd), widget.get());
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 9, 0), 5);
    EXPECT_EQ(seen, 9u);

    // Destroying the widget sets off both destroyed() hooks: one removes the table entry, the
    // other destroys the window.
    widget.reset();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(qt::widgetOfWindow(hwnd), nullptr);
    EXPECT_EQ(qt::createWidgetWindow(nullptr), 0u);
}

TEST_F(WidgetWindowsTest, WindowCallsReachTheWidget) {
    QWidget frame;
    frame.resize(200, 100);
    // No procedure is given, so the window gets DefWindowProc.
    const HWND hwnd = qt::createWidgetWindow(&frame);
    ASSERT_NE(hwnd, 0u);

    EXPECT_EQ(qt::EnableWindow(hwnd, FALSE_VALUE), FALSE_VALUE) << "was enabled";
    EXPECT_FALSE(frame.isEnabled());
    EXPECT_EQ(qt::IsWindowEnabled(hwnd), FALSE_VALUE);
    EXPECT_EQ(qt::EnableWindow(hwnd, TRUE_VALUE), TRUE_VALUE) << "was disabled";
    EXPECT_TRUE(frame.isEnabled());

    // The text goes beyond ASCII to check the UTF-8 conversion both into the widget's title and
    // back.
    EXPECT_EQ(qt::SetWindowText(hwnd, "Trend 表示"), TRUE_VALUE);
    EXPECT_EQ(frame.windowTitle(), QString::fromUtf8("Trend 表示"));
    EXPECT_EQ(qt::windowText(hwnd), "Trend 表示");
    EXPECT_EQ(GetWindowText(hwnd), "Trend 表示") << "other processes read it from the window";

    frame.showMinimized();
    EXPECT_EQ(qt::ShowWindowRestored(hwnd), TRUE_VALUE);
    EXPECT_TRUE(frame.isVisible());
    EXPECT_FALSE(frame.isMinimized());

    // The frame is visible at this point, so the flag change has to go through hiding and showing
    // it again.
    EXPECT_EQ(qt::SetWindowTopmost(hwnd, TRUE_VALUE), TRUE_VALUE);
    EXPECT_EQ(qt::IsWindowTopmost(hwnd), TRUE_VALUE);
    EXPECT_TRUE(frame.isVisible()) << "a shown window stays shown";
    EXPECT_EQ(qt::SetWindowTopmost(hwnd, FALSE_VALUE), TRUE_VALUE);
    EXPECT_EQ(qt::IsWindowTopmost(hwnd), FALSE_VALUE);
    EXPECT_TRUE(frame.isVisible());

    // A valid window without a widget: the calls below fail because the table has no entry, not
    // because the handle is bad.
    const HWND unknown = CreateWindow(0, DefWindowProc);
    EXPECT_EQ(qt::ShowWindowRestored(unknown), FALSE_VALUE);
    EXPECT_EQ(qt::SetWindowTopmost(unknown, TRUE_VALUE), FALSE_VALUE);
    EXPECT_EQ(qt::SetWindowText(unknown, "x"), FALSE_VALUE);
    DestroyWindow(unknown);
}

}  // namespace
