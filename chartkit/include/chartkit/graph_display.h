// CGraphDisplay, the contract of every graph display: a display draws a view's data inside the
// graph frame window of the view framework (CChartKit), which owns the frame, toolbar, scroll
// bars, time bar, printing and the view file, and deletes the display. The toolbar resources
// 25160 and 25161 and their buttons' tool texts live here too.
#pragma once

#include "chartkit/data_source.h"
#include "chartkit/export.h"

#include "platform/win_types.h"

#include <string>
#include <vector>

namespace chartkit {

class CBrowserChild;  // the help-pane child window a display may show in the graph area
class CDC;            // a memory device context of the page size
class CMenu;          // the frame's menu
class CToolBarCtrl;

// A rectangle in screen or client coordinates.
struct RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Toolbar resources and their buttons.
constexpr platform::UINT kToolBarFull = 25160;
constexpr platform::UINT kToolBarShort = 25161;
constexpr platform::UINT kToolBarRecording = 25162;  // the panel-screen display's
constexpr platform::UINT kButtonRegistration = 25174;
constexpr platform::UINT kButtonRegistrationContinual = 25175;
constexpr platform::UINT kButtonRefresh = 25170;
constexpr platform::UINT kButtonPollOnce = 25171;
constexpr platform::UINT kButtonPollContinuously = 25172;
constexpr platform::UINT kButtonStopStoring = 25173;
constexpr platform::UINT kButtonTimeBar = 32789;
constexpr platform::UINT kToolSeparator = 0;
constexpr int kToolButtonWidth = 41;
constexpr int kToolButtonHeight = 15;

// The buttons of a toolbar resource (separators as 0), their size, and each button's tool text
// (the string of its id). The frame window shows it.
class CORVANE_CHARTKIT_EXPORT CToolBar {
public:
    // True when `id` names a toolbar resource; the buttons are then those of the resource.
    bool LoadToolBar(platform::UINT id);
    platform::UINT GetResourceID() const { return m_resource; }
    const std::vector<platform::UINT>& GetButtons() const { return m_buttons; }
    int GetButtonWidth() const { return kToolButtonWidth; }
    int GetButtonHeight() const { return kToolButtonHeight; }
    // The button's tool text in the user's language; empty for a separator.
    static std::string GetToolText(platform::UINT button);

private:
    platform::UINT m_resource = 0;
    std::vector<platform::UINT> m_buttons;
};

class CORVANE_CHARTKIT_EXPORT CGraphDisplay {
public:
    explicit CGraphDisplay(CChartKit* framework);
    CGraphDisplay(const CGraphDisplay& other) = default;
    CGraphDisplay& operator=(const CGraphDisplay& other) = default;

    // 0: deleted by the framework's destructor.
    virtual ~CGraphDisplay();
    // 1: after the framework's group "1Framework", on the same archive.
    virtual DWORD OnPermancence(CPermancence* archive) = 0;
    // 2: last of the destroy questions; false refuses.
    virtual bool OnIsDestroyTallyScope() = 0;
    // 3.
    virtual void OnDestroyTallyScopeReady() {}
    // 4: after the time bars and server handles were released, before the frame goes.
    virtual void OnDestroyTallyScope() = 0;
    // 5: the frame window exists; `graphArea` is its control 6002. Non-zero ends OnAttach2.
    virtual DWORD OnAttach(STallyScope* view, platform::HWND graphArea) = 0;
    // 6: the Option command with screen 0; 0 means changed.
    virtual DWORD OnSetteingDialog(int screen) = 0;
    // 7 to 9: the comparison screen.
    virtual void OnComparison() = 0;
    virtual void OnCancelComparison() = 0;
    virtual bool OnIsComparison() = 0;
    // 10: the display's window in the graph area, or null.
    virtual CBrowserChild* OnGetBrowserChild() = 0;
    // 11: the Data Edit command's edit was confirmed.
    virtual void OnChangedDataSource() = 0;
    // 12: the data of a screen changed: recompute and redraw.
    virtual void OnChangedData() = 0;
    // 13: scroll positions and the graph area's client size.
    virtual void OnMove(int horizontal, int vertical, int width, int height) = 0;
    // 14: the picture's full size.
    virtual void OnGetPageSize(int& width, int& height) = 0;
    // 15: draws the whole picture into a memory device context of the page size.
    virtual void OnDCPaint(CDC* dc) = 0;
    // 16.
    virtual void OnGetPictureRect(int which, RECT* rect) = 0;
    // 17: false hides both scroll bars for good.
    virtual bool IsScrollBarNecessary() { return true; }
    // 18: true when the display links the time bar itself (the framework then opens no server
    // connections).
    virtual bool IsLinkTimeBar() { return false; }
    // 19: the time bars of screens 0 and 1 (0 where none was made), as TolEasy keys.
    virtual void SetTimeBarHandle(void* mainTimeBar, void* comparisonTimeBar) {}
    // 20, 21: the toolbar; 0 means none.
    virtual int LoadTallyScopeToolBar(CToolBar& toolBar);
    virtual int LoadShortTallyScopeToolBar(CToolBar& toolBar);
    // 22.
    virtual void ChangeToolBar(CToolBarCtrl& toolBar, int which) {}
    // 23: once, with SettingMenu on, before the menu is set.
    virtual void ModifyMenu(CMenu* menu) {}
    // 24: the help page to show, or null.
    virtual const char* GetHelpURL(int hasDatabase) { return nullptr; }
    // 25, 26: the frame's commands 32772 and 32773.
    virtual void OnCreateInfoBox() = 0;
    virtual void OnEditInfoMaster() = 0;
    // 27 to 30: for the display libraries' own use.
    virtual void OnPrintClipboard() = 0;
    virtual void OnPrintOut() = 0;
    virtual void OnPrintPreview() = 0;
    virtual void OnPrintSet() = 0;

    const CQuickDBPtr& GetPointers() const { return m_pointers; }

protected:
    CQuickDBPtr m_pointers;
};

}  // namespace chartkit
