// The screen compiler and the viewer control against the node program and TOLLAN.EXE: the
// compiler's screens and "WebPage.INI", its failures, and the control made by ProgID showing
// the node's values, changing screens, pausing and ending.
#include "plant_fixture.h"

#include "snapframe/screen_compiler.h"
#include "snapframe/screen_file.h"
#include "snapframe/snap_viewer.h"

#include "automation/class_registry.h"
#include "automation/dispatch.h"
#include "chartkit/common_helpers.h"
#include "chartkit/device_context.h"
#include "chartkit/object_keys.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/system_time.h"
#include "platform/window.h"
#include "testing_qt/offscreen_widgets.h"
#include "toleasy/toleasy.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using automation::DispatchPtr;
using automation::Variant;
using namespace outside::snapframe;

// Handles window messages and Qt events until `done` or 20 s; false on time-out.
bool pumpUntil(const std::function<bool()>& done) {
    // The steady clock keeps the limit independent of changes to the system time. The condition is
    // tested after the messages are handled and before the limit, so one that comes true in the
    // last round still counts.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        chartkit::PumpWaitingMessages();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        platform::Sleep(2);
    }
}

// Runs the compiler to its end and gives its exit code. Failures of the run itself are negative:
// -1 not started, -2 still running after 60 s and then terminated, -3 ended without an exit code.
int runCompiler(const std::vector<std::string>& args) {
    std::vector<std::string> argv{SNAPFRAME_COMPILER};
    argv.insert(argv.end(), args.begin(), args.end());
    platform::Process compiler;
    if (!compiler.start(argv)) return -1;
    if (compiler.wait(60000) != platform::WaitResult::Ended) {
        compiler.terminate(99);
        return -2;
    }
    return static_cast<int>(compiler.exitCode().value_or(-3));
}

class ViewerPlantTest : public toleasy_test::PlantTest {
protected:
    // The Qt application must exist before a control makes widgets, and the library must be
    // registered before a test creates the control by its ProgID.
    void SetUp() override {
        PlantTest::SetUp();
        testing_support::offscreenApplication();
        ASSERT_EQ(automation::registerServerLibrary(SNAPFRAME_MODULE), automation::S_OK);
        SnapFrameControl::ResetForTest();
    }
    // Only builds the path and creates nothing, which lets a test check that a failed compiler run
    // left no folder behind.
    fs::path folder(const std::string& name) const { return home() / "views" / name; }

    // Starts a viewer on `screens` with the compiler's sizes; the handle.
    int32_t startViewer(const DispatchPtr& control, const fs::path& screens, int32_t baseScreen,
                        uint32_t framework = 0) {
        // The arguments are matched by position, 31 in all, so inserting or dropping one shifts
        // the meaning of those after it. The node type 0x10 agrees with the PLCTYPE text "10" that
        // the compiler writes for PRESS1.
        std::vector<Variant> start = {
            screens.string(), kCompiledWidth, kCompiledHeight, "PRESS1", 0x10, baseScreen, 10,
            "OFF", "ON", "0", "0", 0, 0, 0, "0", "ON", "null", "null", 64, 1, 1, "0", "null",
            "ASYNCHRONOUS", "Shift_JIS", "Dec", "OFF", "OFF", "", static_cast<int32_t>(framework), 1};
        Variant handle;
        EXPECT_EQ(automation::callMethod(control.get(), "SnapViewer", start, &handle),
                  automation::S_OK);
        // Preset to -1, the value a refused start gives, so a result that stores no number does
        // not pass for a handle.
        int32_t value = -1;
        handle.toI4(&value);
        return value;
    }
    // The call itself must succeed even where the control refuses the request: a wrong handle
    // shows in the returned number, not in the result code.
    int32_t callNumber(const DispatchPtr& control, const char* name, std::vector<Variant> args) {
        Variant result;
        EXPECT_EQ(automation::callMethod(control.get(), name, std::move(args), &result),
                  automation::S_OK)
            << name;
        int32_t value = 0;
        result.toI4(&value);
        return value;
    }
};

TEST_F(ViewerPlantTest, CompilerWritesScreensAndConfigurationOfTheNodesType) {
    // Switch and value form one argument with no blank between them. The blank inside the folder
    // name checks that the argument arrives whole.
    ASSERT_EQ(runCompiler({"/nodePRESS1", "/temp" + folder("Press Line").string()}), kCompileOk);
    const fs::path ini = folder("Press Line") / "WebPage.INI";
    EXPECT_EQ(platform::GetPrivateProfileString("HTML", "DEFNODE", "", ini), "PRESS1");
    EXPECT_EQ(platform::GetPrivateProfileString("HTML", "PLCTYPE", "", ini), "10");
    EXPECT_EQ(platform::GetPrivateProfileInt("HTML", "XSIZE", 0, ini), 320u);
    EXPECT_EQ(platform::GetPrivateProfileInt("HTML", "YSIZE", 0, ini), 240u);
    const auto screens = ReadScreenFolder(folder("Press Line"));
    ASSERT_EQ(screens.size(), 2u);
    // A compiled screen holds a caption and a value for each of its items, hence twice
    // kItemsPerScreen. Index 1 is the first value, which the viewer tests rely on.
    ASSERT_EQ(screens[0].items.size(), 2u * kItemsPerScreen);
    EXPECT_EQ(screens[0].items[1].device, "D0");
    EXPECT_EQ(screens[1].items[1].device, "D8");

    ASSERT_EQ(runCompiler({"/nodeRELAY2", "/temp" + folder("Relay").string()}), kCompileOk);
    EXPECT_EQ(platform::GetPrivateProfileString("HTML", "PLCTYPE", "", folder("Relay") / "WebPage.INI"),
              "4D");
}

TEST_F(ViewerPlantTest, CompilerFailsWithoutANodeOrArguments) {
    EXPECT_EQ(runCompiler({"/nodeNOSUCH", "/temp" + folder("x").string()}), kCompileUnknownNode);
    EXPECT_EQ(runCompiler({"/nodePRESS1"}), kCompileBadArguments);
    EXPECT_EQ(runCompiler({"/nodePRESS1", "/temp" + folder("x").string(), "extra"}),
              kCompileBadArguments);
    // None of the three refused runs may leave the folder behind, although two of them named it.
    EXPECT_FALSE(fs::exists(folder("x")));
}

TEST_F(ViewerPlantTest, ControlShowsTheNodesValuesAndChangesScreens) {
    ASSERT_EQ(runCompiler({"/nodePRESS1", "/temp" + folder("Line").string()}), kCompileOk);
    // The two words go one each to D0 and D8, the first value devices of screens 1 and 2, so the
    // number shown tells which screen was read.
    const uint16_t words[2] = {1234, 4321};
    ASSERT_EQ(WriteDevice16("PRESS1", "D0", words, 1), 0);
    ASSERT_EQ(WriteDevice16("PRESS1", "D8", words + 1, 1), 0);

    DispatchPtr control;
    ASSERT_EQ(automation::createObject(kProgId, &control), automation::S_OK);
    for (const std::string& name : SnapFrameControl::InterfaceNames())
        EXPECT_NE(control->GetIDOfName(name), automation::DISPID_UNKNOWN) << name;
    EXPECT_EQ(SnapFrameControl::InterfaceNames().size(), 37u);

    const int32_t h = startViewer(control, folder("Line"), 1);
    ASSERT_GE(h, 0);
    // The object lives in this process, so the test can look past the automation interface. The
    // pointer is borrowed: `control` keeps the object alive.
    auto* viewer = static_cast<SnapFrameControl*>(control.get());
    QWidget* window = viewer->Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->property(kWindowClassProperty).toString(), kWindowClass);
    EXPECT_TRUE(window->windowTitle().isEmpty());
    EXPECT_EQ(window->frameGeometry().size(), QSize(kCompiledWidth, kCompiledHeight));

    ASSERT_TRUE(pumpUntil([&] { return callNumber(control, "IsPolling", {h}) != 0; }));
    const CompiledScreen* screen = viewer->CurrentScreenData();
    ASSERT_NE(screen, nullptr);
    // Polling being on does not mean that a value has arrived, so the text is waited for
    // separately.
    ASSERT_TRUE(pumpUntil([&] { return viewer->ValueText(screen->items[1]) == "1234"; }));
    EXPECT_EQ(callNumber(control, "GetScreenNo", {h}), 1);

    callNumber(control, "ChangeNextScreen", {h});
    EXPECT_EQ(callNumber(control, "GetScreenNo", {h}), 2);
    EXPECT_EQ(callNumber(control, "GetChangeScreenCounter", {h}), 1);
    ASSERT_TRUE(pumpUntil([&] {
        // The screen is fetched anew in each round, because the pointer taken before the change
        // belongs to the screen that was left.
        return viewer->ValueText(viewer->CurrentScreenData()->items[1]) == "4321";
    }));
    testing_support::saveScreenshot(*window, "snapframe-viewer");
    // The compiler wrote two screens, so 7 is refused. The refused change is not counted either:
    // the counter goes from 1 to 2 only with the step back below.
    callNumber(control, "ChangeScreen", {h, 7});  // no such screen
    EXPECT_EQ(callNumber(control, "GetScreenNo", {h}), 2);
    callNumber(control, "ChangePreviousScreen", {h});
    EXPECT_EQ(callNumber(control, "GetChangeScreenCounter", {h}), 2);

    // The screen painted into a device context given by its key.
    chartkit::CDC dc;
    chartkit::CBitmap bitmap;
    bitmap.Attach(std::make_unique<QImage>(kCompiledWidth, kCompiledHeight, QImage::Format_RGB32));
    dc.SelectBitmap(bitmap);
    // A known white ground makes the pixel test below meaningful: a pixel that is no longer white
    // has been painted by the control.
    dc.GetImage()->fill(Qt::white);
    const uint32_t key = chartkit::ObjectKey(&dc, chartkit::kKeyKindDeviceContext);
    EXPECT_NE(callNumber(control, "SetAppletPixels", {h, static_cast<int32_t>(key)}), 0);
    EXPECT_NE(dc.GetImage()->pixelColor(2, 2), QColor(Qt::white));
    // A key that names no device context is answered with 0 instead of being drawn to.
    EXPECT_EQ(callNumber(control, "SetAppletPixels", {h, static_cast<int32_t>(key + 1000)}), 0);
    // The device context is a local object, so its key is withdrawn before the object goes away.
    chartkit::ForgetObjectKey(&dc);

    // Pausing stops the drawing; another handle is refused.
    EXPECT_EQ(callNumber(control, "IsDrawingStop", {h}), 0);
    callNumber(control, "PauseDrawCycle", {h});
    EXPECT_NE(callNumber(control, "IsDrawingStop", {h}), 0);
    // The valid handle would give 2 here, so the 0 shows that the neighbouring handle was refused.
    EXPECT_EQ(callNumber(control, "GetScreenNo", {h + 1}), 0);
    callNumber(control, "StopPolling", {h});
    EXPECT_EQ(callNumber(control, "IsPolling", {h}), 0);

    callNumber(control, "EndViewer", {});
    // Ending the viewer removes its window, so the `window` pointer taken above is no longer to be
    // used. The control itself lives on and answers 0 for the old handle.
    EXPECT_EQ(viewer->Window(), nullptr);
    EXPECT_EQ(callNumber(control, "IsPolling", {h}), 0);
}

// The reads of a draw cycle handle the thread's messages; a message that changes the screen
// meanwhile must not get the values read for the screen that was left.
TEST_F(ViewerPlantTest, AScreenChangedWhileACycleReadsKeepsOnlyItsOwnValues) {
    ASSERT_EQ(runCompiler({"/nodePRESS1", "/temp" + folder("Nested").string()}), kCompileOk);
    std::vector<uint16_t> words(2 * kItemsPerScreen);
    // Every word is distinct, so a shown number identifies its device: D0 holds 1000, and the
    // first word of the second half holds 2000 + kItemsPerScreen.
    for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint16_t>((i < kItemsPerScreen ? 1000 : 2000) + i);
    ASSERT_EQ(WriteDevice16("PRESS1", "D0", words.data(), static_cast<int32_t>(words.size())), 0);

    DispatchPtr control;
    ASSERT_EQ(automation::createObject(kProgId, &control), automation::S_OK);
    const int32_t h = startViewer(control, folder("Nested"), 1);
    ASSERT_GE(h, 0);
    auto* viewer = static_cast<SnapFrameControl*>(control.get());
    callNumber(control, "StopPolling", {h});  // the test runs the cycles itself

    constexpr platform::UINT kChange = platform::WM_USER + 7;
    // Plain flags are enough, since the window procedure runs on this same thread, called from
    // within the message handling.
    bool inRead = false, changed = false;
    const platform::HWND window = platform::CreateWindow(
        0, [&](platform::HWND hwnd, platform::UINT message, platform::WPARAM w, platform::LPARAM l) {
            if (message != kChange) return platform::DefWindowProc(hwnd, message, w, l);
            // True only if the message arrived while DrawCycle was running. The screen is changed
            // in either case, but a change outside a cycle does not end the attempts.
            changed = inRead;
            callNumber(control, w != 0 ? "ChangeNextScreen" : "ChangePreviousScreen", {h});
            return platform::LRESULT(0);
        });
    // The posted change is handled by the first read that waits for its answer.
    for (int attempt = 0; attempt < 20 && !changed; ++attempt) {
        // The direction follows the screen now shown, 1 to 2 or 2 to 1, so that each message
        // really changes the screen.
        const bool forward = callNumber(control, "GetScreenNo", {h}) == 1;
        ASSERT_TRUE(platform::PostMessage(window, kChange, forward ? 1 : 0, 0));
        inRead = true;
        viewer->DrawCycle();
        inRead = false;
        // A message still queued is handled here with inRead false, so it neither counts as a hit
        // nor spills into the next attempt.
        chartkit::PumpWaitingMessages();  // a change the cycle did not take
    }
    platform::DestroyWindow(window);
    ASSERT_TRUE(changed) << "no read of a cycle handled the change";

    const CompiledScreen* screen = viewer->CurrentScreenData();
    ASSERT_NE(screen, nullptr);
    // The number in the device name is the index of its word, as the words were written from D0:
    // "D8" gives words.at(8).
    auto wordOf = [&](const ScreenItem& item) {
        return std::to_string(words.at(std::stoul(item.device.substr(1))));
    };
    for (size_t i = 0; i < screen->items.size(); ++i) {
        if (screen->items[i].kind != ScreenItem::Kind::Value) continue;
        const std::string own = wordOf(screen->items[i]);
        const std::string shown = viewer->ValueText(screen->items[i]);
        // A value not yet read for the new screen may show the placeholder. What must not appear
        // is a number that belongs to another device, such as one of the screen that was left.
        EXPECT_TRUE(shown == " ####" || shown == own)
            << screen->items[i].device << " shows " << shown << " on screen " << screen->number;
    }
    // The next cycle reads the screen that is shown.
    viewer->DrawCycle();
    // No change is pending now, so `screen` is still the current one, and the placeholder is no
    // longer accepted.
    EXPECT_EQ(viewer->ValueText(screen->items[1]), wordOf(screen->items[1]));
    callNumber(control, "EndViewer", {});
}

TEST_F(ViewerPlantTest, CuesMisbehaveAsAsked) {
    ASSERT_EQ(runCompiler({"/nodePRESS1", "/temp" + folder("Cue").string()}), kCompileOk);
    // Each case pairs the text of the cue variable with a check that gets the control and the
    // handle its start returned.
    struct Case {
        const char* cue;
        std::function<void(const DispatchPtr&, int32_t)> check;
    };
    const Case cases[] = {
        {"fail", [](const DispatchPtr&, int32_t h) { EXPECT_EQ(h, -1); }},
        {"nowindow",
         [](const DispatchPtr& c, int32_t h) {
             // The start reports success with a valid handle, and only the window is absent.
             EXPECT_GE(h, 0);
             EXPECT_EQ(static_cast<SnapFrameControl*>(c.get())->Window(), nullptr);
         }},
        {"wrongsize=1",
         [](const DispatchPtr& c, int32_t h) {
             EXPECT_EQ(static_cast<SnapFrameControl*>(c.get())->Window()->frameGeometry().width(),
                       kCompiledWidth + 16);
         }},
        {"endlessdraw",
         [this](const DispatchPtr& c, int32_t h) {
             // Without the cue, IsDrawingStop turns non-zero after this call, as the test of the
             // plain control expects. Here it has to stay 0.
             callNumber(c, "PauseDrawCycle", {h});
             EXPECT_EQ(callNumber(c, "IsDrawingStop", {h}), 0);
         }},
        {"stickyclick",
         [this](const DispatchPtr& c, int32_t h) { EXPECT_NE(callNumber(c, "IsClickState", {h}), 0); }},
        {"missing=IsPolling",
         [](const DispatchPtr& c, int32_t) {
             // Only the named method disappears. The others must still resolve, as the case itself
             // starts and ends the viewer by name.
             EXPECT_EQ(c->GetIDOfName("IsPolling"), automation::DISPID_UNKNOWN);
             EXPECT_NE(c->GetIDOfName("IsClickState"), automation::DISPID_UNKNOWN);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cue);
        ::setenv(kCueVariable, c.cue, 1);
        // The cue is set before the reset and before the control is created, so the control of
        // each case is made under its own cue.
        SnapFrameControl::ResetForTest();
        DispatchPtr control;
        ASSERT_EQ(automation::createObject(kProgId, &control), automation::S_OK);
        c.check(control, startViewer(control, folder("Cue"), 1));
        // Runs for every case, so ending must succeed even where the start gave -1 or made no
        // window.
        callNumber(control, "EndViewer", {});
    }
    ::unsetenv(kCueVariable);
}

}  // namespace
