// Remote Connection's code kept for a selection, the Ethernet Card rows and choice, and KX View
// against the server's node table.
#include "quillon/node_settings_dialogs.h"

#include "quillon/node_list_item.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"
#include "quillon/strings.h"

#include "editor_connection.h"
#include "language_guard.h"
#include "recording_frame.h"
#include "server_fixture.h"
#include "tolnet_double.h"

#include "tolapi/master_image.h"

#include "platform/message_box_recorder.h"
#include "platform/window.h"

#include <gtest/gtest.h>

namespace {

using namespace quillon;

// The code is kept outside the dialogs: OnOK stores it, a dialog with index 2 or 3 starts from it,
// and a dialog with index 1 starts empty.
TEST(RemoteConnectionTest, OneCodeServesTheWholeSelection) {
    // The stored code outlasts each dialog, so it is cleared on entry to keep a value from
    // elsewhere in the process out of this test.
    ClearRemoteCode();
    CRemoteConnectionDlg first(3, 1);
    EXPECT_TRUE(first.m_strCode.empty());
    first.m_strCode = "AB12";
    first.OnOK();
    for (int index : {2, 3}) {
        CRemoteConnectionDlg next(3, index);
        EXPECT_EQ(next.m_strCode, "AB12");
        next.OnOK();
    }
    CRemoteConnectionDlg newSelection(2, 1);
    EXPECT_TRUE(newSelection.m_strCode.empty());
    // Nine characters go in and eight come out, because OnOK cuts the stored code to 8 bytes.
    newSelection.m_strCode = "123456789";
    newSelection.OnOK();
    EXPECT_EQ(RemoteCode(), "12345678");
    // Seven digits and this character make 10 bytes. A plain cut at 8 would keep a lone \xE3, so
    // the whole character is dropped and 7 bytes remain.
    newSelection.m_strCode = "1234567\xE3\x81\x82";  // a 3-byte character across byte 8
    newSelection.OnOK();
    EXPECT_EQ(RemoteCode(), "1234567");
    ClearRemoteCode();
    // Index 2 would take over a stored code, so the empty field here comes from the clearing and
    // not from the rule for index 1.
    EXPECT_TRUE(CRemoteConnectionDlg(1, 2).m_strCode.empty());
}

TEST(EthernetCardTest, RowsAndTheChoice) {
    quillon_test::TolNetDouble tolnet;
    // The first octet sits in the top byte: C0 A8 0A 01 is 192.168.10.1.
    const platform::DWORD first = 0xC0A80A01, second = 0x0A000005;
    // Each octet is right-aligned to three columns after a leading space, with " . " between
    // octets, so the rows line up.
    EXPECT_EQ(EthernetRowText(first), " 192 . 168 .  10 .   1");
    EXPECT_EQ(EthernetRowText(second), "  10 .   0 .   0 .   5");

    // OnInitDialog selects the row whose address equals the inside address already set, here the
    // second one, index 1.
    tolnet.insideAddress = second;
    CEthernetCardDlg dialog({first, second});
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.rows, (std::vector<std::string>{" 192 . 168 .  10 .   1", "  10 .   0 .   0 .   5"}));
    EXPECT_EQ(dialog.selection, 1);

    tolnet.insideAddress = 0x7F000001;  // none of them: the first row
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.selection, 0);
    dialog.OnOK();
    EXPECT_EQ(tolnet.insideAddress, first);
    // Without a selection OnOK falls back to the first row. The 5 set before it shows that the
    // address is really written and not left from the previous OnOK.
    dialog.selection = -1;
    tolnet.insideAddress = 5;
    dialog.OnOK();
    EXPECT_EQ(tolnet.insideAddress, first);
    dialog.OnUseDefaults();
    EXPECT_EQ(tolnet.insideAddress, 0u);

    CEthernetCardDlg empty({});
    // The log is emptied so that it holds only this dialog's calls: one read from OnInitDialog
    // and, as there is no row to choose, no write from OnOK.
    tolnet.calls.clear();
    empty.OnInitDialog();
    EXPECT_EQ(empty.selection, -1);
    empty.OnOK();
    EXPECT_EQ(tolnet.calls, std::vector<std::string>{"MtoM_GetInsideIPAdr"});
}

// Runs the dialog against a live server with a connected editor, so one OnOK can be checked in the
// document and in the server's node table.
class KXViewTest : public quillon_test::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(quillon_test::connectEditor(m_app, m_doc, m_frame, m_owner, m_control));
    }
    void TearDown() override {
        // A test may stop while the level is still lowered, so 15 is put back before the editor
        // disconnects.
        m_control->GetWyrMaster()->GetImage()->accessLevel = 15;
        quillon_test::disconnectEditor(m_app, m_owner, m_control);
    }
    void open(const std::vector<quillon_test::TestNode>& rows) {
        const std::string path = (testFolder() / "kx.npj").string();
        quillon_test::writeProject(path, rows, 0);
        ASSERT_TRUE(m_app.OpenDocumentFile(path));
        // Loading can go on after OpenDocumentFile returns, so messages are pumped until it ends.
        // Only then is the modified flag cleared, which leaves IsModified to report the dialog's
        // work alone.
        ASSERT_TRUE(quillon_test::pumpUntil([&] { return !m_control->m_bLoading; }));
        m_doc.SetModifiedFlag(false);
    }
    CNodeListItem& nodes() { return dynamic_cast<CNodeListItem&>(m_doc.Piece(ProjectPieceKind::NodeList)); }
    // ErrorBeep and ErrorDisp of the server's record of `name`, read by another client.
    std::pair<int, int> serverFlags(const char* name) {
        tolapi::CWyrCtrl& other = otherClient();
        // A failed attach and an unknown name both give {-1, -1}, which no expected pair of 0 and
        // 1 can equal.
        if (other.AttachNodeProperty() != 0) return {-1, -1};
        std::pair<int, int> flags{-1, -1};
        if (const tolapi::CNodeProperty* record = other.FindNodeProperty(name))
            flags = {record->ErrorBeep, record->ErrorDisp};
        // The flags are copied out as plain numbers before the detach, so nothing reads the record
        // afterwards.
        other.DetachNodeProperty();
        return flags;
    }

    quillon_test::LanguageGuard english{"en"};
    platform::MessageBoxRecorder m_recorder;
    CQuillonApp m_app;
    quillon_test::RecordingFrame m_frame;
    CQuillonDoc m_doc{m_app};
    platform::HWND m_owner = 0;
    std::unique_ptr<CServerControl> m_control;
};

TEST_F(KXViewTest, EveryNodeChangesInTheServerAndTheDocumentIsModified) {
    ASSERT_NO_FATAL_FAILURE(open({{"PRESS1", 0x0A010001, 16}, {"PRESS2", 0x0A010002, 16}}));
    CKXViewDlg dialog(nodes());
    dialog.OnInitDialog();
    const bool sound = dialog.errorSound;
    // Flipping the loaded value guarantees a visible change whatever the default is.
    dialog.errorSound = !sound;
    dialog.warning = true;

    // At level 7 OnOK must refuse as a whole: one message, the old ErrorBeep in the default node
    // and an unmodified document.
    m_control->GetWyrMaster()->GetImage()->accessLevel = 7;
    EXPECT_FALSE(dialog.OnOK());
    ASSERT_EQ(m_recorder.shown().size(), 1u);
    EXPECT_EQ(m_recorder.shown()[0].text,
              "Cannot execute because current mode is not administrator mode.\nPlease log on again.");
    EXPECT_EQ(nodes().DefaultNode().row.ErrorBeep, sound ? 1 : 0);
    EXPECT_FALSE(m_doc.IsModified());

    m_control->GetWyrMaster()->GetImage()->accessLevel = 15;
    // The same dialog is confirmed again, so the refusal must have left its edited values in
    // place.
    EXPECT_TRUE(dialog.OnOK());
    const int beep = sound ? 0 : 1;
    EXPECT_EQ(nodes().DefaultNode().row.ErrorBeep, beep);
    EXPECT_EQ(nodes().DefaultNode().row.ErrorDisp, 1);
    for (const CNodeItem& node : nodes().Nodes()) {
        EXPECT_EQ(node.row.ErrorBeep, beep);
        EXPECT_EQ(node.row.ErrorDisp, 1);
    }
    EXPECT_EQ(serverFlags("PRESS1"), std::make_pair(beep, 1));
    EXPECT_EQ(serverFlags("PRESS2"), std::make_pair(beep, 1));
    EXPECT_TRUE(m_doc.IsModified());

    CKXViewDlg again(nodes());
    again.OnInitDialog();
    EXPECT_EQ(again.errorSound, beep == 1);
    EXPECT_TRUE(again.warning);
}

// The default node takes the values here too, but with no node rows to change the document stays
// unmodified.
TEST_F(KXViewTest, AProjectWithoutNodesChangesOnlyTheDefaultNode) {
    ASSERT_NO_FATAL_FAILURE(open({}));
    CKXViewDlg dialog(nodes());
    dialog.OnInitDialog();
    dialog.errorSound = true;
    dialog.warning = false;
    EXPECT_TRUE(dialog.OnOK());
    EXPECT_EQ(nodes().DefaultNode().row.ErrorBeep, 1);
    EXPECT_EQ(nodes().DefaultNode().row.ErrorDisp, 0);
    EXPECT_TRUE(nodes().Nodes().empty());
    EXPECT_FALSE(m_doc.IsModified());
}

}  // namespace
