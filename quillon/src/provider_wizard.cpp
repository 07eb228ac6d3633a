// The provider wizard's model: page routing, combo fillers, the checks, and Finish.
#include "quillon/provider_wizard.h"

#include "quillon/message_boxes.h"
#include "quillon/node_item.h"
#include "quillon/node_list_item.h"
#include "quillon/provider_info_dialog.h"
#include "quillon/provider_items.h"
#include "quillon/provider_wizard_pages.h"
#include "quillon/quillon_doc.h"
#include "quillon/search_nodes_dialog.h"
#include "quillon/strings.h"
#include "quillon/text_functions.h"

#include "platform/message_box.h"
#include "platform/text_format.h"

#include <algorithm>

namespace quillon {

// Keeps the wizard's pages in a vector, moves between them, answers their questions about nodes
// and symbols, and turns the answers into a new provider sheet. Prepare has to succeed first,
// because the typed page accessors dereference what it builds. Next and Back let the current page
// name its target, and a negative target leaves the wizard where it is. After a finished run,
// CollectData pulls the answers into a ProviderWizardData, and BuildSheet writes that through a
// CProviderInfoDlg into the document's provider table.
int CWizardSources::NodeName(uint16_t index, std::string& name) {
    std::vector<std::string> names;
    if (const int code = NodeNames(names); code != 0) return code;
    if (index >= names.size()) return -1;
    name = names[index];
    return 0;
}

namespace {

constexpr int kNodeNotRegistered = 9353;

// The trigger page's values for the wizard's trigger: radio, Term, return check.
struct TriggerChoice {
    int radio;
    int term;
    int returnAfter;
};

// Only the interval kind looks at noSymbol: with 1 it becomes kRadioInterval, with 0
// kRadioStatusOn, which needs the symbol. A kind outside the three named cases falls to the
// on-time choice.
TriggerChoice triggerChoiceOf(int kind, int noSymbol) {
    switch (kind) {
        case kTriggerTouched:
        case kTriggerDeviceOn: return {kRadioUpperEdge, 0, 0};
        case kTriggerInterval: return noSymbol != 0 ? TriggerChoice{kRadioInterval, 0, kTriggerAny}
                                                    : TriggerChoice{kRadioStatusOn, 0, kTriggerAny};
        default: return {kRadioOnTime, kTriggerAny, kTriggerAny};
    }
}

}  // namespace

CProviderWizardPropSheet::CProviderWizardPropSheet(CWizardSources& sources, CQuillonDoc* document)
    : m_sources(sources), m_document(document) {}

// Defined here because deleting through std::unique_ptr needs the complete page classes.
CProviderWizardPropSheet::~CProviderWizardPropSheet() = default;

// Leaves the code for Prepare to return and a text of the form "code : message" for a caller that
// reports it elsewhere; no box is shown.
void CProviderWizardPropSheet::fail(uint32_t code) {
    errorCode = static_cast<int>(code);
    errorText = std::to_string(code) + " : " + quillonStrings().text(code);
}

// Builds the pages before it tests the document, so a missing document is reported with the pages
// already in place. It clears the earlier error and pages first and can therefore be called again.
int CProviderWizardPropSheet::Prepare() {
    errorCode = 0;
    errorText.clear();
    m_pages.clear();
    try {
        // The order of these calls has to follow the kPage... indices: Page finds a page by its
        // position, and the typed accessors cast by that index without a check.
        m_pages.push_back(std::make_unique<CProviderWizardWelComePropPage>(*this));
        m_pages.push_back(std::make_unique<CProviderWizardResourcePropPage>(*this));
        m_pages.push_back(std::make_unique<CProviderWizardConditionPropPage>(*this));
        m_pages.push_back(std::make_unique<CProviderWizardCndTouchPropPage>(*this));
        m_pages.push_back(std::make_unique<CProviderWizardCndBitonPropPage>(*this));
        m_pages.push_back(std::make_unique<CProviderWizardCndIntervalPropPage>(*this));
        m_pages.push_back(std::make_unique<CProviderWizardCndScheduleTimePropPage>(*this));
        m_pages.push_back(std::make_unique<CProviderWizardDestPropPage>(*this));
        m_pages.push_back(std::make_unique<CProviderWizardDataAddPropPage>(*this));
    } catch (const std::bad_alloc&) {
        // Drops a half-built set, so that Page answers null and CollectData's page count test
        // fails.
        m_pages.clear();
        fail(kStringWizardCannotStart);
        return errorCode;
    }
    if (m_document == nullptr || ProviderTable() == nullptr) {
        fail(kStringWizardNoDocument);
        return errorCode;
    }
    // Runs only once the provider table is known to exist, since the last page derives its
    // proposed sheet name from that table.
    for (const auto& page : m_pages) page->OnInitDialog();
    m_current = kPageWelcome;
    return 0;
}

// The sign is tested before the cast, because -1 as a size_t would be a huge index. Callers get
// null for an index outside the vector.
CProviderWizardPage* CProviderWizardPropSheet::Page(int index) const {
    return index >= 0 && static_cast<size_t>(index) < m_pages.size() ? m_pages[static_cast<size_t>(index)].get()
                                                                       : nullptr;
}

namespace {

// An unchecked downcast: the index must belong to PageClass, and Prepare must have filled the
// vector, or a null pointer is dereferenced.
template <typename PageClass>
PageClass& pageOf(const CProviderWizardPropSheet& sheet, int index) {
    return *static_cast<PageClass*>(sheet.Page(index));
}

}  // namespace

// This and the accessors below let pages reach each other's answers, as when a symbol page reads
// the provider node of the resource page.
CProviderWizardWelComePropPage& CProviderWizardPropSheet::Welcome() const {
    return pageOf<CProviderWizardWelComePropPage>(*this, kPageWelcome);
}
CProviderWizardResourcePropPage& CProviderWizardPropSheet::Resource() const {
    return pageOf<CProviderWizardResourcePropPage>(*this, kPageResource);
}
CProviderWizardConditionPropPage& CProviderWizardPropSheet::Condition() const {
    return pageOf<CProviderWizardConditionPropPage>(*this, kPageCondition);
}
CProviderWizardCndTouchPropPage& CProviderWizardPropSheet::Touch() const {
    return pageOf<CProviderWizardCndTouchPropPage>(*this, kPageTouch);
}
CProviderWizardCndBitonPropPage& CProviderWizardPropSheet::BitOn() const {
    return pageOf<CProviderWizardCndBitonPropPage>(*this, kPageBitOn);
}
CProviderWizardCndIntervalPropPage& CProviderWizardPropSheet::IntervalPage() const {
    return pageOf<CProviderWizardCndIntervalPropPage>(*this, kPageInterval);
}
CProviderWizardCndScheduleTimePropPage& CProviderWizardPropSheet::Schedule() const {
    return pageOf<CProviderWizardCndScheduleTimePropPage>(*this, kPageSchedule);
}
CProviderWizardDestPropPage& CProviderWizardPropSheet::Dest() const {
    return pageOf<CProviderWizardDestPropPage>(*this, kPageDest);
}
CProviderWizardDataAddPropPage& CProviderWizardPropSheet::DataAdd() const {
    return pageOf<CProviderWizardDataAddPropPage>(*this, kPageDataAdd);
}

// Null means either no document or a table object of another class; callers test for both at once.
CProviderTableItem* CProviderWizardPropSheet::ProviderTable() const {
    return m_document != nullptr ? dynamic_cast<CProviderTableItem*>(&m_document->ProviderTable()) : nullptr;
}

// For codes returned by the wizard's sources, whose texts come from the sources too. The wizard's
// own messages go through ErrorBox with a string id.
void CProviderWizardPropSheet::showError(int code) {
    platform::MessageBox(0, m_sources.ErrorText(code), "", platform::MB_ICONEXCLAMATION | platform::MB_TOPMOST);
}

int CProviderWizardPropSheet::Buttons(int page) const {
    const CProviderWizardPage* shown = Page(page);
    return shown != nullptr ? shown->Buttons() : 0;
}

// A mode outside the known range gives an empty list without asking the sources. A failed name
// query shows its message, and the filter then runs on whatever names were delivered.
std::vector<std::string> CProviderWizardPropSheet::FillNodeCombo(int mode) {
    std::vector<std::string> names;
    if (mode < kFilterAllButPc || mode > kFilterAll) return names;
    if (const int code = m_sources.NodeNames(names); code != 0) showError(code);
    if (mode == kFilterAll) return names;
    // Walks backwards because erasing shifts the later names down: with three names, erasing index
    // 1 moves index 2 into its place, and that one has already been visited.
    for (size_t i = names.size(); i-- > 0;) {
        // Reset for each name, so a failed query cannot inherit the type of the node looked at
        // before.
        int32_t type = 0;
        if (const int code = m_sources.NodeType(names[i], type); code != 0)
            showError(code);
        const bool pc = type == kWizardPcNodeType;
        if ((mode == kFilterAllButPc && pc) || (mode == kFilterOnlyPc && !pc))
            names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return names;
}

// A node that is not registered yet simply has no symbols to offer, so that one code gives an
// empty list without a message.
std::vector<std::string> CProviderWizardPropSheet::FillSymbolCombo(const std::string& node) {
    std::vector<std::string> names;
    const int code = m_sources.SymbolNames(node, names);
    if (code != 0 && code != kNodeNotRegistered)
        showError(code);
    return names;
}

// Returns 0 only when the symbol is in the node's list, 1 when it is not, or the source's code.
// Unlike FillSymbolCombo, an unregistered node counts as an error here. The comparison is exact,
// including case.
int CProviderWizardPropSheet::CheckSymbolRegistered(const std::string& node, const std::string& symbol) {
    std::vector<std::string> names;
    if (const int code = m_sources.SymbolNames(node, names); code != 0) {
        showError(code);
        return code;
    }
    if (std::find(names.begin(), names.end(), symbol) != names.end()) return 0;
    ErrorBox(kStringWizardSymbolNotRegistered);
    return 1;
}

// Returns 0 after a message when the document has no such node, otherwise the flags of the node's
// own OnRegister.
uint32_t CProviderWizardPropSheet::RegisterSymbolOnNode(const std::string& providerNode) {
    auto* nodes = m_document != nullptr ? dynamic_cast<CNodeListItem*>(&m_document->Piece(ProjectPieceKind::NodeList))
                                        : nullptr;
    CNodeItem* node = nodes != nullptr ? nodes->FindByName(providerNode) : nullptr;
    if (node == nullptr) {
        ErrorBox(kStringWizardNodeNotInProject);
        return 0;
    }
    const uint32_t result = node->OnRegister();
    // The views are redrawn only if the registration reported a change, and only if the document
    // has a host.
    if ((result & kItemChanged) != 0)
        if (CNpjItemHost* host = m_document->Host()) host->UpdateAllViews();
    return result;
}

uint32_t CProviderWizardPropSheet::RegisterNode() {
    return m_document != nullptr ? m_document->Piece(ProjectPieceKind::NodeList).OnRegister() : 0;
}

// A missing node list reads as a cancelled search, so the caller needs no separate error path.
int CProviderWizardPropSheet::SearchActiveNode() {
    auto* nodes = m_document != nullptr ? dynamic_cast<CNodeListItem*>(&m_document->Piece(ProjectPieceKind::NodeList))
                                        : nullptr;
    if (nodes == nullptr) return platform::IDCANCEL;
    const int result = RunSearchActiveNode(*nodes);
    if (result == platform::IDOK)
        if (CNpjItemHost* host = m_document->Host()) host->UpdateAllViews();
    return result;
}

// The one place where the current page changes after Prepare. A target of -1, which pages return
// when a check fails, or an index without a page leaves m_current untouched and returns -1.
int CProviderWizardPropSheet::go(int target) {
    if (target >= 0 && Page(target) != nullptr) {
        m_current = target;
        Page(target)->OnSetActive();
        return target;
    }
    return -1;
}

// The page does its own checks and messages inside OnWizardNext; this method only follows the
// index it returns.
int CProviderWizardPropSheet::Next() {
    CProviderWizardPage* page = Page(m_current);
    return page != nullptr ? go(page->OnWizardNext()) : -1;
}

int CProviderWizardPropSheet::Back() {
    CProviderWizardPage* page = Page(m_current);
    return page != nullptr ? go(page->OnWizardBack()) : -1;
}

// Counts on from the last sheet in the table, working on a copy so that the existing sheet keeps
// its name. An empty table gives "Sheet1". Whether the name is still free is tested in the last
// page's OnWizardFinish.
std::string CProviderWizardPropSheet::ProposedName() const {
    CProviderTableItem* providers = ProviderTable();
    if (providers == nullptr || providers->sheets.empty()) return "Sheet1";
    std::string name = providers->sheets.back().SheetName;
    NextNumberedName(name);
    return name;
}

// Only validates the last page. Building the sheet is a separate step for the caller, through
// CollectData and BuildSheet.
bool CProviderWizardPropSheet::Finish() {
    return Page(kPageDataAdd) != nullptr && DataAdd().OnWizardFinish();
}

// Without the full set of pages the data stays as it was passed in.
void CProviderWizardPropSheet::CollectData(ProviderWizardData& data) const {
    if (m_pages.size() != kWizardPageCount) return;
    // These pages come first because the trigger kind has to be in the data before the test below.
    // The pages of the other triggers are skipped, since they would overwrite the symbol and
    // interval of the chosen one.
    for (const int index : {kPageWelcome, kPageResource, kPageCondition, kPageDest, kPageDataAdd})
        Page(index)->CollectData(data);
    // The chosen trigger's page; a kind above 3 collects nothing more.
    if (data.triggerKind >= kTriggerTouched && data.triggerKind <= kTriggerTime)
        Page(kPageTouch + data.triggerKind)->CollectData(data);
}

// Looks up the table and both nodes before it creates anything, so an unknown node name returns
// false with the table unchanged. No message is shown here.
bool CProviderWizardPropSheet::BuildSheet(const ProviderWizardData& data) {
    CProviderTableItem* providers = ProviderTable();
    auto* nodes = m_document != nullptr ? dynamic_cast<CNodeListItem*>(&m_document->Piece(ProjectPieceKind::NodeList))
                                        : nullptr;
    if (providers == nullptr || nodes == nullptr) return false;
    CNodeItem* provider = nodes->FindByName(data.providerNode);
    CNodeItem* consumer = nodes->FindByName(data.consumerNode);
    if (provider == nullptr || consumer == nullptr) return false;
    // The dialog serves as a carrier for the values: it is filled in code and stored, without
    // being run, so the sheet passes through the dialog's own StoreToSheet.
    CProviderInfoDlg dialog(CProviderInfoDlg::NodeOf(*provider), CProviderInfoDlg::NodesOf(*nodes), *providers,
                            providers->Sources());
    ProvidedRow& row = dialog.rows[0];
    row.kind = kKindConstantString;
    row.device = quillonStrings().text(kStringConstantString);
    row.constant = kWizardCommandText;
    // Derived from the text just set; the two have to change together.
    row.count = ConstStringLength(row.constant);
    dialog.title = data.sheetName;

    const TriggerChoice choice = triggerChoiceOf(data.triggerKind, data.noSymbol);
    dialog.trigger.radio = choice.radio;
    // The index counts from 0 while the radio value counts from 1, so radio 3 gives index 2.
    dialog.trigger.radioIndex = choice.radio - 1;
    dialog.trigger.term = choice.term;
    dialog.trigger.returnAfter = choice.returnAfter;
    dialog.trigger.interval = data.intervalMs;
    dialog.trigger.timeHour = data.hour;
    dialog.trigger.timeMinute = data.minute;
    dialog.trigger.symbol = data.symbol;
    // Takes no arguments and works from the trigger's fields, so it has to come after the
    // assignments above.
    dialog.trigger.row = dialog.trigger.MatchTriggerRow();
    dialog.triggerRow = dialog.trigger.row;

    dialog.detail.replyCheck = 1;
    dialog.detail.retry = 2;
    dialog.detail.retryPosition = 2;

    // The consumer is matched by address, cast to the type that the dialog's node entries use.
    const auto address = static_cast<platform::DWORD>(consumer->row.IPAdr);
    for (ConsumerEntry& entry : dialog.nodeEntries) {
        if (entry.node.address != address) continue;
        // The name is cut to the device field's byte limit. Only the first entry with the address
        // receives the action, in slot 0; if none matches, the sheet is still built, without an
        // action.
        entry.device[0] = CutToBytes(data.actionName, kMaxDeviceBytes);
        entry.kind[0] = kKindAction | kKindString;
        break;
    }
    // Created last, once everything that could refuse the data has passed.
    planbase::CPvdSheet* sheet = providers->NewSheetWithItem();
    if (sheet == nullptr) return false;
    dialog.StoreToSheet(sheet);
    return true;
}

}  // namespace quillon
