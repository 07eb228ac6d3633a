// Node slots 14 and 15: the remote logon asks the code in the Remote Connection dialog (the code
// of the first node offered to the next ones), sends it under the text window, asks again after a
// refusal and stops on Cancel; the logoff sends no code. Scripted requests, and the real pitcher
// against TOLLAN.EXE.
#include "quillon/remote_logon.h"
#include "quillon/message_boxes.h"
#include "quillon/node_item.h"
#include "quillon/node_list_item.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"
#include "quillon/strings.h"

#include "editor_connection.h"
#include "language_guard.h"
#include "recording_frame.h"
#include "server_fixture.h"

#include "tolapi/error_texts.h"

#include "platform/message_box_recorder.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>

namespace {

using namespace quillon;

// The dialog answers in order: a code typed (or kept when empty), or nullopt for Cancel.
struct ScriptedUi {
    // A Cancel entry is not taken off the queue, so it keeps cancelling until the test assigns new
    // answers.
    std::deque<std::optional<std::string>> answers;
    std::vector<std::string> offered;  // the code each dialog started with
    std::vector<std::string> labels;
    std::vector<uint32_t> texts;       // the text window's shows and closes (0)

    void install() {
        // Both callbacks hold this object's address, so they have to be taken out with
        // SetRemoteLogonUi({}) before it is destroyed.
        SetRemoteLogonUi({[this](CRemoteConnectionDlg& dialog) {
                              offered.push_back(dialog.m_strCode);
                              labels.push_back(dialog.m_strNode);
                              // A script that has run out counts as Cancel too, so a logon that
                              // asks again after a refusal cannot loop for ever.
                              if (answers.empty() || !answers.front()) return false;
                              // An empty answer leaves the offered code in the field, as a user
                              // does who just presses OK.
                              if (!answers.front()->empty()) dialog.m_strCode = *answers.front();
                              answers.pop_front();
                              // Called after the code is set, because no real button runs it here.
                              dialog.OnOK();
                              return true;
                          },
                          [this](uint32_t id) { texts.push_back(id); }});
    }
};

// Replaces both the dialog and the request, so no server is needed. The test fills ui.answers and
// results, runs a logon or logoff, and then reads sent, ui and the recorded message boxes.
class RemoteLogonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The remembered code outlives a single node, so it is cleared before and after each test;
        // otherwise the first dialog could start with a code from an earlier test instead of an
        // empty one.
        ClearRemoteCode();
        ui.install();
        SetRemoteLogonRequest([this](CNodeItem& node, const char* code) {
            // A null code marks a logoff and is written as "<logoff>", which keeps it apart from a
            // logon with an empty code.
            sent.push_back(std::to_string(node.row.IPAdr) + ":" + (code != nullptr ? code : "<logoff>"));
            // Without a scripted result a request succeeds, so a test lists just the results up to
            // its last refusal.
            if (results.empty()) return 0u;
            const uint32_t result = results.front();
            results.pop_front();
            return result;
        });
        for (int i = 0; i < 3; ++i) {
            nodes[i].row.My = "PRESS" + std::to_string(i + 1);
            // The addresses differ by one, so an entry in sent shows which node the request was
            // for.
            nodes[i].row.IPAdr = 0x0A010001 + i;
        }
    }
    void TearDown() override {
        // The installed callbacks point into this fixture and must be gone before its members are
        // destroyed.
        SetRemoteLogonUi({});
        SetRemoteLogonRequest(nullptr);
        ClearRemoteCode();
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& box : recorder.shown()) out.push_back(box.text);
        return out;
    }

    // The expected texts are English literals, so the language is fixed for the test.
    quillon_test::LanguageGuard english{"en"};
    platform::MessageBoxRecorder recorder;
    ScriptedUi ui;
    std::deque<uint32_t> results;
    std::vector<std::string> sent;
    CNodeItem nodes[3];
};

TEST_F(RemoteLogonTest, OneCodeForThreeNodes) {
    // The first dialog gets a typed code; the two empty answers keep whatever is offered, which
    // must then be CODE7.
    ui.answers = {std::string("CODE7"), std::string(), std::string()};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(nodes[i].OnRemoteLogon(3, i + 1), 0u);
    EXPECT_EQ(ui.offered, (std::vector<std::string>{"", "CODE7", "CODE7"}));
    EXPECT_EQ(ui.labels[1], nodes[1].GetLabel());
    EXPECT_EQ(sent, (std::vector<std::string>{std::to_string(0x0A010001) + ":CODE7", std::to_string(0x0A010002) + ":CODE7",
                                              std::to_string(0x0A010003) + ":CODE7"}));
    // Each request shows the text window and closes it again with 0, so three logons give three
    // pairs.
    EXPECT_EQ(ui.texts, (std::vector<uint32_t>{kStringRemoteLogonRunning, 0, kStringRemoteLogonRunning, 0,
                                               kStringRemoteLogonRunning, 0}));
    EXPECT_EQ(texts(), std::vector<std::string>(3, "Remote Log On Completed"));
}

TEST_F(RemoteLogonTest, ARefusedCodeIsAskedAgainUntilCancel) {
    // Two refusals go with three answers: WRONG and WRONG2 are sent and refused, then the third
    // dialog is cancelled.
    results = {9406, 9406};
    ui.answers = {std::string("WRONG"), std::string("WRONG2"), std::nullopt};
    EXPECT_EQ(nodes[0].OnRemoteLogon(1, 1), kRemoteLogonCancelled);
    // After a refusal the dialog offers the code typed last.
    EXPECT_EQ(ui.offered, (std::vector<std::string>{"", "WRONG", "WRONG2"}));
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(texts(), std::vector<std::string>(2, errorBoxText(9406, {})));

    results = {9406};
    // Replaces the whole queue, including the Cancel entry still standing at its front.
    ui.answers = {std::string("BAD"), std::string("GOOD")};
    sent.clear();
    EXPECT_EQ(nodes[0].OnRemoteLogon(1, 1), 0u);
    EXPECT_EQ(sent.back(), std::to_string(0x0A010001) + ":GOOD");
    // The recorder still holds the two boxes of the first round, hence the look at the last one.
    EXPECT_EQ(texts().back(), "Remote Log On Completed");
}

TEST_F(RemoteLogonTest, CancelSendsNothingAndLogoffSendsNoCode) {
    ui.answers = {std::nullopt};
    EXPECT_EQ(nodes[0].OnRemoteLogon(2, 1), kRemoteLogonCancelled);
    EXPECT_TRUE(sent.empty());
    // The text window belongs to the request and not to the dialog, so a cancelled dialog never
    // shows it.
    EXPECT_TRUE(ui.texts.empty());

    EXPECT_EQ(nodes[1].OnRemoteLogoff(), 0u);
    EXPECT_EQ(sent, std::vector<std::string>{std::to_string(0x0A010002) + ":<logoff>"});
    EXPECT_EQ(ui.texts, (std::vector<uint32_t>{kStringRemoteLogoffRunning, 0}));
    results = {9506};
    // The single result is used up by the first request; a repeated one would find the queue empty
    // and return 0. So 9506 is the first answer, handed back without another try.
    EXPECT_EQ(nodes[1].OnRemoteLogoff(), 9506u);
    EXPECT_EQ(texts().back(), errorBoxText(9506, {}));
}

// The dialog is still scripted, but no request callback is installed, so the codes travel through
// the connected editor to the server.
class RemoteLogonServerTest : public quillon_test::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // Stops SetUp if connecting fails, since the lines below need a working m_control.
        ASSERT_NO_FATAL_FAILURE(quillon_test::connectEditor(m_app, m_doc, m_frame, m_owner, m_control));
        const std::string path = (testFolder() / "logon.npj").string();
        quillon_test::writeProject(path, {{"PRESS1", 0x0A010001, 16}}, 0);
        ASSERT_TRUE(m_app.OpenDocumentFile(path));
        // Loading finishes through messages, so they are pumped until the flag falls; the tests
        // look up nodes right afterwards.
        ASSERT_TRUE(quillon_test::pumpUntil([&] { return !m_control->m_bLoading; }));
        ClearRemoteCode();
        m_ui.install();
    }
    void TearDown() override {
        SetRemoteLogonUi({});
        ClearRemoteCode();
        // The server's level follows a logoff: give the other tests the full level back.
        m_control->GetWyrMaster()->GetImage()->accessLevel = 15;
        // Comes last because restoring the access level still goes through m_control.
        quillon_test::disconnectEditor(m_app, m_owner, m_control);
    }
    // The cast is to a reference, so a piece of another type throws instead of giving a null
    // pointer.
    CNodeListItem& nodes() { return dynamic_cast<CNodeListItem&>(m_doc.Piece(ProjectPieceKind::NodeList)); }

    quillon_test::LanguageGuard english{"en"};
    platform::MessageBoxRecorder m_recorder;
    CQuillonApp m_app;
    quillon_test::RecordingFrame m_frame;
    CQuillonDoc m_doc{m_app};
    platform::HWND m_owner = 0;
    std::unique_ptr<CServerControl> m_control;
    ScriptedUi m_ui;
};

TEST_F(RemoteLogonServerTest, AnUnknownCodeIsRefusedByTheServerAndLogoffIsAnswered) {
    CNodeItem* node = nodes().FindByName("PRESS1");
    ASSERT_NE(node, nullptr);
    // The unknown code is sent once; the Cancel entry then ends the second dialog, which the
    // refusal brings up.
    m_ui.answers = {std::string("NOSUCH"), std::nullopt};
    EXPECT_EQ(node->OnRemoteLogon(1, 1), kRemoteLogonCancelled);
    ASSERT_EQ(m_recorder.shown().size(), 1u);
    EXPECT_EQ(m_recorder.shown()[0].text, errorBoxText(9406, {}));
    EXPECT_EQ(m_ui.offered, (std::vector<std::string>{"", "NOSUCH"}));

    EXPECT_EQ(node->OnRemoteLogoff(), 0u);
    // Still the one box of the refusal: a successful logoff adds none.
    EXPECT_EQ(m_recorder.shown().size(), 1u);
    EXPECT_EQ(m_ui.texts.back(), 0u);
}

}  // namespace
