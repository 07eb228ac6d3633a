// The Qt forms of the engine's windows over their models (status_models.h): the status window
// (dialog 25001), the detail window (25004 with pages 25006 and 25005) and the warning box (25038).
// Controls carry their ids as object names.
#pragma once

#include "dbengine_qt/status_models.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace dbengine_qt {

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

private:
    void openDetail();
    void closeDatabase();
    void startPolling();
    void openDatabase();

    CDlgDBControllerModel& m_model;
    StatusSource& m_source;
    QTreeWidget* m_list = nullptr;
    QAction* m_alwaysTopAction = nullptr;
    bool m_alwaysTop = true;
    std::function<void()> m_detailHandler;
};

class CDlgDBDetailForm : public QDialog {
public:
    CDlgDBDetailForm(const std::string& settingsPath, QWidget* parent = nullptr);
    // Refreshes both pages.
    void show(const dbengine::SDBInfo& info, const std::vector<AccessWindow>& accesses);
    QTabWidget* tabs() const { return m_tabs; }

private:
    QTabWidget* m_tabs = nullptr;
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
