// The Qt forms of the engine's windows over their models (status_models.h): the status window
// (dialog 25001), the detail window (25004 with pages 25006 and 25005) and the warning box (25038).
// Controls carry their ids as object names.
#pragma once

#include "dbengine_qt/status_models.h"

#include <QBoxLayout>
#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QToolButton;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace chartkit {
class CWebBrowser2;
}

namespace dbengine_qt {

// The windows' help pages (under the install folder; the pane makes them absolute).
inline constexpr char kHelpController[] = ".\\TallyScope\\UnitScope\\IDD_DATA_BASE_CTRL_DLG.htm";
inline constexpr char kHelpDetailGeneral[] = ".\\TallyScope\\UnitScope\\IDD_DLG_DETAILS_GENERAL.htm";
inline constexpr char kHelpDetailAccess[] =
    ".\\TallyScope\\UnitScope\\IDD_DLG_DETAILS_ACCESS_WND.htm";

// A window's help pane: button 6001 opens and closes an HTML pane (6000) right of the window's
// content, showing the window's current help page.
class HelpPane {
public:
    // The button goes into `buttons`, the pane into `row` (after the content).
    HelpPane(QWidget* owner, QBoxLayout* row, QBoxLayout* buttons, std::string page);
    void toggle();
    bool isOpen() const;
    // The page shown from now on (sent to the pane when it is open).
    void setPage(std::string page);
    // The absolute address of the current page.
    std::string currentUrl() const;
    chartkit::CWebBrowser2* browser() const { return m_browser; }

private:
    void navigate();

    QWidget* m_owner;
    QToolButton* m_button = nullptr;
    chartkit::CWebBrowser2* m_browser = nullptr;
    std::string m_page;
    int m_closedWidth = 0;  // the window's width before the pane opened
};

class CDlgDBControllerForm : public QDialog {
public:
    CDlgDBControllerForm(CDlgDBControllerModel& model, StatusSource& source,
                         QWidget* parent = nullptr);

    // Message 1224: passes the notification to the model and shows the result.
    int OnDBNotify(DWORD code, void* access);
    // Shows the model's rows and buttons.
    void refresh();
    bool alwaysTop() const { return m_alwaysTop; }
    void setAlwaysTop(bool on);
    // The list's pop-up menu for a row, built (not shown) for tests and the right click.
    std::unique_ptr<QMenu> popupMenu(int row);
    // What "Detail" (button 4007, pop-up item 25033) does for the selected database.
    void setDetailHandler(std::function<void()> handler) { m_detailHandler = std::move(handler); }
    HelpPane& helpPane() { return *m_help; }

protected:
    // The Delete key in the list: close the selected database.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openDetail();
    void closeDatabase();
    void startPolling();
    void stopPolling();
    void editSettings();
    void openDatabase();
    // The box of a command the engine refused (the model's refusal code and its text).
    void showRefusal();

    CDlgDBControllerModel& m_model;
    StatusSource& m_source;
    QTreeWidget* m_list = nullptr;
    QAction* m_alwaysTopAction = nullptr;
    bool m_alwaysTop = true;
    std::function<void()> m_detailHandler;
    std::unique_ptr<HelpPane> m_help;
};

class CDlgDBDetailForm : public QDialog {
public:
    CDlgDBDetailForm(const std::string& settingsPath, QWidget* parent = nullptr);
    // Refreshes both pages.
    void show(const dbengine::SDBInfo& info, const std::vector<AccessWindow>& accesses);
    QTabWidget* tabs() const { return m_tabs; }
    HelpPane& helpPane() { return *m_help; }

private:
    QTabWidget* m_tabs = nullptr;
    std::unique_ptr<HelpPane> m_help;
    std::array<QLabel*, 6> m_general{};
    QTreeWidget* m_accesses = nullptr;
};

class CDlgDBWarningForm : public QDialog {
public:
    explicit CDlgDBWarningForm(const std::string& text, QWidget* parent = nullptr);
    // The size the text asked for (also the minimum size).
    BoxSize wanted() const { return m_wanted; }

private:
    BoxSize m_wanted;
};

}  // namespace dbengine_qt
