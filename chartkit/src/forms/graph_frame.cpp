// The graph frame window: template 25063, menu 3031, toolbar, scroll bars, the time bar's place
// and the command frame of a view.
#include "chartkit/graph_frame.h"

#include "chartkit/dlg_db_export.h"
#include "chartkit/strings.h"
#include "chartkit/system_error_codes.h"

#include "../launcher_calls.h"

#include "tallyscope/settings.h"

#include "platform/message_box.h"
#include "platform/text_format.h"
#include "platform/window.h"
#include "platform_qt_widgets/widget_windows.h"
#include "tolapi/message_boxes.h"
#include "toleasy/toleasy.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>

#include <algorithm>
#include <iterator>

#include <strings.h>

namespace chartkit {

namespace {

constexpr const char* kHelpGraphFrame1 = ".\\TallyScope\\UnitScope\\IDD_GraphFrame_1.htm";
constexpr const char* kHelpGraphFrame2 = ".\\TallyScope\\UnitScope\\IDD_GraphFrame_2.htm";
// Template 25063.
constexpr int kAreaWidth = 600;
constexpr int kAreaHeight = 380;
constexpr int kBarThickness = 16;
constexpr int kPlaceHeight = 90;
constexpr uint32_t kGatheringValues = 8;
constexpr DWORD kGatheringRingBuffer = 2;

QString text(platform::UINT id) {
    return QString::fromStdString(chartkitStrings().text(id));
}

// The box has no owner window, so the topmost flag is what keeps it in front of the frame.
void TopmostBox(const std::string& message) {
    platform::MessageBox(0, message, "", platform::MB_OK | platform::MB_ICONEXCLAMATION |
                                             platform::MB_TOPMOST);
}

RECT RectOf(const QRect& r) {
    // Right and bottom lie one past the last pixel: a QRect at 10,20 of size 100 x 50 becomes
    // 10,20,110,70. QRect::right() would give 109, hence the sum.
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

DataExportHook& dataExportHook() {
    // Empty until SetDataExportHook is called; dataExport tests for that and opens its own dialog
    // instead.
    static DataExportHook hook;
    return hook;
}

// What CChartKit holds: the frame and its host, which may be gone when the user closed them.
class GraphFrameWindow : public IGraphFrame {
public:
    explicit GraphFrameWindow(CGraphFrame* frame) : m_frame(frame), m_host(frame->GetHost()) {}
    ~GraphFrameWindow() override { Destroy(); }

    CGraphFrame* frame() const { return m_frame.data(); }

    // The pointers clear themselves when the user closes the frame, so the forwarding methods stay
    // callable afterwards. They then do nothing or answer with 0 or false.
    platform::HWND GetGraphArea() override { return m_frame ? m_frame->GetGraphAreaWindow() : 0; }
    platform::HWND GetHostWindow() override { return m_frame ? m_frame->GetHostWindow() : 0; }
    void ShowGraph() override {
        if (m_frame) m_frame->ShowGraph();
    }
    void SetTitle(const std::string& title) override {
        if (m_frame) m_frame->SetTitle(title);
    }
    bool SaveViewAs(DWORD& result) override { return m_frame && m_frame->SaveViewAs(result); }
    DWORD SaveToPath(const std::string& path) override {
        // A frame that is gone must report a failure here, because 0 would mean that the file was
        // saved.
        return m_frame ? m_frame->SaveToPath(path) : kErrorFileWrite;
    }
    bool EnsureDatabase() override { return m_frame && m_frame->EnsureDatabase(); }
    void ChangeToolWithTimeBar() override {
        if (m_frame) m_frame->ChangeToolWithTimeBar();
    }
    bool GetFrameRect(RECT& rect) override { return m_frame && m_frame->GetFrameRect(rect); }
    // The frame window first, then its host.
    void Destroy() override {
        // The QPointers turn null as the objects die, so a second call, such as the one from the
        // destructor, deletes nothing.
        delete m_frame.data();
        delete m_host.data();
    }

private:
    QPointer<CGraphFrame> m_frame;
    QPointer<CBrowserDialog> m_host;
};

}  // namespace

// Turns a scroll code into a new position, with line and page steps held inside the range: at 950
// with page 100 and maximum 1000, a page down gives 1000. The thumb codes return the track value
// unchecked, and an unknown code keeps the position.
int ScrollPosition(int code, int position, int minimum, int maximum, int page, int track) {
    switch (code) {
    case kScrollLineUp:
        return std::max(minimum, position - 1);
    case kScrollLineDown:
        return std::min(maximum, position + 1);
    case kScrollPageUp:
        return std::max(minimum, position - page);
    case kScrollPageDown:
        return std::min(maximum, position + page);
    case kScrollThumbPosition:
    case kScrollThumbTrack:
        return track;
    case kScrollTop:
        return minimum;
    case kScrollBottom:
        return maximum;
    default:
        return position;
    }
}

// Works out the button states from plain values, without touching a widget. Polling counts as
// running when the database is accessible, the status could be read and it is 1, 2 or 4; a status
// of 3 gives false, and so does a failed read.
SFrameToolState FrameToolState(bool timeBarShown, bool databaseAccess, bool statusRead,
                               DWORD pollingStatus) {
    SFrameToolState s;
    s.timeBarPressed = timeBarShown;
    s.timeBarEnabled = databaseAccess;
    s.pollingPressed = databaseAccess && statusRead &&
                       (pollingStatus == 1 || pollingStatus == 2 || pollingStatus == 4);
    return s;
}

// Replaces what the data export command runs; passing an empty hook brings back
// ShowDBExportDialog.
void SetDataExportHook(DataExportHook hook) {
    dataExportHook() = std::move(hook);
}

// Returns null without a QApplication, since the frame consists of widgets. Otherwise the returned
// wrapper takes over the destruction of the frame and its host.
std::unique_ptr<IGraphFrame> CreateGraphFrame(CChartKit& framework, platform::HWND parent) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
    auto* frame = new CGraphFrame(framework, parent);
    return std::make_unique<GraphFrameWindow>(frame);
}

CGraphFrame* GraphFrameOf(IGraphFrame* frame) {
    // The cast yields null for a null pointer and for another implementation of the interface. A
    // wrapper whose frame has been closed gives null as well.
    auto* window = dynamic_cast<GraphFrameWindow*>(frame);
    return window != nullptr ? window->frame() : nullptr;
}

// ---- construction

CGraphFrame::CGraphFrame(CChartKit& framework, platform::HWND parent)
    : CBrowserChild(kDlgGraphFrame, nullptr),
      m_framework(framework),
      m_display(framework.GetGraphDisplay()),
      m_calculator(framework.GetCalculator()),
      m_source(framework.GetDataSource()),
      m_parent(parent) {
    if (m_source != nullptr) {
        const DWORD type = static_cast<DWORD>(m_source->GetLgcType());
        if (type == 0) SetHelpURL(kHelpGraphFrame1);
        if (type == 1) SetHelpURL(kHelpGraphFrame2);
    }
    QWidget* parentWidget = platform::qt::widgetOfWindow(parent);
    // The host, its window handle and the print object are set before the frame is attached,
    // because OnInitDialog and the host's callbacks work through m_host.
    m_host = new CBrowserDialog(kDlgBrowserHost, parentWidget);
    m_hostWindow = platform::qt::createWidgetWindow(m_host);
    m_print = std::make_unique<CDCPrint>(m_host);
    m_host->SetBrowserChild(this);
    m_host->Create(0, parentWidget, true);
}

CGraphFrame::~CGraphFrame() {
    // The time bar's widget belongs to TolEasy: give it back before the place goes.
    if (m_place != nullptr) {
        // The destructor of m_place would delete widgets still under it. findChildren returns a
        // list of its own, so the children can be detached while looping over it.
        for (QWidget* child : m_place->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            child->hide();
            child->setParent(nullptr);
        }
    }
}

void CGraphFrame::buildTemplate() {
    // The starting size is 600 + 16 = 616 wide and 380 + 16 + 90 = 486 high: the area, a scroll
    // bar on each axis and the time bar's place below. The toolbar and the real height of the time
    // bar change it later in OnInitDialog.
    resize(kAreaWidth + kBarThickness, kAreaHeight + kBarThickness + kPlaceHeight);
    m_graphArea = new QFrame(this);
    m_graphArea->setObjectName(QString::number(kCtlGraphArea));
    static_cast<QFrame*>(m_graphArea)->setFrameShape(QFrame::StyledPanel);
    m_graphArea->setGeometry(0, 0, kAreaWidth, kAreaHeight);
    m_graphWindow = platform::qt::createWidgetWindow(m_graphArea);
    m_hBar = new QScrollBar(Qt::Horizontal, this);
    m_hBar->setObjectName(QString::number(kCtlHScroll));
    m_hBar->setGeometry(0, kAreaHeight, kAreaWidth, kBarThickness);
    m_vBar = new QScrollBar(Qt::Vertical, this);
    m_vBar->setObjectName(QString::number(kCtlVScroll));
    m_vBar->setGeometry(kAreaWidth, 0, kBarThickness, kAreaHeight);
    m_place = new QWidget(this);
    m_place->setObjectName(QString::number(kCtlTimeBarPlace));
    m_place->setGeometry(0, kAreaHeight + kBarThickness, kAreaWidth + kBarThickness, kPlaceHeight);
    m_placeWindow = platform::qt::createWidgetWindow(
        m_place, [this](platform::HWND hwnd, platform::UINT msg, platform::WPARAM w,
                        platform::LPARAM l) -> platform::LRESULT {
            // The time bar's notices arrive at the window of the place and are passed to the
            // frame; other messages get the default handling.
            if (msg == kMessageTimeBarNotice) return OnTimeBarNotice(static_cast<DWORD>(w));
            return platform::DefWindowProc(hwnd, msg, w, l);
        });
    for (QScrollBar* bar : {m_hBar, m_vBar}) {
        const bool vertical = bar == m_vBar;
        // Qt emits actionTriggered after moving the slider but before changing the value. OnScroll
        // can therefore work out the step from the old value and needs the slider position just
        // for the thumb codes.
        connect(bar, &QScrollBar::actionTriggered, this, [this, bar, vertical](int action) {
            int code = -1;
            switch (action) {
            case QAbstractSlider::SliderSingleStepAdd: code = kScrollLineDown; break;
            case QAbstractSlider::SliderSingleStepSub: code = kScrollLineUp; break;
            case QAbstractSlider::SliderPageStepAdd: code = kScrollPageDown; break;
            case QAbstractSlider::SliderPageStepSub: code = kScrollPageUp; break;
            case QAbstractSlider::SliderToMinimum: code = kScrollTop; break;
            case QAbstractSlider::SliderToMaximum: code = kScrollBottom; break;
            case QAbstractSlider::SliderMove: code = kScrollThumbTrack; break;
            default: return;
            }
            OnScroll(vertical, code, bar->sliderPosition());
        });
    }
}

void CGraphFrame::buildMenu() {
    int settings[tallyscope::kTallyScopeSettingsCount] = {};
    const bool loaded = LauncherLoadRegistry(settings) != -1;
    // With unreadable settings the full menu is built, the same as with a nonzero entry.
    // buildToolBar treats its own entry in this way too.
    const bool settingMenu = !loaded || settings[tallyscope::kSettingMenuEntry] != 0;
    QMenuBar* bar = m_host->HostMenuBar();
    // One id supplies the caption, the object name and the command. The action is a child of its
    // menu, which OnHostInitMenuPopup relies on when it looks the entry up by name.
    auto addAction = [this](QWidget* menu, platform::UINT id) {
        auto* action = new QAction(text(id), menu);
        action->setObjectName(QString::number(id));
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        menu->addAction(action);
        return action;
    };
    m_fileMenu = bar->addMenu(text(kMenuGraphFrame));
    m_fileMenu->setObjectName(QString::number(kMenuGraphFrame));
    // An id of 0 stands for a separator.
    for (platform::UINT id : {kCmdDataExport, 0u, kCmdSave, kCmdSaveAs, 0u, kCmdPrint,
                              kCmdPageSetup, kCmdPreview, kCmdCopyClipboard, 0u, kCmdTimeBar, 0u,
                              kCmdExit}) {
        if (id == 0) {
            m_fileMenu->addSeparator();
        } else {
            addAction(m_fileMenu, id);
        }
    }
    // The entries' enabled state is worked out anew each time the popup opens. The index 0 and the
    // false pass the handler's own test for the first popup.
    connect(m_fileMenu, &QMenu::aboutToShow, this,
            [this] { OnHostInitMenuPopup(m_fileMenu, 0, false); });
    for (platform::UINT id : {kCmdOption, kCmdDataEdit, kCmdSampling}) addAction(bar, id);
    if (settingMenu) {
        if (m_display != nullptr) {
            // The display changes the menu after the frame's entries are on the bar, so it finds
            // them there.
            CMenu menu(bar);
            m_display->ModifyMenu(&menu);
        }
    } else {
        // Only the File popup stays.
        const QList<QAction*> items = bar->actions();
        // Starts at 1 to spare the entry at index 0. The loop runs over a copy of the action list,
        // so removing from the bar does not shift the indexes.
        for (int i = 1; i < items.size(); ++i) {
            bar->removeAction(items[i]);
            delete items[i];
        }
    }
}

void CGraphFrame::buildToolBar() {
    int settings[tallyscope::kTallyScopeSettingsCount] = {};
    const bool loaded = LauncherLoadRegistry(settings) != -1;
    const bool heapButton = !loaded || settings[tallyscope::kHeapButtonEntry] != 0;
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName("toolbar");
    int loadedBar = 0;
    if (m_display != nullptr) {
        loadedBar = heapButton ? m_display->LoadTallyScopeToolBar(m_toolBarResource)
                               : m_display->LoadShortTallyScopeToolBar(m_toolBarResource);
    }
    // When nothing was loaded, or there is no display, the frame goes without a toolbar. The null
    // pointer marks that, and UpdateToolState and sizeChanged test for it.
    if (loadedBar == 0) {
        delete m_toolBar;
        m_toolBar = nullptr;
        return;
    }
    for (platform::UINT id : m_toolBarResource.GetButtons()) {
        if (id == kToolSeparator) {
            m_toolBar->addSeparator();
            continue;
        }
        QStyle::StandardPixmap icon = QStyle::SP_FileDialogDetailedView;
        switch (id) {
        case kButtonRefresh: icon = QStyle::SP_BrowserReload; break;
        case kButtonPollOnce: icon = QStyle::SP_MediaPlay; break;
        case kButtonPollContinuously: icon = QStyle::SP_MediaSeekForward; break;
        case kButtonStopStoring: icon = QStyle::SP_MediaStop; break;
        default: break;
        }
        auto* action = m_toolBar->addAction(style()->standardIcon(icon),
                                            QString::fromStdString(CToolBar::GetToolText(id)));
        action->setObjectName(QString::number(id));
        // A click on a checkable action flips its own mark before the command runs. The polling
        // commands therefore end with UpdateToolState, which sets the marks from the real state.
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    // The controls move down by the toolbar's height and the frame grows by it.
    const int space = m_toolBar->sizeHint().height();
    // Covers the graph area, both scroll bars and the place, hidden ones too. With a toolbar 30
    // high the area starts at y 30, and the frame grows from 486 to 516.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child != m_toolBar) child->move(child->x(), child->y() + space);
    }
    resize(width(), height() + space);
    m_toolBar->setGeometry(0, 0, width(), space);
}

// Builds the frame in a fixed order: controls, menu and toolbar, then the time bar, whose height
// settles the frame's size. Only then are the positions recorded for later resizing, and the time
// bar is shown or hidden last because that step uses the recorded rectangles.
void CGraphFrame::OnInitDialog() {
    m_host->setWindowFlag(Qt::Window, true);
    buildTemplate();
    buildMenu();
    m_host->SetTrackSize(kFrameTrackWidth, kFrameTrackHeight);
    m_host->EnableMinTrackSize(true);
    buildToolBar();
    int pageWidth = 0, pageHeight = 0;
    // Without a display the page stays 0 x 0 and the bars get an empty range.
    if (m_display != nullptr) m_display->OnGetPageSize(pageWidth, pageHeight);
    m_hBar->setRange(0, pageWidth);
    m_vBar->setRange(0, pageHeight);
    m_hBar->setPageStep(m_graphArea->width());
    m_vBar->setPageStep(m_graphArea->height());
    // Hidden here for good: sizeChanged changes the bars' visibility just for a display that needs
    // them.
    if (m_display != nullptr && !m_display->IsScrollBarNecessary()) {
        m_hBar->hide();
        m_vBar->hide();
    }
    // The conversion to DWORD makes a negative type a large number, so it fails this test as well.
    if (m_source != nullptr && static_cast<DWORD>(m_source->GetLgcType()) <= 1) {
        m_host->Navigate(kHelpGraphFrame1);
    }
    // The place's window has to exist already, since its handle is passed on. The time bar's
    // handle is read from the screen record after this call.
    m_framework.CreateMainTimeBar(m_placeWindow);
    const uint32_t timeBar = m_framework.DisplayScreenTypeToDSHnale(0)->timeBar;
    if (QWidget* bar = platform::qt::widgetOfWindow(EasyGetTimeBarWindowHandle(timeBar))) {
        // The time bar lives in its place, which takes the bar's height.
        const bool visible = bar->isVisible();
        // setParent hides a widget, so the visibility read beforehand is restored once the bar has
        // its new geometry.
        bar->setParent(m_place);
        const int barHeight = bar->sizeHint().height();
        m_place->setGeometry(0, m_place->y(), width(), barHeight);
        bar->setGeometry(0, 0, width(), barHeight);
        bar->setVisible(visible);
    }
    // The frame ends exactly below the place: with a toolbar of 30 the place starts at 426, and a
    // time bar 60 high makes the frame 486.
    resize(width(), m_place->y() + m_place->height());
    // The controls are registered after the last change of layout, so InitWindowPosition works
    // with the final geometry. A control moved later without a new recorded rectangle would go
    // back at the next OnSize.
    AddControl(kCtlTimeBarPlace, 0x0309);
    AddControl(kCtlGraphArea, 0x000F);
    AddControl(kCtlHScroll, 0x020B);
    InitWindowPosition();
    m_withTimeBar = FindControl(kCtlGraphArea)->recorded;
    m_withoutTimeBar = m_withTimeBar;
    const RECT place = FindControl(kCtlTimeBarPlace)->recorded;
    // Without the time bar the graph area reaches down over the place but leaves room for the
    // horizontal scroll bar: a place ending at 486 and a bar of 16 put the bottom at 470.
    m_withoutTimeBar.bottom = place.bottom - m_hBar->height();
    UpdateToolState();
    const RECT& saved = m_framework.GetFrameRectangle();
    // An empty rectangle means that no position has been stored, and the host keeps its own.
    if (saved.right > saved.left && saved.bottom > saved.top) m_host->SetSavedWindowRect(saved);
    ShowTimeBar(m_framework.GetWithTimeBar());
}

// ---- time bar and toolbar

bool CGraphFrame::IsTimeBarShown() const {
    // Asks for the place's own hidden flag because isVisible() would be false for as long as the
    // host has not been shown. Before the template is built the answer is false.
    return m_place != nullptr && !m_place->isHidden();
}

// Switches the place and gives the graph area the recorded rectangle that goes with it. OnSize
// then applies that to the current size, and sizeChanged brings the scroll bars along. The state
// is stored in the framework, but marking the view as modified is left to the caller.
void CGraphFrame::ShowTimeBar(bool show) {
    m_place->setVisible(show);
    SetRecordedRect(kCtlGraphArea, show ? m_withTimeBar : m_withoutTimeBar);
    m_framework.SetWithTimeBar(show);
    CAutoWindowPostion::OnSize(width(), height());
    sizeChanged();
    update();
    ChangeToolWithTimeBar();
}

void CGraphFrame::ChangeToolWithTimeBar() {
    UpdateToolState();
}

void CGraphFrame::UpdateToolState() {
    DWORD status = 0;
    const bool access = m_framework.IsDBAccessOk();
    // The polling status is asked for just with database access. A failed call counts as not read,
    // so FrameToolState does not use the status.
    const bool read = access && m_framework.GetPollingStatus(&status) == 0;
    const SFrameToolState s = FrameToolState(IsTimeBarShown(), access, read, status);
    if (m_toolBar == nullptr) return;
    auto set = [this](platform::UINT id, bool pressed) {
        // A button missing from the loaded toolbar is skipped. setChecked does not emit triggered,
        // so updating a mark starts no command.
        if (auto* a = m_toolBar->findChild<QAction*>(QString::number(id))) a->setChecked(pressed);
    };
    if (auto* a = m_toolBar->findChild<QAction*>(QString::number(kButtonTimeBar))) {
        a->setChecked(s.timeBarPressed);
        a->setEnabled(s.timeBarEnabled);
    }
    // These four buttons show one common state, and the stop button shows the opposite.
    for (platform::UINT id : {kButtonRefresh, kButtonPollOnce, kButtonPollContinuously,
                              kButtonPollState}) {
        set(id, s.pollingPressed);
    }
    set(kButtonStopStoring, !s.pollingPressed);
}

// Handles polling changes first and then a new sample or, failing that, a changed position. When
// both bits are set the new sample wins, as the two branches exclude each other.
platform::LRESULT CGraphFrame::OnTimeBarNotice(DWORD bits) {
    // A burst is handled once: take every waiting notice of the place with it.
    platform::MSG msg;
    while (platform::PeekMessage(&msg, m_placeWindow, kMessageTimeBarNotice, kMessageTimeBarNotice,
                                 platform::PM_REMOVE)) {
        // The bits of the removed messages are joined, so a kind of notice that came ten times is
        // handled once and none of the kinds is lost.
        bits |= static_cast<DWORD>(msg.wParam);
    }
    if (bits & kTimeBarPollingChanged) UpdateToolState();
    CDSHndle* screen = m_framework.DisplayScreenTypeToDSHnale(0);
    const bool newSample = (bits & kTimeBarNewSample) && screen->server != 0;
    if (newSample) {
        // Starts at 1 so that a failed status call cannot look like position 0. The other branch
        // starts at 0 for the same reason, since it waits for 1.
        uint32_t position = 1;
        if (EasyGetTimeBarPositionStatus(screen->timeBar, &position) == 0 && position == 0) {
            int32_t first = 0, last = 0;
            uint32_t files = 0, records = 0;
            // Moves the time bar to the end of its range before the calculator reads, so that the
            // read and the update see the latest sample. If a call fails, the reading is skipped
            // and the time bar is still set to now below.
            if (EasyGetTimeBarRange(screen->timeBar, &first, &last, &files, &records) == 0 &&
                EasySetTimeBarPositionTime(screen->timeBar, last) == 0 && m_calculator != nullptr) {
                m_calculator->OneTimeRead(0, false);
                m_calculator->UpdateData(0);
            }
        }
        EasySetTimeBarPositionNow(screen->timeBar);
    } else if ((bits & kTimeBarPositionData) && screen->server != 0) {
        uint32_t position = 0;
        if (EasyGetTimeBarPositionStatus(screen->timeBar, &position) == 0 && position == 1 &&
            m_calculator != nullptr) {
            m_calculator->Dirty(0);
        }
    }
    return 1;
}

// ---- commands

bool CGraphFrame::OnCommand(platform::UINT id) {
    // The commands that run under the process-wide lock. A new case in runAction needs its id here
    // too, otherwise the command goes to the display's child instead.
    static const platform::UINT kFrameCommands[] = {
        kCmdDataExport, kCmdSave, kCmdSaveAs, kCmdPrint, kCmdPageSetup, kCmdPreview,
        kCmdCopyClipboard, kCmdOption, kCmdDataEdit, kCmdSampling, kButtonRefresh,
        kButtonPollOnce, kButtonPollContinuously, kButtonStopStoring, kCmdInfoBox,
        kCmdInfoMaster};
    // Exit and the time bar switch come before the lock, so they work while another command is
    // running.
    if (id == kCmdExit) {
        PostClose();
        return true;
    }
    if (id == kCmdTimeBar) {
        ShowTimeBar(!IsTimeBarShown());
        // Set here and not in ShowTimeBar, because opening a view also calls that method and must
        // not count as a change by the user.
        m_framework.SetModify();
        return true;
    }
    if (std::find(std::begin(kFrameCommands), std::end(kFrameCommands), id) ==
        std::end(kFrameCommands)) {
        // Ids unknown to the frame are offered to the display's child. The result is false if
        // there is none or it does not take them.
        CBrowserChild* child = m_display != nullptr ? m_display->OnGetBrowserChild() : nullptr;
        return child != nullptr && child->OnCommand(id);
    }
    // One command at a time in the process: a command of another view while one runs (inside
    // its dialogs) does nothing.
    static int running = 0;
    if (running != 0) return true;
    // Nonzero means that the lock was not taken, so there is nothing to give back. Once it is
    // taken, both ways through the next test reach the unlock. The command counts as handled even
    // when it did not run.
    if (EasyLockTallyScopeControl() != 0) return true;
    if (m_framework.IsMajorFunctionStart()) {
        ++running;
        const STallyScope* view = m_framework.GetTallyScope();
        // The right of input is held just around the action and released before the counter and
        // the lock. A frame without a view asks with key 0.
        LauncherBestowRightOfInputMaster(view != nullptr ? static_cast<int>(view->key) : 0);
        runAction(id);
        LauncherReleaseRightOfInputMaster();
        --running;
    }
    EasyUnlockTallyScopeControl();
    return true;
}

// Called from OnCommand with the lock and the right of input held, so dialogs opened here keep the
// other locked commands of the process waiting.
void CGraphFrame::runAction(platform::UINT id) {
    switch (id) {
    case kCmdDataExport:
        dataExport();
        break;
    case kCmdSave: {
        const std::string path = m_framework.GetTallyScopeFileName();
        DWORD result = 0;
        // A view that has no file name yet is saved through the file dialog. The result can be
        // ignored, as SaveToPath reports a failure itself.
        if (!path.empty()) {
            SaveToPath(path);
        } else {
            SaveViewAs(result);
        }
        break;
    }
    case kCmdSaveAs: {
        DWORD result = 0;
        SaveViewAs(result);
        break;
    }
    case kCmdPrint:
    case kCmdPreview:
    case kCmdCopyClipboard:
        print(id);
        break;
    case kCmdPageSetup:
        reportPrintError(m_print->DCPrintSetting());
        break;
    case kCmdOption:
        // A result of 0 from the dialog marks the view as modified.
        if (m_display != nullptr && m_display->OnSetteingDialog(0) == 0) m_framework.SetModify();
        break;
    case kCmdDataEdit:
        if (m_framework.DataEdit() == 0) {
            if (m_calculator != nullptr) {
                // Both kinds of the calculator's data are marked stale before the display hears of
                // the new source, so what it then asks for is not based on the old one.
                m_calculator->Dirty(0);
                m_calculator->Dirty(1);
            }
            if (m_display != nullptr) m_display->OnChangedDataSource();
        }
        break;
    case kCmdSampling:
        sampling();
        break;
    case kButtonRefresh:
        m_framework.GoTestPolling();
        UpdateToolState();
        break;
    case kButtonPollOnce:
        // Polling needs a database, so one may be chosen first. The toolbar is updated even if the
        // user gave up, because the click has already flipped the button's mark.
        if (EnsureDatabase()) m_framework.GoOneTimePolling();
        UpdateToolState();
        break;
    case kButtonPollContinuously:
        if (EnsureDatabase()) m_framework.GoPollingStart();
        UpdateToolState();
        break;
    case kButtonStopStoring:
        m_framework.PollingStop();
        UpdateToolState();
        break;
    case kCmdInfoBox:
        if (m_display != nullptr) m_display->OnCreateInfoBox();
        break;
    case kCmdInfoMaster:
        if (m_display != nullptr) m_display->OnEditInfoMaster();
        break;
    default:
        break;
    }
}

// Returns true at once with database access. Otherwise the user goes through the choice of a
// database and its settings, and giving up at either step returns false. The time bar opens if
// access holds afterwards.
bool CGraphFrame::EnsureDatabase() {
    if (m_framework.IsDBAccessOk()) return true;
    std::string path = m_framework.GetDatabasePath();
    if (m_framework.DecisionDB(path, 0) != 0) return false;
    if (!m_framework.EditDBSettting(path.c_str())) return false;
    if (m_framework.IsDBAccessOk() && !IsTimeBarShown()) ShowTimeBar(true);
    return true;
}

void CGraphFrame::sampling() {
    std::string path = m_framework.GetDatabasePath();
    bool chosen = false;
    // With access the current path is edited directly; without it a database has to be chosen
    // first, and giving up ends the command.
    if (!m_framework.IsDBAccessOk()) {
        if (m_framework.DecisionDB(path, 0) != 0) return;
        chosen = true;
    }
    m_framework.EditDBSettting(path.c_str());
    // The time bar opens for a newly chosen database, or when the framework still has the edited
    // path, compared without regard to case. The local copy of the path makes that comparison
    // possible.
    if (!IsTimeBarShown() && m_framework.IsDBAccessOk() &&
        (chosen || strcasecmp(path.c_str(), m_framework.GetDatabasePath()) == 0)) {
        ShowTimeBar(true);
    }
    UpdateToolState();
}

// Writes the view and returns the error code, where 0 is success. The title is refreshed in both
// cases, and a failure is shown to the user here, so callers need no message of their own.
DWORD CGraphFrame::SaveToPath(const std::string& path) {
    const DWORD r = static_cast<DWORD>(
        LauncherPermanence(m_framework.GetTallyScope(), path.c_str(), 1));
    m_framework.SetViewTitle();
    // Only a save that succeeded clears the mark: a view whose save failed asks at closing.
    if (r == 0) {
        m_framework.ClearModify();
    } else {
        tolapi::ResErrorBox(chartkitStrings(), kMessageSaveFailed, static_cast<int>(r));
    }
    return r;
}

// The return value says whether a file was chosen, not whether saving worked; that is in result,
// which stays untouched after a cancel. Callers therefore set it beforehand.
bool CGraphFrame::SaveViewAs(DWORD& result) {
    SFileDialogRequest request;
    request.filter = chartkitStrings().text(kFilterViewFile);
    request.defaultExtension = "#TS";
    request.fileName = m_framework.GetTallyScopeFileName();
    std::string path;
    if (!ShowSaveFileDialog(request, path)) return false;
    result = SaveToPath(path);
    return true;
}

// Codes from kPrintNoPrinter upwards are themselves string ids and give their own text. Smaller
// ones are put as a number into the general message, and 0 shows nothing.
void CGraphFrame::reportPrintError(DWORD code) {
    if (code == 0) return;
    const std::string message =
        code >= kPrintNoPrinter
            ? chartkitStrings().text(code)
            : platform::formatText(chartkitStrings().text(kPrintSystemError),
                                   {platform::TextArg(static_cast<int>(code))});
    TopmostBox(message);
}

// Draws the whole page, not just the visible part, into a device context and sends it to the
// printer, the preview or the clipboard, depending on the id.
void CGraphFrame::print(platform::UINT id) {
    int width = 0, height = 0;
    if (m_display != nullptr) m_display->OnGetPageSize(width, height);
    SIZE size{width, height};
    CDC* dc = m_print->SizeDCCreate(m_graphArea, &size);
    // Without a context there is nothing to delete, so the error is shown and the method ends.
    // Past this point the context is released at the end, whether or not the output worked.
    if (dc == nullptr) {
        reportPrintError(m_print->GetLastError());
        return;
    }
    if (m_display != nullptr) m_display->OnDCPaint(dc);
    const std::string name = m_framework.GetViewTitle();
    DWORD r = 0;
    if (id == kCmdPrint) r = m_print->DCPrintOut(dc, name.c_str());
    if (id == kCmdPreview) r = m_print->DCPrintPreview(dc, name.c_str());
    if (id == kCmdCopyClipboard) r = m_print->DCPrintClipboard(dc);
    reportPrintError(r);
    m_print->PrintDCDelete(dc);
}

// Opens the export after three tests, each with its own message: there is a time bar, its
// gathering status can be read, and a ring buffer is not being polled.
void CGraphFrame::dataExport() {
    const uint32_t timeBar = m_framework.DisplayScreenTypeToDSHnale(0)->timeBar;
    if (timeBar == 0) {
        TopmostBox(chartkitStrings().text(kMessageNoDatabase));
        return;
    }
    uint32_t gathering[kGatheringValues] = {};
    if (int32_t r = EasyGetTimeBarGatheringStatus(timeBar, gathering, kGatheringValues)) {
        char error[512] = {};
        EasyLoadErrorMessage(r, error, sizeof error);
        TopmostBox(chartkitStrings().text(kMessageExportError) + error);
        return;
    }
    // The polling status matters for this kind of gathering alone. Other kinds can be exported
    // while polling runs.
    if (gathering[0] == kGatheringRingBuffer) {
        uint32_t polling = 0;
        if (EasyGetTimeBarPollingStatus(timeBar, &polling) != 0) {
            TopmostBox(chartkitStrings().text(kMessageDatabaseAccess));
            return;
        }
        if (polling != 0) {
            TopmostBox(chartkitStrings().text(kMessageRingBuffer));
            return;
        }
    }
    if (dataExportHook()) {
        dataExportHook()(m_framework, m_host);
    } else {
        ShowDBExportDialog(m_framework, m_host);
    }
}

void CGraphFrame::PostClose() {
    const STallyScope* view = m_framework.GetTallyScope();
    // Posted rather than sent, so the parent acts after the current command has returned and the
    // frame is not destroyed inside its own handler.
    platform::PostMessage(m_parent, tallyscope::kMessageCloseTallyScope,
                          view != nullptr ? view->key : 0, 0);
}

// ---- menu, pane, geometry

void CGraphFrame::OnHostInitMenuPopup(QMenu* popup, unsigned index, bool systemMenu) {
    // Just the first popup of the menu bar has entries that depend on the state.
    if (systemMenu || index != 0 || popup == nullptr) return;
    const bool access = m_framework.IsDBAccessOk();
    bool range = false;
    if (access) {
        int32_t first = 0, last = 0;
        uint32_t files = 0, records = 0;
        const uint32_t timeBar = m_framework.DisplayScreenTypeToDSHnale(0)->timeBar;
        // A first or last time of 0 counts as having no data, so the export stays greyed although
        // the call succeeded.
        range = EasyGetTimeBarRange(timeBar, &first, &last, &files, &records) == 0 && first != 0 &&
                last != 0;
    }
    if (auto* a = popup->findChild<QAction*>(QString::number(kCmdTimeBar))) a->setEnabled(access);
    if (auto* a = popup->findChild<QAction*>(QString::number(kCmdDataExport))) {
        a->setEnabled(access && range);
    }
}

void CGraphFrame::OnShowBrowser(bool shown) {
    if (!shown || m_display == nullptr) return;
    // The help page depends on database access at the moment the pane opens. A null answer leaves
    // the current page in place.
    const char* url = m_display->GetHelpURL(m_framework.IsDBAccessOk() ? 1 : 0);
    if (url != nullptr) NavigateHelp(url);
}

void CGraphFrame::ShowGraph() {
    if (m_display != nullptr) {
        // A running comparison is cancelled before the child is attached and shown.
        if (m_display->OnIsComparison()) m_display->OnCancelComparison();
        if (CBrowserChild* child = m_display->OnGetBrowserChild()) {
            if (child->HasWindow()) {
                // setParent hides the child, so it gets its size first and is then shown again.
                child->setParent(m_graphArea);
                child->setGeometry(0, 0, m_graphArea->width(), m_graphArea->height());
                child->show();
            }
        }
    }
    show();
}

bool CGraphFrame::GetFrameRect(RECT& rect) {
    if (m_host == nullptr) return false;
    if (m_host->isMaximized()) {
        // A maximized host reports the desktop rectangle instead of its own frame.
        rect = CBrowserDialog::GetDesktopRect();
        return true;
    }
    rect = RectOf(m_host->frameGeometry());
    if (m_host->GetPaneState() == kPaneOpen) {
        const RECT pane = m_host->GetPaneRect();
        // The rectangle is meant without the help pane, so the pane's width and 8 more pixels come
        // off: a right edge of 1000 with a pane 300 wide becomes 692.
        rect.right -= (pane.right - pane.left) + 8;
    }
    return true;
}

void CGraphFrame::resizeEvent(QResizeEvent* event) {
    CBrowserChild::resizeEvent(event);
    // Size events can arrive before the template is built, when there is nothing to lay out yet.
    if (m_graphArea == nullptr) return;
    CAutoWindowPostion::OnSize(width(), height());
    sizeChanged();
}

void CGraphFrame::sizeChanged() {
    if (m_graphArea == nullptr || m_hBar == nullptr || m_vBar == nullptr) return;
    const QRect area = m_graphArea->geometry();
    // right() and bottom() name the last pixel inside the area. For an area 600 wide at x 0 that
    // is 599, and the bar starts at 600.
    m_vBar->setGeometry(area.right() + 1, area.top(), m_vBar->width(), area.height());
    m_hBar->setGeometry(area.left(), area.bottom() + 1, area.width(), m_hBar->height());
    int pageWidth = 0, pageHeight = 0;
    if (m_display != nullptr) m_display->OnGetPageSize(pageWidth, pageHeight);
    // The ranges are set before OnMove reads the values, because setRange pulls a value back that
    // no longer fits.
    m_hBar->setRange(0, pageWidth);
    m_vBar->setRange(0, pageHeight);
    if (m_display != nullptr && m_display->IsScrollBarNecessary()) {
        // A bar shows when the page is larger than the area on its axis: 800 over 600 shows it,
        // 600 over 600 hides it.
        m_hBar->setVisible(area.width() < pageWidth);
        m_vBar->setVisible(area.height() < pageHeight);
    }
    m_hBar->setPageStep(area.width());
    m_vBar->setPageStep(area.height());
    if (m_display != nullptr) {
        CBrowserChild* child = m_display->OnGetBrowserChild();
        // OnMove is called just for a child that has its window. It gets both scroll offsets and
        // the size of the visible part.
        if (child != nullptr && child->HasWindow()) {
            m_display->OnMove(m_hBar->value(), m_vBar->value(), area.width(), area.height());
        }
    }
    if (m_toolBar != nullptr) m_toolBar->setGeometry(0, 0, width(), m_toolBar->height());
}

void CGraphFrame::OnScroll(bool vertical, int code, int track) {
    QScrollBar* bar = vertical ? m_vBar : m_hBar;
    const int page = vertical ? m_graphArea->height() : m_graphArea->width();
    const int position =
        ScrollPosition(code, bar->value(), bar->minimum(), bar->maximum(), page, track);
    // After this signal Qt takes the slider position as the new value. Setting it as well keeps
    // Qt's own step from replacing the position worked out here.
    bar->setSliderPosition(position);
    bar->setValue(position);
    if (m_display != nullptr) {
        m_display->OnMove(m_hBar->value(), m_vBar->value(), m_graphArea->width(),
                          m_graphArea->height());
    }
}

void CGraphFrame::OnHostSize(int, int) {
    followHostPosition(true);
}

void CGraphFrame::OnHostMove(int, int) {
    followHostPosition(false);
}

// Compares the host with the stored rectangle and sets or clears the modified mark. After a resize
// all four edges count, after a move just left and top: with 10,10,500,400 stored, a host at
// 10,10,600,400 is the same for a move but not for a resize.
void CGraphFrame::followHostPosition(bool afterSize) {
    if (m_host == nullptr) return;
    const RECT& stored = m_framework.GetFrameRectangle();
    const RECT host = RectOf(m_host->frameGeometry());
    // An empty stored rectangle matches nothing, so a view without a saved position counts as
    // modified.
    const bool empty = stored.right <= stored.left || stored.bottom <= stored.top;
    const bool same = afterSize ? host.left == stored.left && host.top == stored.top &&
                                      host.right == stored.right && host.bottom == stored.bottom
                                : host.left == stored.left && host.top == stored.top;
    if (!empty && same) {
        m_framework.ClearModify();
    } else {
        m_framework.SetModify();
    }
}

}  // namespace chartkit
