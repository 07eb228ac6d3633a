// The panel-screen display and its viewer host with the real stand-ins: the view program
// "PanelView.so" made through the launcher library in this process, the viewer control
// "SnapFrame.SnapFrame", the screen compiler, TOLLAN.EXE and the node program. Start with its
// marker titles and bounded attempts, the control panel, saving and loading, the refresh and
// its failure, and the ordered end.
#include "plant_fixture.h"

#include "fastchart/fast_chart.h"
#include "fastchart/snap_frame_host.h"
#include "fastchart/strings.h"
#include "panelview/quick_source.h"
#include "snapframe/snap_viewer.h"

#include "automation/class_registry.h"
#include "chartkit/browser_pane.h"
#include "chartkit/chart_kit.h"
#include "chartkit/common_helpers.h"
#include "chartkit/gathering_property.h"
#include "chartkit/gdb_field.h"
#include "chartkit/graph_frame.h"
#include "platform/message_box_recorder.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/system_home.h"
#include "platform/system_time.h"
#include "platform/window.h"
#include "tallyscope/program_file.h"
#include "tallyscope/program_head.h"
#include "tallyscope/settings.h"
#include "tallyscope/view.h"
#include "testing_qt/offscreen_widgets.h"
#include "toleasy/toleasy.h"

#include <QApplication>
#include <QAction>
#include <QComboBox>
#include <QToolBar>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using fastchart::CFastChart;
using fastchart::CSnapFrameHost;
using outside::snapframe::SnapFrameControl;

bool pumpUntil(const std::function<bool()>& done, int ms = 20000) {
    const uint64_t end = platform::GetTickCount64() + ms;
    for (;;) {
        chartkit::PumpWaitingMessages();
        if (done()) return true;
        if (platform::GetTickCount64() >= end) return false;
        platform::Sleep(2);
    }
}

// Builds the start data for a new view: a 4-byte length, the node name and its ending zero, which
// comes from the zero-filled block. The length counts all three, so "PRESS1" gives 4 + 6 + 1 = 11.
// The name must fit into kStartBlockSize with the rest.
std::string startBlock(const std::string& node) {
    std::string block(tallyscope::kStartBlockSize, '\0');
    const uint32_t length = static_cast<uint32_t>(4 + node.size() + 1);
    std::memcpy(block.data(), &length, 4);
    std::memcpy(block.data() + 4, node.data(), node.size());
    return block;
}

// Gives each test a parent window, a registered viewer control and known device values, and keeps
// track of the views made, so that a test may stop at a failed assertion without leaving its view
// behind.
class ViewerHostTest : public toleasy_test::PlantTest {
protected:
    static void SetUpTestSuite() {
        // TOLLAN.EXE opens the views' databases with the real engine from the install folder.
        addInstallStepForTest([] {
            fs::copy_file(FASTCHART_DB_ENGINE, platform::installDir() / "libdbengine.so",
                          fs::copy_options::overwrite_existing);
        });
        // The install step has to be registered before the base class sets up the suite; the
        // copies and links that follow then add this suite's files to the install folder.
        PlantTest::SetUpTestSuite();
        const fs::path install = platform::installDir();
        fs::create_directories(install / "TallyScope");
        fs::copy_file(FASTCHART_PANELVIEW_PROGRAM_FILE, install / "TallyScope" / "PanelView.INI",
                      fs::copy_options::overwrite_existing);
        // create_symlink throws when the name already exists, so this relies on an install folder
        // that does not hold these links yet.
        fs::create_symlink(FASTCHART_PANELVIEW_MODULE, install / "PanelView.so");
        fs::create_symlink(FASTCHART_COMPILER, install / "KXViewerCompiler.exe");
        // A copy: the launcher reads the program lists beside its own file.
        fs::copy_file(FASTCHART_LAUNCHER, install / "TallyScopeLuncher.EXE");
        tallyscope::setHostFolderForTest(install);
    }

    void SetUp() override {
        PlantTest::SetUp();
        testing_support::offscreenApplication();
        ::setenv("CORVANE_LANGUAGE", "en", 1);
        ::unsetenv(outside::snapframe::kCueVariable);
        // Registered again for each test, since one test removes the registration to see the start
        // fail.
        ASSERT_EQ(automation::registerServerLibrary(FASTCHART_SNAPFRAME_MODULE), automation::S_OK);
        SnapFrameControl::ResetForTest();
        m_parent = platform::CreateWindow(0, [this](platform::HWND h, platform::UINT message,
                                                    platform::WPARAM w, platform::LPARAM l) {
            // The wParam of a close request is kept because it carries the key of the view to
            // close, which the refresh test compares. The message still goes on to the default
            // handling.
            if (message == tallyscope::kMessageCloseTallyScope) m_closeRequests.push_back(w);
            return platform::DefWindowProc(h, message, w, l);
        });
        // No test waits in a file dialog.
        chartkit::SetSaveFileDialogHook(
            [](const chartkit::SFileDialogRequest&, std::string&) { return false; });
        // Written before a view exists, so that a viewer showing "1234" proves that it has polled
        // the node and is not just drawing an empty screen.
        const uint16_t words[2] = {1234, 4321};
        ASSERT_EQ(WriteDevice16("PRESS1", "D0", words, 2), 0);
    }

    void TearDown() override {
        chartkit::SetMethodSettingHook(nullptr);
        for (tallyscope::STallyScope* view : m_views) {
            // A test may have destroyed the view itself. The lookup goes by the stored key and
            // compares addresses, so a stale pointer is never followed.
            if (ts_GetTallyScopeFromKey(m_keys[view]) == view) destroy(view);
        }
        // The hooks are set for the whole process, so they are cleared after the views are gone
        // and do not reach into the next test.
        chartkit::SetSaveFileDialogHook({});
        platform::DestroyWindow(m_parent);
        ::unsetenv(outside::snapframe::kCueVariable);
        ::unsetenv("CORVANE_LANGUAGE");
    }

    // Returns the program list's entry for the panel view, copied out by value. Without one the
    // test is marked as failed and an empty head is returned, so the caller goes on to a failing
    // start.
    tallyscope::STallyScopeProgramHead head() {
        int count = 0;
        tallyscope::STallyScopeProgramHead* heads = nullptr;
        tls_GetTallyScopeProgramList(&count, &heads);
        for (int i = 0; i < count; ++i) {
            if (std::string(heads[i].DLLName) == "PanelView.so") return heads[i];
        }
        ADD_FAILURE() << "PanelView.so is not installed";
        return {};
    }

    // A new view of `node`; the creation's result.
    platform::DWORD newView(const std::string& node, tallyscope::STallyScope** out) {
        const auto programHead = head();
        const std::string block = startBlock(node);
        const platform::DWORD r = ts_WizardStart(out, &programHead, m_parent, block.data());
        // Views are remembered only after a successful creation; a failed start leaves nothing for
        // TearDown to destroy.
        if (r == 0) remember(*out);
        return r;
    }
    // A new view of PRESS1 saved as "views/<name>.#TS" (its path in `path`); null on failure.
    tallyscope::STallyScope* savedNewView(const std::string& name, fs::path& path) {
        tallyscope::STallyScope* view = nullptr;
        if (newView("PRESS1", &view) != 0) return nullptr;
        path = home() / "views" / (name + ".#TS");
        fs::create_directories(path.parent_path());
        // A view that cannot be saved is still remembered by newView, so returning null here does
        // not lose it.
        return ts_Permanence(view, path.c_str(), 1) == 0 ? view : nullptr;
    }
    // The view file opened as the launcher opens it; null on failure.
    tallyscope::STallyScope* openView(const fs::path& path) {
        tallyscope::STallyScope* view = nullptr;
        if (ts_LoadStart(&view, path.c_str(), m_parent) != 0) return nullptr;
        remember(view);
        return view;
    }
    // The key is copied now because it cannot be read from the view once that has been destroyed.
    void remember(tallyscope::STallyScope* view) {
        m_views.push_back(view);
        m_keys[view] = view->key;
    }
    // Destroys the view without asking to save it.
    static int destroy(tallyscope::STallyScope* view) {
        if (auto* framework = dynamic_cast<chartkit::CChartKit*>(view->framework))
            framework->ClearModify();
        return ts_DestroyTallyScope(view);
    }
    // Gives null when the view's framework or its display is of another type, so tests that check
    // for null also check the type of the display.
    static CFastChart* display(tallyscope::STallyScope* view) {
        auto* framework = dynamic_cast<chartkit::CChartKit*>(view->framework);
        return framework ? dynamic_cast<CFastChart*>(framework->GetGraphDisplay()) : nullptr;
    }
    static SnapFrameControl* control(CSnapFrameHost* host) {
        // The control lives in this process, so the driver's pointer can be used as the concrete
        // test class. The host must still have its driver, which is no longer so after
        // CloseViewer.
        return static_cast<SnapFrameControl*>(host->GetDriver()->GetControl());
    }
    // A new view of PRESS1 whose viewer shows the node's first value.
    CSnapFrameHost* pollingNewView(tallyscope::STallyScope** view) {
        if (newView("PRESS1", view) != 0) return nullptr;
        CSnapFrameHost* host = display(*view)->GetHost();
        SnapFrameControl* viewer = control(host);
        // Waiting for the value and not just for the window means that polling already works when
        // a test starts its own steps. The first value is the screen's second item, index 1.
        const bool shown = pumpUntil([&] {
            const auto* screen = viewer->CurrentScreenData();
            return screen != nullptr && viewer->ValueText(screen->items[1]) == "1234";
        });
        return shown ? host : nullptr;
    }
    // The database question is answered yes, `database` is chosen in the file dialog and its
    // settings (always gathering, every second) confirmed: no dialog is shown.
    void chooseDatabase(const fs::path& database) {
        fs::create_directories(database.parent_path());
        // Replaces the hook from SetUp, which answers as a cancelled dialog. The path is captured
        // by value, as the hook outlives this call.
        chartkit::SetSaveFileDialogHook([database](const chartkit::SFileDialogRequest&, std::string& path) {
            path = database.string();
            return true;
        });
        chartkit::SetMethodSettingHook(
            [database](std::string& name, chartkit::CGatheringProperty& settings, int) {
                name = database.string();
                settings.SetGatheringMethod(chartkit::kGatheringAlways);
                settings.GetAlwaysGatheringInterval()->SetGatheringInterval(1);
                // The settings are saved before the dialog counts as confirmed, and a failed save
                // is reported as a cancel.
                return settings.SavePermancenc(name.c_str()) == 0 ? platform::IDOK
                                                                   : platform::IDCANCEL;
            });
    }

    platform::HWND m_parent = 0;
    // Keys from the close requests sent to the parent window, in order of arrival. The test
    // destroys the view itself; the window only records the wish.
    std::vector<platform::WPARAM> m_closeRequests;
    std::vector<tallyscope::STallyScope*> m_views;
    // Keys by view address, used to tell a view that is still open from an address left over after
    // its destruction.
    std::map<tallyscope::STallyScope*, platform::DWORD> m_keys;
    // Stands in for the user at message boxes: it keeps the requests shown and gives the answers
    // queued with answerWith. Tests compare its count before and after a step to find the boxes of
    // that step.
    platform::MessageBoxRecorder m_boxes;
};

TEST_F(ViewerHostTest, NewViewCapturesTheViewerAfterMarkingOtherViewerWindows) {
    // Another viewer's window of the wrong size: marked during the search, cleared after it.
    QWidget foreign;
    foreign.setProperty("windowClass", "MSAWT_Comp_Class");
    foreign.resize(50, 50);
    foreign.show();

    tallyscope::STallyScope* view = nullptr;
    ASSERT_EQ(newView("PRESS1", &view), 0u);
    CFastChart* chart = display(view);
    ASSERT_NE(chart, nullptr);
    CSnapFrameHost* host = chart->GetHost();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->GetStartAttempts(), 1);
    // One start attempt marked the foreign window with one title. The empty title checked next
    // shows that the mark was taken away again once the viewer was found.
    EXPECT_EQ(SnapFrameControl::TitlesAtLastStartForTest(), (std::vector<std::string>{"@"}));
    EXPECT_TRUE(foreign.windowTitle().isEmpty());

    QWidget* viewer = host->GetViewerWindow();
    ASSERT_NE(viewer, nullptr);
    // The captured window has become a child of the host and is no longer a top-level window, so
    // it moves and closes with the view.
    EXPECT_EQ(viewer->parentWidget(), host);
    EXPECT_FALSE(viewer->isWindow());
    EXPECT_EQ(viewer->windowTitle(), "KX Viewer");
    EXPECT_EQ(viewer->pos(), QPoint(0, 0));
    EXPECT_EQ(viewer->size(), QSize(320, 240));
    const auto* members = chart->GetCQuickSource();
    ASSERT_NE(members, nullptr);
    EXPECT_TRUE(members->ownFolder);
    EXPECT_EQ(members->config.defNode, "PRESS1");
    EXPECT_EQ(members->config.plcType, 0x10);
    int w = 0, h = 0;
    chart->OnGetPageSize(w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    // The page size is read once and kept.
    chart->GetCQuickSource()->config.xSize = 999;
    // The configuration now says 999, yet the display answers 320 from its first reading. The
    // original width is put back afterwards for the steps that follow.
    chart->OnGetPageSize(w, h);
    EXPECT_EQ(w, 320);
    chart->GetCQuickSource()->config.xSize = 320;
    EXPECT_STREQ(chart->GetHelpURL(0), "./TallyScope/UnitScope/IDD_GraphFrame_4.htm");
    EXPECT_STREQ(chart->GetHelpURL(1), "./TallyScope/UnitScope/IDD_GraphFrame_4_1.htm");
    EXPECT_EQ(chart->GetHelpURL(2), nullptr);
    // Both topics are installed, each in English and Japanese.
    for (int hasDatabase : {0, 1}) {
        const fs::path page = chartkit::AbsoluteHelpUrl(chart->GetHelpURL(hasDatabase),
                                                        std::string(FASTCHART_INSTALL_IMAGE) + "/");
        std::ifstream in(page);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("<div lang=\"en\">"), std::string::npos) << page;
        EXPECT_NE(text.find("<div lang=\"ja\">"), std::string::npos) << page;
    }
    EXPECT_TRUE(chart->IsLinkTimeBar());
    EXPECT_FALSE(chart->OnIsComparison());
    // The frame shows the recording toolbar and the option command as "View Control".
    auto* frame =
        chartkit::GraphFrameOf(dynamic_cast<chartkit::CChartKit*>(view->framework)->GetFrame());
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->GetToolBar(), nullptr);
    for (platform::UINT id : {chartkit::kButtonRegistration, chartkit::kButtonRegistrationContinual,
                              chartkit::kButtonPollContinuously, chartkit::kButtonStopStoring})
        EXPECT_NE(frame->GetToolBar()->findChild<QAction*>(QString::number(id)), nullptr) << id;
    bool optionRenamed = false;
    // Collected over the matching actions, as the same command may appear in more than one place
    // of the window; one renamed action is enough.
    for (QAction* action : frame->window()->findChildren<QAction*>(QString::number(chartkit::kCmdOption)))
        optionRenamed |= action->text() == "View Control";
    EXPECT_TRUE(optionRenamed);

    // The viewer polls the node program; the state timer runs and the panel follows it.
    SnapFrameControl* viewerControl = control(host);
    ASSERT_TRUE(pumpUntil([&] {
        const auto* screen = viewerControl->CurrentScreenData();
        return screen != nullptr && viewerControl->ValueText(screen->items[1]) == "1234";
    }));
    ASSERT_TRUE(pumpUntil([&] { return host->IsTimerRunning(CSnapFrameHost::kStateTimer); }));
    auto* panel = host->GetControlPanel();
    ASSERT_NE(panel, nullptr);
    // The panel exists as soon as the viewer runs but stays hidden until the option command asks
    // for it.
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(chart->OnSetteingDialog(0), 1u);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(chart->m_controlDisplay, 1);
    ASSERT_TRUE(pumpUntil([&] { return chart->m_screenNo == 1; }));

    // Next through the panel; the display's screen number follows the viewer.
    static_cast<QPushButton*>(panel->Control(fastchart::kCtlNext))->click();
    ASSERT_TRUE(pumpUntil([&] { return chart->m_screenNo == 2; }));
    static_cast<QLineEdit*>(panel->Control(fastchart::kCtlScreenEdit))->setText("1");
    static_cast<QPushButton*>(panel->Control(fastchart::kCtlSet))->click();
    ASSERT_TRUE(pumpUntil([&] { return chart->m_screenNo == 1; }));
    static_cast<QPushButton*>(panel->Control(fastchart::kCtlFullSync))->click();
    // The button handler sends mode 3 to the driver and stores nothing itself, so the display's
    // value can change only after the viewer has reported the mode back through UpdateState.
    ASSERT_TRUE(pumpUntil([&] { return chart->m_syncMode == 3; }));

    // Closing ends the viewer in order; nothing of it is left.
    ASSERT_EQ(destroy(view), tallyscope::kDestroyDone);
    EXPECT_TRUE(SnapFrameControl::LiveControlsForTest().empty());
    // The control is destroyed by now, so its calls are read from the log it left behind. Only the
    // last three are compared, because the number of calls before them depends on how long the
    // test ran; the size check keeps the range valid.
    const auto calls = SnapFrameControl::LastCallLogForTest();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
              (std::vector<std::string>{"PauseDrawCycle", "StopPolling", "EndViewer"}));
}

TEST_F(ViewerHostTest, TheHostIsADialogOfItsOwnThatTheFrameFillsAndScrolls) {
    tallyscope::STallyScope* view = nullptr;
    CSnapFrameHost* host = pollingNewView(&view);
    ASSERT_NE(host, nullptr);
    auto* frame =
        chartkit::GraphFrameOf(dynamic_cast<chartkit::CChartKit*>(view->framework)->GetFrame());
    ASSERT_NE(frame, nullptr);
    QWidget* area = frame->GetGraphArea();
    // Made from its own template on the graph area, as the frame's browser child.
    EXPECT_TRUE(host->HasWindow());
    EXPECT_EQ(host->GetTemplateID(), fastchart::kDlgHost);
    EXPECT_EQ(host->objectName(), QString::number(fastchart::kDlgHost));
    EXPECT_EQ(host->GetBrowserDialog(), nullptr);
    EXPECT_EQ(host->parentWidget(), area);
    EXPECT_FALSE(host->isWindow());
    EXPECT_TRUE(host->isVisible());
    EXPECT_EQ(display(view)->OnGetBrowserChild(), host);
    EXPECT_EQ(host->geometry(), area->rect());

    // A smaller view: the host follows the graph area; scrolling moves the viewer's screen.
    QWidget* window = frame->window();
    // Smaller than the 320 by 240 page, so that part of the page is hidden and there is something
    // to scroll. The width check after it confirms this before the scrolling is judged.
    window->resize(260, 200);
    QApplication::processEvents();
    ASSERT_LT(area->width(), 320);
    EXPECT_EQ(host->geometry(), area->rect());
    frame->OnScroll(false, chartkit::kScrollThumbPosition, 40);
    frame->OnScroll(true, chartkit::kScrollThumbPosition, 30);
    SnapFrameControl* viewer = control(host);
    EXPECT_EQ(viewer->ScrolledXForTest(), 40);
    // Compared with the scroll bar's own value and not with 30, since the bar limits a position to
    // its range; the next line makes sure that it moved at all.
    EXPECT_EQ(viewer->ScrolledYForTest(), frame->GetScrollBar(true)->value());
    EXPECT_GT(viewer->ScrolledYForTest(), 0);
    // Scrolling shifts the content inside the viewer; the host itself has to stay exactly on the
    // graph area.
    EXPECT_EQ(host->geometry(), area->rect());
    ASSERT_EQ(destroy(view), tallyscope::kDestroyDone);
}

TEST_F(ViewerHostTest, PicturesTheHostWithItsPanelInBothLanguages) {
    // The language is set before the view is made, because the panel looks up its texts while it
    // is being built and does not look them up again later.
    for (const char* language : {"en", "ja"}) {
        SCOPED_TRACE(language);
        ::setenv("CORVANE_LANGUAGE", language, 1);
        tallyscope::STallyScope* view = nullptr;
        ASSERT_EQ(newView("PRESS1", &view), 0u);
        CFastChart* chart = display(view);
        CSnapFrameHost* host = chart->GetHost();
        SnapFrameControl* viewerControl = control(host);
        ASSERT_TRUE(pumpUntil([&] {
            const auto* screen = viewerControl->CurrentScreenData();
            return screen != nullptr && viewerControl->ValueText(screen->items[1]) == "1234";
        }));
        chart->OnSetteingDialog(0);
        ASSERT_TRUE(pumpUntil([&] { return chart->m_screenNo == 1; }));
        auto* frame =
            chartkit::GraphFrameOf(dynamic_cast<chartkit::CChartKit*>(view->framework)->GetFrame());
        ASSERT_NE(frame, nullptr);
        EXPECT_FALSE(testing_support::saveScreenshot(*frame->window(),
                                                     std::string("fastchart-viewer-host-") + language)
                         .empty());
        EXPECT_FALSE(testing_support::saveScreenshot(*host->GetControlPanel(),
                                                     std::string("fastchart-control-panel-") + language)
                         .empty());
        // The panel with the string-table group, shown when the screens name a table symbol.
        fastchart::CViewControlPanel withTable(*host, *chart, true, nullptr);
        // This panel is never shown on its own, so it has to be laid out by hand before its
        // picture is taken. It shares the display with the host's own panel, and UpdateState
        // therefore writes into that display too.
        withTable.LayoutAndPlace({0, 0, 320, 240});
        withTable.UpdateState({2, 1, 3, false});
        // UpdateState leaves the list alone, so the entry is chosen separately to match the table
        // number in the label.
        withTable.SelectTableEntry(3);
        EXPECT_FALSE(testing_support::saveScreenshot(
                         withTable, std::string("fastchart-control-panel-table-") + language)
                         .empty());
        ASSERT_EQ(destroy(view), tallyscope::kDestroyDone);
    }
    ::setenv("CORVANE_LANGUAGE", "en", 1);
}

TEST_F(ViewerHostTest, StartGivesUpWith9567) {
    struct Case {
        const char* name;
        const char* cue;
        bool unregister;
        std::string message;
        int starts;
    };
    // The first two cases fail before a viewer is started, so they expect 0 starts. The other two
    // start it but get no window, and so use up all attempts before giving up.
    const Case cases[] = {
        {"no control", "", true,
         "9567 : SnapFrame.dll cannot be started.This program is possibly not registered in the "
         "registry, or may not be correctly installed.\nPlease re-install it.",
         0},
        {"a missing name", "missing=GetScreenNo", false, "SnapFrame.dll install error !", 0},
        {"no window", "nowindow", false,
         "9567 : The viewer gave no usable window after 5 attempts.", fastchart::kMaxStartAttempts},
        {"start fails", "fail", false,
         "9567 : The viewer gave no usable window after 5 attempts.", fastchart::kMaxStartAttempts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SnapFrameControl::ResetForTest();
        ::setenv(outside::snapframe::kCueVariable, c.cue, 1);
        if (c.unregister) automation::unregisterServerLibrary(FASTCHART_SNAPFRAME_MODULE);
        // Boxes from earlier cases stay in the record, so this case looks only at those added
        // after this point.
        const size_t before = m_boxes.shown().size();
        tallyscope::STallyScope* view = nullptr;
        EXPECT_EQ(newView("PRESS1", &view), fastchart::kErrorViewerControl);
        EXPECT_EQ(view, nullptr);
        // The host's message, once (the framework may ask about saving the new view as it goes).
        const auto shown = m_boxes.shown();
        ASSERT_GT(shown.size(), before);
        EXPECT_EQ(std::count_if(shown.begin() + static_cast<long>(before), shown.end(),
                                [&](const platform::MessageBoxRequest& box) {
                                    return box.text == c.message;
                                }),
                  1);
        // The host's message must be the first of the new boxes as well as the only one of its
        // text, so a later question about saving cannot hide or replace it.
        EXPECT_EQ(shown[before].text, c.message);
        EXPECT_EQ(SnapFrameControl::StartCountForTest(), c.starts);
        // The attempts that failed must have released their controls, not only the last one.
        EXPECT_TRUE(SnapFrameControl::LiveControlsForTest().empty());
        // The next case needs the control again; without this it would fail for lack of
        // registration and not for its own reason.
        if (c.unregister)
            ASSERT_EQ(automation::registerServerLibrary(FASTCHART_SNAPFRAME_MODULE), automation::S_OK);
    }
}

TEST_F(ViewerHostTest, AWrongSizedViewerWindowIsPassedOverAndTheStartRepeated) {
    ::setenv(outside::snapframe::kCueVariable, "wrongsize=1", 1);
    tallyscope::STallyScope* view = nullptr;
    ASSERT_EQ(newView("PRESS1", &view), 0u);
    CSnapFrameHost* host = display(view)->GetHost();
    // One wrong-sized window costs one attempt: the host rejects it, starts again and accepts the
    // second. The host's own count and the control's count have to agree on 2.
    EXPECT_EQ(host->GetStartAttempts(), 2);
    EXPECT_EQ(SnapFrameControl::StartCountForTest(), 2);
    ASSERT_NE(host->GetViewerWindow(), nullptr);
    EXPECT_EQ(host->GetViewerWindow()->width(), 320);
    EXPECT_EQ(SnapFrameControl::LiveControlsForTest().size(), 1u);  // the first one was released
}

TEST_F(ViewerHostTest, SavingUnderANewNameTakesTheScreensAlongAndLoadsWithTheSettings) {
    tallyscope::STallyScope* view = nullptr;
    ASSERT_EQ(newView("PRESS1", &view), 0u);
    CFastChart* chart = display(view);
    // Table 5 with sync mode 0 is list entry 5, which is looked for after loading. No messages are
    // pumped on purpose between here and the save, as a state update from the viewer would
    // overwrite these values.
    chart->m_tableNo = 5;
    chart->m_tableSyncMode = 0;
    chart->m_controlDisplay = 1;
    const fs::path path = home() / "views" / "Press line.#TS";
    fs::create_directories(path.parent_path());
    ASSERT_EQ(ts_Permanence(view, path.c_str(), 1), 0u);
    const fs::path screens = home() / "views" / "Press line";
    EXPECT_TRUE(fs::exists(screens / "WebPage.INI"));
    EXPECT_TRUE(fs::exists(screens / "S0001.kxs"));

    // A view saved into its own screen folder would copy the folder into itself: the save fails.
    const fs::path inside = fs::path(chart->GetCQuickSource()->screenFolder) / "x.#TS";
    EXPECT_EQ(ts_Permanence(view, inside.c_str(), 1), fastchart::kErrorFileWrite);
    // The save is refused before anything is copied, so not even an empty folder for the screens
    // may be left.
    EXPECT_FALSE(fs::exists(fs::path(chart->GetCQuickSource()->screenFolder) / "x"));
    ASSERT_EQ(destroy(view), tallyscope::kDestroyDone);

    tallyscope::STallyScope* loaded = openView(path);
    ASSERT_NE(loaded, nullptr);
    CFastChart* again = display(loaded);
    ASSERT_NE(again, nullptr);
    // A new view works in a folder made for it, while a loaded one uses the folder beside its
    // file, which bears the file's name without the extension.
    EXPECT_FALSE(again->GetCQuickSource()->ownFolder);
    EXPECT_EQ(again->GetCQuickSource()->screenFolder, screens.string());
    EXPECT_EQ(again->m_tableNo, 5u);
    EXPECT_EQ(again->m_tableSyncMode, 0u);
    EXPECT_EQ(again->m_controlDisplay, 1);
    ASSERT_NE(again->GetHost()->GetControlPanel(), nullptr);
    EXPECT_TRUE(again->GetHost()->GetControlPanel()->isVisible());
    EXPECT_EQ(static_cast<QComboBox*>(again->GetHost()->GetControlPanel()->Control(
                  fastchart::kCtlTableList))->currentIndex(), 5);
    // Saving under the same name copies nothing (the folder is the view's own).
    const auto before = fs::last_write_time(screens / "S0001.kxs");
    // A copy would give the file a new write time, so an unchanged time shows that the folder was
    // not copied onto itself.
    ASSERT_EQ(ts_Permanence(loaded, path.c_str(), 1), 0u);
    EXPECT_EQ(fs::last_write_time(screens / "S0001.kxs"), before);
}

TEST_F(ViewerHostTest, RefreshRecompilesClosesTheViewAndOpensItAgain) {
    fs::path path;
    tallyscope::STallyScope* view = savedNewView("Refresh", path);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(destroy(view), tallyscope::kDestroyDone);
    tallyscope::STallyScope* loaded = openView(path);
    ASSERT_NE(loaded, nullptr);
    CFastChart* chart = display(loaded);
    CSnapFrameHost* host = chart->GetHost();
    ASSERT_TRUE(pumpUntil([&] { return host->IsTimerRunning(CSnapFrameHost::kStateTimer); }));
    const fs::path screens = home() / "views" / "Refresh";
    // Removed so that its return can only come from a new compile of the node's program.
    fs::remove(screens / "S0002.kxs");

    // Queued before the call, because RefreshScreenData asks its question before it returns.
    m_boxes.answerWith({platform::IDOK});
    host->RefreshScreenData();
    EXPECT_EQ(m_boxes.shown().back().text,
              "Prior to uploading the screen data again, you must save the View data.");
    EXPECT_TRUE(fs::exists(screens / "S0002.kxs"));  // compiled again from the node program
    ASSERT_TRUE(chart->GetCQuickSource()->pendingRecompile.has_value());
    EXPECT_EQ(*chart->GetCQuickSource()->pendingRecompile, path.string());
    // The refresh does not close the view itself; the request reaches the parent window by a
    // message, so the test has to pump before it can see it.
    ASSERT_TRUE(pumpUntil([&] { return !m_closeRequests.empty(); }));
    EXPECT_EQ(m_closeRequests.front(), loaded->key);
    EXPECT_FALSE(host->IsTimerRunning(CSnapFrameHost::kStateTimer));

    // The view program opens it again from the pending path when the view is destroyed.
    auto* source = dynamic_cast<outside::panelview::CQuickSource*>(loaded->source);
    ASSERT_NE(source, nullptr);
    // Copied while the view still exists; after destroy the pointer must not be read, and the key
    // is needed to show that the view is gone.
    const platform::DWORD key = loaded->key;
    ASSERT_EQ(destroy(loaded), tallyscope::kDestroyDone);
    EXPECT_EQ(ts_GetTallyScopeFromKey(key), nullptr);
    // A new launcher host opens the view file again and its viewer comes up with the new screens.
    const fs::path log = platform::runDir() / "corvane.log";
    // Another process writes this log, so the file is opened and read again on each round until
    // the line for this path appears with result 0.
    ASSERT_TRUE(pumpUntil([&] {
        std::ifstream in(log);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return text.find("TallyScopeLuncher: ts_LoadStart(\"" + path.string() + "\") = 0") !=
               std::string::npos;
    }));
}

TEST_F(ViewerHostTest, AFailingCompilerKeepsPollingAndTheStateTimer) {
    fs::path path;
    tallyscope::STallyScope* view = savedNewView("Failing", path);
    ASSERT_NE(view, nullptr);
    CFastChart* chart = display(view);
    CSnapFrameHost* host = chart->GetHost();
    ASSERT_TRUE(pumpUntil([&] { return host->IsTimerRunning(CSnapFrameHost::kStateTimer); }));
    // Changed in memory only, after the screens were compiled and saved, so the running viewer is
    // unharmed and just the recompile fails.
    chart->GetCQuickSource()->config.defNode = "NO \"SUCH\" NODE";  // the compiler fails on it
    chart->GetCQuickSource()->ownFolder = false;
    m_boxes.answerWith({platform::IDOK});
    host->RefreshScreenData();
    // No path may stay pending after the failure, since destroying the view would otherwise open
    // it once more.
    EXPECT_FALSE(chart->GetCQuickSource()->pendingRecompile.has_value());
    EXPECT_TRUE(host->IsTimerRunning(CSnapFrameHost::kStateTimer));
    EXPECT_FALSE(host->IsTimerRunning(CSnapFrameHost::kRecompileTimer));
    // The viewer may need a moment to take up polling again, so this is waited for and not checked
    // at once.
    ASSERT_TRUE(pumpUntil([&] { return host->GetDriver()->IsPolling(host->GetViewerHandle()); }));
    EXPECT_TRUE(m_closeRequests.empty());
}

TEST_F(ViewerHostTest, TheStartTimerHoldsTheSavedScreenUntilTheViewerDraws) {
    fs::path path;
    tallyscope::STallyScope* view = savedNewView("Held", path);
    ASSERT_NE(view, nullptr);
    // Saved once more with screen 2 and the asynchronous mode, so that the loaded view has a
    // screen to restore that differs from the one the viewer starts on.
    display(view)->m_screenNo = 2;
    display(view)->m_syncMode = 0;
    ASSERT_EQ(ts_Permanence(view, path.c_str(), 1), 0u);
    ASSERT_EQ(destroy(view), tallyscope::kDestroyDone);

    tallyscope::STallyScope* loaded = openView(path);
    ASSERT_NE(loaded, nullptr);
    CFastChart* chart = display(loaded);
    CSnapFrameHost* host = chart->GetHost();
    ASSERT_FALSE(chart->GetCQuickSource()->ownFolder);
    // The viewer's drawing stopped: the start timer waits and the saved screen stays pending.
    host->GetDriver()->PauseDrawCycle(host->GetViewerHandle());
    ASSERT_TRUE(host->IsTimerRunning(CSnapFrameHost::kStartTimer));
    // Here the timeout is the wanted result: for half a second the start timer must not stop while
    // the drawing is paused.
    EXPECT_FALSE(pumpUntil([&] { return !host->IsTimerRunning(CSnapFrameHost::kStartTimer); }, 500));
    EXPECT_EQ(chart->m_screenNo, 2u);
    EXPECT_EQ(control(host)->CurrentScreen(), 1) << "the viewer starts on its base screen";
    // If the state timer ran already, its update would replace the saved screen 2 with the
    // viewer's current screen 1, and there would be nothing left to restore.
    EXPECT_FALSE(host->IsTimerRunning(CSnapFrameHost::kStateTimer));

    // Drawing again: the saved screen is shown, then the state timer follows the viewer.
    host->GetDriver()->StartPolling(host->GetViewerHandle());
    ASSERT_TRUE(pumpUntil([&] { return control(host)->CurrentScreen() == 2; }));
    ASSERT_TRUE(pumpUntil([&] { return host->IsTimerRunning(CSnapFrameHost::kStateTimer); }));
    EXPECT_FALSE(host->IsTimerRunning(CSnapFrameHost::kStartTimer));
    // The log shows that the screen was changed by a command from the host and did not come up on
    // screen 2 by itself.
    const auto calls = control(host)->CallLog();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "ChangeScreen 2"), calls.end());
}

TEST_F(ViewerHostTest, HeapButtonZeroLeavesTheRegistrationButtonAlone) {
    tallyscope::STallyScope* view = nullptr;
    CSnapFrameHost* host = pollingNewView(&view);
    ASSERT_NE(host, nullptr);
    auto* framework = dynamic_cast<chartkit::CChartKit*>(view->framework);
    QAction* button = chartkit::GraphFrameOf(framework->GetFrame())
                          ->GetToolBar()
                          ->findChild<QAction*>(QString::number(chartkit::kButtonRegistration));
    ASSERT_NE(button, nullptr);
    // The viewer's registration state of a new screen is "registered" for this check.
    control(host)->SetRegisteredForTest(true);
    int settings[tallyscope::kTallyScopeSettingsCount] = {};
    // The current settings are loaded first, so that saving the array changes this one entry and
    // keeps the others.
    ts_LoadRegistry(settings);
    settings[tallyscope::kHeapButtonEntry] = 0;
    ASSERT_TRUE(ts_SaveRegistry(settings));
    // Put into the opposite of the registered look, unpressed and enabled, so that any change made
    // by the update would show.
    button->setChecked(false);
    button->setEnabled(true);
    host->UpdateRegistrationButton();
    EXPECT_FALSE(button->isChecked());
    EXPECT_TRUE(button->isEnabled());

    // The same viewer state with the setting at 1 now presses and disables the button, which
    // proves that the setting made the difference above.
    settings[tallyscope::kHeapButtonEntry] = 1;
    ASSERT_TRUE(ts_SaveRegistry(settings));
    host->UpdateRegistrationButton();
    EXPECT_TRUE(button->isChecked());
    EXPECT_FALSE(button->isEnabled());
}

TEST_F(ViewerHostTest, TheStringTableListSetsTheViewersLanguageMode) {
    tallyscope::STallyScope* view = nullptr;
    CSnapFrameHost* host = pollingNewView(&view);
    ASSERT_NE(host, nullptr);
    CFastChart* chart = display(view);
    fastchart::CViewControlPanel panel(*host, *chart, true, nullptr);
    auto* list = static_cast<QComboBox*>(panel.Control(fastchart::kCtlTableList));
    ASSERT_NE(list, nullptr);
    // The panel itself is never shown here, so isVisible would be false; isVisibleTo asks whether
    // the list would appear together with the panel.
    ASSERT_TRUE(list->isVisibleTo(&panel));
    SnapFrameControl* viewer = control(host);
    // The start of the viewer has already filled the log, so only the calls after this position
    // are compared.
    const size_t before = viewer->CallLog().size();
    // The user's choices, by the keyboard (a choice made by the program calls nothing).
    list->setCurrentIndex(2);
    // The key moves from entry 2 to 3 and counts as a user's choice, so the asynchronous mode and
    // table 3 are sent. Later the step from 1 to 0 sends the synchronous mode alone.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex(), 3);
    list->setCurrentIndex(1);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->currentIndex(), 0);
    const auto log = viewer->CallLog();
    EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<long>(before), log.end()),
              (std::vector<std::string>{"SetMultiLanguageAsynchronousMode", "SetMultiLanguageTableNo 3",
                                        "SetMultiLanguageSynchronousMode"}));
    // The choice comes back from the viewer through the host's own panel, which updates the same
    // display; the panel made here receives no updates.
    ASSERT_TRUE(pumpUntil([&] { return chart->m_tableSyncMode == 1; }));
}

TEST_F(ViewerHostTest, APanelMovedByTheUserComesBackWhereItWasLeft) {
    tallyscope::STallyScope* view = nullptr;
    CSnapFrameHost* host = pollingNewView(&view);
    ASSERT_NE(host, nullptr);
    CFastChart* chart = display(view);
    ASSERT_EQ(chart->OnSetteingDialog(0), 1u);
    auto* panel = host->GetControlPanel();
    ASSERT_TRUE(panel->isVisible());
    // Its own first placement is not a user's move.
    EXPECT_EQ(chart->m_panelX, fastchart::kPanelNotPlaced);
    const QPoint placed = panel->pos();
    // A small shift, so that the new place should still lie on the desktop and not be pulled back
    // when the panel is shown again.
    const QPoint moved = placed + QPoint(-30, 20);
    panel->move(moved);
    EXPECT_EQ(chart->m_panelX, moved.x());
    EXPECT_EQ(chart->m_panelY, moved.y());
    // Hidden and shown again, the panel has to take the stored position and not the place beside
    // the viewer that it was given at first.
    host->ToggleControlPanel();
    EXPECT_FALSE(panel->isVisible());
    host->ToggleControlPanel();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->pos(), moved);
}

TEST_F(ViewerHostTest, RegistrationPutsTheScreensDevicesIntoTheDatabasesSurface) {
    tallyscope::STallyScope* view = nullptr;
    CSnapFrameHost* host = pollingNewView(&view);
    ASSERT_NE(host, nullptr);
    auto* framework = dynamic_cast<chartkit::CChartKit*>(view->framework);
    const fs::path database = home() / "views" / "registered.#DB";
    // The hooks answer the file and settings dialogs, and the queued yes answers the question that
    // comes before them, so the registration runs through without waiting for a user.
    chooseDatabase(database);
    m_boxes.answerWith({platform::IDYES});
    const size_t boxesBefore = m_boxes.shown().size();

    // The toolbar's "Registration": the database chosen, the shown screen's devices registered
    // and recording started in the engine behind TOLLAN.EXE.
    ASSERT_TRUE(host->OnCommand(chartkit::kButtonRegistration));
    EXPECT_TRUE(framework->IsDBAccessOk());
    const auto shown = m_boxes.shown();
    // A second box would mean that an error or another question came up on the way.
    ASSERT_EQ(shown.size(), boxesBefore + 1) << "only the database question";
    SnapFrameControl* viewer = control(host);
    const auto* screen = viewer->CurrentScreenData();
    ASSERT_NE(screen, nullptr);
    std::vector<std::string> devices;
    for (const auto& item : screen->items) {
        // Only value items have a device to register. They are collected in screen order, and the
        // comparisons below expect the database's fields in that same order.
        if (item.kind == outside::snapframe::ScreenItem::Kind::Value) devices.push_back(item.device);
    }
    ASSERT_FALSE(devices.empty());
    // Lists the device names of a table's item fields and skips fields of other types. It also
    // checks the node of each item, so both the table in memory and the stored one are tested for
    // it.
    auto devicesOf = [](const chartkit::CGDBTable& table) {
        std::vector<std::string> names;
        for (platform::DWORD i = 0; i < table.GetFieldCount(); ++i) {
            const chartkit::CGDBField* field = table.GetField(i);
            if (field->GetFieldType() != chartkit::kFieldTypeItem) continue;
            EXPECT_EQ(field->GetPropertyNodeName(), "PRESS1");
            names.push_back(field->GetPropertyDeviceName());
        }
        return names;
    };
    EXPECT_EQ(devicesOf(framework->GetDataSource()->GetTable()), devices);
    const auto calls = viewer->CallLog();
    // Polling has to be stopped before the devices are registered and started again after it; the
    // three calls stand at the end because nothing has been pumped to the viewer since.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
              (std::vector<std::string>{"StopPolling", "RegistScreenDevice", "StartPolling"}));

    // The engine's surface of the database holds the same devices.
    const fs::path surface = fs::path(database).replace_extension(".#SR");
    std::vector<std::string> stored;
    // The engine stores the surface in its own time, so it is loaded anew into a fresh table on
    // each round. The names are kept outside the condition so that a failure can tell how many
    // were found.
    ASSERT_TRUE(pumpUntil([&] {
        chartkit::CGDBTable table;
        if (table.LoadSurfaceToDataSource(database.c_str(), nullptr) != 0) return false;
        stored = devicesOf(table);
        return stored == devices;
    })) << "surface " << surface << " holds " << stored.size() << " devices";

    // The registration button follows the viewer: registered, so pressed and disabled.
    EXPECT_TRUE(host->GetDriver()->IsScreenDeviceRegisted(host->GetViewerHandle()));
    // Called directly so that the check does not depend on when the host next updates the button
    // by itself.
    host->UpdateRegistrationButton();
    auto* frame = chartkit::GraphFrameOf(framework->GetFrame());
    QAction* button =
        frame->GetToolBar()->findChild<QAction*>(QString::number(chartkit::kButtonRegistration));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isChecked());
    EXPECT_FALSE(button->isEnabled());
    // Recording was started by the registration and is ended here, before TearDown destroys the
    // view.
    framework->PollingStop();
}

TEST_F(ViewerHostTest, ClosingWhileRegistrationAsksForTheDatabaseEndsTheRegistration) {
    tallyscope::STallyScope* view = nullptr;
    CSnapFrameHost* host = pollingNewView(&view);
    ASSERT_NE(host, nullptr);
    chooseDatabase(home() / "views" / "closed.#DB");
    // The view is closed while the database question is up; the user then answers yes.
    auto previous = platform::setMessageBoxPresenter([&](const platform::MessageBoxRequest&) {
        host->CloseViewer();
        return platform::IDYES;
    });
    const bool registered = host->Register();
    // Put back before the checks, as the presenter refers to this test's variables and must not be
    // called after the test has ended.
    platform::setMessageBoxPresenter(std::move(previous));
    EXPECT_FALSE(registered);
    EXPECT_EQ(host->GetDriver(), nullptr);
    const auto calls = SnapFrameControl::LastCallLogForTest();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "EndViewer") << "nothing reached the viewer after its end";
}

TEST_F(ViewerHostTest, ClosingWhileRefreshAsksToSaveEndsTheRefresh) {
    fs::path path;
    tallyscope::STallyScope* view = savedNewView("Closing", path);
    ASSERT_NE(view, nullptr);
    CFastChart* chart = display(view);
    CSnapFrameHost* host = chart->GetHost();
    const fs::path screens = home() / "views" / "Closing";
    // If the refresh went on to compile after the viewer was closed, this file would come back, so
    // its absence is checked at the end.
    fs::remove(screens / "S0002.kxs");
    auto previous = platform::setMessageBoxPresenter([&](const platform::MessageBoxRequest&) {
        host->CloseViewer();
        return platform::IDOK;
    });
    host->RefreshScreenData();
    platform::setMessageBoxPresenter(std::move(previous));
    EXPECT_EQ(host->GetDriver(), nullptr);
    // A closed view must not be opened again either: no path is pending, and neither the recompile
    // timer nor the state timer may run on.
    EXPECT_FALSE(chart->GetCQuickSource()->pendingRecompile.has_value());
    EXPECT_FALSE(fs::exists(screens / "S0002.kxs")) << "no compile for a closed view";
    EXPECT_FALSE(host->IsTimerRunning(CSnapFrameHost::kRecompileTimer));
    EXPECT_FALSE(host->IsTimerRunning(CSnapFrameHost::kStateTimer));
    EXPECT_EQ(SnapFrameControl::LastCallLogForTest().back(), "EndViewer");
}

TEST_F(ViewerHostTest, ClosingWhileTheViewerDrawsEndsAfterTheBoundedWaitInOrder) {
    ::setenv(outside::snapframe::kCueVariable, "endlessdraw,stickyclick", 1);
    tallyscope::STallyScope* view = nullptr;
    ASSERT_EQ(newView("PRESS1", &view), 0u);
    CSnapFrameHost* host = display(view)->GetHost();
    host->SetWaitLimitsForTest({200, 200, 200, 200});
    std::vector<std::string> timedOut;
    QObject::connect(host, &QObject::destroyed, [&] {});
    auto* source = dynamic_cast<outside::panelview::CQuickSource*>(view->source);
    ASSERT_NE(source, nullptr);
    host->CloseViewer();
    // Both waits ran out, in this order, and the end went on regardless. The later checks show
    // that the source was told and the control released.
    EXPECT_EQ(host->GetTimedOutWaits(), (std::vector<std::string>{"click", "drawing"}));
    EXPECT_TRUE(source->GetQuickMembers().viewerEnded);
    EXPECT_TRUE(SnapFrameControl::LiveControlsForTest().empty());
    const auto calls = SnapFrameControl::LastCallLogForTest();
    // Even after the waits have run out, the three closing calls must come in the same order as in
    // a normal end.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
              (std::vector<std::string>{"PauseDrawCycle", "StopPolling", "EndViewer"}));
    // The viewer has already been closed by hand, so this also checks that destroying the view
    // copes with a host that has no driver.
    ASSERT_EQ(destroy(view), tallyscope::kDestroyDone);
}

}  // namespace

namespace {

// The launcher host started as the editor starts it, with the installed view program: a new
// panel-screen view of a node shows the viewer in the launcher's process.
TEST_F(ViewerHostTest, LauncherHostStartsANewPanelScreenViewForANode) {
    const fs::path log = platform::runDir() / "corvane.log";
    auto logText = [&] {
        std::ifstream in(log);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // Earlier tests may have written to the same log, so only the text after this length is
    // searched. The process id in the line ties it to this launcher.
    const size_t before = logText().size();
    platform::Process launcher;
    platform::ProcessOptions options;
    options.environment = {{"QT_QPA_PLATFORM", "offscreen"}, {"CORVANE_LANGUAGE", "en"}};
    ASSERT_TRUE(launcher.start({(platform::installDir() / "TallyScopeLuncher.EXE").string(),
                                "/ViewType=Panel Screen", "/Node=PRESS1"},
                               options))
        << launcher.errorText();
    // The wait also ends when the launcher has exited, so a crash is reported at once and not
    // after the full timeout. That is why the log line itself is checked again below.
    const bool captured = pumpUntil([&] {
        return logText().find("[" + std::to_string(launcher.pid()) + "] FastChart: viewer", before) !=
                   std::string::npos ||
               !launcher.isRunning();
    });
    const std::string text = logText().substr(before);
    EXPECT_TRUE(captured);
    EXPECT_NE(text.find("[" + std::to_string(launcher.pid()) + "] FastChart: viewer"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("captured after 1 start(s)"), std::string::npos) << text;
    EXPECT_TRUE(launcher.isRunning());
    const fs::path screens = platform::runDir() / "panelview";
    bool compiled = false;
    // Looks for a screen folder whose name starts with "PRESS1-", as rfind with position 0 matches
    // only at the beginning, and which holds the configuration file written for the viewer.
    for (const auto& entry : fs::directory_iterator(screens))
        compiled |= entry.path().filename().string().rfind("PRESS1-", 0) == 0 &&
                    fs::exists(entry.path() / "WebPage.INI");
    EXPECT_TRUE(compiled);
    // The launcher keeps running while its view is open, so it has to be ended from here, and the
    // wait makes sure that it is gone before the test finishes.
    launcher.terminate(0);
    EXPECT_EQ(launcher.wait(20000), platform::WaitResult::Ended);
}

}  // namespace
