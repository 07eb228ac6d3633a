// The Search Active Node dialog: a scripted search (answers handed to the dialog as the pitcher
// would) over the editor connected to the test server, which holds the project's node table and the
// access level; and the real pitcher against TOLLAN.EXE and the node program.
#include "quillon/search_nodes_dialog.h"
#include "quillon/node_list_item.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"
#include "quillon/strings.h"
#include "quillon/transfer_dialog.h"

#include "editor_connection.h"
#include "language_guard.h"
#include "recording_frame.h"
#include "server_fixture.h"

#include "tolapi/error_texts.h"
#include "tolapi/master_image.h"
#include "tolapi/published_tables.h"

#include "platform/message_box.h"
#include "platform/message_box_recorder.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <optional>

namespace {

using namespace quillon;

// The requests as a script: what was sent, and what each send returns.
struct ScriptedRequests : SearchRequests {
    // Kept outside the requests object because the dialog owns that object and drops it when the
    // search ends, while the test still reads the counts afterwards.
    struct Log {
        int finds = 0;
        std::vector<platform::DWORD> asked;
        // These are the return values of the three requests; 0 means sent, another value is the
        // error code the dialog has to handle.
        int initResult = 0;
        int findResult = 0;
        int propertyResult = 0;
    };
    // Holds a reference, so the log must live longer than the dialog that owns this object.
    explicit ScriptedRequests(Log& log) : log(log) {}
    int InitBall() override { return log.initResult; }
    int FindNodeDirect(int) override {
        // Counted before the result is returned, so a failed send shows up in the count as well.
        ++log.finds;
        return log.findResult;
    }
    int GetNodePropertyDirect(platform::DWORD ip, int, platform::DWORD) override {
        log.asked.push_back(ip);
        return log.propertyResult;
    }
    Log& log;
};

// A search answer: head (value, count) and 12-byte entries (state, 0, address).
struct Found {
    // An entry counts as a node when state is 1 and the address is not 0.
    platform::DWORD state;
    platform::DWORD ip;
};
// Builds the block as bytes. A claimed count can differ from the entries really present, which
// lets a test check that the reader goes by the block's size.
std::vector<platform::BYTE> searchAnswer(const std::vector<Found>& entries,
                                         std::optional<platform::DWORD> claimed = std::nullopt) {
    // Two entries give 8 + 24 = 32 bytes. The vector starts as zeros, so the head's first value
    // and the middle word of each entry stay 0.
    std::vector<platform::BYTE> block(8 + 12 * entries.size());
    const platform::DWORD count = claimed.value_or(static_cast<platform::DWORD>(entries.size()));
    std::memcpy(block.data() + 4, &count, 4);
    for (size_t i = 0; i < entries.size(); ++i) {
        // For the second entry the state lands at byte 20 and the address at byte 28.
        std::memcpy(block.data() + 8 + 12 * i, &entries[i].state, 4);
        std::memcpy(block.data() + 8 + 12 * i + 8, &entries[i].ip, 4);
    }
    return block;
}

// A node's property answer: its record from byte 76.
struct Property {
    // The node's own answer code. It comes first so that a braced initializer with just a number
    // builds a failing answer.
    platform::DWORD code = 0;
    std::string name;
    platform::DWORD type = 16;
    platform::DWORD mask = 0xFFFF0000;
    platform::BYTE beep = 1;
    platform::BYTE display = 1;
};
// Packs a property into the response layout which the dialog reads. The fields not set here stay
// zero.
tolapi::CGetNodePropertyResponse propertyAnswer(platform::DWORD ip, const Property& property) {
    tolapi::CGetNodePropertyResponse response{};
    tolapi::CNodeProperty record{};
    record.Size = tolapi::kNodePropertyShortSize;
    record.IPAdr = ip;
    record.SubnetMask = property.mask;
    record.PLCType = property.type;
    record.ReadAccess = 3;
    record.Participation = 1;
    record.ErrorBeep = property.beep;
    record.ErrorDisp = property.display;
    // Copies at most the size of the field. A shorter name is ended by the zeros already there,
    // while one that fills the field has no terminator, a case the long-name test needs.
    std::memcpy(record.NodeName, property.name.data(), std::min(property.name.size(), sizeof record.NodeName));
    // Only the short form of the record is copied, matching the size written into it.
    std::memcpy(response.Block + kFoundNodeRecordOffset, &record, tolapi::kNodePropertyShortSize);
    return response;
}

// Connects the editor to the test server for the node table and access level, while the search
// itself is scripted. A test opens a project, makes a dialog, hands it the search answer and calls
// drain to run the remaining steps.
class SearchNodesTest : public quillon_test::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(quillon_test::connectEditor(m_app, m_doc, m_frame, m_owner, m_control));
    }
    void TearDown() override {
        // The level lies in the image held by the server connection and one test lowers it, so it
        // is put back while m_control still exists.
        m_control->GetWyrMaster()->GetImage()->accessLevel = 15;
        quillon_test::disconnectEditor(m_app, m_owner, m_control);
    }
    void open(const std::vector<quillon_test::TestNode>& rows) {
        const std::string path = (testFolder() / "search.npj").string();
        quillon_test::writeProject(path, rows, 0);
        ASSERT_TRUE(m_app.OpenDocumentFile(path));
        // The nodes are usable once loading is over, so messages are pumped until the flag falls.
        ASSERT_TRUE(quillon_test::pumpUntil([&] { return !m_control->m_bLoading; }));
        // Starts from an unmodified document, so that a later IsModified shows a change made by
        // the test's own action.
        m_doc.SetModifiedFlag(false);
    }
    CNodeListItem& nodes() { return dynamic_cast<CNodeListItem&>(m_doc.Piece(ProjectPieceKind::NodeList)); }

    // A dialog over the script, its posts kept in a queue.
    std::unique_ptr<CSearchNodesDlg> makeDialog() {
        auto dialog = std::make_unique<CSearchNodesDlg>(nodes(), std::make_unique<ScriptedRequests>(m_log));
        // Messages wait in the queue instead of running at once, so a test can look at the dialog
        // between two steps.
        dialog->postToSelf = [this](platform::UINT message) { m_posted.push_back(message); };
        dialog->endDialog = [this](int result) { m_ended.push_back(result); };
        return dialog;
    }
    // Runs the posted messages; each property request is answered from `answers` (a node without
    // an entry gets 9790 without a record) unless `answerRequests` is false.
    void drain(CSearchNodesDlg& dialog, const std::map<platform::DWORD, Property>& answers,
               bool answerRequests = true) {
        // Starts at the requests already sent, so only those made during this call are answered.
        size_t answered = m_log.asked.size();
        // An answer may post the next step, so the loop runs until neither messages nor requests
        // are left.
        while (!m_posted.empty()) {
            const platform::UINT message = m_posted.front();
            m_posted.pop_front();
            dialog.OnMessage(message);
            // Leaves the requests open, for tests that cancel or give the answer themselves.
            if (!answerRequests) continue;
            while (answered < m_log.asked.size()) {
                const platform::DWORD ip = m_log.asked[answered++];
                const auto it = answers.find(ip);
                const Property property = it != answers.end() ? it->second : Property{kNodeRemoteAccessError};
                const auto response = propertyAnswer(ip, property);
                // The first argument is the result of the transfer and the second the node's own
                // code. The block goes along even with a failing code; the dialog must then go by
                // the code, as the silent node's type 255 in ResultRowsNamesAndTypes shows.
                dialog.OnNodeProperty(0, property.code, &response);
            }
        }
    }
    // Picks one column of the result list: 0 status, 1 address, 2 name, any other number the type.
    std::vector<std::string> column(const CSearchNodesDlg& dialog, int which) const {
        std::vector<std::string> out;
        for (const auto& row : dialog.rows)
            out.push_back(which == 0 ? row.status : which == 1 ? row.ip : which == 2 ? row.name : row.type);
        return out;
    }
    std::vector<std::string> shownTexts() const {
        std::vector<std::string> out;
        const auto shown = m_recorder.shown();
        // Skips the boxes before m_mark, so a test can check the boxes of one step alone.
        for (size_t i = m_mark; i < shown.size(); ++i) out.push_back(shown[i].text);
        return out;
    }
    std::string typeComment(platform::DWORD type) {
        return nodes().ControllerTypes()->GetPLCComment(static_cast<platform::WORD>(type));
    }

    quillon_test::LanguageGuard english{"en"};
    platform::MessageBoxRecorder m_recorder;
    CQuillonApp m_app;
    quillon_test::RecordingFrame m_frame;
    CQuillonDoc m_doc{m_app};
    platform::HWND m_owner = 0;
    std::unique_ptr<CServerControl> m_control;
    ScriptedRequests::Log m_log;
    std::deque<platform::UINT> m_posted;
    std::vector<int> m_ended;
    size_t m_mark = 0;  // boxes shown before it are not counted
};

constexpr platform::DWORD kPress1 = 0x0A010001;

TEST_F(SearchNodesTest, ASearchWithoutNodesShowsTheEmptyResultAtOnce) {
    ASSERT_NO_FATAL_FAILURE(open({{"PRESS1", kPress1, 16}}));
    auto dialog = makeDialog();
    dialog->OnInitDialog();
    EXPECT_EQ(m_log.finds, 1);
    EXPECT_TRUE(dialog->TimerRunning());
    // Entries that did not answer or carry no address are no nodes.
    const auto block = searchAnswer({{0, 0x0A010005}, {1, 0}});
    dialog->OnFoundNodes(0, 0, 0, block.data(), block.size());
    // With no node to ask, the search goes straight to its end message and no property request is
    // sent.
    EXPECT_EQ(m_posted, std::deque<platform::UINT>{WM_NODECOMM_DONE});
    drain(*dialog, {});
    EXPECT_TRUE(m_log.asked.empty());
    EXPECT_TRUE(dialog->rows.empty());
    EXPECT_EQ(dialog->m_nState, CSearchNodesDlg::kFinished);
    EXPECT_TRUE(dialog->entryEnabled);
    EXPECT_FALSE(dialog->TimerRunning());
    EXPECT_EQ(dialog->statusText, "Please choose the new entry node.");
    ASSERT_EQ(shownTexts().size(), 1u);
    EXPECT_TRUE(shownTexts()[0].starts_with(
        "Search Complete.\nNumber of Node(s): 0,  Number of non-Entry Node(s): 0\n"));
    // A finished search leaves the dialog open, because the user still has to choose the nodes to
    // enter.
    EXPECT_TRUE(m_ended.empty());
    // The search is over: the pitcher and the command bracket are gone; Cancel now closes.
    EXPECT_FALSE(dialog->HasPitcher());
    // The bracket is released when the search ends, although the dialog object still exists.
    EXPECT_EQ(m_control->CommandDepth(), 0u);
    dialog->OnCancel();
    EXPECT_EQ(m_ended, std::vector<int>{platform::IDCANCEL});
}

TEST_F(SearchNodesTest, ResultRowsNamesAndTypes) {
    // The server knows "__KX2" (a project node the search does not find).
    ASSERT_NO_FATAL_FAILURE(open({{"PRESS1", kPress1, 16}, {"__KX2", 0x0A0109F0, 16}}));
    auto dialog = makeDialog();
    EXPECT_EQ(m_control->CommandDepth(), 1u);  // a reload by another client waits for the search
    dialog->OnInitDialog();
    const auto block = searchAnswer({{1, kPress1}, {1, 0x0A010032}, {1, 0x0A010033}, {1, 0x0A010034}, {1, 0x0A010035}});
    dialog->OnFoundNodes(0, 0, 0, block.data(), block.size());
    // The progress range is the number of nodes found, as each of them gets one property request.
    EXPECT_EQ(dialog->progressHigh, 5);
    // The search answer alone sets the active mark: PRESS1 was found, while __KX2 is in the
    // project but did not answer.
    EXPECT_EQ(nodes().FindByIP(kPress1)->active, 1);
    EXPECT_EQ(nodes().FindByName("__KX2")->active, 0);
    drain(*dialog, {{kPress1, {0, "PRESS1"}},
                    {0x0A010032, {0, ""}},
                    {0x0A010033, {0, ""}},
                    {0x0A010035, {0, "1BAD"}}});  // .34 does not answer: 9790
    EXPECT_EQ(m_log.asked, (std::vector<platform::DWORD>{kPress1, 0x0A010032, 0x0A010033, 0x0A010034, 0x0A010035}));
    // Non-entry rows first, in search order, then the project's; generated names skip __KX2 and
    // replace a name the editor would refuse.
    EXPECT_EQ(column(*dialog, 0), (std::vector<std::string>{"Non-Entry", "Non-Entry", "Non-Entry", "Non-Entry", "Entry"}));
    EXPECT_EQ(column(*dialog, 1),
              (std::vector<std::string>{"10.1.0.50", "10.1.0.51", "10.1.0.52", "10.1.0.53", "10.1.0.1"}));
    // The first unnamed node gets __KX1. The second skips __KX2, which the project has, and gets
    // __KX3. The silent node becomes __KX4, and 1BAD, which starts with a digit, is replaced by
    // __KX5.
    EXPECT_EQ(column(*dialog, 2), (std::vector<std::string>{"__KX1", "__KX3", "__KX4", "__KX5", "PRESS1"}));
    // A node that did not answer shows the text of its error code where the others show their
    // type.
    const std::string remoteError = tolapi::LoadErrorMessage(kNodeRemoteAccessError);
    EXPECT_TRUE(remoteError.starts_with("Remote Access Error(connection error)"));
    EXPECT_EQ(column(*dialog, 3),
              (std::vector<std::string>{typeComment(16), typeComment(16), remoteError, typeComment(16), typeComment(16)}));
    // Guards the comparison above, which two empty comments would pass as well.
    EXPECT_FALSE(typeComment(16).empty());
    std::vector<uint32_t> items;
    for (const auto& row : dialog->rows) items.push_back(row.item);
    // Each row keeps its place in the search answer, counted from 1. PRESS1 was found first and
    // has item 1, although it is listed last; item 4 belongs to m_records[3].
    EXPECT_EQ(items, (std::vector<uint32_t>{2, 3, 4, 5, 1}));
    // The silent node: type 255, no mask, its code kept.
    const SFoundNode& silent = dialog->m_records[3];
    EXPECT_EQ(silent.PLCType, kNoControllerType);
    EXPECT_EQ(silent.SubnetMask, 0u);
    EXPECT_EQ(silent.nCode, kNodeRemoteAccessError);
    const SFoundNode& named = dialog->m_records[1];
    EXPECT_EQ(named.SubnetMask, 0xFFFF0000u);
    EXPECT_EQ(named.ReadAccess, 3);
    // The same bits read as -1 in a node's row, where the field is signed.
    EXPECT_EQ(named.SeparateLimit, 0xFFFFFFFFu);
    // The project already has nodes, so the error signalling comes from its default node and not
    // from the answer.
    EXPECT_EQ(named.ErrorBeep, nodes().DefaultNode().row.ErrorBeep);
    EXPECT_EQ(shownTexts().size(), 1u);
    // Five nodes were found and PRESS1 is the only one of them in the project, which leaves four
    // non-entry nodes.
    EXPECT_NE(shownTexts()[0].find("Number of Node(s): 5,  Number of non-Entry Node(s): 4"), std::string::npos);
}

TEST_F(SearchNodesTest, TheCountIsBoundByTheBlockAndLongNamesAreCut) {
    ASSERT_NO_FATAL_FAILURE(open({}));
    auto dialog = makeDialog();
    dialog->OnInitDialog();
    // The answer claims 1000 entries; only the two inside the block are read.
    const auto block = searchAnswer({{1, 0x0A010040}, {1, 0x0A010041}}, 1000);
    dialog->OnFoundNodes(0, 0, 0, block.data(), block.size());
    // The block has 32 bytes; without the 8 of the head there is room for two entries of 12.
    EXPECT_EQ(dialog->m_nFound, 2u);
    // A 32-byte name without its terminator keeps 31 bytes; an empty project's default node takes
    // the first node's error signalling.
    drain(*dialog, {{0x0A010040, {0, std::string(32, 'N'), 16, 0, 0, 1}}, {0x0A010041, {0, "PANEL2", 16, 0, 0, 1}}});
    ASSERT_EQ(dialog->rows.size(), 2u);
    EXPECT_EQ(dialog->rows[0].name, std::string(31, 'N'));
    EXPECT_EQ(dialog->rows[1].name, "PANEL2");
    // The first answer carries beep 0 and display 1, and the default node must now have the same
    // values.
    EXPECT_EQ(nodes().DefaultNode().row.ErrorBeep, 0);
    EXPECT_EQ(nodes().DefaultNode().row.ErrorDisp, 1);
    EXPECT_EQ(dialog->m_records[1].ErrorBeep, 0);
}

TEST_F(SearchNodesTest, CancelEndsTheDialogAtTheNextAnswer) {
    ASSERT_NO_FATAL_FAILURE(open({}));
    auto dialog = makeDialog();
    dialog->OnInitDialog();
    const auto block = searchAnswer({{1, 0x0A010040}, {1, 0x0A010041}});
    dialog->OnFoundNodes(0, 0, 0, block.data(), block.size());
    drain(*dialog, {}, false);  // the first property request is out
    ASSERT_EQ(m_log.asked.size(), 1u);
    // A request is still out, so Cancel just marks the search as stopping; the dialog may not end
    // before the answer has come in.
    dialog->OnCancel();
    EXPECT_EQ(dialog->statusText, "Now aborting ... Please wait.");
    EXPECT_FALSE(dialog->cancelEnabled);
    EXPECT_TRUE(m_ended.empty());
    dialog->OnCancel();  // a second Cancel while stopping does nothing
    EXPECT_TRUE(m_ended.empty());
    const auto response = propertyAnswer(0x0A010040, {0, "PANEL1"});
    dialog->OnNodeProperty(0, 0, &response);
    EXPECT_EQ(m_ended, std::vector<int>{platform::IDCANCEL});
    // The second node is never asked: the late answer ends the dialog instead of starting the next
    // step.
    EXPECT_EQ(m_log.asked.size(), 1u);
    // A search stopped by the user ends without a message, unlike one that fails.
    EXPECT_TRUE(shownTexts().empty());
}

TEST_F(SearchNodesTest, FailuresEndTheSearchWithTheCodesText) {
    ASSERT_NO_FATAL_FAILURE(open({}));
    struct Case {
        const char* name;
        // Sets the return values before the dialog exists, since OnInitDialog already sends the
        // search.
        std::function<void(ScriptedRequests::Log&)> script;
        // Brings the dialog to the point of failure once the search has been started.
        std::function<void(CSearchNodesDlg&)> answer;
        platform::DWORD code;
    };
    const auto block = searchAnswer({{1, 0x0A010040}});
    const std::vector<Case> cases = {
        {"search not sent", [](auto& log) { log.findResult = 9368; }, [](auto&) {}, 9368},
        {"search answered with a code", [](auto&) {},
         [&](auto& d) { d.OnFoundNodes(0, 9513, 0, block.data(), block.size()); }, 9513},
        {"property not sent", [](auto& log) { log.propertyResult = 9366; },
         [&](auto& d) { d.OnFoundNodes(0, 0, 0, block.data(), block.size()); }, 9366},
        {"property ball failure", [](auto&) {},
         [&](auto& d) {
             d.OnFoundNodes(0, 0, 0, block.data(), block.size());
             // Runs the step that sends the first property request, so that the next line can
             // answer it with a failed transfer and no block.
             d.OnMessage(WM_NODECOMM_NEXT);
             d.OnNodeProperty(9332, 0, nullptr);
         },
         9332},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_log = {};
        m_posted.clear();
        m_ended.clear();
        m_mark = m_recorder.shown().size();
        c.script(m_log);
        auto dialog = makeDialog();
        dialog->OnInitDialog();
        c.answer(*dialog);
        // Delivers what is still queued. Messages left over after the failure must not bring a
        // second box or end the dialog twice, which the checks below would show.
        drain(*dialog, {}, false);
        ASSERT_EQ(shownTexts().size(), 1u);
        EXPECT_EQ(shownTexts()[0], "Communication Error: " + tolapi::LoadErrorMessage(c.code) + "\nSearch will be aborted.");
        EXPECT_EQ(m_ended, std::vector<int>{platform::IDCANCEL});
        EXPECT_TRUE(dialog->rows.empty());
    }
}

TEST_F(SearchNodesTest, EntryAddsOnlyNewNodesWithTheAdministratorRight) {
    ASSERT_NO_FATAL_FAILURE(open({{"PRESS1", kPress1, 16}, {"PANEL9", 0x0A0109F0, 16}}));
    auto dialog = makeDialog();
    dialog->OnInitDialog();
    const auto block = searchAnswer({{1, kPress1}, {1, 0x0A010040}, {1, 0x0A010041}});
    dialog->OnFoundNodes(0, 0, 0, block.data(), block.size());
    // .41 calls itself PANEL9, which the project has at another address.
    drain(*dialog, {{kPress1, {0, "PRESS1"}}, {0x0A010040, {0, "PANEL4", 16, 0xFFFFFF00}}, {0x0A010041, {0, "PANEL9"}}});
    ASSERT_EQ(column(*dialog, 2), (std::vector<std::string>{"PANEL4", "PANEL9", "PRESS1"}));
    // Selects all rows, among them PRESS1, which is in the project already.
    dialog->selectedRows = {0, 1, 2};
    m_mark = m_recorder.shown().size();

    // Level 7 is too low for entering nodes. The attempt must change nothing and leave the dialog
    // open, so it can be repeated after the level is raised to 15.
    m_control->GetWyrMaster()->GetImage()->accessLevel = 7;
    EXPECT_FALSE(dialog->OnEntry());
    EXPECT_EQ(shownTexts(), std::vector<std::string>{
                               "Cannot execute because current mode is not administrator mode.\nPlease log on again."});
    EXPECT_TRUE(m_ended.empty());
    EXPECT_EQ(nodes().Nodes().size(), 2u);

    m_control->GetWyrMaster()->GetImage()->accessLevel = 15;
    m_mark = m_recorder.shown().size();
    EXPECT_TRUE(dialog->OnEntry());
    // PANEL9 alone is reported. PRESS1 is passed over without a message, and PANEL4 is added in
    // spite of the name clash.
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"The PANEL9 is already registered."});
    EXPECT_EQ(m_ended, std::vector<int>{platform::IDOK});
    // The two nodes of the project plus PANEL4.
    ASSERT_EQ(nodes().Nodes().size(), 3u);
    CNodeItem* added = nodes().FindByName("PANEL4");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->row.IPAdr, 0x0A010040);
    EXPECT_EQ(static_cast<uint32_t>(added->row.SubnetMask), 0xFFFFFF00u);
    // The record's 0xFFFFFFFF arrives here as -1, because the row's field is signed.
    EXPECT_EQ(added->row.SeparateLimit, -1);
    EXPECT_EQ(added->active, 1);
    EXPECT_TRUE(m_doc.IsModified());
    // The server's node table has it too.
    platform::DWORD ip = 0, type = 0;
    // Asks the server by name, which shows that the new node reached its table and not just the
    // document.
    EXPECT_EQ(m_control->GetIPAdr("PANEL4", &ip, &type), 0);
    EXPECT_EQ(ip, 0x0A010040u);
    // The project's own PANEL9 keeps its address; the found node of that name does not overwrite
    // it.
    EXPECT_EQ(nodes().FindByName("PANEL9")->row.IPAdr, 0x0A0109F0);
}

TEST_F(SearchNodesTest, PrepareSearch) {
    ASSERT_NO_FATAL_FAILURE(open({}));
    struct Case {
        int init, find;
        int result;
        size_t boxes;
    };
    // In the first case InitBall succeeds and no search is sent. In the second it fails with 9332,
    // a search is sent and succeeds, so the result is 0 without a box. In the third the search
    // fails as well, and its code 9368 is returned and shown in one box.
    for (const Case& c : {Case{0, 0, 0, 0}, Case{9332, 0, 0, 0}, Case{9332, 9368, 9368, 1}}) {
        m_log = {};
        m_log.initResult = c.init;
        m_log.findResult = c.find;
        m_mark = m_recorder.shown().size();
        auto dialog = makeDialog();
        // OnInitDialog is not called here, so the search counted below can come from PrepareSearch
        // alone.
        EXPECT_EQ(dialog->PrepareSearch(), c.result);
        EXPECT_EQ(shownTexts().size(), c.boxes);
        EXPECT_EQ(m_log.finds, c.init != 0 ? 1 : 0);
    }
}

TEST_F(SearchNodesTest, SearchAndEntryThroughTheServer) {
    ASSERT_NO_FATAL_FAILURE(open({{"PRESS1", kPress1, 16}}));
    int shown = 0;
    // Takes the place of the modal dialog: the callback drives the dialog to its end and returns
    // the result.
    SetSearchNodesPresenter([&](CSearchNodesDlg& dialog) {
        ++shown;
        std::deque<platform::UINT> posted;
        dialog.postToSelf = [&](platform::UINT message) { posted.push_back(message); };
        dialog.OnInitDialog();
        // The answers arrive through pumped messages, and the dialog's own posts are run on each
        // pass. The wait also ends when the dialog closes early, so a failure is seen at once
        // instead of after the full waiting time.
        const bool finished = quillon_test::pumpUntil([&] {
            while (!posted.empty()) {
                const platform::UINT message = posted.front();
                posted.pop_front();
                dialog.OnMessage(message);
            }
            return dialog.m_nState == CSearchNodesDlg::kFinished || dialog.endResult != 0;
        });
        EXPECT_TRUE(finished);
        // Still 0: the search ran to its end without closing the dialog.
        EXPECT_EQ(dialog.endResult, 0);
        std::vector<std::string> names;
        for (size_t i = 0; i < dialog.rows.size(); ++i) {
            names.push_back(dialog.rows[i].status + " " + dialog.rows[i].name + " " + dialog.rows[i].ip);
            // Selects the row by name, because its position depends on the order in which the
            // nodes were found.
            if (dialog.rows[i].name == "PROT3") dialog.selectedRows.push_back(static_cast<int>(i));
        }
        EXPECT_EQ(names, (std::vector<std::string>{"Non-Entry PC9 10.1.0.9", "Non-Entry PROT3 10.1.0.3",
                                                   "Entry PRESS1 10.1.0.1"}));
        dialog.OnEntry();
        return dialog.endResult;
    });
    EXPECT_EQ(RunSearchActiveNode(nodes()), platform::IDOK);
    // The presenter refers to local variables of this test, so it is removed before they go out of
    // scope.
    SetSearchNodesPresenter(nullptr);
    // Makes sure that the presenter ran; otherwise the checks inside it would have been skipped
    // unnoticed.
    EXPECT_EQ(shown, 1);
    CNodeItem* added = nodes().FindByName("PROT3");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->row.IPAdr, 0x0A010003);
    // Compares the low byte alone, so bits above it in the type do not matter here.
    EXPECT_EQ(added->row.PLCType & 0xFF, 16);
    EXPECT_EQ(nodes().FindByIP(kPress1)->active, 1);
    // The command bracket opened for the search must be closed again once the dialog is gone.
    EXPECT_EQ(m_control->CommandDepth(), 0u);

    // A node the plant does not have answers its property request with 9790.
    EXPECT_EQ(CheckNodeThroughServer(*m_control, 0x0A0100FE), kNodeRemoteAccessError);
}

}  // namespace
