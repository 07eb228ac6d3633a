// The panel-screen display: its archive group, attach, and the operations it hands to the host.
#include "fastchart/fast_chart.h"

#include "fastchart/screen_folder.h"
#include "fastchart/snap_frame_host.h"
#include "fastchart/strings.h"

#include "chartkit/browser_dialog.h"
#include "chartkit/graph_frame.h"
#include "chartkit/permancence_stream.h"
#include "platform_qt_widgets/widget_windows.h"
#include "tolapi/message_boxes.h"

#include <QAction>

#include <cstdint>
#include <new>

namespace fastchart {

// Connects a panel-screen view with the widget that runs its viewer. OnPermancence reads or writes
// the view's settings, and OnAttach goes through CreateGJ, which creates the CSnapFrameHost, reads
// the screen configuration and starts the viewer. Painting, moving, the time bars and the control
// panel are then passed on to that host, and these calls skip it while there is none. The host
// reads the view's settings back through its reference to this display, while the folder and
// configuration belong to the data source and are reached through GetCQuickSource.
// OnDestroyTallyScopeReady ends the viewer before the view goes.
IQuickSource::~IQuickSource() = default;

CFastChart::CFastChart(chartkit::CChartKit* framework)
    : chartkit::CGraphDisplay(framework), m_framework(framework) {}

CFastChart::CFastChart(const CFastChart& other)
    : chartkit::CGraphDisplay(other), chartkit::CPermancenceCallBack(other) {
    *this = other;
}

// Copies the settings one by one. The copy constructor comes through here as well, so a setting
// added to the class must be added to this list, or both ways of copying lose it.
CFastChart& CFastChart::operator=(const CFastChart& other) {
    if (this == &other) return *this;
    chartkit::CGraphDisplay::operator=(other);
    m_framework = other.m_framework;
    m_panelX = other.m_panelX;
    m_panelY = other.m_panelY;
    m_screenNo = other.m_screenNo;
    m_tableNo = other.m_tableNo;
    m_tableSyncMode = other.m_tableSyncMode;
    m_syncMode = other.m_syncMode;
    m_pageWidth = other.m_pageWidth;
    m_pageHeight = other.m_pageHeight;
    m_controlDisplay = other.m_controlDisplay;
    m_fullSync = other.m_fullSync;
    std::copy(std::begin(other.m_panelFlags), std::end(other.m_panelFlags), m_panelFlags);
    // The host and the toolbar belong to the attached display alone.
    return *this;
}

// Deletes a host that is still there; after OnDestroyTallyScopeReady the pointer is null and the
// delete does nothing. It happens in the body because the host's own end still calls
// GetCQuickSource on this display, which needs m_framework alive.
CFastChart::~CFastChart() {
    delete m_host.data();
}

// The cast relies on CreateGJ storing a CSnapFrameHost in m_host. The result is null before that
// and after OnDestroyTallyScopeReady, so callers test it.
CSnapFrameHost* CFastChart::GetHost() const {
    return static_cast<CSnapFrameHost*>(m_host.data());
}

// A missing data source and one that is no IQuickSource both give null, since dynamic_cast passes
// null on. The result points into the data source and is not owned here; changes made through it
// are seen by the display and the host alike.
SQuickSourceMembers* CFastChart::GetCQuickSource() const {
    if (m_framework == nullptr) return nullptr;
    auto* source = dynamic_cast<IQuickSource*>(m_framework->GetDataSource());
    return source != nullptr ? &source->GetQuickMembers() : nullptr;
}

// The same field calls serve loading and saving; only the folder copy at the end depends on
// IsSaving. The first non-zero result skips the remaining fields and is returned as the error.
DWORD CFastChart::OnPermancence(chartkit::CPermancence* archive) {
    chartkit::SPermancenceGroup group;
    if (DWORD r = archive->BeginGroup(&group, platform::FALSE_VALUE, "0SnapViewer")) return r;
    DWORD r = archive->ByteField("1Panel", m_panelFlags, 0, kPanelFlagCount);
    if (r == 0) r = archive->DWordField("2ScreenNo", &m_screenNo, 1);
    if (r == 0) r = archive->DWordField("3TableNo", &m_tableNo, 1);
    if (r == 0) r = archive->DWordField("4TableSyncMode", &m_tableSyncMode, 1);
    if (r == 0) r = archive->DWordField("5SyncMode", &m_syncMode, 0);
    if (r == 0) r = archive->ByteField("8FullSyncFlag", &m_fullSync, 0);
    if (r == 0) r = archive->ByteField("9ControlDisplayFlag", &m_controlDisplay, 0);
    if (r != 0) return r;
    if (DWORD end = archive->EndGroup()) return end;
    if (!archive->IsSaving()) return 0;
    // A view saved under a new name takes its screen data along; a failed copy fails the save.
    const SQuickSourceMembers* members = GetCQuickSource();
    // Without a data source or a screen folder there is nothing to take along, and the save counts
    // as done.
    if (members == nullptr || members->screenFolder.empty()) return 0;
    const std::string target = PathWithoutExtension(archive->GetStream()->GetName());
    // Saving under the present name leaves source and target equal. CopyScreenDataFolder refuses
    // such a pair, so without this test an ordinary save would end in kErrorFileWrite.
    if (target.empty() || members->screenFolder == target) return 0;
    return CopyScreenDataFolder(members->screenFolder, target, true) ? 0 : kErrorFileWrite;
}

void CFastChart::OnDestroyTallyScopeReady() {
    CSnapFrameHost* host = GetHost();
    if (host == nullptr) return;
    // Cleared before CloseViewer, whose waits handle messages: a paint or move that comes in
    // meanwhile finds no host and is dropped. It also keeps the destructor from deleting the host
    // a second time.
    m_host = nullptr;
    host->CloseViewer();
    delete host;
}

DWORD CFastChart::OnAttach(chartkit::STallyScope* view, platform::HWND parent) {
    m_pointers.InitDBPtr(view);
    if (m_framework != nullptr) {
        if (chartkit::CGraphFrame* frame = chartkit::GraphFrameOf(m_framework->GetFrame())) {
            // Actions carry their command number as object name, and findChildren looks through
            // the whole tree below the widget, so each action with that number gets the new text.
            // The search starts at the frame's host where there is one, otherwise at the frame.
            QWidget* host = frame->GetHost() != nullptr ? static_cast<QWidget*>(frame->GetHost())
                                                        : static_cast<QWidget*>(frame);
            for (QAction* action : host->findChildren<QAction*>(QString::number(chartkit::kCmdOption)))
                action->setText(QString::fromStdString(FastChartText(kTextViewControl)));
        }
    }
    return CreateGJ(view, parent);
}

// Builds the viewer in a fixed order: host, folder, configuration, start. An error after the host
// is stored leaves it in m_host, where OnDestroyTallyScopeReady or the destructor removes it.
DWORD CFastChart::CreateGJ(chartkit::STallyScope* view, platform::HWND parent) {
    SQuickSourceMembers* members = GetCQuickSource();
    if (members == nullptr) return kErrorViewerConfig;
    // The host is a modeless dialog of its own template on the view's parent window (the
    // frame's graph area), which the frame fills with it and tells of its moves.
    auto* host = new CSnapFrameHost(view, *this, nullptr);
    host->CreateAsChild(kDlgHost, platform::qt::widgetOfWindow(parent));
    // Stored before the start because StartViewer handles messages while it looks for the viewer
    // window, and calls arriving then go through GetHost.
    m_host = host;
    // A source with ownFolder set keeps the folder it already has. Otherwise the folder is named
    // after the view file: "D:/v/line.x" has its screen data in "D:/v/line".
    if (!members->ownFolder) {
        const std::string file = m_framework != nullptr ? m_framework->GetTallyScopeFileName() : "";
        members->screenFolder = PathWithoutExtension(file);
    }
    // The configuration must be read before the start: it supplies the viewer's arguments, and its
    // xSize and ySize are what the host compares new windows with.
    if (!ReadSnapViewerConfig(members->screenFolder.c_str(), members->config))
        return kErrorViewerConfig;
    if (DWORD r = host->StartViewer(members->screenFolder)) return r;
    if (m_framework != nullptr) {
        if (chartkit::CGraphFrame* frame = chartkit::GraphFrameOf(m_framework->GetFrame())) {
            QWidget* window = frame->window();
            window->resize(window->width(), window->height() + 1);  // lays the frame out again
        }
    }
    host->activateWindow();
    host->setFocus();
    return 0;
}

// Shows or hides the panel and flips the stored flag beside it, so that the choice is saved with
// the view and capture() can restore it at the next start. The flag flips even without a host.
DWORD CFastChart::OnSetteingDialog(int) {
    if (CSnapFrameHost* host = GetHost()) host->ToggleControlPanel();
    m_controlDisplay = m_controlDisplay != 0 ? 0 : 1;
    if (m_framework != nullptr) m_framework->SetModify();
    return 1;
}

chartkit::CBrowserChild* CFastChart::OnGetBrowserChild() {
    return GetHost();
}

void CFastChart::OnMove(int horizontal, int vertical, int width, int height) {
    if (CSnapFrameHost* host = GetHost()) host->MoveViewer(horizontal, vertical, width, height);
}

void CFastChart::OnGetPageSize(int& width, int& height) {
    // The size is taken from the configuration once and then kept. Without a data source both
    // values stay 0, and the next call tries again.
    if (m_pageWidth == 0 && m_pageHeight == 0) {
        if (const SQuickSourceMembers* members = GetCQuickSource()) {
            m_pageWidth = members->config.xSize;
            m_pageHeight = members->config.ySize;
        }
    }
    width = m_pageWidth;
    height = m_pageHeight;
}

void CFastChart::OnDCPaint(chartkit::CDC* dc) {
    if (CSnapFrameHost* host = GetHost()) host->PaintInto(dc);
}

void CFastChart::SetTimeBarHandle(void* mainTimeBar, void* comparisonTimeBar) {
    CSnapFrameHost* host = GetHost();
    if (host == nullptr) return;
    // The viewer control takes these handles as 32-bit numbers, so each pointer goes through
    // uintptr_t and keeps its low 32 bits.
    host->SetTimeBars(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mainTimeBar)),
                        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(comparisonTimeBar)));
}

// Keeps a pointer to the caller's toolbar without owning it, and returns 1 when the recording
// toolbar was loaded, 0 otherwise.
int CFastChart::LoadTallyScopeToolBar(chartkit::CToolBar& toolBar) {
    m_toolBar = &toolBar;
    return toolBar.LoadToolBar(chartkit::kToolBarRecording) ? 1 : 0;
}

// The addresses are string literals, so the caller must not free them. Values other than 0 and 1
// give null, which the caller has to expect.
const char* CFastChart::GetHelpURL(int hasDatabase) {
    switch (hasDatabase) {
    case 0: return "./TallyScope/UnitScope/IDD_GraphFrame_4.htm";
    case 1: return "./TallyScope/UnitScope/IDD_GraphFrame_4_1.htm";
    default: return nullptr;
    }
}

// This operation and the two after it have no function in this display: they show the same message
// and change nothing.
void CFastChart::OnCreateInfoBox() {
    tolapi::ResInfoBox(fastchartStrings(), kMessageNoFunction);
}

void CFastChart::OnEditInfoMaster() {
    tolapi::ResInfoBox(fastchartStrings(), kMessageNoFunction);
}

void CFastChart::OnPrintClipboard() {
    tolapi::ResInfoBox(fastchartStrings(), kMessageNoFunction);
}

}  // namespace fastchart

// The caller owns the new display. When memory runs out the nothrow form gives null instead of an
// exception.
fastchart::CFastChart* tsf_CreateFastChart(chartkit::CChartKit* framework) {
    return new (std::nothrow) fastchart::CFastChart(framework);
}
