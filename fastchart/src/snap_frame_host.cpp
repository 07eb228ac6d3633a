// The viewer host: start, capture, timers, registration, refresh and the ordered end.
#include "fastchart/snap_frame_host.h"

#include "fastchart/fast_chart.h"
#include "fastchart/screen_compiler.h"
#include "fastchart/screen_folder.h"

#include "chartkit/chart_kit.h"
#include "chartkit/common_helpers.h"
#include "chartkit/graph_frame.h"
#include "chartkit/object_keys.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "platform/system_time.h"
#include "tallyscope/settings.h"
#include "tolapi/message_boxes.h"

#include <QAction>
#include <QApplication>
#include <QToolBar>

namespace fastchart {
namespace {

// Runs one viewer inside a view, from its start to its ordered end. StartViewer repeats startOnce
// until a window of the configured size is found; capture() makes it a child, builds the control
// panel and starts a timer that restores the saved screen and then hands over to the state timer,
// which keeps the panel current. Register and RefreshScreenData stop the viewer's polling for
// their work. Their waits and dialogs handle messages, so the view may close in between:
// m_closing, m_driver and a QPointer to the host decide whether the next step may run. CloseViewer
// does its work once.
QAction* toolAction(chartkit::CChartKit* framework, UINT id) {
    if (framework == nullptr) return nullptr;
    chartkit::CGraphFrame* frame = chartkit::GraphFrameOf(framework->GetFrame());
    if (frame == nullptr || frame->GetToolBar() == nullptr) return nullptr;
    return frame->GetToolBar()->findChild<QAction*>(QString::number(id));
}

// A captured viewer has become a child widget and no longer passes isWindow(), so later searches
// do not find it again.
bool isViewerWindow(QWidget* widget) {
    return widget->isWindow() &&
           widget->property(kViewerWindowClassProperty).toString() == kViewerWindowClass;
}

}  // namespace

CSnapFrameHost::CSnapFrameHost(chartkit::STallyScope* view, CFastChart& display, QWidget* parent)
    : CBrowserChild(kDlgHost, parent), m_display(display), m_view(view) {
    setObjectName(QString::number(kDlgHost));
    m_pointers.InitDBPtr(view);
    // The framework of the display stands in when InitDBPtr has left none.
    if (m_pointers.m_framework == nullptr) m_pointers.m_framework = display.GetFramework();
    for (QTimer* timer : {&m_stateTimer, &m_recompileTimer, &m_startTimer}) {
        timer->setInterval(kTimerIntervalMs);
        // The timers repeat, yet each handler stops its own timer first and starts it again only
        // when another pass is wanted.
        timer->setSingleShot(false);
    }
    connect(&m_stateTimer, &QTimer::timeout, this, [this] { onStateTimer(); });
    connect(&m_recompileTimer, &QTimer::timeout, this, [this] { onRecompileTimer(); });
    connect(&m_startTimer, &QTimer::timeout, this, [this] { onStartTimer(); });
}

CSnapFrameHost::~CSnapFrameHost() {
    // Returns at once if the viewer has been ended before. Otherwise it runs here, while the
    // members its waits use still exist. It only queues the panel for deletion; the wait below
    // lasts until m_panel has turned null.
    CloseViewer();
    // The panel goes first, however long its window takes.
    WaitWhile([this] { return !m_panel.isNull(); }, m_limits.panelMs, "panel");
}

bool CSnapFrameHost::IsTimerRunning(int timer) const {
    switch (timer) {
    case kStateTimer: return m_stateTimer.isActive();
    case kRecompileTimer: return m_recompileTimer.isActive();
    case kStartTimer: return m_startTimer.isActive();
    default: return false;
    }
}

// Waits as long as the condition is true. It returns true once the condition is false, and false
// at the limit, noting the name in m_timedOut. The condition is tested before the clock, so one
// that is false from the start succeeds even with a limit of 0.
bool CSnapFrameHost::WaitWhile(const std::function<bool()>& condition, DWORD limitMs,
                               const char* name) {
    const uint64_t end = platform::GetTickCount64() + limitMs;
    while (condition()) {
        if (platform::GetTickCount64() >= end) {
            m_timedOut.emplace_back(name);
            return false;
        }
        // Windows of this thread get their messages during the wait, which is also how the view
        // can be closed in the middle of it; callers must look at their state again afterwards.
        chartkit::PumpWaitingMessages();
        platform::Sleep(1);
    }
    return true;
}

// A source with its own folder uses the text from its configuration, and the view's mode is then
// ignored. Otherwise the mode decides: 3 gives "FULLSYNCHRONOUS", while 0 and unknown values give
// "ASYNCHRONOUS".
std::string CSnapFrameHost::syncText() const {
    const SQuickSourceMembers* members = m_display.GetCQuickSource();
    if (members != nullptr && members->ownFolder) return members->config.sync;
    switch (m_display.m_syncMode) {
    case 1: return "SYNCHRONOUS";
    case 2: return "APPLETSYNCHRONOUS";
    case 3: return "FULLSYNCHRONOUS";
    default: return "ASYNCHRONOUS";
    }
}

// Only a start without a usable window is repeated, each time with a new driver. A control that
// cannot be created or lacks a name ends the attempts at once with a message.
DWORD CSnapFrameHost::StartViewer(const std::string& folder) {
    m_startAttempts = 0;
    for (;;) {
        // A view closed during an earlier attempt wants no viewer any more, so this is no error
        // and shows no message.
        if (m_closing) return 0;
        if (m_startAttempts >= kMaxStartAttempts) {
            platform::logLine("FastChart: no usable viewer window after " +
                              std::to_string(m_startAttempts) + " starts");
            tolapi::ResErrorBox(fastchartStrings(), kMessageNoAnswer, kErrorViewerControl,
                                m_startAttempts);
            return kErrorViewerControl;
        }
        ++m_startAttempts;
        m_driver = std::make_unique<CSnapFrameDriver>();
        if (!m_driver->CreateDispatch(kViewerProgId)) {
            m_driver.reset();
            tolapi::ResErrorBox(fastchartStrings(), kMessageCannotStart, kErrorViewerControl,
                                kViewerLibraryName);
            return kErrorViewerControl;
        }
        if (!m_driver->ResolveNames()) {
            m_driver.reset();
            platform::MessageBox(0, "SnapFrame.dll install error !", {},
                                 platform::MB_OK | platform::MB_TOPMOST);
            return kErrorViewerControl;
        }
        if (startOnce(folder)) return 0;
        m_driver.reset();  // the control goes with its viewer; try again
        m_handle = -1;
    }
}

// Starts the viewer and finds its window by elimination. Viewer windows present before the start
// are given a marker title, so any viewer window with an empty title afterwards has come with this
// start. False means that no window of the right size appeared.
bool CSnapFrameHost::startOnce(const std::string& folder) {
    SQuickSourceMembers* members = m_display.GetCQuickSource();
    if (members == nullptr) return false;
    auto emptyTitledViewers = [] {
        std::vector<QWidget*> found;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (isViewerWindow(widget) && widget->windowTitle().isEmpty()) found.push_back(widget);
        }
        return found;
    };
    for (QWidget* widget : emptyTitledViewers()) widget->setWindowTitle(kMarkerTitle);

    SViewerStartValues values;
    values.folder = folder;
    values.config = members->config;
    values.syncText = syncText();
    // The control takes numbers only, so the framework travels as a key instead of a pointer.
    values.framework = chartkit::ObjectKey(m_pointers.m_framework, chartkit::kKeyKindFramework);
    values.versionFlag = ReadViewerVersionFlag();
    m_handle = m_driver->SnapViewer(values);

    QWidget* captured = nullptr;
    if (m_handle != -1) {
        if (!members->ownFolder) {
            // A fixed table is used only with a table number and a mode other than 1: mode 0 with
            // table 3 selects table 3, while mode 1 or table 0 lets the viewer choose in step.
            if (m_display.m_tableSyncMode != 1 && m_display.m_tableNo != 0) {
                m_driver->SetMultiLanguageAsynchronousMode(m_handle);
                m_driver->SetMultiLanguageTableNo(m_handle, static_cast<int32_t>(m_display.m_tableNo));
            } else {
                m_driver->SetMultiLanguageSynchronousMode(m_handle);
            }
        }
        const QSize expected(members->config.xSize, members->config.ySize);
        // Each pass either takes a window or marks it, which removes it from the next search. The
        // loop therefore ends with a match or when no untitled viewer window is left.
        for (;;) {
            const auto candidates = emptyTitledViewers();
            if (candidates.empty()) break;
            QWidget* window = candidates.front();
            // The outer size, frame included, must match exactly: with 640 x 480 configured, a
            // window of 646 x 505 is passed over.
            if (window->frameGeometry().size() == expected) {
                captured = window;
                break;
            }
            window->setWindowTitle(kMarkerTitle);
            chartkit::PumpWaitingMessages();
            platform::Sleep(1);
        }
    }
    // Takes the marker off again, from older windows and rejected ones alike. It runs after a
    // failed start too, so the next attempt finds the titles empty as before.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (isViewerWindow(widget) && widget->windowTitle() == kMarkerTitle)
            widget->setWindowTitle(QString());
    }
    // A handle of -1 ends here as well, because the search was skipped.
    if (captured == nullptr) return false;
    capture(captured);
    return true;
}

void CSnapFrameHost::capture(QWidget* window) {
    // Read before the window gets its new parent, since a child widget has no frame and its frame
    // geometry would differ.
    const QSize size = window->frameGeometry().size();
    window->setParent(this, Qt::Widget);
    window->setGeometry(0, 0, size.width(), size.height());
    window->setWindowTitle(kViewerTitle);
    // setParent hides the widget, so it must be shown again.
    window->show();
    // Set before the panel is placed, because viewerRect() measures this window and is empty
    // without it.
    m_viewerWindow = window;
    m_driver->RenameDialogTitle(m_handle, kViewerTitle);

    const SQuickSourceMembers* members = m_display.GetCQuickSource();
    const bool stringTable = members != nullptr && members->config.HasStringTable();
    // The panel is a child of the host and keeps references to the host and the display.
    m_panel = new CViewControlPanel(*this, m_display, stringTable, this);
    if (m_display.m_controlDisplay != 0) {
        m_panel->LayoutAndPlace(viewerRect());
        m_panel->show();
    } else {
        m_panel->hide();
    }
    m_panel->SelectTableEntry(TableListEntry(m_display.m_tableSyncMode, m_display.m_tableNo));
    // The saved screen is not asked for yet: the viewer may still be starting, and onStartTimer
    // waits until it polls and draws.
    m_startTimer.start();
    platform::logLine("FastChart: viewer " + std::to_string(m_handle) + " captured after " +
                      std::to_string(m_startAttempts) + " start(s)");
}

// Screen coordinates with right and bottom just past the edge: a viewer at x 100 that is 640 wide
// gives 100 and 740. Without a viewer window the rectangle is empty.
chartkit::RECT CSnapFrameHost::viewerRect() const {
    if (m_viewerWindow.isNull()) return {};
    const QPoint topLeft = m_viewerWindow->mapToGlobal(QPoint(0, 0));
    return {topLeft.x(), topLeft.y(), topLeft.x() + m_viewerWindow->width(),
            topLeft.y() + m_viewerWindow->height()};
}

void CSnapFrameHost::onStartTimer() {
    m_startTimer.stop();
    if (!m_driver) return;
    const SQuickSourceMembers* members = m_display.GetCQuickSource();
    // A source with its own folder skips the view's saved screen and goes straight to the state
    // timer.
    if (members == nullptr || !members->ownFolder) {
        // Copied first, because the field is cleared before the change is asked for.
        const DWORD screen = m_display.m_screenNo;
        // In mode 0 the screen change waits until the viewer polls and its drawing is not stopped;
        // until then the timer runs again and nothing is changed. Other modes neither wait nor
        // change the screen.
        if (m_display.m_syncMode == 0 &&
            (!m_driver->IsPolling(m_handle) || m_driver->IsDrawingStop(m_handle))) {
            m_startTimer.start();
            return;
        }
        m_display.m_screenNo = 0;
        if (m_display.m_syncMode == 0) m_driver->ChangeScreen(m_handle, static_cast<int32_t>(screen));
    }
    // Started last, so that the panel first asks for the state after any change of screen has been
    // requested.
    m_stateTimer.start();
}

void CSnapFrameHost::onStateTimer() {
    // Stopped during the work and started again at its end: the interval counts from there, and
    // messages handled during the control's calls cannot bring a second pass into this one.
    m_stateTimer.stop();
    if (m_driver && !m_panel.isNull()) {
        SPanelState state;
        state.screenNo = m_driver->GetScreenNo(m_handle);
        state.syncMode = m_driver->GetSynchronousMode(m_handle);
        state.tableNo = m_driver->GetMultiLanguageTableNo(m_handle);
        state.tableSync = m_driver->IsMultiLanguageSynchronousMode(m_handle);
        m_panel->UpdateState(state);
        const int32_t count = m_driver->GetChangeScreenCounter(m_handle);
        // The button is looked at again only when the viewer's change counter differs from the
        // last one seen, not at every tick.
        if (count != m_lastChangeCount) {
            m_lastChangeCount = count;
            UpdateRegistrationButton();
        }
    }
    m_stateTimer.start();
}

void CSnapFrameHost::UpdateRegistrationButton() {
    int settings[tallyscope::kTallyScopeSettingsCount] = {};
    if (ts_LoadRegistry(settings) == 0 || !m_driver) return;
    const bool registered = m_driver->IsScreenDeviceRegisted(m_handle);
    // A registered screen shows as checked and cannot be chosen again; otherwise the button is
    // unchecked and enabled.
    if (QAction* action = toolAction(m_pointers.m_framework, chartkit::kButtonRegistration)) {
        action->setChecked(registered);
        action->setEnabled(!registered);
    }
}

// True means that the command was dealt with, even if registering failed or the host has gone.
// Other ids are left to the caller.
bool CSnapFrameHost::OnCommand(platform::UINT id) {
    chartkit::CChartKit* framework = m_pointers.m_framework;
    if (id != chartkit::kButtonRegistration && id != chartkit::kButtonRegistrationContinual)
        return false;
    // Registration shows dialogs: the host may be gone when it returns.
    const QPointer<CSnapFrameHost> self(this);
    const bool registered = Register();
    if (self.isNull()) return true;
    // Polling starts only after a successful registration, and only for the continual button.
    if (registered && id == chartkit::kButtonRegistrationContinual && framework != nullptr) {
        framework->GoPollingStart();
        framework->SetModify();
    }
    UpdateToolState();
    return true;
}

// Both tests are needed: CloseViewer sets m_closing at its beginning but keeps the driver through
// its waits, so a driver alone does not mean that work may start.
bool CSnapFrameHost::ViewerUsable() const {
    return !m_closing && m_driver != nullptr;
}

// Stops polling, registers the screen's devices, starts recording and lets polling go on. True
// only when recording has started.
bool CSnapFrameHost::Register() {
    chartkit::CChartKit* framework = m_pointers.m_framework;
    if (!ViewerUsable() || framework == nullptr) return false;
    // The database choice, the waits and the message boxes handle messages: the view may be
    // closed meanwhile, which ends the viewer and releases the control. Each step after one of
    // them looks again.
    const QPointer<CSnapFrameHost> self(this);
    // The order of the tests matters: ViewerUsable() reads members and may be called only once
    // `self` shows that the host still exists.
    if (framework->DecisionDB() != 0 || self.isNull() || !ViewerUsable()) return false;
    m_driver->StopPolling(m_handle);
    // Closing ends this wait, and m_closing is tested first so that a released driver is not
    // called. Reaching the limit does not stop the registration.
    WaitWhile([this] { return !m_closing && m_driver->IsPolling(m_handle); }, m_limits.pollingMs,
              "polling");
    if (self.isNull() || !ViewerUsable()) return false;
    bool registered = false;
    if (framework->ReadyRecording() != 0) {
        tolapi::ResErrorBox(fastchartStrings(), kMessageReadyRecording);
    } else if (m_driver->RegistScreenDevice(m_handle)) {
        const DWORD started = framework->GoRecording();
        if (self.isNull()) return false;
        if (started == 0)
            registered = true;
        else
            tolapi::ResErrorBox(fastchartStrings(), kMessageStartRecording);
    }
    if (self.isNull() || !ViewerUsable()) return false;
    // Polling goes on whether or not the registration worked.
    m_driver->StartPolling(m_handle);
    return registered;
}

void CSnapFrameHost::UpdateToolState() {
    chartkit::CChartKit* framework = m_pointers.m_framework;
    if (framework == nullptr) return;
    framework->ChangeToolWithTimeBar();
    DWORD status = 0;
    // Status 1, 2 or 4 counts as recording. With any other, such as 3, or without access to the
    // database, the buttons show the stopped state.
    const bool recording = framework->IsDBAccessOk() && framework->GetPollingStatus(&status) == 0 &&
                           (status == 1 || status == 2 || status == 4);
    for (UINT id : {chartkit::kButtonRegistration, chartkit::kButtonPollContinuously,
                    chartkit::kButtonRegistrationContinual}) {
        if (QAction* action = toolAction(framework, id)) action->setChecked(recording);
    }
    // The stop button is the opposite of the three above, so one of the two sides is checked at
    // any time.
    if (QAction* action = toolAction(framework, chartkit::kButtonStopStoring))
        action->setChecked(!recording);
    if (QAction* action = toolAction(framework, chartkit::kButtonRegistration))
        action->setEnabled(!recording);
}

// Saves the view, compiles its screen data and, if that works, has the frame closed so that the
// view can be opened afresh. pendingRecompile names the view from the save until then, and a
// further request is ignored while it is set.
void CSnapFrameHost::RefreshScreenData() {
    chartkit::CChartKit* framework = m_pointers.m_framework;
    {
        const SQuickSourceMembers* members = m_display.GetCQuickSource();
        if (!ViewerUsable() || members == nullptr || framework == nullptr ||
            members->pendingRecompile)
            return;
    }
    // The question, the save and its dialogs handle messages: the view may be closed meanwhile
    // (the viewer ended, the control released); each step after one of them looks again.
    const QPointer<CSnapFrameHost> self(this);
    if (tolapi::showStringBox(fastchartStrings(), kQuestionSaveBeforeRefresh, {},
                              platform::MB_OKCANCEL | platform::MB_ICONINFORMATION) != platform::IDOK)
        return;
    if (self.isNull() || !ViewerUsable()) return;
    std::string path = framework->GetTallyScopeFileName();
    if (!path.empty()) {
        // A failed or cancelled save ends the refresh before the viewer or the pending path has
        // been touched.
        if (framework->TallyScopeSave(path.c_str()) != 0) return;
    } else {
        if (!framework->SaveViewAs()) return;
        if (self.isNull()) return;
        // Read again, because the view has a name only since the save.
        path = framework->GetTallyScopeFileName();
        if (path.empty()) return;
    }
    SQuickSourceMembers* members = self.isNull() ? nullptr : m_display.GetCQuickSource();
    if (members == nullptr || !ViewerUsable()) return;
    // The same rule as in CreateGJ, so the compiler is given the folder in which a view without
    // its own folder looks for its data.
    const std::string folder = PathWithoutExtension(path);
    // Set before polling stops, since the wait and the compile handle messages and a second
    // refresh could otherwise begin inside this one.
    members->pendingRecompile = path;
    m_stateTimer.stop();
    m_driver->StopPolling(m_handle);
    WaitWhile([this] { return !m_closing && m_driver->IsPolling(m_handle); }, m_limits.pollingMs,
              "polling");
    if (self.isNull()) return;
    if (!m_closing && RunScreenCompiler(HostProgramFolder(), members->config.defNode, folder,
                                        members->compilerFailureMessage)) {
        // Closed during the compile: the view is going anyway, the pending path reopens it.
        if (!self.isNull() && !m_closing) m_recompileTimer.start();
        return;
    }
    if (self.isNull()) return;
    // After a failed compile the view stays open: clearing the path allows another try, and
    // polling and the state timer resume below.
    members->pendingRecompile.reset();
    if (!ViewerUsable()) return;
    m_driver->StartPolling(m_handle);
    m_stateTimer.start();  // the panel follows the viewer again
}

// Runs once after a successful compile. pendingRecompile stays set while the frame is asked to
// close.
void CSnapFrameHost::onRecompileTimer() {
    m_stateTimer.stop();
    m_recompileTimer.stop();
    if (m_pointers.m_framework == nullptr) return;
    if (chartkit::CGraphFrame* frame = chartkit::GraphFrameOf(m_pointers.m_framework->GetFrame()))
        frame->PostClose();
}

// Ends the viewer in order: let a click finish, pause drawing and wait for it to stop, stop
// polling and wait for that, and only then call EndViewer and release the control.
void CSnapFrameHost::CloseViewer() {
    if (m_ended) return;
    // Set before the waits, which handle messages: a second call arriving during them returns at
    // once instead of ending the viewer twice.
    m_ended = true;
    m_closing = true;
    m_startTimer.stop();
    m_recompileTimer.stop();
    if (m_driver) {
        // These waits run while closing: each ends at its limit and the end goes on.
        WaitWhile([this] { return m_driver->IsClickState(m_handle); }, m_limits.clickMs, "click");
        m_driver->PauseDrawCycle(m_handle);
        WaitWhile([this] { return !m_driver->IsDrawingStop(m_handle); }, m_limits.drawingMs,
                  "drawing");
        m_stateTimer.stop();
        m_driver->StopPolling(m_handle);
        WaitWhile([this] { return m_driver->IsPolling(m_handle); }, m_limits.pollingMs, "polling");
    }
    // Also covers the case without a driver, where the stop above is skipped.
    m_stateTimer.stop();
    // Deletion is left to the event loop, so that a handler of the panel that is still running can
    // return first.
    if (!m_panel.isNull()) m_panel->deleteLater();
    if (m_driver) {
        m_driver->EndViewer();
        m_driver.reset();
        // Noted only when a viewer was really ended, for the owner of the data source's members.
        if (SQuickSourceMembers* members = m_display.GetCQuickSource()) members->viewerEnded = true;
    }
    m_handle = -1;
}

// The host stays at 0, 0 while the viewer moves against the scroll position: an offset of 30, 10
// puts it at -30, -10.
void CSnapFrameHost::MoveViewer(int x, int y, int width, int height) {
    if (m_driver) m_driver->Move(m_handle, -x, -y);
    setGeometry(0, 0, width, height);
}

bool CSnapFrameHost::PaintInto(chartkit::CDC* dc) {
    if (!m_driver || dc == nullptr) return false;
    // The device context is passed as a key that lasts for this one call. It is forgotten straight
    // afterwards, whether or not the viewer has painted.
    const DWORD key = chartkit::ObjectKey(dc, chartkit::kKeyKindDeviceContext);
    const bool painted = m_driver->SetAppletPixels(m_handle, key);
    chartkit::ForgetObjectKey(dc);
    return painted;
}

// The values are stored even without a driver; the viewer hears of them only while there is one.
void CSnapFrameHost::SetTimeBars(uint32_t a, uint32_t b) {
    m_timeBars[0] = a;
    m_timeBars[1] = b;
    if (m_driver) m_driver->SetTimeBarHandle(m_handle, a, b);
}

void CSnapFrameHost::ToggleControlPanel() {
    if (m_panel.isNull()) return;
    // The panel's real visibility decides, not m_controlDisplay, which OnSetteingDialog flips by
    // itself.
    if (m_panel->isVisible()) {
        m_panel->hide();
    } else {
        // Placed anew each time it is shown, because the viewer may have moved while the panel was
        // hidden.
        m_panel->LayoutAndPlace(viewerRect());
        m_panel->show();
    }
}

}  // namespace fastchart
