// The help-pane host: the URL rule, the pane on a narrow desktop, placement at the saved
// rectangle, the pane button, and OK/Cancel handed to the child.
#include "chartkit/browser_dialog.h"

#include "chartkit/common_helpers.h"

#include "testing_qt/offscreen_widgets.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace chartkit {
namespace {

// Checks the navigation rule and the pane and desktop arithmetic with plain values, then runs a
// real CBrowserDialog around a SampleChild on offscreen Qt. The host creates its window around the
// child, a pane button or ShowBrowser opens the pane, and the child answers OnShowBrowser by
// asking for its help page. Desktop size comes from a rectangle set through a static call, so
// results do not depend on the machine's screen.
struct NavigateCase {
    const char* name;
    const char* url;
    bool paneOpen;
    const char* shown;  // the browser's location
    bool navigates;
    const char* current;
};

class NavigateTableTest : public ::testing::TestWithParam<NavigateCase> {};

// A relative address is made absolute and sent whenever the pane is open. An absolute one is sent
// only if the pane is open and shows no page yet. The current address is recorded even when
// nothing is sent.
TEST_P(NavigateTableTest, SendsThePageByTheRule) {
    const NavigateCase& c = GetParam();
    CHelpNavigator navigator;
    std::string target;
    EXPECT_EQ(navigator.Navigate(c.url, c.paneOpen, c.shown, "/opt/corvane/", target),
              c.navigates);
    EXPECT_EQ(navigator.GetCurrentUrl(), c.current);
    // The target has a meaning only when the navigator asks for a page to be loaded.
    if (c.navigates) {
        EXPECT_EQ(target, c.current);
    }
}

// While the pane is closed this form is kept as written. Once it is open, the leading dot part
// goes, backslashes become slashes and the base directory is put in front, which gives kAbs.
constexpr const char* kRel = ".\\TallyScope\\UnitScope\\IDD_GraphFrame_1.htm";
constexpr const char* kAbs = "/opt/corvane/TallyScope/UnitScope/IDD_GraphFrame_1.htm";
constexpr const char* kOther = "file:///srv/help/other.htm";

INSTANTIATE_TEST_SUITE_P(
    Rule, NavigateTableTest,
    ::testing::Values(NavigateCase{"RelativeOpenNoPage", kRel, true, "", true, kAbs},
                      NavigateCase{"RelativeOpenPageShown", kRel, true, kAbs, true, kAbs},
                      NavigateCase{"RelativeClosed", kRel, false, "", false, kRel},
                      NavigateCase{"RelativeClosedPageShown", kRel, false, kAbs, false, kRel},
                      NavigateCase{"AbsoluteOpenNoPage", kOther, true, "", true, kOther},
                      NavigateCase{"AbsoluteOpenPageShown", kOther, true, kAbs, false, kOther},
                      NavigateCase{"AbsoluteClosed", kOther, false, "", false, kOther},
                      NavigateCase{"AbsoluteClosedPageShown", kOther, false, kAbs, false,
                                   kOther}),
    [](const ::testing::TestParamInfo<NavigateCase>& c) { return std::string(c.param.name); });

TEST(BrowserPaneTest, NarrowDesktopNarrowsThePaneNeverBelow80) {
    const RECT pane{330, 7, 650, 207};
    EXPECT_EQ(OpenPaneRect(pane, 325, 2000).right, 650);
    // 600 < 320 + 325 + 10: the pane gets 600 - 325 - 10 = 265.
    EXPECT_EQ(OpenPaneRect(pane, 325, 600).right - 330, 265);
    // 380 - 325 - 10 leaves 45, which is raised to 80, and the height of 33 is raised to 80 as
    // well.
    RECT tiny = OpenPaneRect(RECT{330, 7, 650, 40}, 325, 380);
    EXPECT_EQ(tiny.right - tiny.left, 80);
    EXPECT_EQ(tiny.bottom - tiny.top, 80);
}

TEST(BrowserPaneTest, SavedRectangleMustLieInsideTheDesktop) {
    const RECT desktop{0, 0, 1280, 1024};
    EXPECT_TRUE(FitsDesktop(RECT{100, 100, 700, 600}, desktop));
    // The right edge at 1300 passes the desktop's 1280, although the left part would be visible.
    EXPECT_FALSE(FitsDesktop(RECT{900, 100, 1300, 600}, desktop));
    EXPECT_FALSE(FitsDesktop(RECT{-10, 100, 300, 600}, desktop));
    // An empty rectangle is refused although its corner lies on the desktop.
    EXPECT_FALSE(FitsDesktop(RECT{0, 0, 0, 0}, desktop));
}

// A content dialog with one edit box; counts OK and Cancel.
class SampleChild : public CBrowserChild {
public:
    SampleChild() : CBrowserChild(3320, nullptr) {}
    void OnInitDialog() override {
        setWindowTitle("Sample");
        resize(360, 180);
        auto* label = new QLabel("Name", this);
        label->setGeometry(10, 10, 80, 24);
        auto* edit = new QLineEdit(this);
        edit->setObjectName("1001");
        edit->setGeometry(100, 10, 240, 24);
        // Flags 0x0007 hold the left, right and top edges, so the edit box widens with the dialog
        // and keeps its height.
        AddControl(1001, 0x0007);
        // Comes last because it records the size and the geometry set above as the base for later
        // resizing.
        InitWindowPosition();
    }
    void OnShowBrowser(bool shown) override {
        // The page is requested when the pane opens; on closing there is nothing to load.
        if (shown) NavigateHelp(".\\TallyScope\\UnitScope\\IDD_Sample.htm");
    }
    void OnOK() override {
        ++oks;
        CBrowserChild::OnOK();
    }
    void OnCancel() override {
        ++cancels;
        // The attempt is counted either way, but without the base call the dialog stays open.
        if (allowCancel) CBrowserChild::OnCancel();
    }
    int oks = 0, cancels = 0;
    bool allowCancel = true;
};

class BrowserHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::offscreenApplication();
        // The dialog class gets the address of a fixture member, so TearDown resets it before that
        // member is destroyed.
        CBrowserDialog::SetDesktopRectForTest(&m_desktop);
    }
    void TearDown() override { CBrowserDialog::SetDesktopRectForTest(nullptr); }
    RECT m_desktop{0, 0, 1600, 1000};
};

TEST_F(BrowserHostTest, OpensAndClosesThePaneAroundTheChild) {
    // The host owns the child once it made its window.
    CBrowserDialog host(kDlgBrowserHost, nullptr);
    // Allocated with new because the host takes it over; a child on the stack would be destroyed
    // twice.
    SampleChild& child = *new SampleChild;
    host.SetBrowserChild(&child);
    // The right edge at 2100 passes the desktop's 1600, so the saved place is rejected and the
    // host is centred.
    host.SetSavedWindowRect(RECT{1500, 100, 2100, 500});  // partly off the desktop
    ASSERT_TRUE(host.Create(0, nullptr, false));
    EXPECT_EQ(host.windowTitle(), "Sample");
    EXPECT_EQ(host.GetPaneState(), kPaneClosed);
    EXPECT_EQ(host.GetPaneIcon(), kIconPaneClosed);
    EXPECT_EQ(child.size(), QSize(360, 180));
    const int closedWidth = host.width();
    // Centred, not at the saved place.
    EXPECT_NEAR(host.frameGeometry().left(), (1600 - host.frameGeometry().width()) / 2, 4);

    host.findChild<QToolButton*>("6001")->click();
    ASSERT_EQ(host.GetPaneState(), kPaneOpen);
    EXPECT_EQ(host.GetPaneIcon(), kIconPaneOpen);
    ASSERT_NE(host.GetWebBrowser(), nullptr);
    EXPECT_EQ(host.GetWebBrowser()->GetLocationURL(),
              std::string(GetExeDirectory()) + "TallyScope/UnitScope/IDD_Sample.htm");
    // Opening adds the pane's 320 and a gap of 8 to the host and leaves the child's size alone.
    EXPECT_EQ(host.width(), closedWidth + 320 + 8);
    EXPECT_EQ(child.size(), QSize(360, 180));
    // Growing the host keeps the child's width and widens the pane.
    host.resize(host.width() + 40, host.height() + 30);
    QApplication::processEvents();
    // The extra 30 in height goes to the child, 180 + 30 = 210, and the extra 40 in width goes to
    // the pane, 320 + 40 = 360.
    EXPECT_EQ(child.size(), QSize(360, 210));
    EXPECT_EQ(host.GetPaneRect().right - host.GetPaneRect().left, 360);
    for (const char* language : {"en", "ja"}) {
        setenv("CORVANE_LANGUAGE", language, 1);
        host.GetWebBrowser()->setHtml(std::string(language) == "en"
                                          ? "<h3>Sample</h3><p>Type the name.</p>"
                                          : "<h3>サンプル</h3><p>名前を入力します。</p>");
        EXPECT_FALSE(testing_support::saveScreenshot(
                         host, std::string("chartkit-help-pane-host-") + language)
                         .empty());
    }
    unsetenv("CORVANE_LANGUAGE");

    host.findChild<QToolButton*>("6001")->click();
    EXPECT_EQ(host.GetPaneState(), kPaneClosed);
    // Closing the pane drops the browser, so a pointer obtained while it was open must not be used
    // afterwards.
    EXPECT_EQ(host.GetWebBrowser(), nullptr);
}

TEST_F(BrowserHostTest, NarrowDesktopNarrowsTheOpenPane) {
    // The host owns the child once it made its window.
    CBrowserDialog host(kDlgBrowserHost, nullptr);
    SampleChild& child = *new SampleChild;
    host.SetBrowserChild(&child);
    ASSERT_TRUE(host.Create(0, nullptr, false));
    // Left margin 7, child 360, gap 4 and button 18 put the button's right edge at 389.
    const int buttonRight = 7 + 360 + 4 + 18;
    const RECT narrow{0, 0, 600, 1000};
    CBrowserDialog::SetDesktopRectForTest(&narrow);
    host.ShowBrowser(true);
    RECT pane = host.GetPaneRect();
    // 600 - 389 - 10 leaves 201 of the usual 320.
    EXPECT_EQ(pane.right - pane.left, 600 - buttonRight - 10);
    EXPECT_EQ(host.width(), 600);  // the pane, the button and 5-pixel margins
    // The width is worked out when the pane opens, so it is closed before the smaller desktop is
    // tried.
    host.ShowBrowser(false);
    const RECT tiny{0, 0, 420, 1000};
    CBrowserDialog::SetDesktopRectForTest(&tiny);
    host.ShowBrowser(true);
    pane = host.GetPaneRect();
    // 420 - 389 - 10 would leave 21, so the lower limit of 80 applies.
    EXPECT_EQ(pane.right - pane.left, 80);
}

TEST_F(BrowserHostTest, EnterAndEscReachTheChild) {
    CBrowserDialog host(kDlgBrowserHost, nullptr);
    SampleChild& child = *new SampleChild;
    child.allowCancel = false;
    host.SetBrowserChild(&child);
    // Must be registered before DoModal, which does not return until the dialog ends.
    testing_support::onNextModal([&](QWidget* window) {
        // Closing the window reaches the child's OnCancel, which withholds the base call, so the
        // window stays visible.
        window->close();  // refused by the child
        EXPECT_TRUE(window->isVisible());
        child.allowCancel = true;
        QMetaObject::invokeMethod(window, "accept");
    });
    EXPECT_EQ(host.DoModal(), QDialog::Accepted);
    // The one cancel is the refused attempt; accepting goes through OnOK and adds no second
    // cancel.
    EXPECT_EQ(child.cancels, 1);
    EXPECT_EQ(child.oks, 1);
}

}  // namespace
}  // namespace chartkit
