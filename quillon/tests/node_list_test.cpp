// The node list and the node items against the real TOLLAN.EXE with the node program: loading the
// server's chain, adding, renaming, clearing a project file and deleting through the server's
// tables, the provider sheets that follow, the default node, the dropped drawing project, and the
// saved file read back with planbase.
#include "quillon/node_list_item.h"
#include "quillon/provider_info_dialog.h"

#include "quillon/network_dialog.h"
#include "quillon/message_boxes.h"
#include "quillon/network_item.h"
#include "quillon/node_dialog.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"
#include "quillon/strings.h"

#include "language_guard.h"
#include "provider_fixture.h"
#include "recording_frame.h"
#include "editor_connection.h"
#include "server_fixture.h"

#include "planbase/base_project.h"
#include "planbase/npj_records.h"
#include "planbase/npj_tables.h"

#include "tolapi/controller_types.h"
#include "tolapi/published_tables.h"

#include "platform/message_box.h"
#include "platform/message_box_recorder.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using quillon::CNodeDlg;
using quillon::CNodeItem;
using quillon_test::pumpUntil;

// Drives the editor against a real server and checks each action in up to three places: the
// document, the server's tables as a second client sees them, and the saved project file. Each
// test starts with open(), which writes a project, opens it through the application and waits
// until the server's chain is loaded. Dialogs never appear: a presenter changes the fields and
// calls the dialog's own OnOK, so the real checks and server calls run. SetUp connects
// application, document, frame and control, and TearDown removes the presenters before it
// disconnects them.
constexpr platform::DWORD ip(int a, int b, int c, int d) {
    return (static_cast<platform::DWORD>(a) << 24) | (static_cast<platform::DWORD>(b) << 16) |
           (static_cast<platform::DWORD>(c) << 8) | static_cast<platform::DWORD>(d);
}

// Participation and both error flags start at 1, so a test that needs to see a flag carried over
// has to set it to something else. Addresses are stored in a signed LONG, which is why comparisons
// cast them back to DWORD.
planbase::CNodePropertyDB row(const char* name, platform::DWORD address, int type) {
    planbase::CNodePropertyDB r;
    r.My = name;
    r.IPAdr = static_cast<planbase::LONG>(address);
    r.PLCType = type;
    r.Participation = 1;
    r.ErrorBeep = 1;
    r.ErrorDisp = 1;
    return r;
}

// The base project has to exist before its node table can be opened for writing, and the table is
// closed before the editor reads the file. The order of the rows becomes the order of the nodes. A
// failed ASSERT ends only this helper, not the test that called it.
void writeRows(const std::string& path, const std::vector<planbase::CNodePropertyDB>& rows) {
    std::string message;
    ASSERT_EQ(planbase::createBaseProject(path, &message), 0) << message;
    NpjTableHandle handle = nullptr;
    ASSERT_TRUE(CDBNodePropertyWriteOpen(&handle, path.c_str()));
    for (const auto& each : rows) ASSERT_TRUE(CDBNodePropertyRecordWrite(handle, &each));
    ASSERT_TRUE(CDBNodePropertyClose(handle));
}

// OFFICE (PC), LINE7 and PANEL, in that order; PANEL has a drawing project.
std::vector<planbase::CNodePropertyDB> threeNodes() {
    // PANEL stands last, so the default node is derived from it. Its values differ from those
    // row() gives, which shows for each field whether it was carried over or reset.
    planbase::CNodePropertyDB panel = row("PANEL", ip(10, 0, 0, 30), 77);
    panel.SubnetMask = static_cast<planbase::LONG>(ip(255, 255, 255, 0));
    panel.DefaultRoute = static_cast<planbase::LONG>(ip(10, 0, 0, 1));
    panel.ErrorBeep = 0;
    panel.ErrorDisp = 1;
    panel.ScreenData = "/projects/panel.dfw";
    panel.S100Date = 3;
    panel.S1Date = 4;
    panel.SeparateLimit = 20;
    return {row("OFFICE", ip(10, 0, 0, 5), 255), row("LINE7", ip(10, 0, 0, 20), 16), panel};
}

class NodeListTest : public quillon_test::ServerTest {
protected:
    // The base class goes first because the editor connects to the server it provides; a fatal
    // failure while connecting ends the setup here.
    void SetUp() override {
        ServerTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(quillon_test::connectEditor(m_app, m_doc, m_frame, m_owner, m_control));
    }
    void TearDown() override {
        // Presenters are set outside the fixture and may hold references to a test's local
        // variables, so they must not outlast the test.
        quillon::SetNodeDialogPresenter(nullptr);
        quillon::SetNetworkConfigDialogPresenter(nullptr);
        quillon_test::disconnectEditor(m_app, m_owner, m_control);
    }

    void open(const std::vector<planbase::CNodePropertyDB>& rows) {
        const std::string path = (testFolder() / "plant.npj").string();
        writeRows(path, rows);
        ASSERT_TRUE(m_app.OpenDocumentFile(path));
        // Loading goes on after OpenDocumentFile returns; without pumping until the flag drops,
        // the node list could still be incomplete.
        ASSERT_TRUE(pumpUntil([&] { return !m_control->m_bLoading; }));
        // Cleared so that a later IsModified answers for the test's own edit and not for the
        // loading.
        m_doc.SetModifiedFlag(false);
    }
    quillon::CNodeListItem& nodes() {
        // A cast to a reference throws on a piece of the wrong kind, so no null needs checking.
        return dynamic_cast<quillon::CNodeListItem&>(m_doc.Piece(quillon::ProjectPieceKind::NodeList));
    }
    quillon::CNetworkItem& network() {
        return dynamic_cast<quillon::CNetworkItem&>(m_doc.Piece(quillon::ProjectPieceKind::Network));
    }
    std::vector<std::string> names() {
        std::vector<std::string> result;
        for (const CNodeItem& node : nodes().Nodes()) result.push_back(node.row.My);
        return result;
    }
    // The server's record of `name`, read by another client; nullopt when the table lacks it.
    std::optional<tolapi::CNodeProperty> serverNode(const std::string& name) {
        tolapi::CWyrCtrl& other = otherClient();
        if (other.AttachNodeProperty() != 0) return std::nullopt;
        std::optional<tolapi::CNodeProperty> found;
        // The record is copied before the detach, so the result does not depend on a table that is
        // no longer attached.
        if (const tolapi::CNodeProperty* record = other.FindNodeProperty(name.c_str())) found = *record;
        other.DetachNodeProperty();
        return found;
    }
    int symbolsAt(platform::DWORD address) {
        tolapi::CWyrCtrl& other = otherClient();
        // A failed attach answers -1, which no test can mistake for a node without symbols.
        if (other.AttachSymbol() != 0) return -1;
        int count = 0;
        platform::DWORD index = 0;
        while (other.FindSymbol(address, index, false, 0) != nullptr) ++count;
        other.DetachSymbol();
        return count;
    }
    void addSymbols(platform::DWORD address, int count) {
        for (int i = 0; i < count; ++i) {
            tolapi::CSymbol symbol{};
            symbol.Property = 3;
            symbol.IPAdr = address;
            std::snprintf(symbol.Name, sizeof(symbol.Name), "S%08X_%d", address, i);
            std::snprintf(symbol.Device, sizeof(symbol.Device), "D%d", 100 + i);
            ASSERT_EQ(m_control->AddSymbol(&symbol), 0);
        }
    }
    // The dialog types what `type` does and presses OK once.
    void answerDialog(std::function<void(CNodeDlg&)> type) {
        quillon::SetNodeDialogPresenter([type = std::move(type)](CNodeDlg& dialog) {
            type(dialog);
            // OnOK is pressed once. If it refuses, the dialog ends as cancelled instead of being
            // shown again, so a refusal cannot loop.
            return dialog.OnOK() ? platform::IDOK : platform::IDCANCEL;
        });
    }
    // The dialog offers types by their comment, so the index is found by comparing comments. A
    // code the type table lacks is never asked for its comment, and no match gives -1.
    int typeIndexOf(CNodeDlg& dialog, platform::WORD code) {
        for (size_t i = 0; i < dialog.typeComments.size(); ++i)
            if (m_control->GetLookPlc()->PLCTypeToTbl(code) != nullptr &&
                dialog.typeComments[i] == m_control->GetLookPlc()->GetPLCComment(code))
                return static_cast<int>(i);
        return -1;
    }
    // Puts the sheet straight into the document's table, without the dialog: one provided item,
    // D100, with the given consumers. An empty list leaves an item without consumers.
    planbase::CPvdSheet* addSheet(const char* name, const char* provider, std::vector<const char*> consumers) {
        planbase::CPvdSheet* sheet = m_doc.ProviderTable().NewPvdSheet();
        sheet->SheetName = name;
        sheet->PorivdNodeName = provider;
        planbase::CProvidResourceDB item;
        item.ProvidDev = "D100";
        planbase::CProvidResourceData* data = sheet->AddProvidResourceData(&item);
        for (const char* consumer : consumers) {
            planbase::CConsumerDB entry;
            entry.ConsumerNodeName = consumer;
            data->AddConsumerData(&entry);
        }
        return sheet;
    }
    // Walks the items and, inside each, its consumers, so the names come in sheet order and a name
    // used by two items appears twice.
    std::vector<std::string> consumersOf(const planbase::CPvdSheet& sheet) {
        std::vector<std::string> result;
        for (auto* item = sheet.firstItem; item != nullptr; item = item->next)
            for (auto* consumer = item->firstConsumer; consumer != nullptr; consumer = consumer->next)
                result.push_back(consumer->ConsumerNodeName);
        return result;
    }
    CNodeItem& nodeNamed(const std::string& name) {
        CNodeItem* node = nodes().FindByName(name);
        // The function returns a reference, so a missing node has to throw; the test then fails
        // with the name in the message.
        if (node == nullptr) throw std::runtime_error("no node " + name);
        return *node;
    }

    // Column titles and message texts are compared in English.
    quillon_test::LanguageGuard m_language{"en"};
    platform::MessageBoxRecorder m_recorder;
    quillon::CQuillonApp m_app;
    quillon_test::RecordingFrame m_frame;
    // Built from m_app, so it must stay declared after it; members are destroyed in reverse order,
    // the document before the application.
    quillon::CQuillonDoc m_doc{m_app};
    platform::HWND m_owner = 0;
    std::unique_ptr<quillon::CServerControl> m_control;
};

TEST_F(NodeListTest, LoadsTheServersChainAndResetsTheDefaultNodeForAnEmptyOne) {
    open(threeNodes());
    EXPECT_EQ(names(), (std::vector<std::string>{"OFFICE", "LINE7", "PANEL"}));
    const CNodeItem& panel = nodeNamed("PANEL");
    ASSERT_NE(panel.plcTable, nullptr);
    EXPECT_EQ(panel.plcTable->GetPLCType(), 77);
    EXPECT_EQ(panel.row.ScreenData, "/projects/panel.dfw");
    EXPECT_EQ(panel.m_pParent, &nodes());
    // Positions count from 1 and names are matched without regard to case: LINE7 is the second
    // node.
    EXPECT_EQ(nodes().PositionOfName("line7"), 2);
    EXPECT_EQ(nodes().FindByIP(ip(10, 0, 0, 5)), nodes().FindByName("OFFICE"));
    EXPECT_EQ(nodes().PositionOf(&panel), 3);

    // The default node: PANEL advanced once.
    const CNodeItem& next = nodes().DefaultNode();
    EXPECT_EQ(next.row.My, "PANEL1");
    EXPECT_EQ(static_cast<platform::DWORD>(next.row.IPAdr), ip(10, 0, 0, 31));
    EXPECT_EQ(next.row.SubnetMask, panel.row.SubnetMask);
    EXPECT_EQ(next.row.DefaultRoute, panel.row.DefaultRoute);
    EXPECT_EQ(next.row.PLCType, 77);
    EXPECT_EQ(next.row.ErrorBeep, 0);
    EXPECT_EQ(next.row.ErrorDisp, 1);
    EXPECT_EQ(next.row.SeparateLimit, -1);
    EXPECT_EQ(next.row.ScreenData, "");
    EXPECT_EQ(next.row.S100Date, 0);
    EXPECT_EQ(next.row.S1Date, 0);

    // A project without nodes: the end record comes first.
    open({});
    EXPECT_TRUE(nodes().Nodes().empty());
    // Nothing of PANEL1 may survive from the project opened before: the name, the address and both
    // flags, of which PANEL had cleared one, start afresh.
    EXPECT_EQ(nodes().DefaultNode().row.My, "KX1");
    EXPECT_EQ(static_cast<platform::DWORD>(nodes().DefaultNode().row.IPAdr), firstPcAddress() + 1);
    EXPECT_EQ(nodes().DefaultNode().row.ErrorBeep, 1);
    EXPECT_EQ(nodes().DefaultNode().row.ErrorDisp, 1);
}

TEST_F(NodeListTest, AddedNodeReachesTheServersTableTheTreeAndTheList) {
    open(threeNodes());
    // The list is on show before the node is added, so the fourth row must come from the adding
    // itself.
    nodes().FillList();
    ASSERT_EQ(m_frame.list.rows.size(), 3u);
    // No field is changed, so what is registered is the default node as offered.
    answerDialog([](CNodeDlg& dialog) { EXPECT_TRUE(dialog.AppendMode()); });
    EXPECT_EQ(nodes().OnRegister(), quillon::kItemChanged);
    EXPECT_EQ(names().back(), "PANEL1");
    const auto record = serverNode("PANEL1");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->IPAdr, ip(10, 0, 0, 31));
    EXPECT_EQ(record->PLCType, 77u);
    EXPECT_TRUE(m_doc.IsModified());
    // Only the added node is recorded here, not the three that were loaded.
    ASSERT_EQ(m_frame.treeEntries.size(), 1u);
    EXPECT_EQ(m_frame.treeEntries[0].parent, &nodes());
    EXPECT_EQ(m_frame.treeEntries[0].text, "PANEL1 (10.0.0.31) " + std::string(m_control->GetLookPlc()->GetPLCComment(77)));
    EXPECT_EQ(m_frame.list.rows.size(), 4u);
    // The default node moves on from the one just added, so a second registration would collide
    // with neither its name nor its address.
    EXPECT_EQ(nodes().DefaultNode().row.My, "PANEL2");
    EXPECT_EQ(static_cast<platform::DWORD>(nodes().DefaultNode().row.IPAdr), ip(10, 0, 0, 32));

    // Cancel adds nothing.
    quillon::SetNodeDialogPresenter([](CNodeDlg&) { return platform::IDCANCEL; });
    // A cancelled dialog answers 0 instead of kItemChanged.
    EXPECT_EQ(nodes().OnRegister(), 0u);
    EXPECT_EQ(nodes().Nodes().size(), 4u);
}

TEST_F(NodeListTest, RenamingAProviderNodeRenamesItInItsSheetsAndOnTheServer) {
    open(threeNodes());
    planbase::CPvdSheet* sheet = addSheet("SHEET1", "PANEL", {"LINE7"});
    // PANEL is provider in one sheet and consumer in the other, so both kinds of reference have to
    // follow the new name.
    planbase::CPvdSheet* other = addSheet("SHEET2", "LINE7", {"PANEL"});
    answerDialog([](CNodeDlg& dialog) {
        EXPECT_FALSE(dialog.AppendMode());
        dialog.fields.name = "press";
    });
    CNodeItem& panel = nodeNamed("PANEL");
    EXPECT_EQ(panel.OnEdit(), quillon::kItemChanged);
    // Typed in lower case, stored in upper case; sheets and server must get the stored form.
    EXPECT_EQ(panel.row.My, "PRESS");
    EXPECT_EQ(sheet->PorivdNodeName, "PRESS");
    EXPECT_EQ(consumersOf(*other), std::vector<std::string>{"PRESS"});
    // The old name is gone and the new one has the old address, so the record was renamed and not
    // added a second time.
    EXPECT_FALSE(serverNode("PANEL").has_value());
    ASSERT_TRUE(serverNode("PRESS").has_value());
    EXPECT_EQ(serverNode("PRESS")->IPAdr, ip(10, 0, 0, 30));
}

TEST_F(NodeListTest, RenamingOntoANameTheServerHoldsIsRefusedAndChangesNothing) {
    open(threeNodes());
    // A node the server holds that the editor's list does not.
    tolapi::CNodeProperty ghost{};
    ghost.IPAdr = ip(10, 0, 0, 99);
    std::strcpy(ghost.NodeName, "GHOST");
    // Added by the other client, so the editor's own check for duplicates finds nothing and the
    // refusal has to come from the server.
    ASSERT_EQ(otherClient().AddNodeProperty(&ghost), 0);
    planbase::CPvdSheet* sheet = addSheet("SHEET1", "PANEL", {});
    answerDialog([](CNodeDlg& dialog) { dialog.fields.name = "ghost"; });
    CNodeItem& panel = nodeNamed("PANEL");
    EXPECT_EQ(panel.OnEdit(), quillon::kItemChanged);  // the dialog ended after the server's refusal
    // The row and the sheets may change only after the server has accepted the name; otherwise the
    // document would now disagree with the server.
    EXPECT_EQ(panel.row.My, "PANEL");
    EXPECT_EQ(sheet->PorivdNodeName, "PANEL");
    ASSERT_FALSE(m_recorder.shown().empty());
    EXPECT_EQ(m_recorder.shown().back().text, quillon::errorBoxText(quillon::kNodeNameRegistered, {}));
    ASSERT_TRUE(serverNode("PANEL").has_value());
    EXPECT_EQ(serverNode("GHOST")->IPAdr, ip(10, 0, 0, 99));
    // Takes the extra node out again through the client that added it.
    otherClient().DeleteNodeProperty(ip(10, 0, 0, 99), nullptr);
}

TEST_F(NodeListTest, ClearingTheProjectFileDeletesTheSymbolsOnlyOfANodeThatHadOne) {
    open(threeNodes());
    addSymbols(ip(10, 0, 0, 30), 3);
    // Symbols on a second node show that the deletion keeps to one address.
    addSymbols(ip(10, 0, 0, 20), 2);
    // This presenter also answers the second edit below, where LINE7's field is empty to begin
    // with.
    answerDialog([](CNodeDlg& dialog) { dialog.fields.projectFile.clear(); });
    CNodeItem& panel = nodeNamed("PANEL");
    panel.OnEdit();
    EXPECT_EQ(panel.row.ScreenData, "");
    EXPECT_EQ(panel.row.S100Date, 0);
    EXPECT_EQ(panel.row.S1Date, 0);
    EXPECT_EQ(symbolsAt(ip(10, 0, 0, 30)), 0);
    EXPECT_EQ(symbolsAt(ip(10, 0, 0, 20)), 2);

    // LINE7 never had a project file: its symbols stay.
    nodeNamed("LINE7").OnEdit();
    EXPECT_EQ(symbolsAt(ip(10, 0, 0, 20)), 2);
}

TEST_F(NodeListTest, DeletingANodeRemovesItsSymbolsRecordSheetsAndConsumers) {
    open(threeNodes());
    addSymbols(ip(10, 0, 0, 30), 2);
    addSheet("OWN", "PANEL", {"LINE7"});
    // PANEL provides one sheet, which has to go as a whole, and is one of two consumers in the
    // other, which has to stay with OFFICE alone.
    planbase::CPvdSheet* other = addSheet("OTHER", "LINE7", {"PANEL", "OFFICE"});
    nodes().FillList();
    CNodeItem& panel = nodeNamed("PANEL");
    // The reference must not be used after this call, since the node it names has left the list.
    EXPECT_EQ(nodes().OnDelete(&panel), 9u);
    EXPECT_EQ(names(), (std::vector<std::string>{"OFFICE", "LINE7"}));
    EXPECT_FALSE(serverNode("PANEL").has_value());
    EXPECT_TRUE(serverNode("LINE7").has_value());
    EXPECT_EQ(symbolsAt(ip(10, 0, 0, 30)), 0);
    EXPECT_EQ(m_doc.ProviderTable().FindSS("OWN"), nullptr);
    EXPECT_EQ(consumersOf(*other), std::vector<std::string>{"OFFICE"});
    // The shown list must drop the row too, or it would keep pointing at the deleted node.
    ASSERT_EQ(m_frame.list.rows.size(), 2u);
    for (const auto& listRow : m_frame.list.rows) EXPECT_NE(listRow.item, nullptr);

    // The list showing the node itself is emptied.
    CNodeItem& line = nodeNamed("LINE7");
    // Here the node is the list's owner and not one of its rows, the other way in which the list
    // can hold a pointer to it.
    m_frame.list.SetListContent(nullptr, &line, nullptr, nullptr);
    nodes().DeleteNode(&line);
    EXPECT_EQ(m_frame.list.m_pOwnerItem, nullptr);
}

// The provider dialog's receive page lists the nodes in the document's order, which must be the
// order of the server's table that TolEasy's GetSpecifiedNodeName reads.
TEST_F(NodeListTest, DocumentOrderStaysTheServersOrderAfterAddsRenamesAndDeletes) {
    open(threeNodes());
    // Accepts the default node unchanged, which adds PANEL1.
    answerDialog([](CNodeDlg&) {});
    ASSERT_EQ(nodes().OnRegister(), quillon::kItemChanged);
    answerDialog([](CNodeDlg& dialog) { dialog.fields.name = "press"; });
    ASSERT_EQ(nodeNamed("PANEL").OnEdit(), quillon::kItemChanged);
    // Removing the first node shifts the index of every node after it, where a difference between
    // the two orders would show.
    nodes().DeleteNode(&nodeNamed("OFFICE"));
    std::vector<std::string> server;
    char name[64] = {};
    // The server is read by index until it answers other than 0, so the names come in table order.
    for (platform::WORD i = 0; otherClient().GetSpecifiedNodeProperty(i, name) == 0; ++i) server.push_back(name);
    EXPECT_EQ(names(), server);
    ASSERT_EQ(server.size(), 3u);

    planbase::CSyncScheduleTbl table;
    quillon_test::TableSources sources;
    quillon::CProviderInfoDlg dialog(quillon::CProviderInfoDlg::NodeOf(nodeNamed("PRESS")),
                                     quillon::CProviderInfoDlg::NodesOf(nodes()), table, sources);
    std::vector<std::string> lines;
    for (const quillon::ReceiveLine& line : dialog.receive.Lines()) lines.push_back(line.nodeText);
    // The dialog is opened for PRESS, yet its receive page lists every node, PRESS included, in
    // the server's order.
    EXPECT_EQ(lines, server);
}

TEST_F(NodeListTest, SavedFileHoldsZeroDownLoadFlagsAndTheEditedNetworkSettings) {
    open(threeNodes());
    // Set to 1 in memory so that the zeros read back can only come from saving.
    for (CNodeItem& node : nodes().Nodes()) node.row.DownLoadFlag = 1;
    // Radio 0 below switches automatic detection off, so these remaining bits are what the file
    // must hold.
    const uint32_t otherBits = network().common.ProjectFlags & ~quillon::kProjectFlagAutomaticDetection;
    quillon::SetNetworkConfigDialogPresenter([](quillon::CNetworkConfigDlg& dialog) {
        dialog.fields.port = "40000";
        dialog.fields.password = "pw";
        dialog.fields.confirm = "pw";
        dialog.fields.radio = 0;
        return dialog.OnOK() ? platform::IDOK : platform::IDCANCEL;
    });
    // The answer is 0 even when settings were taken over, so the document's modified flag is what
    // shows the change.
    EXPECT_EQ(network().OnEdit(), 0u);
    EXPECT_TRUE(m_doc.IsModified());

    const std::string path = (testFolder() / "saved.npj").string();
    ASSERT_TRUE(m_doc.SaveProjectFile(path, false));
    NpjTableHandle handle = nullptr;
    ASSERT_TRUE(CDBNodePropertyReadOpen(&handle, path.c_str()));
    int rows = 0;
    while (!CDBNodePropertyIsEOFRead(handle)) {
        planbase::CNodePropertyDB saved;
        ASSERT_TRUE(CDBNodePropertyRecordRead(handle, &saved));
        EXPECT_EQ(saved.DownLoadFlag, 0) << saved.My;
        ++rows;
    }  // the end of the table freed the handle
    EXPECT_EQ(rows, 3);
    ASSERT_TRUE(CDBProjectCommonReadOpen(&handle, path.c_str()));
    planbase::CProjectCommonDB common;
    ASSERT_TRUE(CDBProjectCommonRecordRead(handle, &common));
    // 40000 is above 32767, the largest signed 16-bit value, so it is compared as an unsigned
    // word.
    EXPECT_EQ(static_cast<uint16_t>(common.PortNo), 40000);
    EXPECT_EQ(common.NpjRemotePassword, "pw");
    EXPECT_EQ(static_cast<uint32_t>(common.ProjectFlags), otherBits);

    // Cancel leaves the settings alone, also what a sub-dialog changed in the copy.
    const tolapi::CProjectCommon before = network().common;
    quillon::SetNetworkConfigDialogPresenter([](quillon::CNetworkConfigDlg& dialog) {
        // Changes only the dialog's working copy, which a cancel has to throw away.
        dialog.Copy()->CharTime = 1;
        return platform::IDCANCEL;
    });
    network().OnEdit();
    EXPECT_EQ(std::memcmp(&before, &network().common, sizeof(before)), 0);
}

TEST_F(NodeListTest, DroppedDrawingProjectOpensTheNodeDialogOnIt) {
    open(threeNodes());
    // A drawing project whose controller type (the word at byte 85) is 16.
    const fs::path dfw = testFolder() / "line7.dfw";
    std::string bytes(128, '\0');
    // The controller type is a little-endian word: 16 here and 0 in byte 86 make 16.
    bytes[85] = 16;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is dropped.
    std::ofstream(dfw, std::ios::binary) << bytes;
    std::string typedName;
    // Starts at a value other than expectedIndex, so the comparison fails if the dialog never ran.
    int typeIndex = -2;
    int expectedIndex = -1;
    answerDialog([&](CNodeDlg& dialog) {
        typedName = dialog.fields.name;
        typeIndex = dialog.fields.typeIndex;
        expectedIndex = typeIndexOf(dialog, 16);
        EXPECT_EQ(dialog.fields.projectFile, dfw.string());
    });
    EXPECT_TRUE(m_app.OpenDroppedFile(dfw.string(), "DFW"));
    // LINE7 is taken on the server, so the name is numbered on.
    EXPECT_EQ(typedName, "LINE8");
    // Rules out that both indexes are -1, which would also compare equal.
    EXPECT_GE(expectedIndex, 0);
    EXPECT_EQ(typeIndex, expectedIndex);
    ASSERT_EQ(names().back(), "LINE8");
    EXPECT_EQ(nodeNamed("LINE8").row.PLCType, 16);
    EXPECT_EQ(nodeNamed("LINE8").row.ScreenData, dfw.string());
    EXPECT_TRUE(serverNode("LINE8").has_value());
}

TEST_F(NodeListTest, ListHasSixColumnsOrEightWithTheExtendedSwitch) {
    open(threeNodes());
    nodes().FillList();
    ASSERT_EQ(m_frame.list.columns.size(), 6u);
    EXPECT_EQ(m_frame.list.columns[0].title, "Node(Topic)");
    EXPECT_EQ(m_frame.list.columns[5].title, "Gateway");
    // The menu follows the number of selected rows: none, one, or more than one.
    EXPECT_EQ(m_frame.list.GetListMenuId(), quillon::kMenuNodeListNone);
    m_frame.list.rows[0].selected = true;
    EXPECT_EQ(m_frame.list.GetListMenuId(), quillon::kMenuNodeListOne);
    m_frame.list.rows[1].selected = true;
    EXPECT_EQ(m_frame.list.GetListMenuId(), quillon::kMenuNodeListMany);
    EXPECT_EQ(nodes().GetTreeMenuId(), quillon::kMenuNodeListTree);
    EXPECT_EQ(nodeNamed("PANEL").GetTreeMenuId(), quillon::kMenuNodeTree);

    m_app.m_bExtendedNode = true;
    // The switch takes effect when the list is filled again.
    nodes().FillList();
    ASSERT_EQ(m_frame.list.columns.size(), 8u);
    EXPECT_EQ(m_frame.list.columns[6].title, "Separate Limit");
    EXPECT_EQ(m_frame.list.columns[7].title, "String data mode");
    // Sorted by address: a header click on "IP Address".
    m_frame.list.OnColumnClick(quillon::kColumnIp);
    std::vector<std::string> order;
    for (const auto& listRow : m_frame.list.rows) order.push_back(listRow.texts[0]);
    // Ascending order, 5, 20, 30, is also the loading order, so only the second click, which
    // reverses it, proves that the list sorts.
    EXPECT_EQ(order, (std::vector<std::string>{"OFFICE", "LINE7", "PANEL"}));
    m_frame.list.OnColumnClick(quillon::kColumnIp);
    EXPECT_EQ(m_frame.list.rows[0].texts[0], "PANEL");
    EXPECT_EQ(m_frame.list.rows[0].texts[6], "20");
    // LINE7 is in the middle either way. Its limit of -1 stands for the default, which is shown in
    // brackets after it.
    EXPECT_EQ(m_frame.list.rows[1].texts[6], "-1:(" + std::to_string(tolapi::GetDefaultSeparateLimit()) + ")");
}

}  // namespace
