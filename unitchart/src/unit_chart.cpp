// The device-table display: its archive group "1UnitScope", the host and the two table windows,
// the comparison layout, the refresh and the page drawing for printing.
#include "unitchart/unit_chart.h"

#include "unitchart/strings.h"
#include "unitchart/unit_chart_wnd.h"

#include "chartkit/chart_kit.h"
#include "chartkit/device_context.h"
#include "chartkit/system_error_codes.h"

#include "platform/message_box.h"
#include "platform_qt_widgets/widget_windows.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <cstring>
#include <new>

namespace unitchart {
namespace {

// Owns the columns and settings of a main and a comparison table, and creates, saves, refreshes
// and prints the windows that show them. The windows get pointers to these members and work on
// them directly, so what a window changes is what gets saved. Loaded data must be in place before
// OnAttach, which builds the host, then the main window, and opens the comparison if its columns
// are filled. Closing the comparison removes its window but keeps its data in the display.
constexpr const char* kGroup = "1UnitScope";
// OnLoadClass tells the four parts apart by the leading digit alone, so the digits 2 to 5 must
// stay distinct and match its switch.
constexpr const char* kMainColumns = "2CUnitScopeData";
constexpr const char* kMainSettings = "3SDrawSettingParams";
constexpr const char* kCompColumns = "4CompCUnitScopeData";
constexpr const char* kCompSettings = "5CompSDrawSettingParams";
constexpr const char* kHelpWithoutDatabase = "./TallyScope/UnitScope/IDD_GraphFrame_2.htm";
constexpr const char* kHelpWithDatabase = "./TallyScope/UnitScope/IDD_GraphFrame_2_1.htm";

}  // namespace

// ---- host

CUnitChartHost::CUnitChartHost(CUnitChart* display, QWidget* parent)
    : CBrowserChild(kDlgUnitChartHost, parent), m_display(display) {
    setObjectName(QString::number(kDlgUnitChartHost));
}

void CUnitChartHost::paintEvent(QPaintEvent*) {
    int w = 0, h = 0;
    m_display->OnGetPageSize(w, h);
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.fillRect(QRect(0, 0, w, h), Qt::white);
    p.setPen(Qt::black);
    // A one-pixel pen draws the right and bottom edges at x + width and y + height. With w = 100
    // the edge falls on pixel 99, the last one of the page.
    p.drawRect(QRect(0, 0, w - 1, h - 1));
}

void CUnitChartHost::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) return CBrowserChild::mouseDoubleClickEvent(event);
    if (CUnitChartWnd* w = m_display->GetMainWindow()) w->SetRecomputeWidths();
    if (CUnitChartWnd* w = m_display->GetComparisonWindow()) w->SetRecomputeWidths();
}

// ---- display

CUnitChart::CUnitChart(chartkit::CChartKit* framework) : CGraphDisplay(framework) {}

CUnitChart::~CUnitChart() {
    // The windows hold pointers to the column and settings members, so they have to go before
    // those members are destroyed.
    OnDestroyTallyScope();
}

void CUnitChart::SetModify() {
    if (m_pointers.m_framework != nullptr) m_pointers.m_framework->SetModify();
}

DWORD CUnitChart::OnPermancence(chartkit::CPermancence* a) {
    chartkit::SPermancenceGroup group;
    DWORD r = a->BeginGroup(&group, 0, kGroup);
    if (a->IsSaving()) {
        // A table without a window is left out of the archive, so a closed comparison is not
        // written even though its data is still in memory.
        if (r == 0 && m_mainWindow != nullptr) {
            r = m_mainColumns.OnPermancence(a, kMainColumns, false);
            if (r == 0) r = m_mainSettings.OnPermancence(a, kMainSettings, false);
        }
        if (r == 0 && m_comparisonWindow != nullptr) {
            r = m_compColumns.OnPermancence(a, kCompColumns, false);
            if (r == 0) r = m_compSettings.OnPermancence(a, kCompSettings, false);
        }
    } else {
        for (const char* key : {kMainColumns, kMainSettings, kCompColumns, kCompSettings}) {
            if (r == 0) r = a->ClassField(key, this);
        }
    }
    // The group is closed whatever happened before; its own code is returned only if no earlier
    // step failed.
    const DWORD end = a->EndGroup();
    return r != 0 ? r : end;
}

DWORD CUnitChart::OnLoadClass(chartkit::CPermancence* a, const char* key) {
    // A null key is read as '\0' and ends in the default branch like an unknown one.
    switch (key != nullptr ? key[0] : '\0') {
    case '2': return m_mainColumns.OnPermancence(a, key, true);
    case '4': return m_compColumns.OnPermancence(a, key, true);
    case '3': return m_mainSettings.OnPermancence(a, key, true);
    case '5': return m_compSettings.OnPermancence(a, key, true);
    default: return chartkit::kErrorUnsupportedParameter;
    }
}

void CUnitChart::OnDestroyTallyScope() {
    // The windows are children of the host and go first. Nothing is reset here, so the members
    // must clear themselves when their widget dies, as QPointer does; the destructor may run this
    // a second time.
    delete m_comparisonWindow.data();
    delete m_mainWindow.data();
    delete m_host.data();
}

DWORD CUnitChart::OnAttach(chartkit::STallyScope* view, platform::HWND parent) {
    m_pointers.InitDBPtr(view);
    m_view = view;
    m_parent = parent;
    m_host = new CUnitChartHost(this, nullptr);
    m_host->CreateAsChild(kDlgUnitChartHost, platform::qt::widgetOfWindow(parent));
    m_host->resize(kPageWidth, kPageHeight);
    m_mainWindow = new CUnitChartWnd(this, kScreenMain, view, m_host, &m_mainColumns, &m_mainSettings);
    m_mainWindow->Create();
    m_mainWindow->show();
    // More than one column means that comparison data was filled before. The window constructor
    // uses the same limit to decide whether it needs default columns.
    if (m_compColumns.GetSize() > 1) OnComparison();
    return 0;
}

void CUnitChart::OnComparison() {
    if (m_host == nullptr || m_comparisonWindow != nullptr) return;
    m_pointers.InitDBPtr(m_view);
    m_comparisonWindow =
        new CUnitChartWnd(this, kScreenComparison, m_view, m_host, &m_compColumns, &m_compSettings);
    m_comparisonWindow->Create();
    m_comparisonWindow->show();
    const int w = m_host->width();
    const int h = m_host->height();
    // The main window is already initialised, so this size reaches its resizeEvent like a sizing
    // by the user and gives it a new number of lines per page.
    m_mainWindow->setGeometry(0, 0, w, h / 2);
    m_comparisonWindow->setGeometry(0, h / 2, w, h);
}

void CUnitChart::OnCancelComparison() {
    delete m_comparisonWindow.data();
}

DWORD CUnitChart::OnSetteingDialog(int which) {
    CUnitChartWnd* window = which == kScreenMain         ? m_mainWindow.data()
                            : which == kScreenComparison ? m_comparisonWindow.data()
                                                         : nullptr;
    if (window == nullptr) return 1;
    return RunSettingsSheet(*window);
}

void CUnitChart::Refresh() {
    if (m_mainWindow != nullptr) m_mainWindow->UpdateTable();
    if (m_comparisonWindow != nullptr) m_comparisonWindow->UpdateTable();
}

void CUnitChart::OnMove(int x, int y, int cx, int cy) {
    // Shifts the host against the scroll offset and enlarges it by the same amount, so its right
    // edge stays at the view's edge: x = 100 and cx = 500 give a host from -100, 600 wide, ending
    // at 500.
    if (m_host != nullptr) m_host->setGeometry(-x, -y, x + cx, y + cy);
}

void CUnitChart::OnGetPageSize(int& width, int& height) {
    width = kPageWidth;
    height = kPageHeight;
}

void CUnitChart::OnDCPaint(chartkit::CDC* dc) {
    QImage* image = dc != nullptr ? dc->GetImage() : nullptr;
    if (image == nullptr) return;
    QPainter p(image);
    for (CUnitChartWnd* w : {m_mainWindow.data(), m_comparisonWindow.data()}) {
        if (w == nullptr) continue;
        p.save();
        // Paint draws from (0, 0), so the painter is moved to the window's place on the host
        // first.
        p.translate(w->pos());
        w->Paint(p);
        p.restore();
    }
}

const char* CUnitChart::GetHelpURL(int hasDatabase) {
    if (hasDatabase == 0) return kHelpWithoutDatabase;
    if (hasDatabase == 1) return kHelpWithDatabase;
    return nullptr;
}

void CUnitChart::notice() {
    platform::MessageBox(0, unitchartStrings().text(kStrNotice), "",
                         platform::MB_OK | platform::MB_ICONINFORMATION | platform::MB_TOPMOST);
}

}  // namespace unitchart

unitchart::CUnitChart* tsf_CreateUnitChart(chartkit::CChartKit* framework) {
    // With std::nothrow a failed allocation gives the caller a null pointer instead of an
    // exception.
    return new (std::nothrow) unitchart::CUnitChart(framework);
}

void CParetoGraphDisplay::OnDCPaint(chartkit::CDC*) {}
void CParetoGraphDisplay::OnGetPictureRect(int, chartkit::RECT*) {}
