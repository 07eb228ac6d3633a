// The symbol registration that dialog 3200's node buttons and the wizard's "Register Symbol"
// buttons open, against the real TOLLAN.EXE: the node's symbol dialog opens on that node, a
// registered symbol reaches the server's table, and the document's views are updated whenever
// the registration reports a change (also when the list showed another node's symbols).
#include "quillon/node_item.h"
#include "quillon/node_list_item.h"
#include "quillon/provider_server_sources.h"
#include "quillon/provider_wizard.h"
#include "quillon/provider_wizard_pages.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"
#include "quillon/strings.h"
#include "quillon/symbol_dialog.h"
#include "quillon/symbol_items.h"

#include "editor_connection.h"
#include "language_guard.h"
#include "recording_frame.h"
#include "recording_item_host.h"
#include "server_fixture.h"

#include "planbase/base_project.h"
#include "planbase/npj_tables.h"

#include "tolapi/connector.h"

#include "platform/message_box_recorder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr platform::DWORD kLine1 = 0x0A000014;  // 10.0.0.20
constexpr platform::DWORD kPanel = 0x0A00001E;  // 10.0.0.30

// The wizard's TolEasy questions are not asked here: the registration goes through the document.
class NoWizardSources : public quillon::CWizardSources {
public:
    int NodeNames(std::vector<std::string>&) override { return 0; }
    int NodeType(const std::string&, int32_t&) override { return 0; }
    int SymbolNames(const std::string&, std::vector<std::string>&) override { return 0; }
    std::string ErrorText(int code) override { return std::to_string(code); }
};

class ProviderSymbolRegistrationTest : public quillon_test::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        m_doc.SetHost(&m_host);
        ASSERT_NO_FATAL_FAILURE(quillon_test::connectEditor(m_app, m_doc, m_frame, m_owner, m_control));
        const std::string path = (testFolder() / "plant.npj").string();
        std::string message;
        ASSERT_EQ(planbase::createBaseProject(path, &message), 0) << message;
        NpjTableHandle handle = nullptr;
        ASSERT_TRUE(CDBNodePropertyWriteOpen(&handle, path.c_str()));
        for (const auto& [name, address, type] :
             {std::tuple{"LINE1", kLine1, 16}, std::tuple{"PANEL", kPanel, 77}}) {
            planbase::CNodePropertyDB row;
            row.My = name;
            row.IPAdr = static_cast<planbase::LONG>(address);
            row.PLCType = type;
            row.Participation = 1;
            ASSERT_TRUE(CDBNodePropertyRecordWrite(handle, &row));
        }
        ASSERT_TRUE(CDBNodePropertyClose(handle));
        ASSERT_TRUE(m_app.OpenDocumentFile(path));
        ASSERT_TRUE(quillon_test::pumpUntil([&] { return !m_control->m_bLoading; }));
    }
    void TearDown() override {
        quillon::SetSymbolDialogPresenter(nullptr);
        quillon_test::disconnectEditor(m_app, m_owner, m_control);
    }

    quillon::CNodeItem& node(const char* name) {
        auto& nodes = dynamic_cast<quillon::CNodeListItem&>(m_doc.Piece(quillon::ProjectPieceKind::NodeList));
        return *nodes.FindByName(name);
    }
    // The symbol dialog, as a user fills it: `name` at D10 of the node it opened on, OK; or
    // Cancel when `name` is empty. Records the node each dialog opened on.
    void presentSymbolDialog(const std::string& name) {
        quillon::SetSymbolDialogPresenter([this, name](quillon::CSymbolDlg& dialog) {
            opened.push_back(quillon::SymbolFolderOf(&m_doc)->m_pNode->row.My);
            if (name.empty()) return platform::IDCANCEL;
            dialog.name = name;
            dialog.Controls().freeText = "D10";
            tolapi::SelectCombItem(&dialog.Controls().deviceNames, "D");
            dialog.Controls().address = "10";
            return dialog.OnOK() ? platform::IDOK : platform::IDCANCEL;
        });
    }
    bool serverHas(platform::DWORD address, const char* name) {
        tolapi::CName wanted{};
        std::strcpy(wanted.text, name);
        tolapi::CSymbol found{};
        return otherClient().FindSymbol(found, address, &wanted, false, 0);
    }

    quillon_test::LanguageGuard m_language{"en"};
    platform::MessageBoxRecorder m_recorder;
    quillon::CQuillonApp m_app;
    quillon_test::RecordingFrame m_frame;
    quillon_test::RecordingItemHost m_host;
    quillon::CQuillonDoc m_doc{m_app};
    platform::HWND m_owner = 0;
    std::unique_ptr<quillon::CServerControl> m_control;
    std::vector<std::string> opened;
};

TEST_F(ProviderSymbolRegistrationTest, NodeButtonOfTheDialogRegistersOnItsNodeAndTheViewsFollow) {
    quillon::CServerProviderSources sources(m_app);
    node("PANEL").FillList();  // the list shows another node's symbols
    m_host.updates = 0;
    presentSymbolDialog("VIA");
    EXPECT_EQ(sources.RegisterSymbols("LINE1"), quillon::kItemChanged);
    EXPECT_EQ(opened, (std::vector<std::string>{"LINE1"}));
    EXPECT_TRUE(serverHas(kLine1, "VIA"));
    EXPECT_EQ(m_host.updates, 1);
    // Cancelled: nothing registered, nothing redrawn. A node not in the project opens nothing.
    presentSymbolDialog("");
    EXPECT_EQ(sources.RegisterSymbols("PANEL"), 0u);
    EXPECT_EQ(sources.RegisterSymbols("NOWHERE"), 0u);
    EXPECT_EQ(opened, (std::vector<std::string>{"LINE1", "PANEL"}));
    EXPECT_EQ(m_host.updates, 1);
    EXPECT_TRUE(m_recorder.shown().empty());
}

TEST_F(ProviderSymbolRegistrationTest, WizardsRegisterSymbolButtonsOpenTheProviderNodesRegistration) {
    NoWizardSources wizardSources;
    quillon::CProviderWizardPropSheet sheet(wizardSources, &m_doc);
    ASSERT_EQ(sheet.Prepare(), 0);
    sheet.Resource().providerNode = "LINE1";
    node("PANEL").FillList();
    m_host.updates = 0;
    // Each of the three symbol pages' buttons, with the provider node of page 2.
    quillon::CProviderWizardSymbolPage* pages[] = {&sheet.Touch(), &sheet.BitOn(), &sheet.IntervalPage()};
    const char* names[] = {"T1", "T2", "T3"};
    for (size_t i = 0; i < 3; ++i) {
        presentSymbolDialog(names[i]);
        EXPECT_EQ(pages[i]->OnRegisterSymbol(), quillon::kItemChanged) << i;
        EXPECT_TRUE(serverHas(kLine1, names[i])) << i;
        EXPECT_FALSE(serverHas(kPanel, names[i])) << i;
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"LINE1", "LINE1", "LINE1"}));
    EXPECT_EQ(m_host.updates, 3);
    // A provider node not in the project: 62104 and no dialog.
    sheet.Resource().providerNode = "GONE";
    EXPECT_EQ(sheet.Touch().OnRegisterSymbol(), 0u);
    EXPECT_EQ(opened.size(), 3u);
    ASSERT_EQ(m_recorder.shown().size(), 1u);
    EXPECT_EQ(m_recorder.shown()[0].text, quillon::quillonStrings().text(quillon::kStringWizardNodeNotInProject));
}

}  // namespace
