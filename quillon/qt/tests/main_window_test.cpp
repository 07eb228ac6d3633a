// The main window against the real TOLLAN.EXE, driven offscreen: a project shown in the tree and
// the list, clicks and arrow keys in the tree, clicks in the list, right-click menus, the Edit menu
// enabled by the focus, dropped files on the tree, the list and elsewhere, a refused start, the
// server-stopped sequence; screenshots of the frame with a project in English and Japanese.
#include "quillon_qt/main_window.h"
#include "quillon/node_list_item.h"
#include "quillon/symbol_items.h"

#include "quillon/editor_status.h"
#include "quillon/help.h"
#include "quillon/main_frame.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"
#include "quillon/sram_backup_dialog.h"
#include "quillon/message_popup_layout.h"
#include "quillon/strings.h"

#include "server_fixture.h"

#include "tolapi/environment.h"
#include "tolapi/pro_file.h"

#include "quillon_qt/small_windows.h"
#include "testing_qt/offscreen_widgets.h"

#include "platform/message_box_recorder.h"
#include "platform/window.h"
#include "platform_qt/qt_message_pump.h"
#include "platform_qt_widgets/widget_windows.h"

#include "watchpane/pane_window.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

using quillon_test::pumpUntil;
using namespace std::chrono_literals;

// Sets CORVANE_LANGUAGE for the life of the guard and puts the earlier state back in the
// destructor, so a test that returns early from a failed ASSERT does not hand its language on to
// the next test.
class Language {
public:
    explicit Language(const char* language) {
        // The value is copied into a string before setenv runs, because the pointer from getenv
        // may no longer hold the old text afterwards.
        if (const char* old = std::getenv("CORVANE_LANGUAGE")) m_old = old;
        setenv("CORVANE_LANGUAGE", language, 1);
    }
    ~Language() {
        // A variable that was absent is removed again rather than set to an empty text, since a
        // program can tell the two apart.
        if (m_old) setenv("CORVANE_LANGUAGE", m_old->c_str(), 1);
        else unsetenv("CORVANE_LANGUAGE");
    }

private:
    std::optional<std::string> m_old;
};

// A piece of the project that fills the list with rows of its own and records what it is asked.
class RecordingPiece : public quillon::CProjectPiece {
public:
    // A list row with an item behind it. It writes what it is asked into the owning piece's
    // record, so one vector shows the order of calls across rows and owner.
    class Row : public quillon::CNpjTreeItem {
    public:
        explicit Row(RecordingPiece& owner, std::string name) : m_owner(owner), name(std::move(name)) {}
        uint32_t ImportSymbolFile(const std::string& path, const std::string& extension) override {
            // The call is recorded before the answer is chosen, so a refused file shows up in the
            // record too.
            m_owner.calls.push_back("row " + name + " takes " + extension);
            // Zero means the file was taken. For "LBE" the row answers kItemFileNotTaken, and the
            // drop test then expects the owner to be asked next.
            return extension == "LQS" ? 0 : quillon::kItemFileNotTaken;
        }
        uint32_t GetListMenuIdOne() override { return quillon::kMenuActionOne; }
        uint32_t GetListMenuIdMany() override { return quillon::kMenuActionMany; }
        // A plain reference is enough: the piece owns its rows, so it outlives them.
        RecordingPiece& m_owner;
        std::string name;
    };

    RecordingPiece() {
        // The rows are made once and not on each fill, so the item pointers handed to the list
        // stay valid from one FillList to the next.
        for (const char* name : {"ACTION1", "ACTION2", "ACTION3"}) rows.push_back(std::make_unique<Row>(*this, name));
    }
    void ResetPiece() override {}
    bool ReadFromServer(quillon::CServerControl&) override { return true; }
    bool SaveToProject(const std::string&) override { return true; }
    // Runs when the action list's tree entry is clicked, and the sorting test calls it directly.
    // Both m_list and refresh must be set by then, because calling an empty std::function throws.
    void FillList() override {
        calls.push_back("fill");
        auto& list = m_list();
        // The list gets addresses here, so sortColumn and columns are members of the piece: locals
        // would be gone once FillList returns.
        list.SetListContent(&compareNames, this, &sortColumn, columns);
        for (auto& row : rows) list.AddRow(row.get(), {row->name, "x"});
        // A row with no item, for the edge cases: a click on it must find an item above, and
        // sorting must leave it last. The callbacks below cast and dereference their row, so they
        // rely on never being given this null.
        list.AddRow(nullptr, {"(no item)", ""});
        // Comes after the last AddRow, so the window is told of the change once, with the complete
        // content in place.
        refresh();
    }
    // Takes the extension the rows refuse and refuses the one they take, so the record tells which
    // of the two accepted a dropped file.
    uint32_t ImportSymbolFile(const std::string&, const std::string& extension) override {
        calls.push_back("owner takes " + extension);
        return extension == "LBE" ? 0 : quillon::kItemFileNotTaken;
    }
    int OnListClickEmpty(quillon::CNpjListView*) override {
        calls.push_back("click empty");
        // The menu is shown by the piece through its host and not by the list. The window keeps it
        // as lastPopup, where the list click test looks for it.
        Host()->ShowPopupMenu(GetListMenuIdNone());
        return 0;
    }
    // Called for a click made while nothing is selected. The cast to Row holds because the items
    // this piece adds to the list are all its own rows.
    uint32_t OnListClickRow(quillon::CNpjTreeItem* row) override {
        calls.push_back("click row " + static_cast<Row*>(row)->name);
        return 0;
    }
    // Called when a row was already selected at the moment of the click. The argument is that
    // selected row, which need not be the one under the cursor.
    int OnListClickSelected(quillon::CNpjTreeItem* row) override {
        calls.push_back("click selected " + static_cast<Row*>(row)->name);
        return 0;
    }
    uint32_t OnListDblClk(quillon::CNpjTreeItem* row) override {
        calls.push_back("double click " + static_cast<Row*>(row)->name);
        return 0;
    }
    // Gives a negative, zero or positive number by byte order of the names: ACTION1 against
    // ACTION2 is negative. It does not look at the column number, so it compares the names
    // whichever column is sorted.
    static int compareNames(const quillon::CNpjTreeItem* a, const quillon::CNpjTreeItem* b, int) {
        return static_cast<const Row*>(a)->name.compare(static_cast<const Row*>(b)->name);
    }
    uint32_t GetTreeMenuId() override { return quillon::kMenuActionTree; }
    uint32_t GetListMenuIdNone() override { return quillon::kMenuActionNone; }
    uint32_t GetListMenuIdOne() override { return quillon::kMenuActionOne; }
    uint32_t GetListMenuIdMany() override { return quillon::kMenuActionMany; }

    // Empty after construction, because the piece has to exist before the window whose list it
    // fills. SetUp assigns both functions once the window is made.
    std::function<quillon::CNpjListModel&()> m_list;
    std::function<void()> refresh;
    std::vector<std::unique_ptr<Row>> rows;
    // The calls in the order they came. Tests clear it after their preparing clicks, so that a
    // comparison covers just the step under test.
    std::vector<std::string> calls;
    uint32_t sortColumn = 0;
    // Two columns, matching the two texts given with each row, and a zero entry that ends the
    // table.
    quillon::ListColumnEntry columns[3] = {{quillon::kStringActionList, quillon::kSortAsCompared},
                                           {quillon::kStringProjectId, quillon::kSortAsCompared},
                                           {0, 0}};
};

// Wires application, document, recording piece and window together against the server of the base
// fixture. SetUp only constructs the window; Create is left to the test, because its callback
// decides whether the start succeeds.
class MainWindowTest : public quillon_test::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // Qt needs its application object before the first widget is constructed, so this comes
        // before the window.
        testing_support::offscreenApplication();
        m_pump = std::make_unique<platform::qt::QtMessagePump>();
        // OpenDocumentFile ends up here, which makes the document load through the server. A test
        // that only wants to see the paths puts its own handler in place afterwards.
        m_app.SetDocumentOpenHandler([this](const std::string& path) {
            m_doc.LoadThroughServer(path, quillon::kStringLoadingProject, quillon::kEditorLoadFlags);
        });
        auto piece = std::make_unique<RecordingPiece>();
        // The raw pointer is taken before the move, since the document owns the piece from
        // SetPiece on. It is valid only as long as the document keeps that piece.
        m_piece = piece.get();
        m_doc.SetPiece(quillon::ProjectPieceKind::ActionList, std::move(piece));
        m_window = std::make_unique<quillon_qt::MainWindow>(m_app, m_doc);
        // The functions look up m_window at each call instead of holding on to the window itself,
        // so they still work after a test has replaced the window with a new one.
        m_piece->m_list = [this]() -> quillon::CNpjListModel& { return m_window->List(); };
        m_piece->refresh = [this] { m_window->ListChanged(); };
    }
    // The window goes first, while the pump, the document and the application it was built on are
    // still there.
    void TearDown() override {
        m_window.reset();
        m_pump.reset();
    }
    // The frame's start and a project of two nodes opened as the user does.
    void startWithProject() {
        // The callback's result decides the start: 0 lets the frame come up, while the refused
        // start test returns another value and gets false from Create.
        ASSERT_TRUE(m_window->Create([] { return 0; }));
        ASSERT_TRUE(m_doc.OnNewDocument());
        const std::string path = (testFolder() / "line.npj").string();
        quillon_test::writeProject(path, {{"PRESS1", 0x0A010001, 16}, {"RELAY2", 0x0A010002, 77}});
        ASSERT_TRUE(m_app.OpenDocumentFile(path));
        // Opening returns before the load is finished. Messages are pumped until the control
        // clears its loading flag, because the tests look for nodes in the tree right after this
        // helper.
        ASSERT_TRUE(pumpUntil([&] { return !m_window->frame().Control()->m_bLoading; }));
        // Showing the window and handling the pending events lays out the views, so the item
        // rectangles used as click positions are real ones.
        m_window->show();
        QApplication::processEvents();
    }
    // Searches all levels for the whole label and gives the first match, or null when there is
    // none. The root of line.npj is found as "line".
    QTreeWidgetItem* treeEntry(const QString& text) {
        const auto found = m_window->tree().findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // A node's entry: its label begins with its name and its address in parentheses.
    QTreeWidgetItem* nodeEntry(const QString& name) {
        // The " (" closes the name, so a search for PRESS1 would not match an entry such as
        // "PRESS10 (...".
        const auto found = m_window->tree().findItems(name + " (", Qt::MatchStartsWith | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // visualItemRect is in viewport coordinates, so clicks at this point must be sent to the
    // view's viewport and not to the view itself.
    QPoint centerOf(QTreeWidget& view, QTreeWidgetItem* entry) { return view.visualItemRect(entry).center(); }
    std::vector<std::string> shownTexts() {
        std::vector<std::string> texts;
        for (const auto& box : m_recorder.shown()) texts.push_back(box.text);
        return texts;
    }
    // Maps each entry's command number to its enabled state. Separators are left out because they
    // carry no command. Indexing the result with a number the menu lacks gives false, the same as
    // for a disabled entry.
    std::map<uint32_t, bool> states(QMenu* menu) {
        std::map<uint32_t, bool> result;
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) result[action->data().toUInt()] = action->isEnabled();
        return result;
    }

    // Members are destroyed in reverse order, so the recorder outlasts the window and the
    // document, and the application outlasts the document that refers to it.
    platform::MessageBoxRecorder m_recorder;
    std::unique_ptr<platform::qt::QtMessagePump> m_pump;
    quillon::CQuillonApp m_app;
    quillon::CQuillonDoc m_doc{m_app};
    RecordingPiece* m_piece = nullptr;
    std::unique_ptr<quillon_qt::MainWindow> m_window;
};

TEST_F(MainWindowTest, FrameWithAProjectInBothLanguages) {
    for (const char* language : {"en", "ja"}) {
        SCOPED_TRACE(language);
        Language guard(language);
        // The old window is dropped before the new one is built. A plain assignment would
        // construct the second while the first still lived on the same application and document.
        m_window.reset();
        m_window = std::make_unique<quillon_qt::MainWindow>(m_app, m_doc);
        startWithProject();
        // The tree: root, the node list with both nodes, provider information, action list.
        ASSERT_NE(treeEntry("line"), nullptr);
        ASSERT_NE(nodeEntry("PRESS1"), nullptr);
        ASSERT_NE(nodeEntry("RELAY2"), nullptr);
        ASSERT_NE(treeEntry(QString::fromStdString(quillon::quillonStrings().text(quillon::kStringActionList))), nullptr);
        EXPECT_TRUE(nodeEntry("PRESS1")->parent()->isExpanded());
        // The list: the network settings.
        ASSERT_EQ(m_window->list().topLevelItemCount(), 1);
        // The expected header is looked up in the string table and not written out, since this
        // check runs in both languages.
        EXPECT_EQ(m_window->list().headerItem()->text(0).toStdString(),
                  quillon::quillonStrings().text(quillon::kStringProjectId));
        EXPECT_EQ(m_window->list().topLevelItem(0)->text(1), QStringLiteral("8000"));
        EXPECT_EQ(m_window->menuBar()->actions().size(), 8);
        EXPECT_FALSE(testing_support::saveScreenshot(*m_window, std::string("quillon_main_frame_") + language).empty());
        m_window->close();
    }
    // The streamed text is evaluated only when the check fails, and then there is at least one
    // box, so front() is not called on an empty vector.
    EXPECT_TRUE(m_recorder.shown().empty()) << shownTexts().front();
}

TEST_F(MainWindowTest, SymbolDeclarationReachesTheClipboard) {
    startWithProject();
    auto& nodes = dynamic_cast<quillon::CNodeListItem&>(m_doc.Piece(quillon::ProjectPieceKind::NodeList));
    quillon::CNodeItem* press = nodes.FindByName("PRESS1");
    ASSERT_NE(press, nullptr);
    press->FillList();
    quillon::CSymbolFolderItem* folder = quillon::SymbolFolderOf(&m_doc);
    ASSERT_NE(folder, nullptr);
    ASSERT_GE(folder->Count(), 1);
    tolapi::CEnvironment& environment = m_window->frame().Control()->GetEnvironment();
    // With the last argument 1 a copy brings up the popup, with 0 it does not. The long interval
    // keeps the popup open until the test closes it by calling closeByTimer.
    ASSERT_TRUE(environment.SetPopupInterval(60000, 1));
    QGuiApplication::clipboard()->clear();
    folder->ItemAt(0)->OnCopyDeclaration(quillon::kDeclareDde);
    // The DDE form application|topic!item: TOLLAN is the application, the node the topic and the
    // symbol the item.
    const std::string copied = "=TOLLAN|PRESS1!" + quillon::SymbolName(folder->ItemAt(0)->symbol);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), copied);

    // The popup confirms the copy; closed by its timer it keeps its place for the next one.
    auto* popup = m_window->findChild<quillon_qt::MessagePopupForm*>("2059");
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->text().toStdString(), quillon::messagePopupText(copied));
    EXPECT_NE(popup->text().toStdString().find("copied to the clip board"), std::string::npos);
    // Read before closing, because the popup object goes away afterwards and its place is still
    // needed for the comparison.
    const QRect placed = popup->placedRect();
    popup->closeByTimer();
    QApplication::processEvents();
    // Left edge in the low word, lower edge in the high word. QRect::bottom() is the last row
    // inside, hence the + 1: left 100 and bottom 299 give 100 | (300 << 16) = 19660900.
    EXPECT_EQ(environment.GetProFile()->GetInt("Environment", "MsgBoxPos", 0),
              static_cast<platform::DWORD>(placed.left()) | (static_cast<platform::DWORD>(placed.bottom() + 1) << 16));
    // The popup is not deleted at once, so the pump runs until it is gone. Otherwise the last
    // check of this test could find the old popup and take it for a new one.
    ASSERT_TRUE(pumpUntil([&] { return m_window->findChild<quillon_qt::MessagePopupForm*>("2059") == nullptr; }));

    // With the switch off the text is copied and nothing pops up.
    ASSERT_TRUE(environment.SetPopupInterval(60000, 0));
    // The second copy gives the same text as the first, so without clearing the clipboard the
    // comparison would pass even if nothing had been copied.
    QGuiApplication::clipboard()->clear();
    folder->ItemAt(0)->OnCopyDeclaration(quillon::kDeclareDde);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), copied);
    EXPECT_EQ(m_window->findChild<quillon_qt::MessagePopupForm*>("2059"), nullptr);
}

TEST_F(MainWindowTest, HelpTopicOpensTheHelpPageAtItsTop) {
    startWithProject();
    std::vector<std::pair<std::string, uint32_t>> shown;
    quillon::SetHelpFile("/install/QuillonE.hlp");
    // Records the request instead of opening a viewer, so the help file named above need not
    // exist. It refers to a local vector and must be taken out again before the test returns.
    quillon::SetHelpPresenter([&](const std::string& file, uint32_t context) { shown.emplace_back(file, context); });
    m_window->runCommand(quillon::kCommandHelpTopics);
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, uint32_t>>{{"/install/QuillonE.hlp", quillon::kHelpContents}}));
    quillon::SetHelpPresenter(nullptr);
    quillon::SetHelpFile("");
}

// Slot 7 through the main window: a symbol's monitor starts at "node!symbol" with the symbol's
// polling time, the node's with an empty command line and the settings' default polling time;
// both join the document's monitors and leave them when closed.
TEST_F(MainWindowTest, DeviceMonitorsOpenOverTheFrameAndLeaveTheDocumentWhenClosed) {
    startWithProject();
    auto& nodes = dynamic_cast<quillon::CNodeListItem&>(m_doc.Piece(quillon::ProjectPieceKind::NodeList));
    quillon::CNodeItem* press = nodes.FindByName("PRESS1");
    ASSERT_NE(press, nullptr);
    press->FillList();
    quillon::CSymbolFolderItem* folder = quillon::SymbolFolderOf(&m_doc);
    ASSERT_GE(folder->Count(), 1);
    quillon::CSymbolItem* symbol = folder->ItemAt(0);
    // A polling time set by the test, so that the symbol's own value can be told from the
    // environment's default, which the node's monitor is expected to use.
    symbol->symbol.SamplingTime = 750;
    ASSERT_TRUE(m_doc.Monitors().empty());

    // The order matters below: the symbol's monitor is opened first and is therefore entry 0 of
    // the document's monitors, the node's is entry 1.
    symbol->OnDeviceMonitor();
    press->OnDeviceMonitor();
    ASSERT_EQ(m_doc.Monitors().size(), 2u);
    QWidget* symbolMonitor = platform::qt::widgetOfWindow(m_doc.Monitors()[0]);
    QWidget* nodeMonitor = platform::qt::widgetOfWindow(m_doc.Monitors()[1]);
    ASSERT_NE(symbolMonitor, nullptr);
    ASSERT_NE(nodeMonitor, nullptr);
    EXPECT_TRUE(symbolMonitor->isVisible());
    auto* symbolLine = symbolMonitor->findChild<QLineEdit*>("1003");
    auto* nodeLine = nodeMonitor->findChild<QLineEdit*>("1003");
    ASSERT_NE(symbolLine, nullptr);
    ASSERT_NE(nodeLine, nullptr);
    EXPECT_EQ(symbolLine->text().toStdString(), "PRESS1!" + quillon::SymbolName(symbol->symbol));
    EXPECT_TRUE(nodeLine->text().isEmpty());
    auto* symbolPane = dynamic_cast<watchpane::CPaneWindow*>(symbolMonitor)->Pane();
    auto* nodePane = dynamic_cast<watchpane::CPaneWindow*>(nodeMonitor)->Pane();
    EXPECT_EQ(symbolPane->PollingTime(), 750u);
    EXPECT_EQ(symbolPane->Owner(), m_window->platformWindow());
    EXPECT_EQ(nodePane->PollingTime(), m_window->frame().Control()->GetEnvironment().GetDefaultSamplingTime());
    EXPECT_EQ(nodePane->DivisionTime(), m_window->frame().Control()->GetEnvironment().GetDivisionTime());

    // Exit on each: the monitor tells the frame, which takes it off the document's list.
    QTest::mouseClick(nodeMonitor->findChild<QWidget*>("2"), Qt::LeftButton);
    // The monitor leaves the list through messages and not within the click, so the test has to
    // pump before it counts.
    ASSERT_TRUE(pumpUntil([&] { return m_doc.Monitors().size() == 1; }));
    QTest::mouseClick(symbolMonitor->findChild<QWidget*>("2"), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return m_doc.Monitors().empty(); }));
}

TEST_F(MainWindowTest, ClickingATreeEntryFillsTheListButTheArrowKeysDoNot) {
    Language guard("en");
    startWithProject();
    QTreeWidget& tree = m_window->tree();
    QTreeWidgetItem* actions = treeEntry("Action List");
    ASSERT_NE(actions, nullptr);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, centerOf(tree, actions));
    EXPECT_EQ(m_piece->calls, std::vector<std::string>{"fill"});
    EXPECT_EQ(m_doc.m_nFocus, quillon::kFocusTree);
    // Three rows with items and the one without.
    ASSERT_EQ(m_window->list().topLevelItemCount(), 4);
    EXPECT_EQ(m_window->list().topLevelItem(0)->text(0), QStringLiteral("ACTION1"));

    // Up to "Provider Information" and back down with the keys: the list stays.
    m_piece->calls.clear();
    tree.setFocus();
    QTest::keyClick(&tree, Qt::Key_Up);
    EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("Provider Information"));
    QTest::keyClick(&tree, Qt::Key_Down);
    EXPECT_EQ(tree.currentItem(), actions);
    EXPECT_TRUE(m_piece->calls.empty());
    EXPECT_EQ(m_window->list().topLevelItemCount(), 4);
}

TEST_F(MainWindowTest, ListClicksFollowTheSelectionAndTheHeaderSorts) {
    Language guard("en");
    startWithProject();
    QTreeWidget& tree = m_window->tree();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, centerOf(tree, treeEntry("Action List")));
    quillon::CNpjListView& list = m_window->list();
    m_piece->calls.clear();
    // Nothing selected: the row under the cursor; then one selected: that row's item.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centerOf(list, list.topLevelItem(1)));
    // The cursor is on ACTION3, but the click before left ACTION2 selected. The selection as it
    // stood before this click decides, so the record says "click selected ACTION2".
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centerOf(list, list.topLevelItem(2)));
    // The row without an item gives the nearest item above it.
    list.clearSelection();
    // Row 3 has no item. The search goes upwards from it and meets row 2, which is why "click row
    // ACTION3" is expected.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centerOf(list, list.topLevelItem(3)));
    // Below the rows: the empty area, whose menu the owner shows.
    list.clearSelection();
    // Five pixels above the lower edge of the viewport, which must be tall enough for this point
    // to lie below the four rows.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(20, list.viewport()->height() - 5));
    EXPECT_EQ(m_piece->calls, (std::vector<std::string>{"click row ACTION2", "click selected ACTION2",
                                                        "click row ACTION3", "click empty"}));
    EXPECT_EQ(m_doc.m_nFocus, quillon::kFocusList);
    ASSERT_NE(m_window->lastPopup(), nullptr);
    EXPECT_EQ(m_window->lastPopup()->objectName(), QStringLiteral("2090"));
    m_window->lastPopup()->close();

    // A double click on one row.
    m_piece->calls.clear();
    list.clearSelection();
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, centerOf(list, list.topLevelItem(0)));
    // Only the presence of the call is checked, because a double click can bring ordinary click
    // calls into the record as well.
    EXPECT_NE(std::find(m_piece->calls.begin(), m_piece->calls.end(), "double click ACTION1"), m_piece->calls.end());

    // Header clicks sort by the column and toggle; the row without an item stays last; a refill
    // keeps the user's order.
    auto order = [&] {
        std::vector<std::string> names;
        for (int i = 0; i < list.topLevelItemCount(); ++i) names.push_back(list.topLevelItem(i)->text(0).toStdString());
        return names;
    };
    list.clearSelection();
    const auto before = order();
    // The header's signal is emitted directly, so the test does not depend on where the column
    // header is drawn.
    emit list.header()->sectionClicked(0);
    const auto clicked = order();
    EXPECT_EQ(clicked.back(), "(no item)");
    // The list starts in ascending order, so the first click on this column reverses it to
    // ACTION3, ACTION2, ACTION1, "(no item)". Read backwards without the last row, that must equal
    // the order before without its last row.
    EXPECT_EQ(std::vector<std::string>(clicked.rbegin() + 1, clicked.rend()),
              std::vector<std::string>(before.begin(), before.end() - 1));
    // The piece adds its rows as ACTION1 to ACTION3 again, so an unchanged reversed order shows
    // that the list sorted them anew.
    m_piece->FillList();
    EXPECT_EQ(order(), clicked);
}

TEST_F(MainWindowTest, RightClicksShowTheItemsMenus) {
    Language guard("en");
    startWithProject();
    QTreeWidget& tree = m_window->tree();
    const QPoint rootPoint = centerOf(tree, treeEntry("line"));
    // The event carries the point twice: in viewport coordinates to find the entry, and in screen
    // coordinates for placing a menu.
    QContextMenuEvent onRoot(QContextMenuEvent::Mouse, rootPoint, tree.viewport()->mapToGlobal(rootPoint));
    QApplication::sendEvent(tree.viewport(), &onRoot);
    ASSERT_NE(m_window->lastPopup(), nullptr);
    EXPECT_EQ(m_window->lastPopup()->objectName(), QStringLiteral("2100"));
    EXPECT_EQ(m_window->lastPopup()->actions().first()->text(), QStringLiteral("Register Node"));
    // A right click leaves a different focus value than a left click, which gives kFocusTree. The
    // clicked item is kept beside it, and for the root that is the document itself.
    EXPECT_EQ(m_doc.m_nFocus, quillon::kFocusTreeClicked);
    EXPECT_EQ(m_doc.m_pClickedItem, &m_doc);
    m_window->lastPopup()->close();

    // In the list with two rows selected: the owner's menu for several rows.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, centerOf(tree, treeEntry("Action List")));
    quillon::CNpjListView& list = m_window->list();
    list.topLevelItem(0)->setSelected(true);
    list.topLevelItem(1)->setSelected(true);
    const QPoint rowPoint = centerOf(list, list.topLevelItem(1));
    QContextMenuEvent onList(QContextMenuEvent::Mouse, rowPoint, list.viewport()->mapToGlobal(rowPoint));
    QApplication::sendEvent(list.viewport(), &onList);
    ASSERT_NE(m_window->lastPopup(), nullptr);
    EXPECT_EQ(m_window->lastPopup()->objectName(), QStringLiteral("2091"));
    EXPECT_EQ(m_window->lastPopup()->actions().first()->text(), QStringLiteral("Delete Action"));
    m_window->lastPopup()->close();
}

TEST_F(MainWindowTest, TheEditMenuFollowsTheItemInFocus) {
    Language guard("en");
    startWithProject();
    QTreeWidget& tree = m_window->tree();
    // The root in focus (menu 2100): its entries are enabled, the others as the resource has them.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, centerOf(tree, treeEntry("line")));
    auto edit = states(m_window->openMenuPopup(quillon::kMenuEdit));
    EXPECT_TRUE(edit[32789]);   // Register Node
    EXPECT_TRUE(edit[32799]);   // Register Provider Information
    EXPECT_TRUE(edit[33100]);   // Register Action
    EXPECT_FALSE(edit[32790]);  // Edit Node
    EXPECT_FALSE(edit[33102]);  // Delete Action
    auto tools = states(m_window->openMenuPopup(quillon::kMenuTools));
    EXPECT_TRUE(tools[3151]);
    EXPECT_TRUE(tools[quillon::kCommandCheckProviders]);
    EXPECT_FALSE(tools[32808]);

    // The action list in focus with one row selected (menu 2089): Edit and Delete Action.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, centerOf(tree, treeEntry("Action List")));
    quillon::CNpjListView& list = m_window->list();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centerOf(list, list.topLevelItem(0)));
    edit = states(m_window->openMenuPopup(quillon::kMenuEdit));
    EXPECT_TRUE(edit[33101]);
    EXPECT_TRUE(edit[33102]);
    // Register Action was enabled while the root had the focus. That it is disabled now shows that
    // states from an earlier opening are not carried over when the item has a menu.
    EXPECT_FALSE(edit[33100]);
    EXPECT_FALSE(edit[32799]);
    EXPECT_TRUE(edit[32789]) << "enabled in the resource";

    // No item menu (focus nowhere): the entries keep their state.
    m_doc.m_nFocus = 0;
    edit = states(m_window->openMenuPopup(quillon::kMenuEdit));
    // Edit Action was enabled by the opening before this one and is still enabled, so an opening
    // without an item menu does not reset the entries.
    EXPECT_TRUE(edit[33101]);

    // With the gateway configurator, Tools ends with "Setup Portwick".
    m_app.m_bPortwickConfig = 1;
    // The flag was set long after the window was created, so the extra entry has to be added when
    // the menu is opened.
    QMenu* toolsMenu = m_window->openMenuPopup(quillon::kMenuTools);
    EXPECT_EQ(toolsMenu->actions().last()->text(), QStringLiteral("Setup Portwick"));
    EXPECT_EQ(toolsMenu->actions().last()->data().toUInt(), quillon::kCommandSetupPortwick);
}

TEST_F(MainWindowTest, DroppedFilesGoToTheItemTheOwnerOrTheApplication) {
    Language guard("en");
    startWithProject();
    QTreeWidget& tree = m_window->tree();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, centerOf(tree, treeEntry("Action List")));
    quillon::CNpjListView& list = m_window->list();
    std::vector<std::string> opened;
    // Takes the place of the loading handler from SetUp, so a dropped project is only noted and
    // the one on screen stays loaded.
    m_app.SetDocumentOpenHandler([&](const std::string& path) { opened.push_back(path); });
    m_piece->calls.clear();
    const auto global = [](QWidget* widget, QPoint point) { return widget->mapToGlobal(point); };

    // On a list row that takes it; a row that does not, then the owner that does.
    m_window->dropFiles(global(list.viewport(), centerOf(list, list.topLevelItem(0))), {"/x/a.lqs"});
    m_window->dropFiles(global(list.viewport(), centerOf(list, list.topLevelItem(1))), {"/x/b.lbe"});
    // On the tree's action list entry: the piece itself.
    m_window->dropFiles(global(tree.viewport(), centerOf(tree, treeEntry("Action List"))), {"/x/c.LBE"});
    // Three drops give four calls: ACTION1 takes its file, ACTION2 refuses and passes its file on
    // to the owner, and the tree entry asks the owner directly. The extension arrives in capitals
    // however the file name is written.
    EXPECT_EQ(m_piece->calls, (std::vector<std::string>{"row ACTION1 takes LQS", "row ACTION2 takes LBE",
                                                        "owner takes LBE", "owner takes LBE"}));
    EXPECT_TRUE(m_recorder.shown().empty());

    // Outside both panes (on the tool bar): straight to the application.
    QWidget* toolBar = m_window->findChild<QWidget*>(QStringLiteral("59392"));
    ASSERT_NE(toolBar, nullptr);
    m_window->dropFiles(global(toolBar, QPoint(5, 5)), {"/x/plant.npj", "/x/notes.txt"});
    // The two files dropped together are judged one by one: the project is opened although the
    // text file beside it is refused with a message.
    EXPECT_EQ(opened, std::vector<std::string>{"/x/plant.npj"});
    EXPECT_EQ(shownTexts().back(), "File Name:</x/notes.txt>\nIllegal File");
    // On a tree entry without an item (a node of the table piece): the application too.
    m_window->dropFiles(global(tree.viewport(), centerOf(tree, nodeEntry("PRESS1"))), {"/x/other.NPJ"});
    // The project extension is recognised in capitals too, and the path is handed on as it was
    // written.
    EXPECT_EQ(opened.back(), "/x/other.NPJ");
}

TEST_F(MainWindowTest, AFailedTolEasyStartRefusesTheFrameAndLeavesTheWordZero) {
    Language guard("en");
    EXPECT_FALSE(m_window->Create([] { return 9348; }));
    EXPECT_EQ(m_app.m_pServerControl, nullptr);
    tolapi::CWYRMaster master;
    // The test opens the master itself to read the editor's status, since the refused start has
    // left the application without a server control.
    ASSERT_EQ(master.Open(), 0u);
    EXPECT_EQ(quillon::EditorStatus(master), quillon::kEditorNone);
    ASSERT_FALSE(m_recorder.shown().empty());
    master.Close();
    // The next start is not refused.
    auto second = std::make_unique<quillon_qt::MainWindow>(m_app, m_doc);
    // A new window on the same application and document, so this also shows that the refused start
    // left nothing in them that blocks another.
    EXPECT_TRUE(second->Create([] { return 0; }));
    second->close();
}

TEST_F(MainWindowTest, ServerStoppedShowsTheMessageAndClosesWithoutASaveQuestion) {
    Language guard("en");
    startWithProject();
    // With unsaved changes an ordinary close would ask about saving. That makes the single
    // recorded box below a real proof that no question came.
    m_doc.SetModifiedFlag(true);
    // Some busy state other than idle, so that the later check for idle shows the stop sequence
    // resetting it.
    m_app.m_nBusyState = quillon::kBusyActionSettings;
    ASSERT_TRUE(platform::PostMessage(m_window->platformWindow(), quillon::WM_SERVER_STOPPED, 0, 0));
    ASSERT_TRUE(pumpUntil([&] { return !m_window->isVisible(); }, 5s));
    // An ASSERT, because the next line reads the first box and needs it to exist.
    ASSERT_EQ(m_recorder.shown().size(), 1u) << "no save question";
    EXPECT_EQ(m_recorder.shown()[0].text, "Tollan was terminated.\n This will abort all data.");
    EXPECT_EQ(m_app.BusyState(), quillon::kBusyIdle);
    EXPECT_EQ(m_app.m_pServerControl, nullptr);
    tolapi::CWYRMaster master;
    ASSERT_EQ(master.Open(), 0u);
    EXPECT_EQ(quillon::EditorStatus(master), quillon::kEditorNone);
    master.Close();
}

// Slot 11: the default item (the root) opens the SRAM backup dialog without a node, a node's entry
// with that node preselected; both inside the command bracket, so another client's load waits.
TEST_F(MainWindowTest, SramBackupOfTheRootHasNoNodeAndANodesHasIts) {
    Language guard("en");
    startWithProject();
    std::vector<std::pair<std::string, platform::DWORD>> opened;
    quillon::CServerControl* control = m_window->frame().Control();
    ASSERT_NE(control, nullptr);
    // Stands in for the dialog and notes the command depth while it would be open. It answers
    // IDCANCEL, as if the user had closed the dialog without a choice.
    quillon::SetSramBackupPresenter([&](const std::string& node) {
        opened.emplace_back(node, control->CommandDepth());
        return platform::IDCANCEL;
    });
    m_doc.OnSramBackup();
    auto& nodes = dynamic_cast<quillon::CNodeListItem&>(m_doc.Piece(quillon::ProjectPieceKind::NodeList));
    nodes.FindByName("PRESS1")->OnSramBackup();
    // The presenter refers to locals of this test, so it is removed before they go out of scope.
    quillon::SetSramBackupPresenter(nullptr);
    ASSERT_EQ(opened.size(), 2u);
    // The empty node name marks the root's call, and depth 1 shows that the dialog opens inside
    // exactly one command bracket.
    EXPECT_EQ(opened[0], (std::pair<std::string, platform::DWORD>{"", 1}));
    EXPECT_EQ(opened[1].first, "PRESS1");
    // Back to zero after both cancelled dialogs: each bracket was closed again, and a waiting load
    // could go on.
    EXPECT_EQ(control->CommandDepth(), 0u);
}

}  // namespace
