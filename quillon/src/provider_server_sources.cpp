// The provider dialogs' questions answered by the running server and the open document.
#include "quillon/provider_server_sources.h"

#include "quillon/action_items.h"
#include "quillon/node_list_item.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/provider_wizard.h"
#include "quillon/provider_wizard_server.h"
#include "quillon/server_control.h"

#include "tolapi/node_address.h"
#include "tolapi/pitcher_requests.h"

#include <cstring>

namespace quillon {

namespace {

CActionListItem* actionList(CQuillonApp& app) {
    return app.m_pDocument != nullptr
               ? dynamic_cast<CActionListItem*>(&app.m_pDocument->Piece(ProjectPieceKind::ActionList))
               : nullptr;
}

// The length is limited to the field's size, so a name that fills its field without a terminating
// zero is still read correctly.
std::string fieldText(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}

}  // namespace

// Adds the node's symbols to out without clearing it first. Returns false when there is no server
// or the symbols can't be attached, the latter being reported to the user. True with nothing added
// means that no symbol fitted.
bool CServerProviderSources::NodeSymbols(platform::DWORD address, platform::DWORD plcType,
                                         std::vector<DeviceChoice>& out) {
    CServerControl* server = m_app.m_pServerControl;
    if (server == nullptr) return false;
    if (const int code = server->AttachSymbol(); code != 0) {
        m_app.ReportServerError(static_cast<uint32_t>(code));
        return false;
    }
    tolapi::CPitcCncSvr* pitcher = server->GetPitcher();
    platform::DWORD index = 0;
    // The loop body never changes index, so the walk depends on FindSymbol moving it forward. It
    // ends when FindSymbol returns null.
    while (const tolapi::CSymbol* symbol = server->FindSymbol(address, index, true, 0)) {
        const auto kind = static_cast<platform::WORD>(symbol->Property & 0xFFFF);
        const std::string device = fieldText(symbol->Device, sizeof(symbol->Device));
        tolapi::DEVADRSTR parsed{};
        // Symbols whose device text can't be parsed for this plcType are skipped. Without a
        // pitcher no such test is possible and every symbol is offered.
        if (pitcher != nullptr && !pitcher->StrToDevAdr(device.c_str(), &parsed, plcType, kind)) continue;
        out.push_back(DeviceChoice{fieldText(symbol->Name, sizeof(symbol->Name)), kind});
    }
    // Pairs with the successful AttachSymbol above. An early return added to the loop would have
    // to detach first.
    server->DetachSymbol();
    return true;
}

platform::WORD CServerProviderSources::SymbolKind(platform::DWORD address, const std::string& name) {
    CServerControl* server = m_app.m_pServerControl;
    if (server == nullptr || name.empty()) return 0;
    tolapi::CName wanted{};
    // wanted is zeroed and one byte is held back, so the text stays terminated. A longer name is
    // cut to fit, and the cut form is what gets searched.
    std::strncpy(wanted.text, name.c_str(), sizeof(wanted.text) - 1);
    tolapi::CSymbol found{};
    if (!server->FindSymbol(found, address, &wanted, false, 0)) return 0;
    // The kind is the low word of Property: 0x00030012 gives 0x0012. A result of 0 also covers no
    // server, an empty name or no match.
    return static_cast<platform::WORD>(found.Property & 0xFFFF);
}

std::vector<ActionChoice> CServerProviderSources::Actions() {
    std::vector<ActionChoice> actions;
    if (CActionListItem* list = actionList(m_app)) {
        for (const auto& action : list->Actions()) {
            const tolapi::CAttachment* module = action->Module();
            // An action without a module is still listed, with access 0 and the last field false,
            // so the dialog can tell it apart from one whose module grants access 0.
            actions.push_back(ActionChoice{action->m_record.ActionName, action->DataKind(),
                                           module != nullptr ? module->Access : 0, module != nullptr});
        }
    }
    return actions;
}

bool CServerProviderSources::HasAdministratorRight() {
    CServerControl* server = m_app.m_pServerControl;
    // Without a server the answer is no, so the node dialog then refuses to continue.
    return server != nullptr && server->CheckAccessRight(kAdministratorRight) != 0;
}

long CServerProviderSources::NetworkTimeout() {
    CServerControl* server = m_app.m_pServerControl;
    if (server == nullptr) return -1;
    const tolapi::CProgramNPJImage* image = server->AttachNodeImage();
    if (image == nullptr) return -1;
    // The value is copied out before the image is released and must not be read from it
    // afterwards. The -1 for a missing server or image is what CDetailPage::Create turns into "0".
    const long timeout = static_cast<long>(image->Common.ProtoclTime);
    server->ReleaseNodeImage();
    return timeout;
}

bool CServerProviderSources::IsWindowsPC(platform::DWORD plcType) {
    // Only the low word is the type tested here; the upper half of plcType is dropped.
    return tolapi::IsWindowsPC(static_cast<platform::WORD>(plcType & 0xFFFF));
}

bool CServerProviderSources::CheckSheet(planbase::CPvdSheet& sheet, int* page) {
    CServerControl* server = m_app.m_pServerControl;
    CActionListItem* list = actionList(m_app);
    // Renumbering comes before the check, so the actions already have their new numbers when the
    // device check is used. Without a server or list, null is passed in its place.
    if (list != nullptr) list->Renumber();
    return sheet.CheckedProperly(server != nullptr ? server->GetPitcher() : nullptr,
                                 list != nullptr ? list->ActionDeviceCheck() : nullptr, 0, page);
}

int CServerProviderSources::NodeName(uint16_t index, std::string& name) {
    CWizardSources* easy = WizardSources();
    // Returns -1 when there are no wizard sources to ask, and otherwise their own result.
    return easy != nullptr ? easy->NodeName(index, name) : -1;
}

uint32_t CServerProviderSources::RegisterSymbols(const std::string& node) {
    CQuillonDoc* doc = m_app.m_pDocument;
    auto* nodes = doc != nullptr ? dynamic_cast<CNodeListItem*>(&doc->Piece(ProjectPieceKind::NodeList)) : nullptr;
    CNodeItem* item = nodes != nullptr ? nodes->FindByName(node) : nullptr;
    if (item == nullptr) return 0;
    const uint32_t result = item->OnRegister();
    if ((result & kItemChanged) != 0)
        if (CNpjItemHost* host = doc->Host()) host->UpdateAllViews();
    return result;
}

}  // namespace quillon
