// CBrowserSheet (dialog 25065), a help-pane host that shows CBrowserPage pages as tabs or as a
// wizard with Back, Next, Cancel, Apply and OK; and CBrowserPage, the base of its pages.
#pragma once

#include "chartkit/browser_dialog.h"

#include <vector>

class QPushButton;
class QTabWidget;

namespace chartkit {

constexpr platform::UINT kDlgBrowserSheet = 25065;
constexpr platform::UINT kCtlSheetBack = 6005;
constexpr platform::UINT kCtlSheetNext = 6006;
constexpr platform::UINT kCtlSheetApply = 6007;
constexpr platform::UINT kCtlSheetCancel = 6008;
constexpr platform::UINT kCtlSheetOK = 6009;
// SetWizardButtons flags.
constexpr DWORD kWizardBack = 1;
constexpr DWORD kWizardNext = 2;
constexpr DWORD kWizardFinish = 4;
constexpr int kWizardStay = -1;

class CBrowserSheet;

class CORVANE_CHARTKIT_EXPORT CBrowserPage : public QWidget, public CAutoWindowPostion {
public:
    CBrowserPage(platform::UINT templateId, QWidget* parent);
    // Made as a child of `parent`; OnInitDialog runs once; the window text becomes the title
    // when none is set.
    void Create(QWidget* parent);
    bool HasWindow() const { return m_created; }
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }
    platform::UINT GetTemplateID() const { return m_templateId; }
    const std::string& GetTitle() const { return m_title; }
    void SetTitle(const std::string& title) { m_title = title; }
    void SetHelpURL(const std::string& url) { m_helpUrl = url; }
    const std::string& GetHelpURL() const { return m_helpUrl; }
    void SetWizardButtons(DWORD flags);
    // The sheet's wizard mode; true without a sheet.
    bool IsWizard() const;
    CBrowserSheet* GetSheet() const { return m_sheet; }

    virtual bool OnKillActive() { return true; }
    virtual bool OnOK2() = 0;
    virtual bool OnSetActive() { return true; }
    virtual bool OnApply() { return true; }
    virtual void OnReset() {}
    virtual bool OnQueryCancel() { return true; }
    // kWizardStay, 0 for the neighbouring page, or the template id of the page to go to.
    virtual int OnWizardBack() { return 0; }
    virtual int OnWizardNext() { return 0; }
    virtual bool OnWizardFinish() { return true; }

protected:
    virtual void OnInitDialog() {}

private:
    friend class CBrowserSheet;
    platform::UINT m_templateId;
    CBrowserSheet* m_sheet = nullptr;
    bool m_modified = false;
    std::string m_helpUrl;
    std::string m_title;
    bool m_created = false;
};

class CORVANE_CHARTKIT_EXPORT CBrowserSheet : public CBrowserDialog {
public:
    CBrowserSheet(platform::UINT templateId, QWidget* parent);

    // The pages are not owned; their windows become the sheet's children.
    void AddPage(CBrowserPage* page);
    void SetWizardMode() { m_wizard = true; }
    bool IsWizardMode() const { return m_wizard; }
    void SetTitle(const std::string& title) { m_title = title; }
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CBrowserPage* GetPage(int index) const;
    int GetActiveIndex() const { return m_current; }
    int GetPageIndex(platform::UINT templateId) const;
    // 1 when the page became current, 0 when it could not.
    int SetActivePage(int index);
    void SetWizardButtons(DWORD flags);

    // The buttons (also pressed by the user).
    void OnBack();
    void OnNext();
    void OnApplyButton();
    void OnCancelButton();
    void OnOKButton();

protected:
    void OnInitDialog() override;
    QWidget* CreateChildFrame(QWidget* client) override;
    void resizeEvent(QResizeEvent* event) override;
    void reject() override { OnCancelButton(); }
    void accept() override { OnOKButton(); }

private:
    bool activate(int index);
    void fitPage(CBrowserPage* page);
    QPushButton* button(platform::UINT id) const;
    void goTo(int result, int neighbour);

    bool m_wizard = false;
    std::vector<CBrowserPage*> m_pages;
    int m_current = 0;
    std::string m_title;
    QTabWidget* m_tabs = nullptr;
    bool m_selecting = false;
    bool m_applyEnabled = false;
    DWORD m_pendingButtons = 0;
    bool m_hasPendingButtons = false;
};

}  // namespace chartkit
