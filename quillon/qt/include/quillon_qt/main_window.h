// The editor's main window over CMainFrameModel and CQuillonDoc: the menu bar of resource 2003
// with its rules, the tool bar, the status bar, the splitter with the project tree (CQuillonView)
// and the item list (CNpjListView), dropped files, the frame's platform window for 9208 and 10000,
// the standard commands (Open, Save, Save As, recent files, Exit, About, Tool Bar, Status Bar).
// The other commands go to a handler that the document commands set.
#pragma once

#include "quillon_qt/export.h"

#include "quillon/drop_routing.h"
#include "quillon/main_frame.h"
#include "quillon/npj_tree_item.h"
#include "quillon/quillon_doc.h"

#include "platform/win_types.h"

#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QSplitter;
class QToolBar;

namespace quillon {

class CQuillonApp;

// The project tree. Entries carry their item (null for an entry without one).
class CORVANE_QUILLON_QT_EXPORT CQuillonView : public QTreeWidget {
public:
    CQuillonView(CQuillonDoc& doc, CNpjItemHost& host, QWidget* parent = nullptr);

    // Deletes all entries and inserts the root, "Network Entry Node" with the nodes, "Provider
    // Information" and "Action List"; expands the root and the node list.
    void Build();
    CNpjTreeItem* SelectedItem() const;
    CNpjTreeItem* ItemAt(const QPoint& viewportPoint) const;
    QTreeWidgetItem* EntryOf(const CNpjTreeItem* item) const;
    // Entries of items added, changed and deleted while the tree stands.
    void InsertEntry(CNpjTreeItem* parent, CNpjTreeItem* item, const std::string& text, int image);
    void SetEntry(CNpjTreeItem* item, const std::string& text, int image);
    void DeleteEntry(CNpjTreeItem* item);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void onCurrentChanged(QTreeWidgetItem* current);

    CQuillonDoc& m_doc;
    CNpjItemHost& m_host;
    bool m_byMouse = false;
};

// The item list over CNpjListModel.
class CORVANE_QUILLON_QT_EXPORT CNpjListView : public QTreeWidget {
public:
    CNpjListView(CQuillonDoc& doc, CNpjItemHost& host, QWidget* parent = nullptr);

    CNpjListModel& model() { return m_model; }
    // Shows the model's columns and rows again.
    void Refresh();
    // The row item under a viewport point: null outside the rows; a row without an item gives the
    // nearest item above it.
    CNpjTreeItem* RowItemAt(const QPoint& viewportPoint) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void syncSelection();
    CNpjTreeItem* selectedItem() const;

    CQuillonDoc& m_doc;
    CNpjItemHost& m_host;
    CNpjListModel m_model;
    bool m_refreshing = false;
};

}  // namespace quillon

namespace quillon_qt {

class CORVANE_QUILLON_QT_EXPORT MainWindow : public QMainWindow,
                                             public quillon::CDocumentFrame,
                                             public quillon::CNpjItemHost {
public:
    // The window for `doc`; nothing is connected until Create.
    MainWindow(quillon::CQuillonApp& app, quillon::CQuillonDoc& doc, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The frame's start: false when it was refused (its message was shown and no server control
    // exists). `easyInit` starts TolEasy.
    bool Create(const std::function<int()>& easyInit);

    quillon::CMainFrameModel& frame() { return m_frame; }
    quillon::CQuillonView& tree() { return *m_tree; }
    quillon::CNpjListView& list() { return *m_list; }
    platform::HWND platformWindow() const { return m_hwnd; }
    // The popup shown last by the menu bar or ShowPopupMenu (null once closed), for tests.
    QMenu* lastPopup() const { return m_lastPopup; }
    // The menu bar popup at `position`, refilled as when the user opens it.
    QMenu* openMenuPopup(int position);

    // Routes files dropped at a global point.
    void dropFiles(const QPoint& globalPoint, const QStringList& paths);
    // Runs a command as the menus and the tool bar do.
    void runCommand(uint32_t command);
    // The document commands and everything else not handled here; true when handled.
    void setCommandHandler(std::function<bool(uint32_t)> handler) { m_commandHandler = std::move(handler); }
    // Further handlers, asked in order when the command handler did not handle a command.
    void addCommandHandler(std::function<bool(uint32_t)> handler) { m_moreHandlers.push_back(std::move(handler)); }
    // The document's command table, asked before the handlers above.
    void setDocumentCommands(std::function<bool(uint32_t)> commands) { m_documentCommands = std::move(commands); }
    std::vector<std::string> recentFiles() const { return m_recent; }

    // CDocumentFrame.
    bool IsSaveEnabled() const override { return m_frame.m_bSaveEnabled; }
    void SetSaveEnabled(bool enabled) override { m_frame.m_bSaveEnabled = enabled; }
    bool ChooseSavePath(std::string& path, bool replace) override;
    void RebuildTree() override;
    quillon::CNpjListModel& List() override;
    void ListChanged() override;
    quillon::CNpjTreeItem* SelectedTreeItem() override;
    void DestroyMonitorWindow(platform::HWND window) override;
    void InsertTreeItem(quillon::CNpjTreeItem* parent, quillon::CNpjTreeItem* item, const std::string& text,
                        int image) override;
    void SetTreeItem(quillon::CNpjTreeItem* item, const std::string& text, int image) override;
    void DeleteTreeItem(quillon::CNpjTreeItem* item) override;
    void SelectTreeItem(quillon::CNpjTreeItem* item) override;
    std::string TreeItemText(quillon::CNpjTreeItem* item) override;

    // CNpjItemHost.
    void ShowPopupMenu(uint32_t menuId) override;
    void UpdateAllViews() override;
    quillon::CNpjTreeItem* ListOwner() override;
    void OpenDeviceMonitor(const std::string& node, const std::string& symbol, uint16_t kind, uint32_t pollingTime,
                           int symbolType) override;
    uint32_t OpenProviderInformation() override;
    void OpenSramBackup() override;
    void StartViewProgram(int programIndex) override;
    void CopyToClipboard(const std::string& text) override;
    void OpenStatusMonitor(const std::string& node) override;
    void StartViewProgramFor(int programIndex, const std::string& node) override;

    // The size a new frame opens with.
    QSize sizeHint() const override { return QSize(900, 560); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    void fillPopup(QMenu* menu, int position);
    void addItems(QMenu* menu, const std::vector<quillon::MenuItem>& items);
    void onServerStopped();
    void openFile();
    void addRecentFile(const std::string& path);
    void showAbout();

    quillon::CQuillonApp& m_app;
    quillon::CQuillonDoc& m_doc;
    quillon::CMainFrameModel m_frame;
    QSplitter* m_splitter = nullptr;
    quillon::CQuillonView* m_tree = nullptr;
    quillon::CNpjListView* m_list = nullptr;
    QToolBar* m_toolBar = nullptr;
    QLabel* m_messagePane = nullptr;
    std::vector<QMenu*> m_popups;
    QPointer<QMenu> m_lastPopup;
    platform::HWND m_hwnd = 0;
    std::function<bool(uint32_t)> m_commandHandler;
    std::vector<std::function<bool(uint32_t)>> m_moreHandlers;
    std::function<bool(uint32_t)> m_documentCommands;
    std::vector<std::string> m_recent;
    bool m_closing = false;
};

}  // namespace quillon_qt
