// The view's window through its platform handle: activation restores it, keeps it on top only
// for the call and dispatches the messages waiting for it; enabling and the title reach the frame.
#include "view_fixture.h"

#include "chartkit/tallyscope_object.h"
#include "platform/window.h"
#include "platform_qt_widgets/widget_windows.h"
#include "testing_qt/offscreen_widgets.h"

#include <gmock/gmock.h>

#include <QWidget>

using namespace tallyscope;

namespace {

// Checks the ts_ window calls against a view whose framework owns a Qt frame, comparing their
// results with the state of the widget itself. The fixture asks for a frame before a test creates
// its view, and frameOf() leads from the view's handle back to the widget. Messages posted by a
// test wait in the queue until the call under test or the test itself takes them. Each test ends
// by destroying its view.
class ViewWindowTest : public tallyscope_test::ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        // Qt needs an application object before a QWidget can be made, so this precedes the
        // creation of a view.
        testing_support::offscreenApplication();
        m_control->frame = true;
    }
    static QWidget* frameOf(STallyScope* view) {
        return platform::qt::widgetOfWindow(view->framework->GetTallyScopeHandle());
    }
};

TEST_F(ViewWindowTest, ActivatingRestoresTheFrameAndRunsItsWaitingMessages) {
    STallyScope* view = wizardView();
    ASSERT_NE(view, nullptr);
    const platform::HWND frame = view->framework->GetTallyScopeHandle();
    ASSERT_NE(frameOf(view), nullptr);
    frameOf(view)->showMinimized();
    const platform::HWND other = platform::CreateWindow(0, platform::DefWindowProc);
    // Nothing in the test dispatches this message, so finding "F.note" in the log shows that
    // activation did.
    ASSERT_TRUE(platform::PostMessage(frame, testview::kCommandNote, 0, 0));
    ASSERT_TRUE(platform::PostMessage(other, platform::WM_USER, 0, 0));

    EXPECT_EQ(ts_ActiveTallyScope(view), 1);
    EXPECT_THAT(m_control->calls, ::testing::Contains("tsf_:F.note"));
    EXPECT_TRUE(frameOf(view)->isVisible());
    EXPECT_FALSE(frameOf(view)->isMinimized());
    EXPECT_EQ(platform::qt::IsWindowTopmost(frame), platform::FALSE_VALUE)
        << "top-most for the call only";
    platform::MSG msg;
    // PM_REMOVE also takes the message out of the queue before its window is destroyed.
    EXPECT_TRUE(platform::PeekMessage(&msg, other, 0, 0, platform::PM_REMOVE))
        << "another window's message stays queued";
    platform::DestroyWindow(other);
    EXPECT_EQ(ts_DestroyTallyScope(view), kDestroyDone);
}

TEST_F(ViewWindowTest, TheQuitMessageEndsActivationAndStaysForTheCaller) {
    STallyScope* view = wizardView();
    ASSERT_NE(view, nullptr);
    platform::PostQuitMessage(3);
    EXPECT_EQ(ts_ActiveTallyScope(view), 0);
    platform::MSG msg;
    // GetMessage returns 0 for the quit message, and wParam carries the code given to
    // PostQuitMessage. Taking it here also clears it from the queue.
    EXPECT_EQ(platform::GetMessage(&msg, 0, 0, 0), 0) << "the quit message is still there";
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(ts_DestroyTallyScope(view), kDestroyDone);
}

TEST_F(ViewWindowTest, EnablingAndTheTitleReachTheFrame) {
    STallyScope* view = wizardView();
    ASSERT_NE(view, nullptr);
    ts_EnableTallyScope(view, platform::FALSE_VALUE);
    EXPECT_FALSE(frameOf(view)->isEnabled());
    ts_EnableTallyScope(view, platform::TRUE_VALUE);
    EXPECT_TRUE(frameOf(view)->isEnabled());

    char buffer[kTitleBufferSize];
    EXPECT_EQ(ts_GetTallyScopeTitle(view, buffer), 1);
    EXPECT_EQ(std::string(buffer), "Test View " + std::to_string(view->key));

    // 300 three-byte characters: the copy ends on a character within 511 bytes.
    std::string longTitle;
    for (int i = 0; i < 300; ++i) longTitle += "表";
    frameOf(view)->setWindowTitle(QString::fromStdString(longTitle));
    EXPECT_EQ(ts_GetTallyScopeTitle(view, buffer), 1);
    // The title has 900 bytes. 170 whole characters fill 510 of them, and a 511th byte would be
    // the first of a split character.
    EXPECT_EQ(std::string(buffer), longTitle.substr(0, 510));

    frameOf(view)->setWindowTitle(QString());
    EXPECT_EQ(ts_GetTallyScopeTitle(view, buffer), 0);
    // The buffer still held the long title, so this shows that an empty title overwrites it.
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(ts_DestroyTallyScope(view), kDestroyDone);
}

TEST_F(ViewWindowTest, AViewWithoutAWindowIsLeftAlone) {
    // Undoes the fixture's choice, and has to come before the view is made because the framework
    // reads the flag while attaching.
    m_control->frame = false;
    STallyScope* view = wizardView();
    ASSERT_NE(view, nullptr);
    // Having no window does not count as a failure: activation still answers 1, unlike the quit
    // case, which gives 0.
    EXPECT_EQ(ts_ActiveTallyScope(view), 1);
    ts_EnableTallyScope(view, platform::FALSE_VALUE);
    // Filled beforehand so that the empty string checked below must have been written by the call.
    char buffer[kTitleBufferSize] = "stale";
    EXPECT_EQ(ts_GetTallyScopeTitle(view, buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(ts_DestroyTallyScope(view), kDestroyDone);
}

}  // namespace
