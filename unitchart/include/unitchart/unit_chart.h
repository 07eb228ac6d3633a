// CUnitChart, the device-table display of the device view program: it shows the view's device
// fields as a table (one row per field, one column per chosen property, an optional bar-graph
// column) in a main table window and, on request, a comparison table window below it, both
// inside its host in the frame's graph area. It owns both column sets and settings records; the
// windows and the settings sheet edit them in place.
#pragma once

#include "unitchart/draw_setting_params.h"
#include "unitchart/export.h"

#include "chartkit/browser_dialog.h"
#include "chartkit/graph_display.h"
#include "unitchart/unit_chart_wnd.h"

#include <QPointer>

namespace chartkit {
class CChartKit;
}

namespace unitchart {

class CUnitChart;
class CUnitChartWnd;

constexpr platform::UINT kDlgUnitChartHost = 23000;
constexpr int kScreenMain = 0;
constexpr int kScreenComparison = 1;

// The container of the table windows (dialog 23000): paints the page white with a black frame;
// a right double click makes both windows recompute their widths at the next update.
class CORVANE_UNITCHART_EXPORT CUnitChartHost : public chartkit::CBrowserChild {
public:
    CUnitChartHost(CUnitChart* display, QWidget* parent);
    CUnitChart* GetDisplay() const { return m_display; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CUnitChart* m_display;
};

class CORVANE_UNITCHART_EXPORT CUnitChart : public chartkit::CGraphDisplay,
                                            public chartkit::CPermancenceCallBack {
public:
    explicit CUnitChart(chartkit::CChartKit* framework);
    ~CUnitChart() override;
    CUnitChart(const CUnitChart&) = delete;
    CUnitChart& operator=(const CUnitChart&) = delete;

    DWORD OnPermancence(chartkit::CPermancence* archive) override;
    // '2'/'4' column sets, '3'/'5' settings; 9576 for any other group.
    DWORD OnLoadClass(chartkit::CPermancence* archive, const char* key) override;
    bool OnIsDestroyTallyScope() override { return true; }
    void OnDestroyTallyScope() override;
    DWORD OnAttach(chartkit::STallyScope* view, platform::HWND parent) override;
    // 0: the main table's settings sheet, 1: the comparison's; 0 OK, 1 cancelled or none.
    DWORD OnSetteingDialog(int which) override;
    void OnComparison() override;
    void OnCancelComparison() override;
    bool OnIsComparison() override { return m_comparisonWindow != nullptr; }
    chartkit::CBrowserChild* OnGetBrowserChild() override { return m_host.data(); }
    void OnChangedDataSource() override { Refresh(); }
    void OnChangedData() override { Refresh(); }
    void OnMove(int x, int y, int cx, int cy) override;
    void OnGetPageSize(int& width, int& height) override;
    void OnDCPaint(chartkit::CDC* dc) override;
    void OnGetPictureRect(int, chartkit::RECT*) override {}
    bool IsScrollBarNecessary() override { return true; }
    void SetTimeBarHandle(void*, void*) override {}
    void ChangeToolBar(chartkit::CToolBarCtrl&, int) override {}
    void ModifyMenu(chartkit::CMenu*) override {}
    const char* GetHelpURL(int hasDatabase) override;
    void OnCreateInfoBox() override { notice(); }
    void OnEditInfoMaster() override { notice(); }
    void OnPrintClipboard() override { notice(); }
    void OnPrintOut() override {}
    void OnPrintPreview() override {}
    void OnPrintSet() override {}

    // Recomputes, places the buttons, sizes and paints each table window.
    void Refresh();

    CUnitChartHost* GetHost() const { return m_host.data(); }
    CUnitChartWnd* GetMainWindow() const { return m_mainWindow.data(); }
    CUnitChartWnd* GetComparisonWindow() const { return m_comparisonWindow.data(); }
    CUnitScopeData& GetColumns(int screen) { return screen == 1 ? m_compColumns : m_mainColumns; }
    SDrawSettingParams& GetSettings(int screen) {
        return screen == 1 ? m_compSettings : m_mainSettings;
    }
    chartkit::STallyScope* GetView() const { return m_view; }
    void SetModify();

private:
    void notice();

    chartkit::STallyScope* m_view = nullptr;
    platform::HWND m_parent = 0;
    // Guarded: the frame's graph area owns the host's window and may go first.
    QPointer<CUnitChartHost> m_host;
    QPointer<CUnitChartWnd> m_mainWindow;
    QPointer<CUnitChartWnd> m_comparisonWindow;
    CUnitScopeData m_mainColumns;
    SDrawSettingParams m_mainSettings;
    CUnitScopeData m_compColumns;
    SDrawSettingParams m_compSettings;
};

// The settings sheet of one table window; 0 for OK, 1 for Cancel (settings_sheet.cpp).
CORVANE_UNITCHART_EXPORT DWORD RunSettingsSheet(CUnitChartWnd& window);

}  // namespace unitchart

extern "C" {
// A new display for `framework`; null when out of memory.
CORVANE_UNITCHART_EXPORT unitchart::CUnitChart* tsf_CreateUnitChart(chartkit::CChartKit* framework);
}

// The two empty members of the pareto display, kept for the library's interface.
class CORVANE_UNITCHART_EXPORT CParetoGraphDisplay {
public:
    void OnDCPaint(chartkit::CDC* dc);
    void OnGetPictureRect(int which, chartkit::RECT* rect);
};
