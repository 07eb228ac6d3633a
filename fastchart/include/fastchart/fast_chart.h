// CFastChart, the panel-screen display: a graph display whose picture is the outside viewer of
// compiled panel screens running in its host window (CSnapFrameHost). It keeps the viewer's
// settings of the view (archive group "0SnapViewer"), finds the screen data and its
// configuration, and takes the screen data along when the view is saved under a new name.
#pragma once

#include "fastchart/export.h"
#include "fastchart/quick_source.h"

#include "chartkit/chart_kit.h"
#include "chartkit/graph_display.h"
#include "chartkit/permancence.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>

namespace fastchart {

class CSnapFrameHost;

using platform::BYTE;
using platform::DWORD;

constexpr int32_t kPanelNotPlaced = -10001;
constexpr int kPanelFlagCount = 5;

class CORVANE_FASTCHART_EXPORT CFastChart : public chartkit::CGraphDisplay,
                                           public chartkit::CPermancenceCallBack {
public:
    explicit CFastChart(chartkit::CChartKit* framework);
    CFastChart(const CFastChart& other);
    CFastChart& operator=(const CFastChart& other);
    ~CFastChart() override;

    DWORD OnPermancence(chartkit::CPermancence* archive) override;
    bool OnIsDestroyTallyScope() override { return true; }
    void OnDestroyTallyScopeReady() override;
    void OnDestroyTallyScope() override {}
    DWORD OnAttach(chartkit::STallyScope* view, platform::HWND parent) override;
    DWORD OnSetteingDialog(int screen) override;
    void OnComparison() override {}
    void OnCancelComparison() override {}
    bool OnIsComparison() override { return false; }
    chartkit::CBrowserChild* OnGetBrowserChild() override;
    void OnChangedDataSource() override {}
    void OnChangedData() override {}
    void OnMove(int horizontal, int vertical, int width, int height) override;
    void OnGetPageSize(int& width, int& height) override;
    void OnDCPaint(chartkit::CDC* dc) override;
    void OnGetPictureRect(int, chartkit::RECT*) override {}
    bool IsScrollBarNecessary() override { return true; }
    bool IsLinkTimeBar() override { return true; }
    void SetTimeBarHandle(void* mainTimeBar, void* comparisonTimeBar) override;
    int LoadTallyScopeToolBar(chartkit::CToolBar& toolBar) override;
    int LoadShortTallyScopeToolBar(chartkit::CToolBar&) override { return 0; }
    void ModifyMenu(chartkit::CMenu*) override {}
    const char* GetHelpURL(int hasDatabase) override;
    void OnCreateInfoBox() override;
    void OnEditInfoMaster() override;
    void OnPrintClipboard() override;
    void OnPrintOut() override {}
    void OnPrintPreview() override {}
    void OnPrintSet() override {}

    DWORD OnLoadClass(chartkit::CPermancence*, const char*) override { return 0; }

    // Creates the host, finds the screen data and its configuration and starts the viewer;
    // 0, 9568 (no screen data or configuration) or the start's error (9567).
    DWORD CreateGJ(chartkit::STallyScope* view, platform::HWND parent);
    // The framework's source as the view program's quick source; null when it is none.
    SQuickSourceMembers* GetCQuickSource() const;

    chartkit::CChartKit* GetFramework() const { return m_framework; }
    CSnapFrameHost* GetHost() const;
    chartkit::CToolBar* GetToolBar() const { return m_toolBar; }

    // The kept settings (the host and the control panel read and write them).
    int32_t m_panelX = kPanelNotPlaced;
    int32_t m_panelY = kPanelNotPlaced;
    DWORD m_screenNo = 0;
    DWORD m_tableNo = 0;
    DWORD m_tableSyncMode = 1;
    DWORD m_syncMode = 0;
    int32_t m_pageWidth = 0;
    int32_t m_pageHeight = 0;
    BYTE m_controlDisplay = 0;
    BYTE m_fullSync = 0;
    BYTE m_panelFlags[kPanelFlagCount] = {1, 1, 1, 0, 1};

private:
    chartkit::CChartKit* m_framework;
    // The host is a child window of the frame and may go with it first.
    QPointer<QWidget> m_host;
    chartkit::CToolBar* m_toolBar = nullptr;
};

}  // namespace fastchart

extern "C" {
// Allocates and constructs a CFastChart for `framework`; null when out of memory.
CORVANE_FASTCHART_EXPORT fastchart::CFastChart* tsf_CreateFastChart(chartkit::CChartKit* framework);
}
