// The launcher runs a view program built on ChartKit's framework and calculator: the call orders
// of a new view, of saving and loading and of a loaded view, and the destroy protocol over
// ChartKit's objects.
#include "chartkit_view_control.h"
#include "view_test_support.h"

#include "tallyscope/program_file.h"
#include "tallyscope/program_head.h"
#include "tallyscope/view.h"

#include "platform/dynamic_library.h"
#include "chartkit/graph_frame.h"

#include "platform/message_box.h"
#include "platform/window.h"
#include "testing_qt/offscreen_widgets.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using namespace chartkit;
using tallyscope::STallyScope;

// Takes a view through its life by the launcher's own entry points: an install folder is made in
// the test's home, the program list is read from it, and views are started, saved, loaded and
// destroyed. The view library exports a Control that the test steers and reads; source, display
// and the recording frame all write into its one log, so the order of calls across these objects
// can be compared as a list. Message boxes are answered by the fixture and their texts kept. The
// library has to stay loaded as long as the Control is used.
class ChartKitViewTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        const std::filesystem::path host = home() / "install";
        std::filesystem::create_directories(host / "TallyScope");
        // The link gives the built library the file name that the DLLName entry below refers to.
        std::filesystem::create_symlink(CHARTKIT_TEST_VIEW, host / "ChartKitView.so");
        std::ofstream(host / "TallyScope" / "chartkit.INI")
            << "DLLName=ChartKitView.so\nEnglishTitle=Chart View\nGroupNo=1\nSortNo=1\n";
        // Has to come before the program list is asked for, as the list is found under this
        // folder.
        tallyscope::setHostFolderForTest(host);
        // The test holds a handle of its own, so the library and the Control inside it stay in
        // place after a view is gone and its log can still be read.
        m_library = platform::LoadLibrary((host / "ChartKitView.so").string());
        ASSERT_NE(m_library, nullptr) << platform::lastLoaderError();
        auto controlOf = reinterpret_cast<chartkit_view::Control* (*)()>(
            platform::GetProcAddress(m_library, "chartkit_view_Control"));
        ASSERT_NE(controlOf, nullptr);
        // The Control lives in the library, so it is put back to its defaults before use;
        // otherwise the log and the settings of an earlier test could carry over.
        m_control = controlOf();
        *m_control = chartkit_view::Control{};
        // The lambda holds this fixture, so TearDown has to take the factory out again before the
        // fixture goes.
        SetGraphFrameFactory([this](CChartKit& framework, platform::HWND parent) {
            m_control->log.push_back("frame made");
            return std::make_unique<chartkit_test::RecordingFrame>(framework, &m_control->log);
        });
        // m_answer is read when a box is shown, not when the presenter is set, so a test can
        // change the answer between two calls.
        m_previousBoxes = platform::setMessageBoxPresenter([this](const platform::MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            return m_answer;
        });
        int count = 0;
        tallyscope::STallyScopeProgramHead* heads = nullptr;
        tls_GetTallyScopeProgramList(&count, &heads);
        ASSERT_EQ(count, 1);
        m_head = heads[0];
    }
    void TearDown() override {
        // Both hooks refer to this fixture and outlive it unless they are put back here.
        SetGraphFrameFactory(nullptr);
        platform::setMessageBoxPresenter(m_previousBoxes);
        // Null when SetUp stopped before the Control was found. The count has to be read before
        // FreeLibrary, which may unload the memory it stands in.
        if (m_control != nullptr) {
            EXPECT_EQ(m_control->liveSources, 0) << "a source outlived its view";
        }
        if (m_library != nullptr) platform::FreeLibrary(m_library);
        SystemHomeTest::TearDown();
    }

    STallyScope* newView() {
        STallyScope* view = nullptr;
        // EXPECT, because ASSERT cannot be used in a function that returns a value; callers
        // therefore test the view for null themselves.
        EXPECT_EQ(ts_WizardStart(&view, &m_head, 0, nullptr), 0u);
        return view;
    }
    CChartKit* frameworkOf(STallyScope* view) { return static_cast<CChartKit*>(view->framework); }
    std::vector<std::string> takeLog() {
        std::vector<std::string> log;
        // Swapping empties the log, so the next comparison sees only the calls made after this
        // one.
        log.swap(m_control->log);
        return log;
    }

    platform::HMODULE m_library = nullptr;
    chartkit_view::Control* m_control = nullptr;
    tallyscope::STallyScopeProgramHead m_head{};
    std::vector<std::string> m_boxes;
    int m_answer = platform::IDOK;
    platform::MessageBoxPresenter m_previousBoxes;
};

TEST_F(ChartKitViewTest, NewViewSaveLoadAndDestroyOrders) {
    STallyScope* view = newView();
    ASSERT_NE(view, nullptr);
    // The source already has its pointers when the wizard asks its questions (attached=1); the
    // frame is made after that, and the display is attached before the graph is shown.
    EXPECT_EQ(takeLog(), (std::vector<std::string>{
                             "source OnInputWizard attached=1", "frame made",
                             "display OnAttach 6002", "frame ShowGraph",
                             "display SetTimeBarHandle", "frame SetTitle Chart View"}));
    EXPECT_EQ(view->source->GetTallyScope(), view) << "the default OnAttach keeps the view";
    auto* calculator = static_cast<CGraphCalculator*>(view->calculator);
    EXPECT_EQ(calculator->GetPointers().m_framework, frameworkOf(view)) << "attached before";
    EXPECT_TRUE(frameworkOf(view)->IsModified()) << "a new view is marked changed";

    const std::string path = (home() / "view.#TS").string();
    ASSERT_EQ(ts_Permanence(view, path.c_str(), 1), 0u);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"display OnPermancence", "source OnPermancence"}))
        << "framework (with its display), source, calculator, then the frame group";
    EXPECT_EQ(ts_DestroyTallyScope(view), 1);
    // Both questions come before the first step of taking down, so a refusal can still leave the
    // view whole. The frame goes before the display, which is deleted last.
    EXPECT_EQ(takeLog(), (std::vector<std::string>{
                             "source OnIsDestroyTallyScope", "display OnIsDestroyTallyScope",
                             "display OnDestroyTallyScopeReady", "source OnDestroyTallyScope",
                             "display OnDestroyTallyScope", "frame Destroy", "frame deleted",
                             "display deleted"}));

    STallyScope* loaded = nullptr;
    ASSERT_EQ(ts_LoadStart(&loaded, path.c_str(), 0), 0u);
    ASSERT_NE(loaded, nullptr);
    // Loading asks no wizard: display and source read their data before the frame is made, and the
    // title carries the path in brackets, which a new view lacks.
    EXPECT_EQ(takeLog(), (std::vector<std::string>{
                             "display OnPermancence", "source OnPermancence", "frame made",
                             "display OnAttach 6002", "frame ShowGraph",
                             "display SetTimeBarHandle",
                             "frame SetTitle Chart View [" + path + "]"}));
    EXPECT_FALSE(frameworkOf(loaded)->IsModified());
    EXPECT_EQ(ts_DestroyTallyScope(loaded), 1);
}

TEST_F(ChartKitViewTest, ACancelledWizardAttachesNothing) {
    // A result other than 0 ends the start, and ts_WizardStart hands the same number on to its
    // caller.
    m_control->wizardResult = 7;
    STallyScope* view = nullptr;
    EXPECT_EQ(ts_WizardStart(&view, &m_head, 0, nullptr), 7u);
    EXPECT_EQ(view, nullptr);
    const std::vector<std::string> log = takeLog();
    EXPECT_EQ(log.front(), "source OnInputWizard attached=1");
    // Counted instead of comparing the whole log, so entries from taking the unfinished view down
    // do not matter here.
    EXPECT_EQ(std::count(log.begin(), log.end(), "frame made"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "display OnAttach 6002"), 0);
}

TEST_F(ChartKitViewTest, ARefusalStopsTheQuestionsAndADeferredDestroyAsksNoMore) {
    m_control->dataEditOpen = true;
    STallyScope* view = newView();
    ASSERT_NE(view, nullptr);
    // A new view is marked changed; with the mark cleared, the one box counted below cannot be the
    // question about saving.
    frameworkOf(view)->ClearModify();
    takeLog();
    EXPECT_EQ(ts_DestroyTallyScope(view), 0);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"source OnIsDestroyTallyScope"}))
        << "the framework is not asked";
    ASSERT_EQ(m_boxes.size(), 1u);
    // Back at idle, so a later destroy starts from the questions again.
    EXPECT_EQ(view->framework->m_destroyState, CTallyScopeFramework::kDestroyIdle);

    // A destroy deferred earlier goes on without asking again.
    view->framework->m_destroyState = CTallyScopeFramework::kDestroyDeferred;
    // dataEditOpen is still set, so the source would refuse if it were asked; the result 1 shows
    // that the question was skipped.
    EXPECT_EQ(ts_DestroyTallyScope(view), 1);
    const std::vector<std::string> log = takeLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "source OnIsDestroyTallyScope"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "display OnIsDestroyTallyScope"), 0);
    EXPECT_EQ(log.front(), "display OnDestroyTallyScopeReady");
}

TEST_F(ChartKitViewTest, AModifiedViewWhoseSaveIsCancelledStaysOpen) {
    STallyScope* view = newView();
    ASSERT_NE(view, nullptr);
    takeLog();
    // Yes to saving, but the frame's Save as is cancelled (the recording frame answers so).
    m_answer = platform::IDYES;
    // The frame made by the factory chose a path; make it cancel.
    auto* frame = static_cast<chartkit_test::RecordingFrame*>(frameworkOf(view)->GetFrame());
    frame->saveAsChosen = false;
    EXPECT_EQ(ts_DestroyTallyScope(view), 0);
    // The cancelled save must not leave a half-begun destroy behind; the second call below depends
    // on starting from idle.
    EXPECT_EQ(view->framework->m_destroyState, CTallyScopeFramework::kDestroyIdle);
    frame->saveAsChosen = true;
    // The frame is deleted along with the view, so the frame pointer must not be used after this
    // call.
    EXPECT_EQ(ts_DestroyTallyScope(view), 1) << "saved, then destroyed";
}

// The real frame window: its Exit posts 9223 with the view's key to the view's parent, whose
// procedure closes the view through the destroy protocol as the launcher host does.
TEST_F(ChartKitViewTest, ExitOfTheFrameWindowClosesTheViewThroughItsParent) {
    // Qt needs its application object before the first widget is made.
    testing_support::offscreenApplication();
    // Takes out the recording factory of SetUp, so the framework makes its real frame window.
    SetGraphFrameFactory(nullptr);
    // A value that no destroy in these tests returns; if it is still there at the end, the parent
    // never got the message.
    int closed = -1;
    const platform::HWND parent = platform::CreateWindow(
        0, [&](platform::HWND h, platform::UINT msg, platform::WPARAM w, platform::LPARAM l) {
            if (msg == tallyscope::kMessageCloseTallyScope) {
                // The message carries a key instead of a pointer, so a view that is already gone
                // is found as null and not as a stale address.
                closed = ts_DestroyTallyScope(ts_GetTallyScopeFromKey(static_cast<DWORD>(w)));
                return platform::LRESULT{0};
            }
            return platform::DefWindowProc(h, msg, w, l);
        });
    STallyScope* view = nullptr;
    ASSERT_EQ(ts_WizardStart(&view, &m_head, parent, nullptr), 0u);
    CGraphFrame* frame = GraphFrameOf(frameworkOf(view)->GetFrame());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frameworkOf(view)->GetTallyScopeHandle(), frame->GetHostWindow());
    // Copied now, because the view may not be read once it has been destroyed.
    const DWORD key = view->key;
    m_answer = platform::IDNO;  // the new view is not saved
    frame->OnCommand(kCmdExit);
    // The command only posts its message, so closed stays at -1 until the loop below dispatches
    // it. OnCommand has returned by then, and the frame is not destroyed inside its own call.
    platform::MSG msg;
    while (platform::PeekMessage(&msg, 0, 0, 0, platform::PM_REMOVE)) platform::DispatchMessage(&msg);
    EXPECT_EQ(closed, tallyscope::kDestroyDone);
    EXPECT_EQ(ts_GetTallyScopeFromKey(key), nullptr);
    // The window procedure refers to the local variable closed, so the window has to go before the
    // test returns.
    platform::DestroyWindow(parent);
}

}  // namespace
