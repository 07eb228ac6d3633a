// The graph frame window of a view: a CBrowserChild (dialog 25063) shown in its own modeless
// help-pane host, carrying the menu 3031 (on the host), the toolbar, the graph area 6002 in which
// the display's window lives, the scroll bars, the server time bar's place 3028, and the view's
// commands. CChartKit makes it through CreateGraphFrame (its default frame factory when the
// process has a widget application) and reaches it through IGraphFrame.
#pragma once

#include "chartkit/browser_dialog.h"
#include "chartkit/chart_kit.h"
#include "chartkit/dc_print.h"
#include "chartkit/export.h"
#include "chartkit/scroll_codes.h"

#include <functional>
#include <memory>
#include <string>

class QMenu;
class QMenuBar;
class QScrollBar;
class QToolBar;

namespace chartkit {

constexpr platform::UINT kDlgGraphFrame = 25063;
constexpr platform::UINT kCtlGraphArea = 6002;
constexpr platform::UINT kCtlTimeBarPlace = 3028;
constexpr platform::UINT kCtlVScroll = 3120;
constexpr platform::UINT kCtlHScroll = 3122;
constexpr platform::UINT kMenuGraphFrame = 3031;
// Commands.
constexpr platform::UINT kCmdDataExport = 32771;
constexpr platform::UINT kCmdInfoBox = 32772;
constexpr platform::UINT kCmdInfoMaster = 32773;
constexpr platform::UINT kCmdSave = 32774;
constexpr platform::UINT kCmdSaveAs = 32775;
constexpr platform::UINT kCmdPrint = 32776;
constexpr platform::UINT kCmdPageSetup = 32777;
constexpr platform::UINT kCmdCopyClipboard = 32778;
constexpr platform::UINT kCmdExit = 32779;
constexpr platform::UINT kCmdPreview = 32780;
constexpr platform::UINT kCmdTimeBar = kButtonTimeBar;  // 32789
constexpr platform::UINT kCmdOption = 3022;
constexpr platform::UINT kCmdDataEdit = 3023;
constexpr platform::UINT kCmdSampling = 3024;
constexpr platform::UINT kButtonPollState = 25175;
// Messages.
constexpr platform::UINT kMessageSaveFailed = 257;   // "Failed to save data for TallyScope (%d)"
constexpr platform::UINT kFilterViewFile = 256;
constexpr platform::UINT kMessageNoDatabase = 302;
constexpr platform::UINT kMessageExportError = 310;
constexpr platform::UINT kMessageRingBuffer = 315;
constexpr platform::UINT kMessageDatabaseAccess = 316;
// Time-bar event bits.
constexpr DWORD kTimeBarPollingChanged = 0x1 | 0x2;
constexpr DWORD kTimeBarPositionData = 0x10;
constexpr DWORD kTimeBarNewSample = 0x40000;
constexpr int kFrameTrackWidth = 200;
constexpr int kFrameTrackHeight = 450;

// The frame's menu as the display's ModifyMenu sees it.
class CORVANE_CHARTKIT_EXPORT CMenu {
public:
    explicit CMenu(QMenuBar* bar) : m_bar(bar) {}
    QMenuBar* GetMenuBar() const { return m_bar; }

private:
    QMenuBar* m_bar;
};

// The frame's toolbar as the display's ChangeToolBar sees it.
class CORVANE_CHARTKIT_EXPORT CToolBarCtrl {
public:
    explicit CToolBarCtrl(QToolBar* bar) : m_bar(bar) {}
    QToolBar* GetToolBar() const { return m_bar; }

private:
    QToolBar* m_bar;
};

// The new position of a scroll bar of range [minimum, maximum] for a request; `track` is the
// thumb's position for the thumb requests.
CORVANE_CHARTKIT_EXPORT int ScrollPosition(int code, int position, int minimum, int maximum,
                                           int page, int track);

// The toolbar buttons' states for the framework's state.
struct SFrameToolState {
    bool timeBarPressed = false;
    bool timeBarEnabled = false;
    bool pollingPressed = false;  // 25170, 25171, 25172, 25175; 25173 the opposite
};
CORVANE_CHARTKIT_EXPORT SFrameToolState FrameToolState(bool timeBarShown, bool databaseAccess,
                                                       bool statusRead, DWORD pollingStatus);

// The CSV export dialog shown by Data Export inside a modal help-pane host; by default
// ShowDBExportDialog (dlg_db_export.h).
using DataExportHook = std::function<void(CChartKit& framework, QWidget* parent)>;
CORVANE_CHARTKIT_EXPORT void SetDataExportHook(DataExportHook hook);

class CGraphFrame;

// Makes the frame window of `framework` in a new host whose parent is `parent`'s widget. Null
// when the process has no widget application.
CORVANE_CHARTKIT_EXPORT std::unique_ptr<IGraphFrame> CreateGraphFrame(CChartKit& framework,
                                                                      platform::HWND parent);
// The frame of an IGraphFrame made by CreateGraphFrame (null for others or when it is gone).
CORVANE_CHARTKIT_EXPORT CGraphFrame* GraphFrameOf(IGraphFrame* frame);

class CORVANE_CHARTKIT_EXPORT CGraphFrame : public CBrowserChild {
public:
    CGraphFrame(CChartKit& framework, platform::HWND parent);
    ~CGraphFrame() override;

    // Runs a command as the menu or toolbar would; false for a command neither the frame nor
    // the display's window handles.
    bool OnCommand(platform::UINT id) override;
    // The time-bar place's notification: `bits` and those of every waiting 3024 of the place.
    platform::LRESULT OnTimeBarNotice(DWORD bits);
    void OnScroll(bool vertical, int code, int track);
    void ShowTimeBar(bool show);
    void ChangeToolWithTimeBar();
    void UpdateToolState();
    bool EnsureDatabase();
    bool SaveViewAs(DWORD& result);
    DWORD SaveToPath(const std::string& path);
    void ShowGraph();
    bool GetFrameRect(RECT& rect);
    void PostClose();

    CBrowserDialog* GetHost() const { return m_host; }
    platform::HWND GetHostWindow() const { return m_hostWindow; }
    platform::HWND GetGraphAreaWindow() const { return m_graphWindow; }
    platform::HWND GetTimeBarPlaceWindow() const { return m_placeWindow; }
    QToolBar* GetToolBar() const { return m_toolBar; }
    QScrollBar* GetScrollBar(bool vertical) const { return vertical ? m_vBar : m_hBar; }
    QWidget* GetGraphArea() const { return m_graphArea; }
    QWidget* GetTimeBarPlace() const { return m_place; }
    CDCPrint& GetPrint() { return *m_print; }
    bool IsTimeBarShown() const;
    // Exposed for tests: the two layout rectangles of the graph area.
    RECT GetGraphRectWithTimeBar() const { return m_withTimeBar; }
    RECT GetGraphRectWithoutTimeBar() const { return m_withoutTimeBar; }

    void OnHostInitMenuPopup(QMenu* popup, unsigned index, bool systemMenu) override;
    void OnShowBrowser(bool shown) override;
    void OnHostMove(int x, int y) override;
    void OnHostSize(int cx, int cy) override;
    void OnOK() override { PostClose(); }
    void OnCancel() override { PostClose(); }

protected:
    void OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildTemplate();
    void buildMenu();
    void buildToolBar();
    void sizeChanged();
    void followHostPosition(bool afterSize);
    void runAction(platform::UINT id);
    void print(platform::UINT id);
    void dataExport();
    void sampling();
    void reportPrintError(DWORD code);

    CChartKit& m_framework;
    CGraphDisplay* m_display;
    CGraphCalculator* m_calculator;
    CDataSource* m_source;
    CBrowserDialog* m_host = nullptr;
    std::unique_ptr<CDCPrint> m_print;
    QToolBar* m_toolBar = nullptr;
    CToolBar m_toolBarResource;
    QWidget* m_graphArea = nullptr;
    QWidget* m_place = nullptr;
    QScrollBar* m_vBar = nullptr;
    QScrollBar* m_hBar = nullptr;
    QMenu* m_fileMenu = nullptr;
    RECT m_withTimeBar{};
    RECT m_withoutTimeBar{};
    platform::HWND m_hostWindow = 0;
    platform::HWND m_graphWindow = 0;
    platform::HWND m_placeWindow = 0;
    platform::HWND m_parent = 0;
};

}  // namespace chartkit
