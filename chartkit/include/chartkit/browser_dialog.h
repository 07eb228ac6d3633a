// The dialogs with a help pane: CBrowserChild, a content dialog shown inside a host;
// CBrowserDialog, the host (dialog 25055) that shows one child in its frame 6002 and an HTML help
// pane (CWebBrowser2, a QTextBrowser) right of its pane button 6001. All lay their controls out
// with CAutoWindowPostion. The sheet of pages is in browser_sheet.h.
#pragma once

#include "chartkit/auto_window_position.h"
#include "chartkit/browser_pane.h"
#include "chartkit/export.h"

#include <QDialog>
#include <QPointer>
#include <QTextBrowser>
#include <QWidget>

#include <string>

class QMenu;
class QMenuBar;
class QToolButton;

namespace chartkit {

constexpr platform::UINT kDlgBrowserHost = 25055;
constexpr platform::UINT kCtlPaneButton = 6001;
constexpr platform::UINT kCtlChildFrame = 6002;
constexpr platform::UINT kCtlWebBrowser = 6000;
constexpr platform::UINT kIconPaneOpen = 6003;
constexpr platform::UINT kIconPaneClosed = 6004;
constexpr DWORD kHostLayoutGroup = 0xFFFF0000;
constexpr DWORD kPaneOpen = 1;
constexpr DWORD kPaneClosed = 2;

class CBrowserDialog;

// The web browser window of the pane: navigates to local HTML pages and reports its address.
class CORVANE_CHARTKIT_EXPORT CWebBrowser2 : public QTextBrowser {
public:
    explicit CWebBrowser2(QWidget* parent);
    void Navigate(const std::string& url);
    // The address shown; empty before the first page.
    std::string GetLocationURL() const { return m_location; }
    int GetNavigationCount() const { return m_navigations; }

private:
    std::string m_location;
    int m_navigations = 0;
};

// A content dialog: derived classes build their controls in OnInitDialog.
class CORVANE_CHARTKIT_EXPORT CBrowserChild : public QWidget, public CAutoWindowPostion {
public:
    CBrowserChild(platform::UINT templateId, QWidget* parent);
    ~CBrowserChild() override;

    // Made as a child window of `parent` (the host's frame); runs OnInitDialog once.
    void CreateAsChild(platform::UINT templateId, QWidget* parent);
    bool HasWindow() const { return m_created; }
    platform::UINT GetTemplateID() const { return m_templateId; }
    CBrowserDialog* GetBrowserDialog() const { return m_host; }
    void SetBrowserDialog(CBrowserDialog* host) { m_host = host; }
    void SetHelpURL(const std::string& url) { m_helpUrl = url; }
    const std::string& GetHelpURL() const { return m_helpUrl; }
    const std::string& GetTitle() const { return m_title; }
    // Also titles the host.
    void SetTitle(const std::string& title);
    // Asks the host to show the page (nothing without host).
    void NavigateHelp(const std::string& url);
    // Ends the host's dialog with `result` (only inside a host).
    void EndDialog(int result);

    // ---- called by the host
    virtual void OnShowBrowser(bool shown) {}
    virtual void OnHostInitMenuPopup(QMenu* popup, unsigned index, bool systemMenu) {}
    // A menu or accelerator command the host did not handle; true when handled.
    virtual bool OnCommand(platform::UINT id) { return false; }
    // The host moved; (x, y) is the child's screen position.
    virtual void OnHostMove(int x, int y) {}
    // The host's size changed (its client size).
    virtual void OnHostSize(int cx, int cy) {}
    // OK and Cancel of the host (Enter, Esc, close box).
    virtual void OnOK() { EndDialog(QDialog::Accepted); }
    virtual void OnCancel() { EndDialog(QDialog::Rejected); }

protected:
    // Builds the controls; the window text (windowTitle) becomes the title when none is set.
    virtual void OnInitDialog() {}

private:
    platform::UINT m_templateId;
    CBrowserDialog* m_host = nullptr;
    std::string m_helpUrl;
    std::string m_title;
    bool m_created = false;
};

// The host: the child in frame 6002, the pane button 6001 and the help pane.
class CORVANE_CHARTKIT_EXPORT CBrowserDialog : public QDialog, public CAutoWindowPostion {
public:
    CBrowserDialog(platform::UINT templateId, QWidget* parent);
    ~CBrowserDialog() override;

    // Modeless: runs the initialisation and shows the host; with auto-delete the object deletes
    // itself when its window is closed. False when it is already created.
    bool Create(platform::UINT templateId, QWidget* parent, bool autoDelete);
    // Modal: runs the initialisation and the dialog; the end code.
    int DoModal();

    // The previous child is hidden; the new one fills frame 6002 and is shown (when the host
    // has a window). The child is not owned until it is made a child window.
    void SetBrowserChild(CBrowserChild* child);
    CBrowserChild* GetBrowserChild() const { return m_child; }
    void ShowBrowser(bool show);
    void Navigate(const std::string& url);
    DWORD GetPaneState() const { return m_paneState; }
    platform::UINT GetPaneIcon() const { return m_paneIcon; }
    const std::string& GetCurrentUrl() const { return m_navigator.GetCurrentUrl(); }
    void SetOwnHelpURL(const std::string& url) { m_ownHelpUrl = url; }
    CWebBrowser2* GetWebBrowser() const { return m_browser; }
    RECT GetPaneRect() const { return m_paneRect; }
    // The window rectangle the host takes when it opens (when it fits the desktop).
    void SetSavedWindowRect(const RECT& rect) { m_savedRect = rect; }
    bool HasWindow() const { return m_created; }
    // The host's menu bar (made on first use).
    QMenuBar* HostMenuBar();

    // Grows or shrinks the host so that frame 6002 is (width x height).
    void SizeToChild(int width, int height);

    // The desktop the host is placed on; tests may set a smaller one (null: the screen's).
    static void SetDesktopRectForTest(const RECT* desktop);
    static RECT GetDesktopRect();

    virtual void OnShowBrowser(bool show);

protected:
    virtual void OnInitDialog();
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void accept() override;
    void reject() override;
    void done(int result) override;
    QWidget* ChildFrame() const { return m_frame; }
    // The client area below the menu bar: the parent of the template's controls.
    QWidget* ClientArea() const { return m_client; }
    QToolButton* PaneButton() const { return m_button; }
    // Makes control 6002 (a frame; the sheet's tab control) in the client area.
    virtual QWidget* CreateChildFrame(QWidget* client);
    // Places the menu bar and the client area in a host of (cx, cy).
    void layoutClient(int cx, int cy);
    // Places the host at its saved rectangle or centres it.
    void PlaceHost();
    void Centre();
    bool m_initialising = false;
    // The client area's height below frame 6002 (a sheet's button row adds to it).
    int m_belowFrame = 7;

private:
    friend class CBrowserChild;
    void buildTemplate();
    void setPaneIcon(platform::UINT icon);
    void fitChild();

    platform::UINT m_templateId;
    RECT m_frameRect{};
    DWORD m_paneState = 0;
    CHelpNavigator m_navigator;
    std::string m_ownHelpUrl;
    CBrowserChild* m_child = nullptr;
    bool m_autoDelete = false;
    bool m_created = false;
    CWebBrowser2* m_browser = nullptr;
    RECT m_paneRect{};
    RECT m_savedRect{};
    QWidget* m_client = nullptr;
    QWidget* m_frame = nullptr;
    QToolButton* m_button = nullptr;
    QMenuBar* m_menuBar = nullptr;
    platform::UINT m_paneIcon = 0;
};

}  // namespace chartkit
