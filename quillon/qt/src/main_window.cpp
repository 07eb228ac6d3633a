// The main window, the tree and the list over the editor's models.
#include "quillon_qt/main_window.h"

#include "quillon/node_item.h"

#include "quillon/context_menus.h"
#include "quillon/help.h"
#include "quillon/project_tree.h"
#include "quillon/quillon_app.h"
#include "quillon/server_control.h"
#include "quillon/sram_backup_dialog.h"
#include "quillon/strings.h"
#include "quillon/symbol_items.h"
#include "quillon/view_program_menu.h"

#include "tolapi/pro_file.h"

#include "watchpane/create_watch_pane.h"
#include "watchpane/pane_window.h"
#include "wyrwatch/wyr_moni.h"
#include "quillon/program_starts.h"
#include "quillon_qt/small_windows.h"

#include "tallyscope/program_head.h"
#include "toleasy/toleasy.h"

#include "tolapi/environment.h"

#include "platform/registry.h"
#include "platform_qt_widgets/widget_windows.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QClipboard>
#include <QGuiApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace quillon {

namespace {

constexpr int kItemRole = Qt::UserRole;
constexpr int kServerWatchMs = 500;
constexpr int kRowRole = Qt::UserRole + 1;
constexpr const char* kRecentFileKey = "Software\\VANTARO\\Quillon\\Recent File List";

// The pointer travels through the entry's data as void*, so it has to be stored as exactly
// CNpjTreeItem*, as Build and InsertEntry do; storing a derived pointer could give a wrong address
// here. A null entry, or one without an item, gives null.
CNpjTreeItem* itemOf(const QTreeWidgetItem* entry) {
    return entry != nullptr ? static_cast<CNpjTreeItem*>(entry->data(0, kItemRole).value<void*>()) : nullptr;
}

// The editor's key codes for the keys items act on (the Delete key is 46).
uint32_t virtualKeyOf(const QKeyEvent* event) {
    // Qt numbers its special keys far above the editor's codes: Key_Delete is 0x01000007, which
    // the mask alone would turn into 7, so these keys are mapped by hand. Letters and digits pass
    // through the default unchanged, for instance Key_A as 65.
    switch (event->key()) {
        case Qt::Key_Delete: return kVirtualKeyDelete;
        case Qt::Key_Up: return 38;
        case Qt::Key_Down: return 40;
        case Qt::Key_Left: return 37;
        case Qt::Key_Right: return 39;
        default: return static_cast<uint32_t>(event->key()) & 0xFFFF;
    }
}

// Image numbers work in pairs: 2n and 2n+1 both divide to n and share an icon. Two image constants
// of the same pair would give duplicate case labels and not compile.
QIcon imageIcon(int image) {
    QStyle* style = QApplication::style();
    switch (image / 2) {
        case kImageRoot / 2: return style->standardIcon(QStyle::SP_DriveNetIcon);
        case kImageNodeList / 2: return style->standardIcon(QStyle::SP_DirIcon);
        case kImageNode / 2: return style->standardIcon(QStyle::SP_ComputerIcon);
        case kImagePcNode / 2: return style->standardIcon(QStyle::SP_DesktopIcon);
        case kImageActiveNode / 2: return style->standardIcon(QStyle::SP_DialogYesButton);
        case kImageActivePcNode / 2: return style->standardIcon(QStyle::SP_DialogApplyButton);
        case kImageProviderTable / 2: return style->standardIcon(QStyle::SP_FileDialogDetailedView);
        case kImageActionList / 2: return style->standardIcon(QStyle::SP_MediaPlay);
        default: return style->standardIcon(QStyle::SP_FileIcon);
    }
}

}  // namespace

CQuillonView::CQuillonView(CQuillonDoc& doc, CNpjItemHost& host, QWidget* parent)
    : QTreeWidget(parent), m_doc(doc), m_host(host) {
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setObjectName(QStringLiteral("tree"));
    // Fires for a change by mouse, keyboard or code. Code that moves the current entry without
    // wanting onCurrentChanged blocks the widget's signals around the move.
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { onCurrentChanged(current); });
}

// Rebuilds the whole tree from the document. Entries from before the call are deleted, so a
// QTreeWidgetItem pointer must not be kept across it; the items themselves belong to the document
// side and stay.
void CQuillonView::Build() {
    clear();
    const std::vector<NodeEntry> nodes = m_doc.Piece(ProjectPieceKind::NodeList).TreeNodes();
    const std::string title = m_doc.GetTitle().empty() ? quillonStrings().text(kStringUntitled) : m_doc.GetTitle();
    // Has to list the items in the order in which ProjectTreeEntries yields its entries, because
    // the loop below pairs the two by index alone. A new kind of entry needs its place in both.
    std::vector<CNpjTreeItem*> items = {&m_doc, &m_doc.Piece(ProjectPieceKind::NodeList)};
    for (const NodeEntry& node : nodes) items.push_back(node.item);
    items.push_back(&m_doc.ProviderTable());
    items.push_back(&m_doc.Piece(ProjectPieceKind::ActionList));
    // Holds the latest entry at each depth. With depths 0, 1, 2, 1 the last entry hangs under
    // parents[0], and the resize to 2 then drops the finished depth 2 branch. An entry may
    // therefore be at most one level deeper than the one before it.
    std::vector<QTreeWidgetItem*> parents;
    size_t index = 0;
    for (const TreeEntry& entry : ProjectTreeEntries(title, nodes)) {
        auto* item = entry.depth == 0 ? new QTreeWidgetItem(this)
                                      : new QTreeWidgetItem(parents[static_cast<size_t>(entry.depth - 1)]);
        item->setText(0, QString::fromStdString(entry.text));
        item->setIcon(0, imageIcon(entry.image));
        // Entries beyond the end of items still appear in the tree but carry a null item, which
        // itemOf hands back as null.
        CNpjTreeItem* treeItem = index < items.size() ? items[index] : nullptr;
        item->setData(0, kItemRole, QVariant::fromValue(static_cast<void*>(treeItem)));
        if (treeItem != nullptr) treeItem->m_hTreeItem = reinterpret_cast<TreeItemHandle>(item);
        parents.resize(static_cast<size_t>(entry.depth) + 1);
        parents[static_cast<size_t>(entry.depth)] = item;
        ++index;
    }
    if (QTreeWidgetItem* root = topLevelItem(0)) {
        root->setExpanded(true);
        if (root->childCount() > 0) root->child(0)->setExpanded(true);
        // Selecting the root here is not a user action; unblocked, it would make onCurrentChanged
        // claim the focus for the tree.
        const QSignalBlocker block(this);
        setCurrentItem(root);
    }
    m_doc.SetTreeBuilt(true);
}

CNpjTreeItem* CQuillonView::SelectedItem() const {
    return itemOf(currentItem());
}

CNpjTreeItem* CQuillonView::ItemAt(const QPoint& viewportPoint) const {
    return itemOf(itemAt(viewportPoint));
}

// Searches the whole tree by item pointer instead of relying on m_hTreeItem, so the result is an
// entry that exists now. The iterator needs a non-const widget, hence the cast; nothing is
// modified.
QTreeWidgetItem* CQuillonView::EntryOf(const CNpjTreeItem* item) const {
    for (QTreeWidgetItemIterator it(const_cast<CQuillonView*>(this)); *it; ++it)
        if (itemOf(*it) == item) return *it;
    return nullptr;
}

// Appends the entry as the parent's last child and opens the root and the parent so that it can be
// seen. If the parent has no entry or item is null, the tree is left as it is.
void CQuillonView::InsertEntry(CNpjTreeItem* parent, CNpjTreeItem* item, const std::string& text, int image) {
    QTreeWidgetItem* parentEntry = EntryOf(parent);
    if (parentEntry == nullptr || item == nullptr) return;
    auto* entry = new QTreeWidgetItem(parentEntry);
    entry->setText(0, QString::fromStdString(text));
    entry->setIcon(0, imageIcon(image));
    entry->setData(0, kItemRole, QVariant::fromValue(static_cast<void*>(item)));
    item->m_hTreeItem = reinterpret_cast<TreeItemHandle>(entry);
    if (QTreeWidgetItem* root = topLevelItem(0)) root->setExpanded(true);
    parentEntry->setExpanded(true);
}

void CQuillonView::SetEntry(CNpjTreeItem* item, const std::string& text, int image) {
    if (QTreeWidgetItem* entry = EntryOf(item)) {
        entry->setText(0, QString::fromStdString(text));
        entry->setIcon(0, imageIcon(image));
    }
}

void CQuillonView::DeleteEntry(CNpjTreeItem* item) {
    if (QTreeWidgetItem* entry = EntryOf(item)) {
        // Deleting the current entry makes Qt choose another one; the blocker keeps that from
        // reaching onCurrentChanged.
        const QSignalBlocker block(this);
        delete entry;
    }
    // The item outlives its entry, so its handle is cleared, even when no entry was found.
    if (item != nullptr) item->m_hTreeItem = 0;
}

void CQuillonView::onCurrentChanged(QTreeWidgetItem* current) {
    m_doc.m_nFocus = kFocusTree;
    // Only a selection by the mouse refills the list; the arrow keys just move.
    if (m_byMouse && current != nullptr) {
        if (CNpjTreeItem* item = itemOf(current)) item->OnTreeSelect();
    }
}

void CQuillonView::mousePressEvent(QMouseEvent* event) {
    // Other buttons are kept from the base class so that a right click does not move the current
    // entry. contextMenuEvent works on the entry under the pointer instead.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    // Qt changes the current entry inside the base call, so onCurrentChanged runs while the flag
    // is set. Clearing it straight afterwards keeps later key or program changes from refilling
    // the list.
    m_byMouse = true;
    QTreeWidget::mousePressEvent(event);
    m_byMouse = false;
}

void CQuillonView::keyPressEvent(QKeyEvent* event) {
    // The document hears of the key before Qt acts on it, so with an arrow key the current entry
    // is still the old one at this point.
    m_doc.OnItemKeyDown(virtualKeyOf(event), kFocusTree);
    QTreeWidget::keyPressEvent(event);
}

void CQuillonView::contextMenuEvent(QContextMenuEvent* event) {
    CNpjTreeItem* item = ItemAt(event->pos());
    if (item == nullptr) return;
    // The clicked entry need not be the current one, so it is recorded separately, together with a
    // focus value that tells this case from plain tree focus. Both are set before the item is
    // asked to react.
    m_doc.m_nFocus = kFocusTreeClicked;
    m_doc.m_pClickedItem = item;
    item->OnTreeRButton();
}

void CQuillonView::focusInEvent(QFocusEvent* event) {
    m_doc.m_nFocus = kFocusTree;
    QTreeWidget::focusInEvent(event);
}

void CQuillonView::wheelEvent(QWheelEvent* event) {
    event->accept();  // swallowed
}

CNpjListView::CNpjListView(CQuillonDoc& doc, CNpjItemHost& host, QWidget* parent)
    : QTreeWidget(parent), m_doc(doc), m_host(host) {
    setObjectName(QStringLiteral("list"));
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The row order is the model's. A click on a heading goes to OnColumnClick and the result is
    // redrawn; sorting in the widget would bypass the model.
    setSortingEnabled(false);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Refresh selects entries from the model's flags, so the present selection has to be
        // copied into them first or the redraw would lose it.
        syncSelection();
        m_model.OnColumnClick(column);
        Refresh();
    });
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        // Clearing the widget during Refresh deselects its entries. Without this test that would
        // be copied back and wipe the model's selected flags before Refresh has applied them.
        if (!m_refreshing) syncSelection();
    });
}

// Copies the model into the widget: columns, rows, icons and selection. It replaces the entries
// completely, so it must run after a change to the model for that change to show.
void CNpjListView::Refresh() {
    m_refreshing = true;
    clear();
    QStringList titles;
    for (const ListColumn& column : m_model.columns) titles << QString::fromStdString(column.title);
    setColumnCount(static_cast<int>(titles.size()));
    setHeaderLabels(titles);
    for (int i = 0; i < static_cast<int>(m_model.columns.size()); ++i)
        setColumnWidth(i, m_model.columns[static_cast<size_t>(i)].width);
    for (size_t r = 0; r < m_model.rows.size(); ++r) {
        const ListRow& row = m_model.rows[r];
        auto* entry = new QTreeWidgetItem(this);
        for (size_t c = 0; c < row.texts.size(); ++c) entry->setText(static_cast<int>(c), QString::fromStdString(row.texts[c]));
        // The entry remembers its index in m_model.rows; syncSelection and RowItemAt use it to get
        // back to the model's row.
        entry->setData(0, kRowRole, static_cast<int>(r));
        if (row.image >= 0) entry->setIcon(0, imageIcon(row.image));
        entry->setSelected(row.selected);
    }
    // A column narrower than its title or its texts is widened so nothing is cut.
    for (int i = 0; i < columnCount(); ++i)
        setColumnWidth(i, std::max({columnWidth(i), sizeHintForColumn(i) + 8, header()->sectionSizeHint(i)}));
    m_refreshing = false;
}

// Copies the selection the other way, from the widget to the model. The rows may have been
// replaced since the last Refresh, so a stored number outside the present rows is skipped.
void CNpjListView::syncSelection() {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const int row = topLevelItem(i)->data(0, kRowRole).toInt();
        if (row >= 0 && static_cast<size_t>(row) < m_model.rows.size())
            m_model.rows[static_cast<size_t>(row)].selected = topLevelItem(i)->isSelected();
    }
}

// A row without an item counts as part of the nearest row above that has one. If row 0 holds an
// item and rows 1 and 2 hold none, a point on row 2 gives row 0's item. A point below the last
// entry gives null. The entries must still match the model's rows as Refresh left them.
CNpjTreeItem* CNpjListView::RowItemAt(const QPoint& viewportPoint) const {
    QTreeWidgetItem* entry = itemAt(viewportPoint);
    if (entry == nullptr) return nullptr;
    for (int i = indexOfTopLevelItem(entry); i >= 0; --i) {
        const int row = topLevelItem(i)->data(0, kRowRole).toInt();
        if (CNpjTreeItem* item = m_model.rows[static_cast<size_t>(row)].item) return item;
    }
    return nullptr;
}

CNpjTreeItem* CNpjListView::selectedItem() const {
    // Stays null if the search, which starts before row 0, finds no selected row.
    CNpjTreeItem* item = nullptr;
    m_model.NextSelectedRow(-1, &item);
    return item;
}

void CNpjListView::mousePressEvent(QMouseEvent* event) {
    m_doc.m_nFocus = kFocusList;
    if (event->button() != Qt::LeftButton) {
        QTreeWidget::mousePressEvent(event);
        return;
    }
    // The owner's reaction depends on the selection before the click, so it is read now: the base
    // call changes the selection, and the selection signal copies that into the model at once.
    const int selectedBefore = m_model.SelectedCount();
    CNpjTreeItem* selectedBeforeItem = selectedItem();
    CNpjTreeItem* owner = m_model.m_pOwnerItem;
    CNpjTreeItem* under = RowItemAt(event->pos());
    QTreeWidget::mousePressEvent(event);
    if (owner == nullptr) return;
    // With nothing selected before, a click goes to the owner as a click on empty space or on a
    // row, and the views are rebuilt if the row handler reports a change. With one row selected
    // before, the owner gets that earlier item, wherever the click landed. With two or more
    // selected, the owner is not told.
    if (selectedBefore == 0) {
        if (under == nullptr) {
            owner->OnListClickEmpty(this);
        } else if (owner->OnListClickRow(under) & kItemChanged) {
            m_host.UpdateAllViews();
        }
    } else if (selectedBefore == 1 && selectedBeforeItem != nullptr) {
        owner->OnListClickSelected(selectedBeforeItem);
    }
}

void CNpjListView::mouseDoubleClickEvent(QMouseEvent* event) {
    m_doc.m_nFocus = kFocusList;
    QTreeWidget::mouseDoubleClickEvent(event);
    CNpjTreeItem* owner = m_model.m_pOwnerItem;
    // Asks the selection after the base class has handled the event; a double click counts if
    // exactly one row is selected and that row carries an item.
    if (owner != nullptr && m_model.SelectedCount() == 1) {
        if (CNpjTreeItem* item = selectedItem()) owner->OnListDblClk(item);
    }
}

void CNpjListView::keyPressEvent(QKeyEvent* event) {
    m_doc.OnItemKeyDown(virtualKeyOf(event), kFocusList);
    QTreeWidget::keyPressEvent(event);
}

void CNpjListView::contextMenuEvent(QContextMenuEvent*) {
    m_doc.m_nFocus = kFocusList;
    // The menu follows from the model's state, not from the point clicked. An id of 0 means no
    // menu, which ShowPopupMenu handles.
    m_host.ShowPopupMenu(m_model.GetListMenuId());
}

void CNpjListView::focusInEvent(QFocusEvent* event) {
    m_doc.m_nFocus = kFocusList;
    QTreeWidget::focusInEvent(event);
}

void CNpjListView::wheelEvent(QWheelEvent* event) {
    event->accept();  // swallowed
}

}  // namespace quillon

namespace quillon_qt {

using namespace quillon;

namespace {
// Where the clipboard popup keeps the position of the last one.
constexpr const char* kPopupSection = "Environment";
constexpr const char* kPopupPositionKey = "MsgBoxPos";
}  // namespace

MainWindow::MainWindow(CQuillonApp& app, CQuillonDoc& doc, QWidget* parent)
    : QMainWindow(parent), m_app(app), m_doc(doc), m_frame(app) {
    setObjectName(QStringLiteral("mainFrame"));
    setAcceptDrops(true);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_tree = new CQuillonView(doc, *this, m_splitter);
    m_list = new CNpjListView(doc, *this, m_splitter);
    m_tree->resize(400, 50);
    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(m_list);
    m_splitter->setSizes({400, 400});
    setCentralWidget(m_splitter);
    // The toolbar has to exist before the menus: buildMenus fills the View popup straight away,
    // and that reads m_toolBar for its check mark.
    buildToolBar();
    buildStatusBar();
    buildMenus();
    // The window itself takes dropped files and works out the pane from the position. The panes
    // and their viewports refuse drops so that the events travel up to it.
    for (QWidget* pane : {static_cast<QWidget*>(m_tree), static_cast<QWidget*>(m_list)}) pane->setAcceptDrops(false);
    m_tree->viewport()->setAcceptDrops(false);
    m_list->viewport()->setAcceptDrops(false);
    // Gives the window a platform handle to which monitors and the server control can post
    // messages. WM_MONITOR_CLOSED carries the closed monitor's handle in wParam, which is how it
    // leaves the document's list.
    m_hwnd = platform::qt::createWidgetWindow(
        this, [this](platform::HWND, platform::UINT message, platform::WPARAM wParam, platform::LPARAM) -> platform::LRESULT {
            if (message == WM_MONITOR_CLOSED) {
                m_doc.RemoveMonitor(static_cast<platform::HWND>(wParam));
                return 0;
            }
            if (message == WM_SERVER_STOPPED) {
                onServerStopped();
                return 1;
            }
            return 0;
        });
    // Reads File1, File2 and so on up to the limit. Missing and empty values are skipped, so
    // m_recent has no gaps even where the registry does.
    for (int i = 1; i <= kRecentFileCount; ++i) {
        if (auto file = platform::regReadString(platform::HKEY_CURRENT_USER, kRecentFileKey, "File" + std::to_string(i)))
            if (!file->empty()) m_recent.push_back(*file);
    }
    // The menu bar's eight popups and both panes stay readable.
    setMinimumSize(780, 420);
    resize(900, 560);
}

// The document is held by reference and may outlive the window, so the pointers it was given are
// withdrawn. Frame and host are cleared just if they still name this window; the switch points
// into m_frame and would dangle once that is gone.
MainWindow::~MainWindow() {
    m_frame.Stop();
    if (m_doc.Frame() == this) m_doc.SetFrame(nullptr);
    if (CSymbolFolderItem* folder = SymbolFolderOf(&m_doc)) folder->SetSystemVariablesSwitch(nullptr);
    if (m_doc.Host() == this) m_doc.SetHost(nullptr);
}

// Starts the frame and, if that succeeds, connects the document, the application and the server
// watch to this window. A nonzero result from Start ends it before any of these connections are
// made.
bool MainWindow::Create(const std::function<int()>& easyInit) {
    if (m_frame.Start(m_hwnd, easyInit) != 0) return false;
    m_doc.SetFrame(this);
    // The symbol list hides the system variables while the view switch is off.
    if (CSymbolFolderItem* folder = SymbolFolderOf(&m_doc)) folder->SetSystemVariablesSwitch(&m_frame.m_bShowSystemVariables);
    m_doc.SetHost(this);
    auto* watch = new QTimer(this);
    connect(watch, &QTimer::timeout, this, [this] {
        // The control is fetched anew at each tick because it may be null at that moment.
        if (CServerControl* control = m_frame.Control()) control->CheckServerAlive();
    });
    watch->start(kServerWatchMs);
    m_app.SetStatusWindowClosedHook([this] { SetSaveEnabled(true); });
    m_app.SetStatusWindowPresenter([this](CStatusWindow& window) {
        auto* form = new StatusWindowForm(window, this);
        // The form has no other owner that would delete it on closing, so it deletes itself; the
        // parent covers the case where the window goes first.
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
    });
    if (g_pSplashWindow != nullptr) delete g_pSplashWindow;
    return true;
}

// Each popup is filled once here and again whenever it is about to open, so its entries reflect
// the state at that time. Its index in the bar is the position that fillPopup expects.
void MainWindow::buildMenus() {
    const std::vector<MenuItem> bar = mainMenuBar();
    for (size_t position = 0; position < bar.size(); ++position) {
        QMenu* menu = menuBar()->addMenu(QString::fromStdString(bar[position].text));
        menu->setObjectName(QStringLiteral("menu%1").arg(position));
        m_popups.push_back(menu);
        connect(menu, &QMenu::aboutToShow, this, [this, menu, position] { fillPopup(menu, static_cast<int>(position)); });
        fillPopup(menu, static_cast<int>(position));
    }
}

// Brings the popup up to date and returns it without showing it. A position outside the bar gives
// null.
QMenu* MainWindow::openMenuPopup(int position) {
    if (position < 0 || static_cast<size_t>(position) >= m_popups.size()) return nullptr;
    fillPopup(m_popups[static_cast<size_t>(position)], position);
    return m_popups[static_cast<size_t>(position)];
}

void MainWindow::fillPopup(QMenu* menu, int position) {
    // Positions 1 to 4 keep the state the rules gave them last time; the others are made anew.
    std::vector<MenuItem> items = mainMenuBar()[static_cast<size_t>(position)].submenu;
    if (position >= kMenuEdit && position <= kMenuProgrammingSupport) {
        // The present state of the popup's entries is the starting point.
        const QList<QAction*> actions = menu->actions();
        // An entry's enabled state is carried over if the same command sits at the same index. On
        // the first fill the menu has no actions, so the defaults from mainMenuBar stand.
        for (size_t i = 0; i < items.size() && i < static_cast<size_t>(actions.size()); ++i)
            if (actions[static_cast<qsizetype>(i)]->data().toUInt() == items[i].command)
                items[i].enabled = actions[static_cast<qsizetype>(i)]->isEnabled();
        ApplyItemMenuRules(items, position, m_doc.GetMenuId());
        if (position == kMenuTools && m_app.m_bPortwickConfig) ApplyPortwickEntry(items);
    } else if (position == kMenuTallyScope) {
        int count = 0;
        tallyscope::STallyScopeProgramHead* programs = nullptr;
        // If the list cannot be read the count is forced to 0, so the rules see no programs.
        if (tls_GetTallyScopeProgramList(&count, &programs) != 0) count = 0;
        ApplyViewProgramRules(items, programs, count, EasyIsLockedTallyScopeControl() != 0);
    } else {
        m_frame.UpdateCommandStates(items);
        for (MenuItem& item : items) {
            // The three view switches stay enabled whatever UpdateCommandStates decided, since
            // they change just the display.
            if (item.command == kCommandToolBar || item.command == kCommandStatusBar || item.command == kCommandSystemVariables)
                item.enabled = true;
        }
        if (position == kMenuFile) {
            // The recent files take the place of their placeholder.
            for (size_t i = 0; i < items.size(); ++i) {
                if (items[i].command != kCommandFirstRecentFile) continue;
                // Without recent files the placeholder entry stays in the menu.
                if (m_recent.empty()) break;
                std::vector<MenuItem> files;
                // The command number carries the index. With two files the entries read "&1 " and
                // "&2 " followed by the path, with commands kCommandFirstRecentFile and one above
                // it; runCommand subtracts the base again to find the file.
                for (size_t f = 0; f < m_recent.size(); ++f)
                    files.push_back({kCommandFirstRecentFile + static_cast<uint32_t>(f),
                                     "&" + std::to_string(f + 1) + " " + m_recent[f], true, {}});
                items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
                items.insert(items.begin() + static_cast<std::ptrdiff_t>(i), files.begin(), files.end());
                break;
            }
        }
    }
    // Deletes the old actions, so their enabled states had to be read before this point.
    menu->clear();
    addItems(menu, items);
    if (position == kMenuView) {
        // The check marks are taken from the real state at each fill. Before the window is shown
        // the bars count as invisible, so the marks set during construction are corrected when the
        // popup opens.
        for (QAction* action : menu->actions()) {
            const uint32_t command = action->data().toUInt();
            action->setCheckable(command == kCommandToolBar || command == kCommandStatusBar ||
                                 command == kCommandSystemVariables);
            if (command == kCommandToolBar) action->setChecked(m_toolBar->isVisible());
            if (command == kCommandStatusBar) action->setChecked(statusBar()->isVisible());
            if (command == kCommandSystemVariables) action->setChecked(m_frame.m_bShowSystemVariables);
        }
    }
}

// Builds the actions for menu bar popups and context menus alike, calling itself for submenus. The
// command number is stored as the action's data, which fillPopup later reads back.
void MainWindow::addItems(QMenu* menu, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        const QString text = QString::fromStdString(item.text).replace(QStringLiteral("\t"), QStringLiteral("\t"));
        if (!item.submenu.empty()) {
            QMenu* sub = menu->addMenu(text);
            sub->setEnabled(item.enabled);
            addItems(sub, item.submenu);
            continue;
        }
        if (item.command == kMenuSeparator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(text);
        action->setData(item.command);
        action->setEnabled(item.enabled);
        // Copied because item refers to a vector that is gone by the time the action is triggered.
        const uint32_t command = item.command;
        connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
    }
}

void MainWindow::buildToolBar() {
    m_toolBar = addToolBar(QStringLiteral("Standard"));
    m_toolBar->setObjectName(QStringLiteral("59392"));
    QStyle* style = this->style();
    struct Button {
        uint32_t command;
        QStyle::StandardPixmap icon;
        bool separatorAfter;
    };
    const Button buttons[] = {
        {kCommandNew, QStyle::SP_FileIcon, false},
        {kCommandOpen, QStyle::SP_DialogOpenButton, true},
        {kCommandSave, QStyle::SP_DialogSaveButton, true},
        {kCommandCheckProviders, QStyle::SP_DialogApplyButton, false},
        {kCommandSearchActiveNode, QStyle::SP_FileDialogContentsView, true},
        {kCommandSystemVariables, QStyle::SP_FileDialogListView, true},
        {kCommandAbout, QStyle::SP_MessageBoxQuestion, false},
    };
    const std::vector<MenuItem> bar = mainMenuBar();
    for (const Button& button : buttons) {
        // The tip is the menu text of the same command without its shortcut and ampersand: a text
        // such as "&Open...\tCtrl+O" becomes "Open...". A command that is in none of the popups
        // gets an empty tip.
        QString tip;
        for (const MenuItem& popup : bar)
            for (const MenuItem& entry : popup.submenu)
                if (entry.command == button.command) tip = QString::fromStdString(entry.text).section(QLatin1Char('\t'), 0, 0);
        QAction* action = m_toolBar->addAction(style->standardIcon(button.icon), tip.remove(QStringLiteral("&")));
        action->setData(button.command);
        const uint32_t command = button.command;
        connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
        if (button.separatorAfter) m_toolBar->addSeparator();
    }
}

void MainWindow::buildStatusBar() {
    statusBar()->setObjectName(QStringLiteral("59393"));
    m_messagePane = new QLabel(QString::fromStdString(quillonStrings().text(kStringIdleMessage)), this);
    // The stretch of 1 gives the message the width that the permanent panes on the right leave
    // over.
    statusBar()->addWidget(m_messagePane, 1);
    for (const char* indicator : {"", "CAP", "NUM", "SCRL"}) {
        auto* pane = new QLabel(QString::fromLatin1(indicator), this);
        pane->setMinimumWidth(40);
        pane->setAlignment(Qt::AlignCenter);
        statusBar()->addPermanentWidget(pane);
    }
}

// Handles the window's own commands first, then the recent files, and offers the rest to the
// document commands, the command handler and the further handlers in that order. The first to
// return true ends the search, so the order decides who wins a shared number; a command nobody
// takes is dropped.
void MainWindow::runCommand(uint32_t command) {
    switch (command) {
        case kCommandOpen:
            if (!m_app.ReportBusyState()) openFile();
            return;
        case kCommandSave:
            m_doc.DoSave(m_doc.GetPathName(), true);
            return;
        case kCommandSaveAs:
            m_doc.DoSave("", true);
            return;
        case kCommandExit:
            close();
            return;
        case kCommandAbout:
            showAbout();
            return;
        case kCommandHelpTopics:
            WinHelp(kHelpContents);
            return;
        case kCommandToolBar:
            m_toolBar->setVisible(!m_toolBar->isVisible());
            return;
        case kCommandStatusBar:
            statusBar()->setVisible(!statusBar()->isVisible());
            return;
        default:
            break;
    }
    if (command >= kCommandFirstRecentFile && command < kCommandFirstRecentFile + kRecentFileCount) {
        const size_t index = command - kCommandFirstRecentFile;
        if (index < m_recent.size() && !m_app.ReportBusyState()) {
            // A copy, because addRecentFile reorders m_recent and a reference to the element would
            // then name another file.
            const std::string path = m_recent[index];
            addRecentFile(path);
            m_app.OpenDocumentFile(path);
        }
        // Numbers in the recent file range end here even if no file has that index, so the
        // handlers below do not see them.
        return;
    }
    if (m_documentCommands && m_documentCommands(command)) return;
    if (m_commandHandler && m_commandHandler(command)) return;
    for (const auto& handler : m_moreHandlers)
        if (handler(command)) return;
}

void MainWindow::openFile() {
    tolapi::CEnvironment environment;
    const QString path = QFileDialog::getOpenFileName(this, QString(), QString::fromStdString(environment.GetNpjDatabaseDir()),
                                                      QStringLiteral("Network Project File(*.npj)"));
    if (path.isEmpty()) return;
    // The path enters the recent list before the file is opened, so it stays there even if opening
    // fails.
    addRecentFile(path.toStdString());
    m_app.OpenDocumentFile(path.toStdString());
}

// Moves the path to the front and drops an equal one further down: a, b, c with b added becomes b,
// a, c. Equality is exact text, so two spellings of one path count as two files.
void MainWindow::addRecentFile(const std::string& path) {
    m_recent.erase(std::remove(m_recent.begin(), m_recent.end(), path), m_recent.end());
    m_recent.insert(m_recent.begin(), path);
    if (m_recent.size() > static_cast<size_t>(kRecentFileCount)) m_recent.resize(kRecentFileCount);
    // Writes the full range of values, with empty text beyond the list's end; otherwise older
    // entries would come back at the next start.
    for (int i = 0; i < kRecentFileCount; ++i) {
        const std::string value = static_cast<size_t>(i) < m_recent.size() ? m_recent[static_cast<size_t>(i)] : "";
        platform::regWriteString(platform::HKEY_CURRENT_USER, kRecentFileKey, "File" + std::to_string(i + 1), value);
    }
}

void MainWindow::showAbout() {
    QDialog about(this);
    about.setObjectName(QStringLiteral("2000"));
    about.setWindowTitle(QStringLiteral("About Quillon"));
    auto* layout = new QVBoxLayout(&about);
    auto* icon = new QLabel(&about);
    icon->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
    layout->addWidget(icon);
    layout->addWidget(new QLabel(QStringLiteral("Quillon Version %1").arg(QString::fromLatin1(kQuillonVersionText)), &about));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
    connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    layout->addWidget(buttons);
    about.exec();
}

// path is the suggestion on entry and the choice on return. If the dialog is cancelled it stays
// unchanged and the result is false.
bool MainWindow::ChooseSavePath(std::string& path, bool replace) {
    const QString chosen = QFileDialog::getSaveFileName(this, replace ? QStringLiteral("Save As") : QStringLiteral("Save Copy As"),
                                                        QString::fromStdString(path),
                                                        QStringLiteral("Network Project File(*.npj)"));
    if (chosen.isEmpty()) return false;
    path = chosen.toStdString();
    return true;
}

void MainWindow::InsertTreeItem(CNpjTreeItem* parent, CNpjTreeItem* item, const std::string& text, int image) {
    m_tree->InsertEntry(parent, item, text, image);
}

void MainWindow::SetTreeItem(CNpjTreeItem* item, const std::string& text, int image) {
    m_tree->SetEntry(item, text, image);
}

void MainWindow::DeleteTreeItem(CNpjTreeItem* item) {
    m_tree->DeleteEntry(item);
}

void MainWindow::SelectTreeItem(CNpjTreeItem* item) {
    if (QTreeWidgetItem* entry = m_tree->EntryOf(item)) {
        // A selection made by the program must not mark the tree as having the focus, which
        // onCurrentChanged would do.
        const QSignalBlocker block(m_tree);
        m_tree->setCurrentItem(entry);
    }
}

void MainWindow::RebuildTree() {
    m_tree->Build();
}

// Gives direct access to the model. Changes made through it appear once ListChanged is called.
CNpjListModel& MainWindow::List() {
    return m_list->model();
}

void MainWindow::ListChanged() {
    m_list->Refresh();
}

CNpjTreeItem* MainWindow::SelectedTreeItem() {
    return m_tree->SelectedItem();
}

// Closes and deletes the monitor's widget if the handle still has one. The handle is taken off the
// document's list in either case, so no entry is left for a window that is already gone.
void MainWindow::DestroyMonitorWindow(platform::HWND window) {
    if (QWidget* widget = platform::qt::widgetOfWindow(window)) {
        widget->close();
        delete widget;
    }
    m_doc.RemoveMonitor(window);
}

void MainWindow::ShowPopupMenu(uint32_t menuId) {
    if (menuId == 0) return;
    std::vector<MenuItem> popup = contextMenuPopup(menuId);
    int count = 0;
    tallyscope::STallyScopeProgramHead* programs = nullptr;
    if (tls_GetTallyScopeProgramList(&count, &programs) != 0) count = 0;
    ApplyViewProgramRules(popup, programs, count, EasyIsLockedTallyScopeControl() != 0);
    // popup returns at once while the menu is still open, so the menu lives on the heap and
    // deletes itself when it closes.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("%1").arg(menuId));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    addItems(menu, popup);
    m_lastPopup = menu;
    menu->popup(QCursor::pos());
}

void MainWindow::UpdateAllViews() {
    // The list is refilled by the item that owns it. Without an owner the tree is rebuilt and the
    // list stays as it is.
    CNpjTreeItem* owner = m_list->model().m_pOwnerItem;
    m_tree->Build();
    if (owner != nullptr) owner->FillList();
}

CNpjTreeItem* MainWindow::ListOwner() {
    return m_list->model().m_pOwnerItem;
}

// A device monitor owned by this window: it tells the frame's platform window 9208 with its own
// window when it closes, which takes it off the document's list.
void MainWindow::OpenDeviceMonitor(const std::string& node, const std::string& symbol, uint16_t kind,
                                   uint32_t pollingTime, int symbolType) {
    CServerControl* control = m_frame.Control();
    if (control == nullptr) return;
    const tolapi::CEnvironment& environment = control->GetEnvironment();
    // kDefaultSamplingTime is a marker, not a time: it is replaced by the environment's setting
    // before the pane is created.
    if (pollingTime == kDefaultSamplingTime) pollingTime = environment.GetDefaultSamplingTime();
    watchpane::CWatchPane* pane =
        CreateWatchPane(m_hwnd, control, DeviceMonitorText(node, symbol).c_str(), kind, WM_MONITOR_CLOSED,
                        static_cast<watchpane::SYMBOL_TYPE>(symbolType), pollingTime, environment.GetDivisionTime(), 5);
    if (pane == nullptr) return;
    // After a false Init the monitor may already be gone (a failed window deletes it): not touched.
    if (!pane->Init()) return;
    // The pane is listed by its window's handle, the same handle by which the close message later
    // removes it. A site that is not a CPaneWindow is not listed.
    if (auto* window = dynamic_cast<watchpane::CPaneWindow*>(pane->Site())) m_doc.AddMonitor(window->Handle());
}

// The provider dialog and the view programs are opened by the document commands through the
// command handler.
uint32_t MainWindow::OpenProviderInformation() {
    // Goes straight to the command handler, without asking the document commands first as
    // runCommand would. The result is 0 whether or not a handler is set.
    if (m_commandHandler) m_commandHandler(32799);
    return 0;
}
// The SRAM backup dialog without a node (the default item's), inside the command bracket. Not
// through command 32807: that command asks the items, whose default would come back here.
void MainWindow::OpenSramBackup() {
    // The bracket lasts as long as this object, so it has to be a named local that stays alive
    // until the dialog returns.
    quillon::CommandScope command(m_frame.Control());
    quillon::RunSramBackupDialog("");
}
void MainWindow::StartViewProgram(int programIndex) {
    StartViewProgramFor(programIndex, std::string());
}
void MainWindow::StartViewProgramFor(int programIndex, const std::string& node) {
    CServerControl* control = m_frame.Control();
    // The program directory comes from the control's environment, so without a control no program
    // is started.
    if (control == nullptr) return;
    quillon::StartViewProgram(control->GetEnvironment().GetCorvaneDir(), programIndex, node);
}

// The status monitor (WyrWatch's window): listed with the monitors before it shows, taken off the
// list again by its close message.
void MainWindow::OpenStatusMonitor(const std::string& node) {
    CServerControl* control = m_frame.Control();
    if (control == nullptr) return;
    wyrwatch::CWyrMoni* monitor = CreateWyrMoni(m_hwnd, control, node.c_str(), WM_MONITOR_CLOSED,
                                                control->GetEnvironment().GetNetworkSampling());
    if (monitor == nullptr) return;
    m_doc.AddMonitor(monitor->Handle());
    monitor->Init();
}

// Returns the text the tree shows at present, or an empty string for an item without an entry.
std::string MainWindow::TreeItemText(quillon::CNpjTreeItem* item) {
    QTreeWidgetItem* entry = m_tree->EntryOf(item);
    return entry != nullptr ? entry->text(0).toStdString() : std::string();
}

// The text as plain text on the clipboard; with the settings' popup switch on, the message popup
// confirms it over the tree for the popup interval, stacked above the last one ("MsgBoxPos").
void MainWindow::CopyToClipboard(const std::string& text) {
    // The copy comes first, so it happens even without a server control or with the popup switched
    // off.
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    CServerControl* control = m_frame.Control();
    if (control == nullptr || control->GetEnvironment().GetPopupCheck() == 0) return;
    tolapi::CEnvironment& environment = control->GetEnvironment();
    tolapi::CProFile* settings = environment.GetProFile();
    // Without a settings file the stored position counts as 0, the same value as for a key that is
    // not there yet.
    const uint32_t stored = settings != nullptr ? settings->GetInt(kPopupSection, kPopupPositionKey, 0) : 0;
    const QRect desktop = screen() != nullptr ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    auto* popup = new MessagePopupForm(
        text, stored, desktop, static_cast<int>(environment.GetPopupInterval()),
        [this](uint32_t position) {
            // The popup reports its position later, when the control may have changed or gone, so
            // control and settings are looked up again instead of being captured.
            CServerControl* now = m_frame.Control();
            tolapi::CProFile* store = now != nullptr ? now->GetEnvironment().GetProFile() : nullptr;
            if (store != nullptr) store->WriteInt(kPopupSection, kPopupPositionKey, position);
        },
        m_tree);
    popup->setObjectName(QStringLiteral("2059"));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->show();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A busy application or a refusal by the document keeps the window open. The document is not
    // asked while the application is busy.
    if (m_app.ReportBusyState() || !m_doc.CanCloseFrame()) {
        event->ignore();
        return;
    }
    // The destructor stops the frame too, so after a normal close Stop runs twice.
    m_frame.Stop();
    event->accept();
}

void MainWindow::onServerStopped() {
    m_frame.OnServerStopped();
    // Goes through closeEvent, so the busy state or the document can still keep the window open
    // after the server has stopped.
    close();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    QStringList paths;
    // URLs that are not local files are left out, so the list may be shorter than what was
    // dropped, or empty.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    // dropFiles expects a global point because it maps it into the coordinates of each viewport
    // itself.
    dropFiles(mapToGlobal(event->position().toPoint()), paths);
    event->acceptProposedAction();
}

// Finds the pane and item under the point once and routes every path to that same target. A point
// outside both viewports leaves the target at its defaults.
void MainWindow::dropFiles(const QPoint& globalPoint, const QStringList& paths) {
    DropTarget target;
    const QPoint inTree = m_tree->viewport()->mapFromGlobal(globalPoint);
    const QPoint inList = m_list->viewport()->mapFromGlobal(globalPoint);
    if (m_tree->viewport()->rect().contains(inTree)) {
        target.place = DropPlace::Tree;
        target.item = m_tree->ItemAt(inTree);
    } else if (m_list->viewport()->rect().contains(inList)) {
        target.place = DropPlace::List;
        target.item = m_list->RowItemAt(inList);
        // The list's owner is passed along as well, since a drop on empty list space has no row
        // item to identify the target.
        target.listOwner = m_list->model().m_pOwnerItem;
    }
    activateWindow();
    for (const QString& path : paths) RouteDroppedFile(target, path.toStdString(), m_app);
}

}  // namespace quillon_qt
