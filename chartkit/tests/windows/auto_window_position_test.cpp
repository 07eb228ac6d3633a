// The self-laying-out dialog base: the layout table, recording, groups, re-registration, and the
// Qt binding moving a dialog's children.
#include "chartkit/auto_window_position.h"

#include "testing_qt/offscreen_widgets.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace chartkit {

// Checks the layout arithmetic first through LayoutControlRect, which maps a recorded rectangle,
// the recorded client area and a new size to a new rectangle. CAutoWindowPostion is then driven
// over fake windows and finally over Qt widgets. There controls are registered, InitWindowPosition
// records their places and the client size, and OnSize lays them out from that record. Equality
// and printing of RECT let the assertions compare rectangles and show them on failure.
inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline void PrintTo(const RECT& r, std::ostream* os) {
    *os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace {

// One row of the table: a flag combination and the rectangle it must give. The name becomes the
// test's suffix, so it must be unique and made of letters, digits or underscores.
struct LayoutCase {
    const char* name;
    DWORD flags;
    RECT expected;
};

// A control at (40, 30)-(100, 50) in a 200 x 100 client area, resized to 300 x 160.
class LayoutTableTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTableTest, PlacesTheControlByItsFlags) {
    SLayoutControl control;
    control.flags = GetParam().flags;
    control.recorded = RECT{40, 30, 100, 50};
    // The client grows by 100 across and 60 down. A right edge that follows goes from 100 to 200
    // and a bottom edge from 50 to 110; scaling gives left 40 * 300 / 200 = 60 and top 30 * 160 /
    // 100 = 48.
    EXPECT_EQ(LayoutControlRect(control, RECT{0, 0, 200, 100}, 300, 160), GetParam().expected);
}

// The keep flags matter in combination. Right with kept width gives left 200 - 60 = 140, and
// bottom with kept height gives top 110 - 20 = 90. That also overrides the late top scaling in
// 0x0288, while in 0x0280, without the bottom flag, the top stays at 30 instead of 48.
INSTANTIATE_TEST_SUITE_P(
    Flags, LayoutTableTest,
    ::testing::Values(
        LayoutCase{"None", 0, {40, 30, 100, 50}},
        LayoutCase{"Left", 0x0001, {40, 30, 100, 50}},
        LayoutCase{"Right", 0x0002, {40, 30, 200, 50}},
        LayoutCase{"Right2", 0x0020, {40, 30, 200, 50}},
        LayoutCase{"Top", 0x0004, {40, 30, 100, 50}},
        LayoutCase{"Bottom", 0x0008, {40, 30, 100, 110}},
        LayoutCase{"ScaleLeft", 0x0010, {60, 30, 100, 50}},
        LayoutCase{"ScaleTop", 0x0040, {40, 48, 100, 50}},
        LayoutCase{"ScaleTopLate", 0x0080, {40, 48, 100, 50}},
        LayoutCase{"KeepWidthAlone", 0x0100, {40, 30, 100, 50}},
        LayoutCase{"KeepHeightAlone", 0x0200, {40, 30, 100, 50}},
        // 300 / 2 - 60 / 2 = 120; the width follows only with 0x0100.
        LayoutCase{"CentreH", 0x10000, {120, 30, 100, 50}},
        LayoutCase{"CentreV", 0x20000, {40, 70, 100, 50}},
        LayoutCase{"HelpPaneChild010D", 0x010D, {40, 30, 100, 110}},
        LayoutCase{"AllEdges000F", 0x000F, {40, 30, 200, 110}},
        LayoutCase{"BottomLeft0309", 0x0309, {40, 90, 100, 110}},
        LayoutCase{"StretchBottom020B", 0x020B, {40, 90, 200, 110}},
        LayoutCase{"LateScaleKeepsTopWithoutBottom", 0x0280, {40, 30, 100, 50}},
        LayoutCase{"LateScaleKeepHeightWithBottom", 0x0288, {40, 90, 100, 110}},
        LayoutCase{"ScaleLeftKeepWidth", 0x0110, {60, 30, 120, 50}},
        LayoutCase{"RightKeepWidth", 0x0102, {140, 30, 200, 50}},
        LayoutCase{"CentreBothKept", 0x30300, {120, 70, 180, 90}}),
    [](const ::testing::TestParamInfo<LayoutCase>& c) { return std::string(c.param.name); });

TEST(LayoutTest, CentringTruncatesTowardsZero) {
    SLayoutControl control;
    control.flags = kLayoutCentreH | kLayoutCentreV | kLayoutKeepWidth | kLayoutKeepHeight;
    // unused
    control.recorded = RECT{0, 0, 7, 5};
    // 11 / 2 - 7 / 2 = 5 - 3 = 2; 9 / 2 - 5 / 2 = 4 - 2 = 2.
    EXPECT_EQ(LayoutControlRect(control, RECT{0, 0, 20, 20}, 11, 9), (RECT{2, 2, 9, 7}));
}

TEST(LayoutTest, AnEmptyRecordedClientSkipsTheScalingSteps) {
    SLayoutControl control;
    control.flags = kLayoutScaleLeft | kLayoutScaleTop | kLayoutScaleTopLate | kLayoutRight;
    control.recorded = RECT{10, 20, 30, 40};
    // Scaling would divide by the recorded width and height, which are zero here, so left and top
    // stay as recorded. The right edge still follows: 30 + (100 - 0) = 130.
    EXPECT_EQ(LayoutControlRect(control, RECT{0, 0, 0, 0}, 100, 80), (RECT{10, 20, 130, 40}));
}

// Windows of a fake dialog: rectangles by id, moves and repaints recorded.
class FakeWindows : public ILayoutWindows {
public:
    bool GetControlRect(platform::UINT id, RECT& rect) override {
        auto it = rects.find(id);
        // An unknown id returns false and leaves the caller's rectangle untouched.
        if (it == rects.end()) return false;
        rect = it->second;
        return true;
    }
    void MoveControl(platform::UINT id, const RECT& rect, bool invalidate) override {
        // Storing the new rectangle makes the fake behave like a real window, whose next query
        // reports the moved place.
        rects[id] = rect;
        ++moves[id];
        if (invalidate) ++repaints[id];
    }
    RECT GetClientRect() override { return client; }
    // The window's own rectangle is larger than its client area, with 4 around the sides and
    // bottom and 30 above, so a test can tell which of the two was recorded.
    RECT GetOwnRect() override { return RECT{-4, -30, client.right + 4, client.bottom + 4}; }
    void SetMinimumTrackSize(int cx, int cy) override {
        minCx = cx;
        minCy = cy;
    }

    RECT client{0, 0, 200, 100};
    std::map<platform::UINT, RECT> rects;
    std::map<platform::UINT, int> moves;
    std::map<platform::UINT, int> repaints;
    // Starts at -1 so that a minimum of 0 shows that a call was made.
    int minCx = -1, minCy = -1;
};

TEST(AutoWindowPositionTest, ResizeToTheRecordedSizeRepaintsNothing) {
    FakeWindows windows;
    windows.rects = {{1, RECT{10, 10, 50, 30}}, {2, RECT{0, 60, 200, 100}}};
    CAutoWindowPostion layout;
    layout.SetLayoutWindows(&windows);
    layout.AddControl(1, 0x000F);
    layout.AddControl(2, 0x020B);
    layout.InitWindowPosition();
    // The size equals the recorded client area, so nothing changes place and no control is
    // invalidated.
    layout.OnSize(200, 100);
    EXPECT_EQ(windows.repaints[1], 0);
    EXPECT_EQ(windows.repaints[2], 0);
    EXPECT_EQ(windows.rects[1], (RECT{10, 10, 50, 30}));
    layout.OnSize(220, 100);
    EXPECT_EQ(windows.repaints[1], 1);
    // Widening by 20 moves the right edge from 50 to 70, and the changed rectangle is now
    // repainted.
    EXPECT_EQ(windows.rects[1], (RECT{10, 10, 70, 30}));
    EXPECT_EQ(layout.GetRecordedOwn().top, -30);
}

TEST(AutoWindowPositionTest, AnInactiveGroupIsNotMoved) {
    FakeWindows windows;
    windows.rects = {{1, RECT{10, 10, 50, 30}}, {2, RECT{10, 40, 50, 60}}};
    CAutoWindowPostion layout;
    layout.SetLayoutWindows(&windows);
    layout.AddControl(1, 0x000F, 0xFFFF0000);
    layout.AddControl(2, 0x000F, 7);
    layout.InitWindowPosition();
    layout.ActivateGroup(false, 0xFFFF0000);
    layout.OnSize(300, 200);
    EXPECT_EQ(windows.rects[1], (RECT{10, 10, 50, 30}));
    // Group 7 is still active: right 50 + 100 = 150 and bottom 60 + 100 = 160.
    EXPECT_EQ(windows.rects[2], (RECT{10, 40, 150, 160}));
    // Group 0 addresses group 7 too. If that control were still active, a width of 400 would put
    // its right edge at 250.
    layout.ActivateGroup(false, 0);
    layout.OnSize(400, 200);
    EXPECT_EQ(windows.rects[2], (RECT{10, 40, 150, 160}));
}

TEST(AutoWindowPositionTest, ASecondRegistrationChangesOnlyTheFlags) {
    CAutoWindowPostion layout;
    layout.AddControl(5, 0x0001, 3);
    layout.AddControl(5, 0x0008, 9);
    ASSERT_EQ(layout.GetControls().size(), 1u);
    EXPECT_EQ(layout.GetControls()[0].flags, 0x0008u);
    EXPECT_EQ(layout.GetControls()[0].group, 3u);
    // Registering alone does not activate a control; InitWindowPosition has not run here.
    EXPECT_FALSE(layout.GetControls()[0].active);
}

TEST(AutoWindowPositionTest, TrackSizeIsTheMinimumOnlyWhileEnabled) {
    FakeWindows windows;
    CAutoWindowPostion layout;
    layout.SetLayoutWindows(&windows);
    layout.SetTrackSize(200, 450);
    // The size is stored, but a disabled minimum is passed on to the window as 0.
    EXPECT_EQ(windows.minCx, 0);
    layout.EnableMinTrackSize(true);
    EXPECT_EQ(windows.minCx, 200);
    EXPECT_EQ(windows.minCy, 450);
    layout.EnableMinTrackSize(false);
    EXPECT_EQ(windows.minCy, 0);
}

TEST(AutoWindowPositionTest, InitialSizeIsTheMinimumWhenEnabledBeforeItIsRecorded) {
    FakeWindows windows;
    windows.client = RECT{0, 0, 320, 240};
    CAutoWindowPostion layout;
    layout.SetLayoutWindows(&windows);
    layout.SetTrackSize(100, 80);
    layout.EnableMinTrackSize(true);
    // The two kinds of minimum exclude each other: switching one on switches the other off.
    layout.EnableInitialMinTrackSize(true);
    // A separately set size is switched off until the initial size is recorded.
    EXPECT_FALSE(layout.IsMinTrackSizeEnabled());
    EXPECT_EQ(windows.minCx, 0);
    // Recording the client area supplies the initial size, and the minimum becomes 320 x 240 at
    // once.
    layout.InitWindowPosition();
    EXPECT_EQ(windows.minCx, 320);
    EXPECT_EQ(windows.minCy, 240);
    // Growing the window later does not move the minimum.
    windows.client = RECT{0, 0, 500, 400};
    layout.OnSize(500, 400);
    EXPECT_EQ(windows.minCx, 320);
    layout.EnableInitialMinTrackSize(false);
    // Switching the initial minimum off does not bring the separate one back. That takes its own
    // call, which then finds the stored 100 x 80 again.
    EXPECT_EQ(windows.minCx, 0);
    layout.EnableMinTrackSize(true);
    EXPECT_FALSE(layout.IsInitialMinTrackSizeEnabled());
    EXPECT_EQ(windows.minCx, 100);
}

TEST(AutoWindowPositionTest, QtBindingMovesNamedChildrenOnResize) {
    // Qt requires an application object before the first widget is made.
    testing_support::offscreenApplication();
    QWidget dialog;
    dialog.resize(200, 100);
    auto* area = new QWidget(&dialog);
    // The binding finds a child by its object name, which is the control id in decimal.
    area->setObjectName("6002");
    area->setGeometry(10, 10, 100, 50);
    auto* bar = new QWidget(&dialog);
    bar->setObjectName("3122");
    bar->setGeometry(10, 80, 100, 15);
    CAutoWindowPostion layout;
    BindAutoLayout(&dialog, layout);
    layout.AddControl(6002, 0x000F);
    layout.AddControl(3122, 0x020B);
    // Records the places while the dialog still measures 200 x 100, so it has to come after the
    // children's geometry and before the resize.
    layout.InitWindowPosition();
    layout.SetTrackSize(150, 90);
    layout.EnableMinTrackSize(true);
    dialog.show();
    dialog.resize(260, 140);
    // Pending events are run so that the layout triggered by the resize has happened before the
    // checks.
    QApplication::processEvents();
    EXPECT_EQ(area->geometry(), QRect(10, 10, 160, 90));
    // The dialog grows by 60 and 40. The bar's bottom goes from 95 to 135, and its kept height of
    // 15 puts the top at 120.
    EXPECT_EQ(bar->geometry(), QRect(10, 120, 160, 15));
    EXPECT_EQ(dialog.minimumSize(), QSize(150, 90));
}

}  // namespace
}  // namespace chartkit
