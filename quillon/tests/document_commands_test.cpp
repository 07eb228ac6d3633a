// The document commands against the test server: every command's right at the four logon levels,
// the dispatcher's targets and arguments by focus and selection, Delete, the transfer refused while
// modified, and the declaration files.
#include "quillon/document_commands.h"

#include "quillon/document_command_strings.h"
#include "quillon/message_boxes.h"
#include "quillon/option_dialog.h"
#include "quillon/password_dialog.h"
#include "quillon/program_starts.h"
#include "quillon/system_dialog.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"
#include "quillon/strings.h"

#include "editor_connection.h"
#include "language_guard.h"
#include "recording_frame.h"
#include "recording_item_host.h"
#include "server_fixture.h"

#include "tolapi/master_image.h"

#include "platform/message_box.h"
#include "platform/message_box_recorder.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quillon;

// An item that records every operation the dispatcher calls, with its arguments.
class RecordingItem : public CNpjTreeItem {
public:
    // Items share one log by reference, so a test can check the order of calls across items as
    // well as within one. The log must outlive the items, which is why the fixture declares m_log
    // before them.
    RecordingItem(std::string name, std::vector<std::string>& log) : name(std::move(name)), m_log(log) {}

    uint32_t OnRegister() override { return record("OnRegister"); }
    uint32_t OnEdit() override { return record("OnEdit"); }
    // The parent receives the delete, so the entry carries the parent's name first and the child's
    // in brackets, as in "owner:OnDelete(A)". A null child or one of another type is logged as
    // "?". The result is taken before the hook runs, so a hook that changes `bits` affects only
    // later calls.
    uint32_t OnDelete(CNpjTreeItem* child) override {
        auto* item = dynamic_cast<RecordingItem*>(child);
        const uint32_t bits = record("OnDelete(" + (item != nullptr ? item->name : std::string("?")) + ")");
        if (onDelete) onDelete(child);
        return bits;
    }
    // Not logged, because it is a question and not an operation: a refused delete must leave the
    // log empty.
    bool CanDelete() override { return deletable; }
    void OnDeviceMonitor() override { record("OnDeviceMonitor"); }
    // Puts a text on the clipboard that names both item and kind, such as "A-2", so the clipboard
    // tests can tell which rows contributed and in what order. Without a host only the log entry
    // is made.
    void OnCopyDeclaration(int kind) override {
        record("OnCopyDeclaration(" + std::to_string(kind) + ")");
        if (CNpjItemHost* host = Host()) host->CopyToClipboard(name + "-" + std::to_string(kind));
    }
    uint32_t OnRegisterProvider() override { return record("OnRegisterProvider"); }
    void OnStatusMonitor() override { record("OnStatusMonitor"); }
    void OnSramBackup() override { record("OnSramBackup"); }
    uint32_t OnRegisterNodeSymbol() override { return record("OnRegisterNodeSymbol"); }
    uint32_t OnTransfer(int count, int index) override { return record(counted("OnTransfer", count, index)); }
    uint32_t OnRemoteLogon(int count, int index) override { return record(counted("OnRemoteLogon", count, index)); }
    uint32_t OnRemoteLogoff() override { return record("OnRemoteLogoff"); }
    uint32_t OnImportSymbol() override { return record("OnImportSymbol"); }
    uint32_t OnExportSymbol(int count, int index) override { return record(counted("OnExportSymbol", count, index)); }
    // Ignores `bits`, unlike the other operations that return a number: the answer is 0 with an
    // empty path, whatever a test has set.
    int GetScreenDataFile(std::string& path) override {
        record("GetScreenDataFile");
        path.clear();
        return 0;
    }
    uint32_t OnDeviceBackup() override { return record("OnDeviceBackup"); }
    uint32_t OnDeviceRestore() override { return record("OnDeviceRestore"); }
    uint32_t OnSaveCapture() override { return record("OnSaveCapture"); }
    uint32_t OnReadPerformance() override { return record("OnReadPerformance"); }
    void OnOpenTallyScope(int index) override { record("OnOpenTallyScope(" + std::to_string(index) + ")"); }

    std::string name;
    // Returned by each operation that gives a uint32_t result. Tests set kItemChanged or kItemStop
    // here to steer what the dispatcher does after the call.
    uint32_t bits = 0;
    bool deletable = true;
    // Runs inside OnDelete after the call is logged, so a test can disturb the list while the
    // dispatcher is still working through its targets.
    std::function<void(CNpjTreeItem*)> onDelete;

private:
    // Formats the two numbers as "(count,index)", for example "OnTransfer(2,1)" for the first of
    // two targets. The tests expect the index to start at 1.
    static std::string counted(const char* slot, int count, int index) {
        return std::string(slot) + "(" + std::to_string(count) + "," + std::to_string(index) + ")";
    }
    // Logs and returns `bits` in one step, which lets most overrides be a single return statement.
    uint32_t record(const std::string& call) {
        m_log.push_back(name + ":" + call);
        return bits;
    }
    std::vector<std::string>& m_log;
};

// The frame: tree texts by item.
class TextFrame : public quillon_test::RecordingFrame {
public:
    // An item without an entry gives an empty text instead of failing. The fixture enters only
    // m_a, so a test that checks a tree item's name in a message has to use that item or add its
    // own.
    std::string TreeItemText(CNpjTreeItem* item) override {
        auto found = texts.find(item);
        return found != texts.end() ? found->second : std::string();
    }
    std::map<CNpjTreeItem*, std::string> texts;
};

// Stands in for the windows a command would open. Each call leaves one line, so the order of
// several commands can be compared as a whole.
class RecordingUi : public CDocumentCommandUi {
public:
    // Returns false and leaves the path argument untouched, so the caller gets no chosen file and
    // the test ends at the arguments it was called with.
    bool ChooseViewFile(const std::string& folder, const std::string& filter, const std::string& extension,
                        std::string&) override {
        calls.push_back("ChooseViewFile(" + folder + "|" + filter + "|" + extension + ")");
        return false;
    }
    void ShowKXView(CNodeListItem&) override { calls.push_back("ShowKXView"); }
    void ToggleSystemVariables() override { calls.push_back("ToggleSystemVariables"); }
    std::vector<std::string> calls;
};

// Member order matters here: members are built from top to bottom and destroyed in reverse, and
// later ones hold references or pointers to earlier ones.
class DocumentCommandsTest : public quillon_test::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // Fills m_control, which starts empty and which setLevel and several tests dereference
        // without a check. The macro leaves SetUp at once if connecting fails, so the lines below
        // don't run on a half-built fixture.
        ASSERT_NO_FATAL_FAILURE(quillon_test::connectEditor(m_app, m_doc, m_frame, m_owner, m_control));
        m_doc.SetHost(&m_host);
        // Builds the tree: document, then owner, then the five items. Delete is sent to an item's
        // parent, so without these links no "owner:OnDelete" entry could appear.
        m_owner_item.m_pParent = &m_doc;
        for (auto* item : {&m_a, &m_b, &m_c, &m_d, &m_e}) item->m_pParent = &m_owner_item;
        m_frame.texts[&m_a] = "A";
        // The three presenters replace the real dialogs, which would wait for a user. Each notes
        // its name and answers Cancel, so the command ends without applying anything from the
        // dialog.
        SetOptionDialogPresenter([this](COptionDlg&) {
            m_ui.calls.push_back("Option");
            return platform::IDCANCEL;
        });
        SetSystemDialogPresenter([this](CSystemDlg&) {
            m_ui.calls.push_back("System");
            return platform::IDCANCEL;
        });
        SetPasswordDialogPresenter([this](CPasswordDlg&) {
            m_ui.calls.push_back("Password");
            return platform::IDCANCEL;
        });
    }
    void TearDown() override {
        // The presenters capture this fixture and are set through free functions, so they have to
        // be cleared before the fixture is destroyed.
        SetOptionDialogPresenter(nullptr);
        SetSystemDialogPresenter(nullptr);
        SetPasswordDialogPresenter(nullptr);
        // m_host is declared after m_doc and so is destroyed first. Detaching it here keeps the
        // document from holding a pointer to a destroyed host.
        m_doc.SetHost(nullptr);
        // Needs m_control, so it comes before the disconnect. A test that stopped early at a lower
        // level then still disconnects with full rights.
        setLevel(15);
        quillon_test::disconnectEditor(m_app, m_owner, m_control);
    }
    // Writes the level straight into the master image, with no logon. The level is a set of bits,
    // so 7 has every right of 15 except bit 8.
    void setLevel(platform::DWORD level) { m_control->GetWyrMaster()->GetImage()->accessLevel = level; }
    // The list shows `items` (null: a row without an item); `selected` by index.
    void showRows(const std::vector<RecordingItem*>& items, const std::vector<int>& selected) {
        m_frame.list.rows.clear();
        m_frame.list.columns = {{"Name", 40}};
        m_frame.list.m_pOwnerItem = &m_owner_item;
        for (RecordingItem* item : items) {
            ListRow row;
            row.item = item;
            row.texts = {item != nullptr ? item->name : std::string("-")};
            m_frame.list.rows.push_back(row);
        }
        for (int index : selected) m_frame.list.rows[static_cast<size_t>(index)].selected = true;
        m_doc.m_nFocus = kFocusList;
    }
    // Gives every box since the test began, not just the last command's. Tests therefore expect
    // growing counts, or remember the size before a command and look at what follows.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& box : m_recorder.shown()) out.push_back(box.text);
        return out;
    }

    // Many expected texts are written out in English, so the language is fixed for the life of the
    // fixture.
    quillon_test::LanguageGuard english{"en"};
    platform::MessageBoxRecorder m_recorder;
    CQuillonApp m_app;
    TextFrame m_frame;
    CQuillonDoc m_doc{m_app};
    platform::HWND m_owner = 0;
    std::unique_ptr<CServerControl> m_control;
    quillon_test::RecordingItemHost m_host;
    RecordingUi m_ui;
    std::vector<std::string> m_log;
    RecordingItem m_owner_item{"owner", m_log};
    RecordingItem m_a{"A", m_log}, m_b{"B", m_log}, m_c{"C", m_log}, m_d{"D", m_log}, m_e{"E", m_log};
    CDocumentCommands m_commands{m_app, m_doc, &m_ui};
};

// Every command at the four logon levels: a level without the command's right shows that right's
// box and nothing else happens; a level with it runs the command.
TEST_F(DocumentCommandsTest, RightsTableAtEveryLogonLevel) {
    // The three boxes for a missing right. A command that has its right may show other boxes, but
    // none of these.
    const std::string rightTexts[] = {errorBoxText(9368, {}), errorBoxText(9369, {}), errorBoxText(9370, {})};
    for (const DocumentCommandRow& row : DocumentCommandTable()) {
        // A row with right 0 needs no right, so there is no refusal to test at any level.
        if (row.right == 0) continue;
        // In bits the levels are 1111, 0111, 0011 and 0001. Against the rights 8, 4 and 2, level 7
        // lacks 8, level 3 lacks 8 and 4, and level 1 lacks all three.
        for (platform::DWORD level : {15u, 7u, 3u, 1u}) {
            // The server's database window is asked for in its own test.
            if (row.run == CommandRun::DataSampling && (level & row.right) != 0) continue;
            SCOPED_TRACE("command " + std::to_string(row.first) + " level " + std::to_string(level));
            // Each round starts from one selected row, an unmodified document and empty logs. A
            // document left modified by an earlier command would make the transfer refuse for that
            // reason instead of running.
            showRows({&m_a}, {0});
            m_doc.SetModifiedFlag(false);
            m_log.clear();
            m_ui.calls.clear();
            m_host.calls.clear();
            m_host.clipboard.clear();
            const size_t before = m_recorder.shown().size();
            setLevel(level);
            // True is expected for a refused command too: it was handled, by showing the box.
            EXPECT_TRUE(m_commands.OnCommand(row.first));
            setLevel(15);
            const std::vector<std::string> all = texts();
            const std::vector<std::string> shown(all.begin() + static_cast<long>(before), all.end());
            // A command may leave its trace in the items, in the dialogs or in the host, so all
            // three are looked at. A refused command must leave none.
            const bool ran = !m_log.empty() || !m_ui.calls.empty() || !m_host.calls.empty();
            // For example, level 3 with right 4 gives 0, so exactly one box is expected. Level 7
            // with right 4 gives 4, so the command runs.
            if ((level & row.right) == 0) {
                ASSERT_EQ(shown.size(), 1u);
                EXPECT_EQ(shown[0], errorBoxText(MissingRightText(row.right), {}));
                EXPECT_FALSE(ran);
            } else {
                for (const std::string& text : shown)
                    for (const std::string& right : rightTexts) EXPECT_NE(text, right);
                // Some commands only show a box of their own and touch nothing else, so either a
                // trace or a box counts as having run.
                EXPECT_TRUE(ran || !shown.empty());
            }
        }
    }
    // Ties each right to its text number. The loop above takes its expected number from the same
    // function the command may use, so it would not notice two swapped numbers.
    EXPECT_EQ(MissingRightText(2), 9368u);
    EXPECT_EQ(MissingRightText(4), 9369u);
    EXPECT_EQ(MissingRightText(8), 9370u);
}

TEST_F(DocumentCommandsTest, EveryMenuCommandHasOneRow) {
    const uint32_t ids[] = {57600, 57603, 57604, 57607, 32788, 32789, 32792, 32810, 32790, 32793, 32800, 33101,
                            32794, 32801, 33102, 32791, 32795, 32799, 33100, 32804, 32807, 3151,  3152,  32808,
                            33103, 33104, 32836, 32837, 32841, 32842, 31001, 31020, 32806, 32809, 32832, 32846,
                            32811, 32814, 32819, 32812, 32813, 32816, 32815, 32840, 32839, 32843, 32845, 32803,
                            32805, 32833, 32848, 32000, 57601, 57665, 57664, 57667, 59392, 59393};
    for (uint32_t id : ids) EXPECT_NE(FindDocumentCommand(id), nullptr) << id;
    // 31001 and 31020 are in the list above, while their outer neighbours 31000 and 31021 must
    // find nothing. This pins both ends of the view program range; 31005 checks a number inside
    // it.
    EXPECT_EQ(FindDocumentCommand(31021), nullptr);
    EXPECT_EQ(FindDocumentCommand(31000), nullptr);
    EXPECT_EQ(FindDocumentCommand(31005)->code, kDispatchOpenTallyScope);
    // Having a row isn't enough to be handled here: 57601 is found in the table, yet OnCommand
    // returns false, just as it does for a number with no row.
    EXPECT_FALSE(m_commands.OnCommand(57601));  // the frame's own
    EXPECT_FALSE(m_commands.OnCommand(12345));
}

TEST_F(DocumentCommandsTest, TargetsByFocusAndSelection) {
    struct Case {
        const char* what;
        uint32_t focus;
        RecordingItem* treeSelection;
        RecordingItem* clicked;
        std::vector<int> selected;  // rows A, null, B, C
        int code;
        int parameter;
        std::vector<std::string> calls;
        std::vector<std::string> hostCalls;
    };
    // Row numbers count the empty row: 0 is A, 1 has no item, 2 is B and 3 is C. Selecting {2, 3}
    // for remote logon therefore gives B (2,1) and C (2,2): the count and index follow the
    // selected targets, not the positions in the list.
    const Case cases[] = {
        {"tree selection", kFocusTree, &m_b, nullptr, {}, kDispatchEdit, 0, {"B:OnEdit"}, {}},
        {"tree without selection: the root", kFocusTree, nullptr, nullptr, {}, kDispatchDeviceMonitor, 0, {},
         {"monitor:::0:0:0"}},
        {"clicked tree item", kFocusTreeClicked, &m_b, &m_c, {}, kDispatchStatusMonitor, 0, {"C:OnStatusMonitor"}, {}},
        {"rows in order, null row skipped", kFocusList, nullptr, nullptr, {0, 1, 2}, kDispatchStatusMonitor, 0,
         {"A:OnStatusMonitor", "B:OnStatusMonitor"}, {}},
        {"register: the list's owner", kFocusList, nullptr, nullptr, {2}, kDispatchRegister, 0, {"owner:OnRegister"}, {}},
        {"first row only", kFocusList, nullptr, nullptr, {2, 3}, kDispatchRegisterProvider, 0,
         {"B:OnRegisterProvider"}, {}},
        {"provider without rows: the root", kFocusList, nullptr, nullptr, {}, kDispatchRegisterProvider, 0, {},
         {"provider"}},
        {"SRAM backup without rows: the root", kFocusList, nullptr, nullptr, {}, kDispatchSramBackup, 0, {}, {"sram"}},
        {"import without rows: nothing", kFocusList, nullptr, nullptr, {}, kDispatchImportSymbol, 0, {}, {}},
        {"node symbol without rows: nothing", kFocusList, nullptr, nullptr, {}, kDispatchRegisterNodeSymbol, 0, {}, {}},
        {"monitor without rows: the owner", kFocusList, nullptr, nullptr, {}, kDispatchDeviceMonitor, 0,
         {"owner:OnDeviceMonitor"}, {}},
        {"view program on rows", kFocusList, nullptr, nullptr, {0, 3}, kDispatchOpenTallyScope, 3,
         {"A:OnOpenTallyScope(3)", "C:OnOpenTallyScope(3)"}, {}},
        {"view program without rows: without a node", kFocusList, nullptr, nullptr, {}, kDispatchOpenTallyScope, 3, {},
         {"view:3"}},
        {"remote logon counts", kFocusList, nullptr, nullptr, {2, 3}, kDispatchRemoteLogon, 0,
         {"B:OnRemoteLogon(2,1)", "C:OnRemoteLogon(2,2)"}, {}},
        {"tree export (1, 1)", kFocusTree, &m_a, nullptr, {}, kDispatchExportSymbol, 0, {"A:OnExportSymbol(1,1)"}, {}},
        {"backup, restore on every row", kFocusList, nullptr, nullptr, {0, 2}, kDispatchDeviceRestore, 0,
         {"A:OnDeviceRestore", "B:OnDeviceRestore"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        showRows({&m_a, nullptr, &m_b, &m_c}, c.selected);
        // Has to follow showRows, which sets the focus to the list.
        m_doc.m_nFocus = c.focus;
        // Tree selection and clicked item are set for every case, null included, so nothing
        // carries over from the case before.
        m_frame.selected = c.treeSelection;
        m_doc.m_pClickedItem = c.clicked;
        m_log.clear();
        m_host.calls.clear();
        m_commands.DispatchItemCommand(c.code, c.parameter);
        // Both logs are compared in full. A case that falls back to the root thus also proves that
        // no item was called, and a case with no target proves that nothing was.
        EXPECT_EQ(m_log, c.calls);
        EXPECT_EQ(m_host.calls, c.hostCalls);
    }
    // Checked after all cases, so a path that returns early for lack of a target must also leave
    // the depth at zero.
    EXPECT_EQ(m_control->CommandDepth(), 0u);
}

TEST_F(DocumentCommandsTest, ExportOverFourRowsStopsAfterBitTwo) {
    showRows({&m_a, &m_b, &m_c, &m_d}, {0, 1, 2, 3});
    m_commands.DispatchItemCommand(kDispatchExportSymbol, 0);
    EXPECT_EQ(m_log, (std::vector<std::string>{"A:OnExportSymbol(4,1)", "B:OnExportSymbol(4,2)",
                                               "C:OnExportSymbol(4,3)", "D:OnExportSymbol(4,4)"}));
    m_log.clear();
    // C is the third of four targets: its own call is still made, D's is not, and the stop bit
    // comes back as the result.
    m_c.bits = kItemStop;
    EXPECT_EQ(m_commands.DispatchItemCommand(kDispatchExportSymbol, 0), kItemStop);
    EXPECT_EQ(m_log, (std::vector<std::string>{"A:OnExportSymbol(4,1)", "B:OnExportSymbol(4,2)",
                                               "C:OnExportSymbol(4,3)"}));
    // Codes that are not counted go on past bit 2.
    m_log.clear();
    m_commands.DispatchItemCommand(kDispatchSaveCapture, 0);
    // C still returns kItemStop here, yet D is reached as well, which makes four entries.
    EXPECT_EQ(m_log.size(), 4u);
}

TEST_F(DocumentCommandsTest, ResultBitZeroUpdatesTheViewsForTheNamedCodes) {
    m_a.bits = kItemChanged;
    m_b.bits = kItemChanged;
    struct Case {
        uint32_t focus;
        int code;
        bool updates;
    };
    // The same code can differ by focus: the transfer updates the views from the list but not from
    // the tree. Both items report a change in every case, so only focus and code decide.
    const Case cases[] = {
        {kFocusTree, kDispatchEdit, true},          {kFocusTree, kDispatchImportSymbol, true},
        {kFocusTree, kDispatchTransfer, false},     {kFocusTree, kDispatchRegisterProvider, false},
        {kFocusList, kDispatchTransfer, true},      {kFocusList, kDispatchRegisterProvider, true},
        {kFocusList, kDispatchDeviceBackup, false}, {kFocusList, kDispatchEdit, true},
    };
    for (const Case& c : cases) {
        showRows({&m_a, &m_b}, {0, 1});
        m_doc.m_nFocus = c.focus;
        // Tree and list both have a selection, so the focus alone picks the target.
        m_frame.selected = &m_a;
        m_host.updates = 0;
        m_commands.DispatchItemCommand(c.code, 0);
        // Only whether an update came is checked, not how many, since two rows may each report a
        // change.
        EXPECT_EQ(m_host.updates > 0, c.updates) << "focus " << c.focus << " code " << c.code;
    }
}

TEST_F(DocumentCommandsTest, DeleteNamesTheRowsAndCollectsTargetsFirst) {
    // Three rows: named; the parent's delete of each frees rows of the selection being walked.
    showRows({&m_a, &m_b, &m_c}, {0, 1, 2});
    // The first delete clears every selection in the list. A dispatcher that looked for the next
    // selected row only then would stop after A, so B and C in the log prove that the targets were
    // gathered beforehand.
    m_owner_item.onDelete = [this](CNpjTreeItem* child) {
        for (ListRow& row : m_frame.list.rows) row.selected = false;
        (void)child;
    };
    m_recorder.answerWith({platform::IDYES});
    EXPECT_TRUE(m_commands.OnCommand(32794));
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0], "'A'\n'B'\n'C'\nDo you wish to delete ?");
    EXPECT_EQ(m_log, (std::vector<std::string>{"owner:OnDelete(A)", "owner:OnDelete(B)", "owner:OnDelete(C)"}));
    // The hook only clears selections, so the rows themselves are removed by the command after the
    // deletes.
    EXPECT_TRUE(m_frame.list.rows.empty());
    EXPECT_TRUE(m_doc.IsModified());
    // The cases below need their selection to survive, so the hook is taken off.
    m_owner_item.onDelete = nullptr;

    // Five rows name three and "... etc."; No deletes nothing.
    showRows({&m_a, &m_b, &m_c, &m_d, &m_e}, {0, 1, 2, 3, 4});
    m_log.clear();
    m_recorder.answerWith({platform::IDNO});
    // This command asks a different question from 32794, but builds the list of names in the same
    // way.
    m_commands.OnCommand(32791);
    ASSERT_EQ(texts().size(), 2u);
    EXPECT_EQ(texts()[1], "'A'\n'B'\n'C'\n  ... etc.  will be deleted? If you delete this node, its provider "
                          "information will also be deleted.");
    EXPECT_TRUE(m_log.empty());

    // A row whose item cannot be deleted stays.
    m_b.deletable = false;
    // The five rows and their selection are still in place because the answer before was No. With
    // B refusing, four deletes follow and B's row is the one left.
    m_recorder.answerWith({platform::IDYES});
    m_commands.OnCommand(32794);
    EXPECT_EQ(m_log, (std::vector<std::string>{"owner:OnDelete(A)", "owner:OnDelete(C)", "owner:OnDelete(D)",
                                               "owner:OnDelete(E)"}));
    ASSERT_EQ(m_frame.list.rows.size(), 1u);
    EXPECT_EQ(m_frame.list.rows[0].item, &m_b);
}

TEST_F(DocumentCommandsTest, DeleteInTheTreeNeedsParentRightAndYes) {
    m_doc.m_nFocus = kFocusTree;
    m_frame.selected = &m_a;
    m_a.bits = kItemChanged;
    // The call goes to the owner, so it is the owner's bits that come back from OnDelete.
    m_owner_item.bits = kItemChanged;

    // Level 7 lacks the right 8 that Delete needs. The single box shows that the right is checked
    // before the question is asked.
    setLevel(7);
    m_commands.OnCommand(32794);
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0], errorBoxText(9370, {}));
    setLevel(15);

    m_recorder.answerWith({platform::IDYES});
    m_commands.OnCommand(32794);
    ASSERT_EQ(texts().size(), 2u);
    // In the tree the name is the frame's text for the item, without the quotes that list rows
    // get.
    EXPECT_EQ(texts()[1], "A\nDo you wish to delete ?");
    EXPECT_EQ(m_log, std::vector<std::string>{"owner:OnDelete(A)"});
    EXPECT_EQ(m_host.updates, 1);

    // The root has no parent; an item that cannot be deleted: nothing, not even the question.
    m_log.clear();
    m_frame.selected = nullptr;
    m_commands.OnCommand(32794);
    m_frame.selected = &m_b;
    m_b.deletable = false;
    m_commands.OnCommand(32794);
    // Still the two boxes from above: neither attempt asked anything.
    EXPECT_EQ(texts().size(), 2u);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(DocumentCommandsTest, DeletingTheRightClickedItemLeavesNoCommandReachingIt) {
    m_doc.m_nFocus = kFocusTreeClicked;
    m_doc.m_pClickedItem = &m_a;
    m_recorder.answerWith({platform::IDYES});
    m_commands.OnCommand(32794);
    EXPECT_EQ(m_log, std::vector<std::string>{"owner:OnDelete(A)"});
    // The clicked item has been deleted, so its pointer must be cleared. With the focus back on
    // the tree, the next command takes the tree's selection instead.
    EXPECT_EQ(m_doc.m_pClickedItem, nullptr);
    EXPECT_EQ(m_doc.m_nFocus, kFocusTree);
}

TEST_F(DocumentCommandsTest, RemoteLogoffAsksFirst) {
    showRows({&m_a, &m_b}, {0, 1});
    // Answers are used up in order: the first command gets No and calls no item, the second gets
    // Yes and reaches both.
    m_recorder.answerWith({platform::IDNO, platform::IDYES});
    m_commands.OnCommand(33104);
    EXPECT_TRUE(m_log.empty());
    m_commands.OnCommand(33104);
    ASSERT_EQ(texts().size(), 2u);
    EXPECT_EQ(texts()[1], "'A'\n'B'\nRemote logoff");
    EXPECT_EQ(m_log, (std::vector<std::string>{"A:OnRemoteLogoff", "B:OnRemoteLogoff"}));
}

TEST_F(DocumentCommandsTest, TransferWhileModifiedIsRefusedBeforeAnyNode) {
    showRows({&m_a, &m_b}, {0, 1});
    m_doc.SetModifiedFlag(true);
    // The message appears once for two selected rows, so the refusal covers the whole command and
    // not each item.
    m_commands.OnCommand(32808);
    EXPECT_EQ(texts(), std::vector<std::string>{"A network project file that is being edited cannot be transmitted. "
                                                "Please transfer after saving this file."});
    EXPECT_TRUE(m_log.empty());
    m_doc.SetModifiedFlag(false);
    m_commands.OnCommand(32808);
    EXPECT_EQ(m_log, (std::vector<std::string>{"A:OnTransfer(2,1)", "B:OnTransfer(2,2)"}));
}

TEST_F(DocumentCommandsTest, DeclarationsOfTheRowsGoToTheClipboardOnce) {
    showRows({&m_a, &m_b}, {0, 1});
    m_commands.OnCommand(32813);  // VBA read function: kind 2
    // Each item copies its own text, yet the host must receive a single entry with the parts
    // joined by a line break. Separate copies would leave only the last row on a real clipboard.
    EXPECT_EQ(m_host.clipboard, std::vector<std::string>{"A-2\r\nB-2"});
    m_host.clipboard.clear();
    m_doc.m_nFocus = kFocusTree;
    m_frame.selected = &m_b;
    m_commands.OnCommand(32819);
    EXPECT_EQ(m_host.clipboard, std::vector<std::string>{"B-0"});
}

TEST_F(DocumentCommandsTest, DeclarationFiles) {
    struct Case {
        const char* what;
        std::string bytes;
        int skip;
        std::string text;
    };
    // `skip` is the number of leading lines to drop. In the 0x1A case the first 8 bytes are kept,
    // and the marker and everything after it are dropped. A file with nothing left after skipping
    // is a success with an empty text, not a failure.
    const Case cases[] = {
        {"one line, VBA", "Attribute VB_Name = \"TolEasy\"", 1, ""},
        {"one line with its end, VBA", "Attribute VB_Name\r\n", 1, ""},
        {"first line skipped", "head\r\nDeclare A\r\nDeclare B\r\n", 1, "Declare A\r\nDeclare B\r\n"},
        {"cut at 0x1A", std::string("int a;\r\n\x1A" "garbage", 15), 0, "int a;\r\n"},
        {"nothing skipped for VC", "#pragma once\n", 0, "#pragma once\n"},
        {"empty", "", 1, ""},
    };
    for (const Case& c : cases) {
        const std::string path = (testFolder() / "decl.txt").string();
        // Binary mode keeps the line ends exactly as given. The temporary stream closes at the end
        // of the statement, so the file is complete before it is read.
        std::ofstream(path, std::ios::binary) << c.bytes;
        // A starting value that no case expects shows that an empty result is really written and
        // not just left over.
        std::string text = "unchanged";
        EXPECT_TRUE(ReadDeclarationFile(path, c.skip, text)) << c.what;
        EXPECT_EQ(text, c.text) << c.what;
    }
    std::string text;
    EXPECT_FALSE(ReadDeclarationFile((testFolder() / "missing.txt").string(), 0, text));

    // Through the commands: the files the settings name, copied whole; a missing one gives 61509.
    const tolapi::CEnvironment& environment = m_control->GetEnvironment();
    std::filesystem::create_directories(std::filesystem::path(environment.GetTolEasyTXT()).parent_path());
    // Makes sure the second command finds no file. Removing a file that doesn't exist is not an
    // error.
    std::filesystem::remove(environment.GetTolEasyH());
    std::ofstream(environment.GetTolEasyTXT(), std::ios::binary) << "Attribute VB_Name\r\n";
    m_commands.OnCommand(32811);
    // The file's only line is skipped, and the empty text is still copied, as one entry.
    EXPECT_EQ(m_host.clipboard, std::vector<std::string>{""});
    m_commands.OnCommand(32814);
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0], environment.GetTolEasyH() +
                              " Tol-SDK file is incorrect.\n Therefore, the declaration sentence cannot be sent to "
                              "the clip board.");
    // The failed command added nothing, so the clipboard keeps what the first one put there.
    EXPECT_EQ(m_host.clipboard.size(), 1u);
    std::filesystem::remove(environment.GetTolEasyTXT());
}

// The test server hosts no database engine: the request reaches it and its refusal is shown.
TEST_F(DocumentCommandsTest, DataSamplingAsksTheServerForItsDatabaseWindow) {
    EXPECT_TRUE(m_commands.OnCommand(32839));
    // The first check ties the box to its number, the second to its wording, so a changed text
    // table is noticed too.
    EXPECT_EQ(texts(), std::vector<std::string>{errorBoxText(9350, {})});
    EXPECT_EQ(texts(), std::vector<std::string>{"Unsupported Command"});
}

// New asks the server to load an empty path (the server drops its project) and marks the document
// unmodified once the request is on its way. (The test server answers an empty path with its
// file-access error; what it shows then is the load's own report.)
TEST_F(DocumentCommandsTest, NewAsksTheServerToLoadAnEmptyPath) {
    m_doc.SetModifiedFlag(false);
    m_app.m_strRequestedProject = "before";
    EXPECT_TRUE(m_commands.OnCommand(57600));
    // The load is still running when OnCommand returns, so these checks see the state between
    // request and answer.
    EXPECT_TRUE(m_control->m_bLoading);
    EXPECT_EQ(m_app.m_strRequestedProject, "");
    EXPECT_FALSE(m_doc.IsModified());
    // Messages must be processed for the answer to arrive. Waiting for it here keeps the load from
    // still being open when TearDown disconnects.
    ASSERT_TRUE(quillon_test::pumpUntil([&] { return !m_control->m_bLoading; }));
}

TEST_F(DocumentCommandsTest, HandlersOfTheirOwn) {
    m_commands.OnCommand(32845);
    m_commands.OnCommand(32803);
    m_commands.OnCommand(32805);
    m_commands.OnCommand(32833);
    m_commands.OnCommand(32848);
    m_commands.OnCommand(32840);
    const std::string folder = m_control->GetEnvironment().GetDraftwellDatabaseDir();
    // The three bars before the last "#TS" are two that end the filter and one that the recorder
    // puts between its arguments.
    EXPECT_EQ(m_ui.calls, (std::vector<std::string>{
                              "Option", "System", "Password", "ShowKXView", "ToggleSystemVariables",
                              "ChooseViewFile(" + folder + "|TallyScope file(*.#TS)|*.#TS|All files(*.*)|*.*|||#TS)"}));
    EXPECT_GE(m_host.updates, 1);
    EXPECT_EQ(m_control->CommandDepth(), 0u);
}

}  // namespace

namespace {

// The command lines as the started program splits them: every value one argument, blanks and all.
TEST(ProgramStartsTest, CommandLinesKeepEachValueWhole) {
    using quillon::LauncherCommandLine;
    struct Case {
        std::string line;
        std::vector<std::string> arguments;
    };
    const std::string folder = "/opt/my plant/";
    // The folder holds a blank, so even the program path splits if it isn't quoted. An empty print
    // path adds no argument at all, while an empty node still gives "/Node=".
    const Case cases[] = {
        {quillon::PrintCommandLine(folder, "/home/u/line 1/プラント.npj"),
         {"/opt/my plant/TolPrint.EXE", "/home/u/line 1/プラント.npj"}},
        {quillon::PrintCommandLine(folder, ""), {"/opt/my plant/TolPrint.EXE"}},
        {quillon::PortwickCommandLine(quillon::PortwickProgramPath(folder), 65535),
         {"/opt/my plant/PWKConfig.exe", "/PORT=65535"}},
        {LauncherCommandLine(folder, quillon::ViewProgramArguments("Trend view", "Line 2")),
         {"/opt/my plant/TallyScopeLuncher.EXE", "/ViewType=Trend view", "/Node=Line 2"}},
        {LauncherCommandLine(folder, quillon::ViewProgramArguments("Trend view", "")),
         {"/opt/my plant/TallyScopeLuncher.EXE", "/ViewType=Trend view", "/Node="}},
        {LauncherCommandLine(folder, quillon::kSystemTimeBarSwitch),
         {"/opt/my plant/TallyScopeLuncher.EXE", "/SystemTimeBar="}},
        // Quotes and backslashes in a value never split it or open another argument.
        {quillon::PrintCommandLine(folder, "/home/u/line \"1\" /x.npj"),
         {"/opt/my plant/TolPrint.EXE", "/home/u/line \"1\" /x.npj"}},
        {quillon::PrintCommandLine(folder, "C:\\plant\\"), {"/opt/my plant/TolPrint.EXE", "C:\\plant\\"}},
        {LauncherCommandLine(folder, quillon::ViewProgramArguments("Trend\\\" /Node=X", "a\\")),
         {"/opt/my plant/TallyScopeLuncher.EXE", "/ViewType=Trend\\\" /Node=X", "/Node=a\\"}},
    };
    // Splitting the line again checks what the program receives, not how the line is quoted. A
    // value ending in a backslash is the hard case: placed before a closing quote it would escape
    // that quote unless doubled.
    for (const Case& c : cases) EXPECT_EQ(platform::CommandLineToArgv(c.line), c.arguments) << c.line;
}

}  // namespace
