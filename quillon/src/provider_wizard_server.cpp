// The provider wizard's automation object: members over the open document's provider table.
#include "quillon/provider_wizard_server.h"

#include "quillon/message_boxes.h"
#include "quillon/provider_info_dialog.h"
#include "quillon/provider_items.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/strings.h"

#include "platform/message_box.h"

#include <atomic>

namespace quillon {

namespace {

// Lets an outside caller run the provider wizard and change provider sheets by name in the open
// document. A presenter and the wizard's sources have to be installed before ProviderWizardStart,
// which keeps the collected answers in m_data. The later calls for editing and renaming take the
// new action name from there, so they depend on an earlier finished run. Methods that change the
// table check for a document and the administrator right first, and report problems through the
// WizardServerError argument.
ProviderWizardPresenter& wizardPresenter() {
    static ProviderWizardPresenter presenter;
    return presenter;
}

// Returns a reference to the stored pointer, so the same function serves for reading and setting.
// The object is not owned: it must live until another pointer, or null, is set.
CWizardSources*& wizardSources() {
    static CWizardSources* sources = nullptr;
    return sources;
}

// Counts the live server objects; the constructor and destructor keep it in step. It is atomic, so
// objects may come and go on different threads.
std::atomic<int> g_objects{0};

}  // namespace

void SetProviderWizardPresenter(ProviderWizardPresenter presenter) {
    wizardPresenter() = std::move(presenter);
}

void SetWizardSources(CWizardSources* sources) {
    wizardSources() = sources;
}

CWizardSources* WizardSources() {
    return wizardSources();
}

int WizardServerObjectCount() {
    return g_objects.load();
}

CProviderWizardServer::CProviderWizardServer(CQuillonApp& app) : m_app(app) {
    ++g_objects;
}

CProviderWizardServer::~CProviderWizardServer() {
    --g_objects;
}

// The number goes into error.code in either case; withCode decides only whether the description
// also starts with it, as in "12 : text".
void CProviderWizardServer::raise(WizardServerError& error, uint32_t id, bool withCode) {
    error.code = static_cast<int32_t>(id);
    const std::string text = errorBoxText(id, {});
    error.description = withCode ? std::to_string(id) + " : " + text : text;
}

// The one test for an open document that shows a box rather than filling the error; its callers
// answer null with kNoDocumentResult.
CProviderTableItem* CProviderWizardServer::documentTable() {
    CProviderTableItem* table =
        m_app.m_pDocument != nullptr ? dynamic_cast<CProviderTableItem*>(&m_app.m_pDocument->ProviderTable()) : nullptr;
    if (table == nullptr) platform::MessageBox(0, kNoDocumentText, "", platform::MB_OK);
    return table;
}

bool CProviderWizardServer::checkRight(CProviderTableItem& table, WizardServerError& error) {
    if (table.Sources().HasAdministratorRight()) return true;
    raise(error, kStringNotAdministrator, false);
    return false;
}

// Shared end of the calls that change which sheets or actions exist: the name table is rebuilt
// first, then the views are redrawn and the document is marked as modified.
void CProviderWizardServer::refresh(CProviderTableItem& table) {
    RefreshSheetNameTable(table);
    if (CQuillonDoc* doc = table.Document()) {
        if (CNpjItemHost* host = doc->Host()) host->UpdateAllViews();
        doc->SetModifiedFlag(true);
    }
}

// Returns the new sheet's name, or an empty string when nothing was built. An empty string with an
// untouched error means the user cancelled or BuildSheet refused the data, so callers have to look
// at both.
std::string CProviderWizardServer::ProviderWizardStart(WizardServerError& error) {
    m_filterMode = kAutomationFilterMode;
    if (m_app.m_pDocument == nullptr) {
        raise(error, kStringWizardNoDocument, true);
        return {};
    }
    if (wizardSources() == nullptr || !wizardPresenter()) {
        raise(error, kStringWizardCannotStart, true);
        return {};
    }
    CProviderWizardPropSheet sheet(*wizardSources(), m_app.m_pDocument);
    sheet.SetNodeFilterMode(m_filterMode);
    if (const int code = sheet.Prepare(); code != 0) {
        // Prepare has already put the code in front of its text, so both are copied instead of
        // going through raise.
        error.code = code;
        error.description = sheet.errorText;
        return {};
    }
    // Used without a null test: Prepare returns 0 only if this same cast has succeeded.
    CProviderTableItem* table = dynamic_cast<CProviderTableItem*>(&m_app.m_pDocument->ProviderTable());
    if (!checkRight(*table, error)) return {};
    if (wizardPresenter()(sheet) != kWizardFinished) return {};
    // Written to the member, not a local, because the later edit and rename calls read the action
    // name from it.
    sheet.CollectData(m_data);
    if (!sheet.BuildSheet(m_data)) return {};
    refresh(*table);
    return m_data.sheetName;
}

// A result of 0 covers both success and a raised error, so the caller has to look at the error as
// well. kNoDocumentResult stands for no document or a sheet without an item.
int32_t CProviderWizardServer::SetCommandStyring(const std::string& commandText, const std::string& sheetName,
                                                 WizardServerError& error) {
    CProviderTableItem* table = documentTable();
    if (table == nullptr) return kNoDocumentResult;
    if (!checkRight(*table, error)) return 0;
    planbase::CPvdSheet* sheet = table->FindSS(sheetName.c_str());
    if (sheet == nullptr) {
        raise(error, kStringNoSuchSheet, false);
        return 0;
    }
    // A sheet without a provided item has nothing to take the text.
    if (sheet->firstItem == nullptr) return kNoDocumentResult;
    // Kind, device text, count and constant describe one value and are replaced together; the
    // count is computed from the same text that is stored.
    planbase::CProvidResourceData& item = *sheet->firstItem;
    item.ProvidAppKind = static_cast<planbase::SHORT>(kKindConstantString);
    item.ProvidDev = quillonStrings().text(kStringConstantString);
    item.ProcidAppCount = static_cast<planbase::SHORT>(ConstStringLength(commandText));
    item.ConstData = commandText;
    if (CQuillonDoc* doc = table->Document()) doc->SetModifiedFlag(true);
    return 0;
}

int32_t CProviderWizardServer::CreateProviderSheetDlg(const std::string& sheetName, WizardServerError& error) {
    CProviderTableItem* table = documentTable();
    if (table == nullptr) return kNoDocumentResult;
    if (!checkRight(*table, error)) return 0;
    planbase::CPvdSheet* sheet = table->FindSS(sheetName.c_str());
    if (sheet == nullptr) {
        raise(error, kStringNoSuchSheet, false);
        return 0;
    }
    // A sheet that has no tree item linked to it gets one now, since editing goes through the
    // item.
    auto* item = dynamic_cast<CProviderSheetItem*>(sheet->link);
    if (item == nullptr) item = CProviderSheetItem::CreateSheetItem(*table, sheet);
    // Has to be set before OnEdit so that the edit can pick it up. The name comes from the last
    // finished wizard run.
    item->SetPendingAction(m_data.actionName, kPendingActionKind);
    const uint32_t result = item->OnEdit();
    // Read after the edit, because the user may have renamed the sheet and sheetName would then be
    // out of date.
    m_edited = sheet->SheetName;
    // A renamed sheet is published under its new name.
    if ((result & kItemChanged) != 0) RefreshSheetNameTable(*table);
    if (CQuillonDoc* doc = table->Document()) doc->SetModifiedFlag(true);
    return 0;
}

int32_t CProviderWizardServer::DeleteProviderSheet(const std::string& sheetName, WizardServerError& error) {
    CProviderTableItem* table = documentTable();
    if (table == nullptr) return kNoDocumentResult;
    if (!checkRight(*table, error)) return 0;
    planbase::CPvdSheet* sheet = table->FindSS(sheetName.c_str());
    if (sheet == nullptr) {
        raise(error, kStringNoSuchSheet, false);
        return 0;
    }
    // The sheet pointer must not be used after this call; the refresh works from the table alone.
    table->DeletePvdSheet(sheet);
    refresh(*table);
    return 0;
}

int32_t CProviderWizardServer::AllActionRename(const std::string& oldActionName, WizardServerError& error) {
    CProviderTableItem* table = documentTable();
    if (table == nullptr) return kNoDocumentResult;
    if (!checkRight(*table, error)) return 0;
    // Only the old name is an argument; the new one is the action name held in m_data.
    if (CQuillonDoc* doc = table->Document()) doc->RenameActionEverywhere(oldActionName, m_data.actionName);
    refresh(*table);
    return 0;
}

int32_t CProviderWizardServer::ActionRename(const std::string& oldActionName, const std::string& sheetName,
                                            WizardServerError& error) {
    CProviderTableItem* table = documentTable();
    if (table == nullptr) return kNoDocumentResult;
    if (!checkRight(*table, error)) return 0;
    CQuillonDoc* doc = table->Document();
    // A code other than 0 doubles as the id of the message to raise, and the refresh is then
    // skipped.
    const int code = doc != nullptr ? doc->RenameActionInSheet(oldActionName, m_data.actionName, sheetName) : 0;
    if (code != 0) {
        raise(error, static_cast<uint32_t>(code), false);
        return 0;
    }
    refresh(*table);
    return 0;
}

}  // namespace quillon
