// The graph frame window with a real CChartKit, a test display and TolEasy over the fake
// database's catcher: menu and toolbar by the view settings, scroll bars, time-bar notices,
// toolbar and File-menu states, saving, closing, the command frame, printing and the clipboard.
// The catcher's headers name a member "slots": they come before any Qt header.
#include "database_catcher.h"

#include "chartkit/graph_frame.h"

#include "archive_test_support.h"
#include "view_test_support.h"

#include "tallyscope/settings.h"
#include "tallyscope/view.h"
#include "toleasy/toleasy.h"

#include "platform/message_box_recorder.h"
#include "platform/window.h"
#include "testing/child_process.h"
#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

namespace {

using namespace std::chrono_literals;
using namespace chartkit;
using chartkit_test::Form;

// A display that draws a page of its size and answers the frame's questions from its settings.
class FrameDisplay : public CGraphDisplay {
public:
    explicit FrameDisplay(CChartKit* framework) : CGraphDisplay(framework) {}
    DWORD OnPermancence(CPermancence*) override { return 0; }
    bool OnIsDestroyTallyScope() override { return true; }
    void OnDestroyTallyScope() override {}
    DWORD OnAttach(STallyScope* view, platform::HWND) override {
        m_pointers.InitDBPtr(view);
        return 0;
    }
    // Counts the calls and runs the hook while the frame's command is still in progress, which
    // lets a test start another command from inside it.
    DWORD OnSetteingDialog(int) override {
        ++settingDialogs;
        if (onSettings) onSettings();
        return 0;
    }
    void OnComparison() override {}
    void OnCancelComparison() override {}
    bool OnIsComparison() override { return false; }
    CBrowserChild* OnGetBrowserChild() override { return nullptr; }
    void OnChangedDataSource() override {}
    void OnChangedData() override {}
    // Keeps the position last reported by the frame, so tests can check what the display was told
    // and not just where the scroll bar stands. -1 means that no move has arrived yet.
    void OnMove(int h, int v, int, int) override {
        lastH = h;
        lastV = v;
    }
    // The scroll ranges and the size of the copied image follow from these numbers.
    void OnGetPageSize(int& width, int& height) override {
        width = pageWidth;
        height = pageHeight;
    }
    // Paints only x 10 to 109 and y 10 to 69. The clipboard test reads one pixel inside this
    // rectangle and one far outside, where the frame's own white background must show.
    void OnDCPaint(CDC* dc) override {
        QPainter painter(dc->GetImage());
        painter.fillRect(10, 10, 100, 60, Qt::darkBlue);
    }
    void OnGetPictureRect(int, RECT*) override {}
    bool IsScrollBarNecessary() override { return scrollBars; }
    // Returning 0 tells the frame that there is no toolbar, and it then reserves no space for one.
    int LoadTallyScopeToolBar(CToolBar& bar) override {
        return toolBar ? CGraphDisplay::LoadTallyScopeToolBar(bar) : 0;
    }
    void OnCreateInfoBox() override {}
    void OnEditInfoMaster() override {}
    void OnPrintClipboard() override {}
    void OnPrintOut() override {}
    void OnPrintPreview() override {}
    void OnPrintSet() override {}

    int pageWidth = 900, pageHeight = 636;
    bool scrollBars = true;
    bool toolBar = true;
    int settingDialogs = 0;
    int lastH = -1, lastV = -1;
    std::function<void()> onSettings;
};

// One view: framework, source, calculator and display on a parent window that records 9223.
struct View {
    // The member initializers have already created framework, source and calculator when this body
    // runs. The record is cleared first, so every field not set here is zero.
    explicit View(platform::HWND parent, DWORD key) {
        std::memset(&record, 0, sizeof(record));
        std::strcpy(record.head.Title, "Device View");
        record.parent = parent;
        record.key = key;
        record.framework = framework;
        record.source = source;
        record.calculator = calculator;
        source->SetSourceType(1);
        display = new FrameDisplay(framework);
        framework->SetGraphDisplay(display);
    }
    // The framework is told to shut down and is deleted while the source and the calculator still
    // exist; they go after it.
    ~View() {
        framework->OnDestroyTallyScope();
        delete framework;
        delete source;
        delete calculator;
    }
    // Feeds the framework a small text archive that names the database, then attaches source,
    // calculator and framework in this order. A load error ends it early with that code; otherwise
    // the framework's result is returned, and 0 means success.
    DWORD attach(const char* database) {
        const std::string group = std::string("<Framework>\r\n\t<DataBase>") + database +
                                  "</DataBase>\r\n</Framework>\r\n";
        DWORD r = chartkit_test::loadBytes(Form::Text, group,
                                           [&](CPermancence* a) { return framework->OnPermancence(a); });
        if (r != 0) return r;
        source->OnAttach(&record, parent());
        calculator->OnAttach(&record, parent());
        return framework->OnAttach2(&record, parent(), false);
    }
    platform::HWND parent() const { return record.parent; }
    // Asks the framework each time instead of keeping a pointer. The tests call it after a
    // successful attach.
    CGraphFrame* frame() const { return GraphFrameOf(framework->GetFrame()); }

    tallyscope::STallyScope record;
    CChartKit* framework = tsf_CreateChartKit();
    chartkit_test::TestSource* source = new chartkit_test::TestSource;
    CGraphCalculator* calculator = tsf_CreateGraphCalculatore();
    FrameDisplay* display = nullptr;
};

class GraphFrameTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        testing_support::offscreenApplication();
        m_catcher = testing_support::ChildProcess::start("database_catcher");
        // The catcher runs as a separate process. Waiting for its READY line keeps a test from
        // reaching for the database before it can answer.
        ASSERT_TRUE(m_catcher.waitForLine("READY", 20s)) << m_catcher.output();
        m_parent = platform::CreateWindow(
            0, [this](platform::HWND h, platform::UINT msg, platform::WPARAM w, platform::LPARAM l) {
                // Notes the key carried in the close message and still passes the message on to
                // the default handling.
                if (msg == tallyscope::kMessageCloseTallyScope) m_closes.push_back(w);
                return platform::DefWindowProc(h, msg, w, l);
            });
    }
    void TearDown() override {
        // The views go first, while the TolEasy library, the parent window and the catcher they
        // were attached to are still there. The library ends next, and the process behind it is
        // stopped after that.
        m_views.clear();
        EasyTerm();
        platform::DestroyWindow(m_parent);
        m_catcher.kill();
        SystemHomeTest::TearDown();
    }
    View& view(DWORD key = 7) {
        // Each view lives behind its own pointer, so a reference returned earlier stays valid when
        // the vector grows. The test with two views depends on this.
        m_views.push_back(std::make_unique<View>(m_parent, key));
        return *m_views.back();
    }
    static void settings(int settingMenu, int heapButton) {
        // All other entries are written as 0, so a case depends on nothing but the two values
        // given.
        int values[tallyscope::kTallyScopeSettingsCount] = {};
        values[tallyscope::kSettingMenuEntry] = settingMenu;
        values[tallyscope::kHeapButtonEntry] = heapButton;
        ts_SaveRegistry(values);
    }
    static std::vector<std::string> menuTitles(QMenuBar* bar) {
        std::vector<std::string> titles;
        for (QAction* a : bar->actions()) titles.push_back(a->text().toStdString());
        return titles;
    }
    static std::vector<std::string> toolIds(QToolBar* bar) {
        std::vector<std::string> ids;
        for (QAction* a : bar->actions()) {
            // Separators are actions too but are not buttons, so they are left out of the
            // comparison.
            if (!a->isSeparator()) ids.push_back(a->objectName().toStdString());
        }
        return ids;
    }

    testing_support::ChildProcess m_catcher;
    platform::HWND m_parent = 0;
    std::vector<platform::WPARAM> m_closes;
    std::vector<std::unique_ptr<View>> m_views;
    // Collects the message boxes of the whole test, so a test that compares counts has to take the
    // earlier ones into account.
    platform::MessageBoxRecorder m_boxes;
};

TEST_F(GraphFrameTest, MenuAndToolbarFollowTheViewSettings) {
    struct Case {
        int settingMenu, heapButton;
        std::vector<std::string> menu;
        std::vector<std::string> tools;
    };
    // settingMenu 0 leaves only the File menu, and heapButton 0 removes 25171 to 25173 from the
    // toolbar. Each switch is turned off alone to show that it does not affect the other part.
    const std::vector<Case> cases = {
        {1, 1, {"File(&F)", "Option", "Data Edit", "Sampling"},
         {"25170", "25171", "25172", "25173", "32789"}},
        {0, 1, {"File(&F)"}, {"25170", "25171", "25172", "25173", "32789"}},
        {1, 0, {"File(&F)", "Option", "Data Edit", "Sampling"}, {"25170", "32789"}},
    };
    setenv("CORVANE_LANGUAGE", "en", 1);
    for (const Case& c : cases) {
        // The settings are stored before the view is made, so that its frame is built from them.
        settings(c.settingMenu, c.heapButton);
        View& v = view();
        ASSERT_EQ(v.attach("plant.#DB"), 0u);
        CGraphFrame* frame = v.frame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(menuTitles(frame->GetHost()->HostMenuBar()), c.menu);
        ASSERT_NE(frame->GetToolBar(), nullptr);
        EXPECT_EQ(toolIds(frame->GetToolBar()), c.tools);
        EXPECT_EQ(frame->GetGraphArea()->y(), frame->GetToolBar()->height());
        // Destroys this case's view before the next settings are written; v and frame are invalid
        // from here on.
        m_views.clear();
    }
    unsetenv("CORVANE_LANGUAGE");
}

TEST_F(GraphFrameTest, NoToolbarNoToolbarSpaceAndNoScrollBarsStayHidden) {
    View& v = view();
    // Both answers must be in place before attach, because the frame and its toolbar are created
    // there.
    v.display->toolBar = false;
    v.display->scrollBars = false;
    ASSERT_EQ(v.attach("plant.#DB"), 0u);
    CGraphFrame* frame = v.frame();
    EXPECT_EQ(frame->GetToolBar(), nullptr);
    EXPECT_EQ(frame->GetGraphArea()->y(), 0);
    frame->GetHost()->show();
    // With a page of 900 by 636 both bars would be needed at this size, so only the display's
    // answer can keep them hidden.
    frame->GetHost()->resize(300, 500);  // smaller than the page
    QApplication::processEvents();
    EXPECT_TRUE(frame->GetScrollBar(true)->isHidden());
    EXPECT_TRUE(frame->GetScrollBar(false)->isHidden());
}

TEST_F(GraphFrameTest, ScrollBarsShowWhileTheAreaIsSmallerAndLineDownStopsAtTheEnd) {
    View& v = view();
    ASSERT_EQ(v.attach("plant.#DB"), 0u);
    CGraphFrame* frame = v.frame();
    frame->GetHost()->show();
    frame->ShowTimeBar(true);
    frame->GetHost()->resize(400, 500);
    QApplication::processEvents();
    QScrollBar* vertical = frame->GetScrollBar(true);
    QScrollBar* horizontal = frame->GetScrollBar(false);
    // The checks on the vertical bar mean something only if the area is really lower than the
    // page.
    ASSERT_LT(frame->GetGraphArea()->height(), 636);
    EXPECT_FALSE(horizontal->isHidden());
    EXPECT_FALSE(vertical->isHidden());
    // The range ends at the full page height, not at the page height minus the visible part as is
    // common with Qt scroll areas.
    EXPECT_EQ(vertical->maximum(), 636);
    EXPECT_EQ(horizontal->pageStep(), frame->GetGraphArea()->width());
    frame->OnScroll(true, kScrollBottom, 0);
    EXPECT_EQ(vertical->value(), 636);
    // A line down from the end must change neither the bar nor the position reported to the
    // display.
    frame->OnScroll(true, kScrollLineDown, 0);
    EXPECT_EQ(vertical->value(), 636);
    EXPECT_EQ(v.display->lastV, 636);
    frame->OnScroll(true, kScrollPageUp, 0);
    // A page is the visible height of the area, so the expected value is computed from the current
    // layout and not written as a number.
    EXPECT_EQ(vertical->value(), 636 - frame->GetGraphArea()->height());
    frame->OnScroll(false, kScrollThumbTrack, 123);
    EXPECT_EQ(v.display->lastH, 123);
}

// The arguments are request, current position, minimum, maximum, page size and thumb position.
// Page down from 80 gives 110 and is cut to 100, page up from 20 gives -10 and is cut to 0, while
// page down from 20 fits and gives 50.
TEST(ScrollPositionTest, RequestsStayInsideTheRange) {
    EXPECT_EQ(ScrollPosition(kScrollLineDown, 100, 0, 100, 30, 0), 100);
    EXPECT_EQ(ScrollPosition(kScrollLineUp, 0, 0, 100, 30, 0), 0);
    EXPECT_EQ(ScrollPosition(kScrollPageDown, 80, 0, 100, 30, 0), 100);
    EXPECT_EQ(ScrollPosition(kScrollPageUp, 20, 0, 100, 30, 0), 0);
    EXPECT_EQ(ScrollPosition(kScrollPageDown, 20, 0, 100, 30, 0), 50);
    // Only the thumb requests use the last argument; they take it as the new position whatever the
    // current one is.
    EXPECT_EQ(ScrollPosition(kScrollThumbPosition, 20, 0, 100, 30, 77), 77);
    EXPECT_EQ(ScrollPosition(kScrollTop, 20, 0, 100, 30, 0), 0);
    EXPECT_EQ(ScrollPosition(kScrollBottom, 20, 0, 100, 30, 0), 100);
}

TEST(FrameToolStateTest, PollingStatesPressTheButtons) {
    struct Case {
        bool shown, access, read;
        DWORD status;
        bool timePressed, timeEnabled, polling;
    };
    // Status 1, 2 and 4 press the polling button, 0 and 3 do not. Missing read permission or
    // missing access releases it even with status 1. The time-bar button is pressed whenever the
    // bar is shown, and access alone decides whether it is enabled.
    const Case cases[] = {
        {true, true, true, 1, true, true, true},     {false, true, true, 2, false, true, true},
        {true, true, true, 4, true, true, true},     {true, true, true, 0, true, true, false},
        {true, true, true, 3, true, true, false},    {true, true, false, 1, true, true, false},
        {true, false, true, 1, true, false, false},
    };
    for (const Case& c : cases) {
        SFrameToolState s = FrameToolState(c.shown, c.access, c.read, c.status);
        EXPECT_EQ(s.timeBarPressed, c.timePressed);
        EXPECT_EQ(s.timeBarEnabled, c.timeEnabled);
        EXPECT_EQ(s.pollingPressed, c.polling) << c.status;
    }
}

TEST_F(GraphFrameTest, ToolbarAndFileMenuFollowDatabaseAccessAndPolling) {
    View& v = view();
    ASSERT_EQ(v.attach("plant.#DB"), 0u);
    CGraphFrame* frame = v.frame();
    ASSERT_TRUE(v.framework->IsDBAccessOk());
    QToolBar* bar = frame->GetToolBar();
    // Looks a button up by its numeric id, which is the action's object name.
    auto tool = [&](const char* id) { return bar->findChild<QAction*>(id); };
    frame->ShowTimeBar(true);
    EXPECT_TRUE(tool("32789")->isChecked());
    EXPECT_TRUE(tool("32789")->isEnabled());
    // A freshly attached view does not poll: the stop button 25173 is down and the continuous one
    // 25172 is up. The two commands below swap them.
    EXPECT_FALSE(tool("25172")->isChecked());
    EXPECT_TRUE(tool("25173")->isChecked());
    ASSERT_TRUE(frame->OnCommand(kButtonPollContinuously));
    EXPECT_TRUE(tool("25172")->isChecked());
    EXPECT_TRUE(tool("25170")->isChecked());
    EXPECT_FALSE(tool("25173")->isChecked());
    ASSERT_TRUE(frame->OnCommand(kButtonStopStoring));
    EXPECT_FALSE(tool("25172")->isChecked());
    frame->ShowTimeBar(false);
    EXPECT_FALSE(tool("32789")->isChecked());
    // Hiding the bar has to reach the framework's own setting as well as the button.
    EXPECT_FALSE(v.framework->GetWithTimeBar());

    QMenu* file = frame->GetHost()->HostMenuBar()->findChild<QMenu*>("3031");
    ASSERT_NE(file, nullptr);
    // The menu's states are worked out when it opens, so the test calls the handler in place of a
    // real popup, and calls it again after access is lost.
    frame->OnHostInitMenuPopup(file, 0, false);
    EXPECT_TRUE(file->findChild<QAction*>("32789")->isEnabled());
    EXPECT_TRUE(file->findChild<QAction*>("32771")->isEnabled()) << "records 1000 to 1040";
    v.framework->DBAccessNG();
    frame->OnHostInitMenuPopup(file, 0, false);
    EXPECT_FALSE(file->findChild<QAction*>("32789")->isEnabled());
    EXPECT_FALSE(file->findChild<QAction*>("32771")->isEnabled());
    // The toolbar does not depend on the menu being opened, so it gets its own refresh before its
    // button is checked.
    frame->UpdateToolState();
    EXPECT_FALSE(tool("32789")->isEnabled());
}

TEST_F(GraphFrameTest, ABurstOfNoticesIsHandledOnceWithTheUnionOfItsBits) {
    View& v = view();
    ASSERT_EQ(v.attach("plant.#DB"), 0u);
    CGraphFrame* frame = v.frame();
    CDSHndle* screen = v.framework->DisplayScreenTypeToDSHnale(0);
    // Without a connection to the server the time bar could not take the position set next.
    ASSERT_NE(screen->server, 0u);
    // Position status 1: bit 0x10 then marks the screen dirty.
    ASSERT_EQ(EasySetTimeBarPositionLastRead(screen->timeBar), 0);
    SSimpleTypeResult* block = nullptr;
    // The calculation leaves the read flag clear, as the ASSERT below confirms, so the flag can
    // later come only from the notices. The result block belongs to the caller and goes back
    // through the calculator's own function.
    v.calculator->CalculateSimpleType(0, block);
    CGraphCalculator::FreeCalculateSimpleTypeResult(block);
    ASSERT_EQ(v.calculator->GetScreenFlags(0) & CGraphCalculator::kFlagRead, 0u);
    const platform::HWND place = frame->GetTimeBarPlaceWindow();
    // The position bit is put in the middle on purpose. The first notice, 0x2, does not carry it,
    // so the flag can be set only if the handler collects the later ones too: 0x2, 0x10 and 0x1
    // together make 0x13.
    platform::PostMessage(place, kMessageTimeBarNotice, 0x2, 0);
    platform::PostMessage(place, kMessageTimeBarNotice, kTimeBarPositionData, 0);
    platform::PostMessage(place, kMessageTimeBarNotice, 0x1, 0);
    platform::MSG msg;
    // Takes exactly one message from the queue by hand; a normal message loop would hide whether
    // the other two were handled separately.
    ASSERT_TRUE(platform::PeekMessage(&msg, place, kMessageTimeBarNotice, kMessageTimeBarNotice,
                                      platform::PM_REMOVE));
    EXPECT_EQ(platform::DispatchMessage(&msg), 1);
    // Only looks into the queue: dispatching the first notice must have removed the remaining two.
    EXPECT_FALSE(platform::PeekMessage(&msg, place, kMessageTimeBarNotice, kMessageTimeBarNotice,
                                       platform::PM_NOREMOVE))
        << "the rest of the burst was taken with the first";
    EXPECT_NE(v.calculator->GetScreenFlags(0) & CGraphCalculator::kFlagRead, 0u)
        << "bit 0x10 of a later notice counted";
}

TEST_F(GraphFrameTest, AFailedSaveKeepsTheViewModifiedAndShowsTheCode) {
    View& v = view();
    ASSERT_EQ(v.attach("plant.#DB"), 0u);
    v.framework->SetModify();
    // Not a view of the launcher: the save is refused.
    const DWORD r = v.frame()->SaveToPath((home() / "view.#TS").string());
    EXPECT_NE(r, 0u);
    // The change mark must survive a failed save, or the user's changes would count as stored.
    EXPECT_TRUE(v.framework->IsModified());
    ASSERT_FALSE(m_boxes.shown().empty());
    EXPECT_EQ(m_boxes.shown().back().text,
              "Failed to save data for TallyScope (" + std::to_string(r) + ")");
    // Save as cancelled in the file dialog.
    SetSaveFileDialogHook([](const SFileDialogRequest& request, std::string&) {
        EXPECT_EQ(request.defaultExtension, "#TS");
        return false;
    });
    DWORD result = 0;
    EXPECT_FALSE(v.frame()->SaveViewAs(result));
    // The hook is shared by the whole process, so it is removed before the next test.
    SetSaveFileDialogHook(nullptr);
}

TEST_F(GraphFrameTest, ExitPostsTheCloseMessageWithTheViewKey) {
    View& v = view(41);
    ASSERT_EQ(v.attach("plant.#DB"), 0u);
    // The close message is posted, not sent, so m_closes stays empty until the loop below has
    // dispatched the queue.
    EXPECT_TRUE(v.frame()->OnCommand(kCmdExit));
    platform::MSG msg;
    while (platform::PeekMessage(&msg, 0, 0, 0, platform::PM_REMOVE)) platform::DispatchMessage(&msg);
    ASSERT_EQ(m_closes.size(), 1u);
    // The parent receives the key given to view(), which is how it tells several views apart.
    EXPECT_EQ(m_closes[0], 41u);
    EXPECT_EQ(v.framework->GetTallyScopeHandle(), v.frame()->GetHostWindow());
    EXPECT_NE(v.framework->GetTallyScopeHandle(), 0u);
}

TEST_F(GraphFrameTest, ASecondViewsCommandWhileTheFirstRunsOneDoesNothing) {
    View& first = view(1);
    View& second = view(2);
    ASSERT_EQ(first.attach("plant.#DB"), 0u);
    ASSERT_EQ(second.attach("plant.#DB"), 0u);
    // Runs inside the first view's settings dialog, when its command still holds the lock. The
    // second view has no hook of its own, so the nesting ends there.
    first.display->onSettings = [&] { second.frame()->OnCommand(kCmdOption); };
    first.frame()->OnCommand(kCmdOption);
    EXPECT_EQ(first.display->settingDialogs, 1);
    EXPECT_EQ(second.display->settingDialogs, 0);
    // A settings dialog that returns 0 marks the view as modified.
    EXPECT_TRUE(first.framework->IsModified());
    second.frame()->OnCommand(kCmdOption);
    EXPECT_EQ(second.display->settingDialogs, 1) << "once the first one ended";
    EXPECT_EQ(EasyIsLockedTallyScopeControl(), 0) << "the lock was given back";
}

TEST_F(GraphFrameTest, PrintAndCopyReachAPdfFileAndTheClipboard) {
    const std::filesystem::path folder = home() / "printed";
    // Sends the printout to PDF files in this folder instead of a printer. It is unset right after
    // the command so that later tests are not affected.
    setenv("CORVANE_PRINT_TO_PDF", folder.c_str(), 1);
    View& v = view();
    ASSERT_EQ(v.attach("plant.#DB"), 0u);
    v.frame()->OnCommand(kCmdPrint);
    unsetenv("CORVANE_PRINT_TO_PDF");
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(m_boxes.shown().empty()) << m_boxes.shown().front().text;
    // An ASSERT, because iterating over a missing directory would throw.
    ASSERT_TRUE(std::filesystem::exists(folder));
    int pdfs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // Adds 1 for a PDF that is not empty and 0 for anything else.
        pdfs += entry.path().extension() == ".pdf" && entry.file_size() > 0;
    }
    EXPECT_EQ(pdfs, 1);
    v.frame()->OnCommand(kCmdCopyClipboard);
    const QImage clip = QGuiApplication::clipboard()->image();
    // The copy has the size of the whole page, 900 by 636, and does not depend on how large the
    // window is.
    EXPECT_EQ(clip.size(), QSize(900, 636));
    EXPECT_EQ(QColor(clip.pixel(20, 20)), QColor(Qt::darkBlue));
    EXPECT_EQ(QColor(clip.pixel(500, 500)), QColor(Qt::white));
}

TEST_F(GraphFrameTest, DataExportWaitsForARingBufferDatabaseToStopPolling) {
    int exports = 0;
    // Takes the place of the export dialog and counts the calls. It captures a local variable by
    // reference, so it must be removed before the test returns.
    SetDataExportHook([&](CChartKit&, QWidget* parent) {
        ++exports;
        EXPECT_NE(parent, nullptr);
    });
    View& v = view();
    ASSERT_EQ(v.attach("plant.#DB"), 0u);
    CGraphFrame* frame = v.frame();
    // The catcher's database is a ring buffer: while it polls nothing is exported.
    ASSERT_TRUE(frame->OnCommand(kButtonPollContinuously));
    frame->OnCommand(kCmdDataExport);
    EXPECT_EQ(exports, 0);
    ASSERT_FALSE(m_boxes.shown().empty());
    // rfind with start 0 can match only at the beginning, which makes this a prefix test.
    EXPECT_EQ(m_boxes.shown().back().text.rfind("Due to the Ring Buffer", 0), 0u);
    EXPECT_TRUE(m_boxes.shown().back().flags & platform::MB_TOPMOST);
    ASSERT_TRUE(frame->OnCommand(kButtonStopStoring));
    // The refusal is already in the list, so the second export is checked by the count staying the
    // same and not by an empty list.
    const size_t boxes = m_boxes.shown().size();
    frame->OnCommand(kCmdDataExport);
    EXPECT_EQ(exports, 1);
    EXPECT_EQ(m_boxes.shown().size(), boxes);
    SetDataExportHook(nullptr);
}

TEST_F(GraphFrameTest, Screenshots) {
    for (const char* language : {"en", "ja"}) {
        // Set before the view is made, because menus and texts are created with it; each language
        // therefore gets a new view.
        setenv("CORVANE_LANGUAGE", language, 1);
        View& v = view();
        ASSERT_EQ(v.attach("plant.#DB"), 0u);
        v.frame()->ShowTimeBar(true);
        CBrowserDialog* host = v.frame()->GetHost();
        host->show();
        host->resize(720, 640);
        // Lets the resize and layout events run so that the picture shows the final arrangement.
        QApplication::processEvents();
        EXPECT_FALSE(testing_support::saveScreenshot(
                         *host, std::string("chartkit-graph-frame-") + language)
                         .empty());
        m_views.clear();
    }
    unsetenv("CORVANE_LANGUAGE");
}

}  // namespace
