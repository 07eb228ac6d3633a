// The provider wizard's model: page routing, combo fillers, the checks, and Finish.
#include "quillon/provider_wizard.h"

#include "quillon/message_boxes.h"
#include "quillon/node_item.h"
#include "quillon/node_list_item.h"
#include "quillon/provider_info_dialog.h"
#include "quillon/provider_items.h"
#include "quillon/quillon_doc.h"
#include "quillon/strings.h"
#include "quillon/text_functions.h"

#include "platform/message_box.h"
#include "platform/text_format.h"

#include <algorithm>

namespace quillon {

int CWizardSources::NodeName(uint16_t index, std::string& name) {
    std::vector<std::string> names;
    if (const int code = NodeNames(names); code != 0) return code;
    if (index >= names.size()) return -1;
    name = names[index];
    return 0;
}

namespace {

constexpr int kNodeNotRegistered = 9353;

bool allDigits(const std::string& text) {
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The trigger page's values for the wizard's trigger: radio, Term, return check.
struct TriggerChoice {
    int radio;
    int term;
    int returnAfter;
};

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

int CProviderWizardPropSheet::Prepare() {
    errorCode = 0;
    errorText.clear();
    if (m_document == nullptr || table() == nullptr) {
        errorCode = static_cast<int>(kStringWizardNoDocument);
        errorText = std::to_string(errorCode) + " : " + quillonStrings().text(kStringWizardNoDocument);
        return errorCode;
    }
    sheetName = ProposedName();
    m_current = kPageWelcome;
    return 0;
}

CProviderTableItem* CProviderWizardPropSheet::table() const {
    return m_document != nullptr ? dynamic_cast<CProviderTableItem*>(&m_document->ProviderTable()) : nullptr;
}

void CProviderWizardPropSheet::showError(int code) {
    platform::MessageBox(0, m_sources.ErrorText(code), "", platform::MB_ICONEXCLAMATION | platform::MB_TOPMOST);
}

int CProviderWizardPropSheet::Buttons(int page) {
    if (page == kPageWelcome) return kWizardNext;
    if (page == kPageDataAdd) return kWizardBack | kWizardFinish;
    return kWizardBack | kWizardNext;
}

std::vector<std::string> CProviderWizardPropSheet::FillNodeCombo(int mode) {
    std::vector<std::string> names;
    if (mode < kFilterAllButPc || mode > kFilterAll) return names;
    if (const int code = m_sources.NodeNames(names); code != 0) showError(code);
    if (mode == kFilterAll) return names;
    for (size_t i = names.size(); i-- > 0;) {
        int32_t type = 0;
        if (const int code = m_sources.NodeType(names[i], type); code != 0)
            showError(code);
        const bool pc = type == kWizardPcNodeType;
        if ((mode == kFilterAllButPc && pc) || (mode == kFilterOnlyPc && !pc))
            names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return names;
}

std::vector<std::string> CProviderWizardPropSheet::FillSymbolCombo(const std::string& node) {
    std::vector<std::string> names;
    const int code = m_sources.SymbolNames(node, names);
    if (code != 0 && code != kNodeNotRegistered)
        showError(code);
    return names;
}

std::vector<std::string> CProviderWizardPropSheet::DropDownSymbols(int page) {
    std::vector<std::string> names = FillSymbolCombo(providerNode);
    // The interval may go without a symbol: an empty entry first.
    if (page == kPageInterval && !names.empty() && !names.front().empty()) names.insert(names.begin(), std::string());
    comboEntries[page] = names;
    return names;
}

void CProviderWizardPropSheet::Activate(int page) {
    if (page == kPageTouch || page == kPageBitOn || page == kPageInterval)
        comboEntries[page] = FillSymbolCombo(providerNode);
}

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

uint32_t CProviderWizardPropSheet::RegisterSymbolOnNode() {
    auto* nodes = m_document != nullptr ? dynamic_cast<CNodeListItem*>(&m_document->Piece(ProjectPieceKind::NodeList))
                                        : nullptr;
    CNodeItem* node = nodes != nullptr ? nodes->FindByName(providerNode) : nullptr;
    if (node == nullptr) {
        ErrorBox(kStringWizardNodeNotInProject);
        return 0;
    }
    return node->OnRegister();
}

uint32_t CProviderWizardPropSheet::RegisterNode() {
    return m_document != nullptr ? m_document->Piece(ProjectPieceKind::NodeList).OnRegister() : 0;
}

bool CProviderWizardPropSheet::checkTime() {
    const bool valid = allDigits(hourText) && allDigits(minuteText) && std::stoi(hourText) <= 23 &&
                       std::stoi(minuteText) <= 59;
    if (!valid) {
        platform::MessageBox(0, quillonStrings().text(kStringIllegalTime), "",
                             platform::MB_ICONERROR | platform::MB_TOPMOST);
        return false;
    }
    hour = static_cast<platform::BYTE>(std::stoi(hourText));
    minute = static_cast<platform::BYTE>(std::stoi(minuteText));
    return true;
}

int CProviderWizardPropSheet::symbolPageNext(const std::string& symbol, bool required) {
    if (symbol.empty()) {
        if (required) {
            ErrorBox(kStringWizardNoDevice);
            return -1;
        }
        return kPageDest;
    }
    return CheckSymbolRegistered(providerNode, symbol) == 0 ? kPageDest : -1;
}

int CProviderWizardPropSheet::Next() {
    int target = -1;
    switch (m_current) {
        case kPageWelcome: target = kPageResource; break;
        case kPageResource:
            if (providerNode.empty()) ErrorBox(kStringEnterNodeName);
            else target = kPageCondition;
            break;
        case kPageCondition: target = kPageTouch + std::clamp(triggerKind, 0, 3); break;
        case kPageTouch: target = symbolPageNext(touchSymbol, true); break;
        case kPageBitOn: target = symbolPageNext(bitOnSymbol, true); break;
        case kPageInterval: target = symbolPageNext(intervalSymbol, false); break;
        case kPageSchedule: target = checkTime() ? kPageDest : -1; break;
        case kPageDest:
            if (consumerNode.empty()) ErrorBox(kStringEnterNodeName);
            else target = kPageDataAdd;
            break;
        default: break;
    }
    if (target >= 0) {
        m_current = target;
        Activate(target);
    }
    return target;
}

int CProviderWizardPropSheet::Back() {
    int target = -1;
    switch (m_current) {
        case kPageResource: target = kPageWelcome; break;
        case kPageCondition: target = kPageResource; break;
        case kPageTouch:
            bitOnSymbol = intervalSymbol = touchSymbol;
            target = kPageCondition;
            break;
        case kPageBitOn:
            touchSymbol = intervalSymbol = bitOnSymbol;
            interval = bitOnInterval;
            target = kPageCondition;
            break;
        case kPageInterval:
            touchSymbol = bitOnSymbol = intervalSymbol;
            bitOnInterval = interval;
            target = kPageCondition;
            break;
        case kPageSchedule: target = checkTime() ? kPageCondition : -1; break;
        case kPageDest: target = kPageTouch + std::clamp(triggerKind, 0, 3); break;
        case kPageDataAdd: target = kPageDest; break;
        default: break;
    }
    if (target >= 0) {
        m_current = target;
        Activate(target);
    }
    return target;
}

std::string CProviderWizardPropSheet::ProposedName() const {
    CProviderTableItem* providers = table();
    if (providers == nullptr || providers->sheets.empty()) return "Sheet1";
    std::string name = providers->sheets.back().SheetName;
    NextNumberedName(name);
    return name;
}

bool CProviderWizardPropSheet::Finish() {
    if (sheetName.empty()) {
        ErrorBox(kStringWizardNoName);
        return false;
    }
    if (sheetName.size() > kMaxTitleBytes) {
        ErrorBox(kStringProviderNameLength);
        return false;
    }
    CProviderTableItem* providers = table();
    if (providers != nullptr && providers->FindSS(sheetName.c_str()) != nullptr) {
        ErrorBox(kStringSheetNameRegistered);
        return false;
    }
    return true;
}

void CProviderWizardPropSheet::CollectData(ProviderWizardData& data) const {
    data.providerNode = providerNode;
    data.triggerKind = triggerKind;
    data.consumerNode = consumerNode;
    data.sheetName = sheetName;
    switch (triggerKind) {
        case kTriggerTouched:
            data.symbol = touchSymbol;
            data.intervalMs = 1000;
            break;
        case kTriggerDeviceOn:
            data.intervalMs = bitOnInterval;
            data.symbol = bitOnSymbol;
            break;
        case kTriggerInterval:
            data.intervalMs = interval;
            data.symbol = intervalSymbol;
            data.noSymbol = intervalSymbol.empty() ? 1 : 0;
            break;
        case kTriggerTime:
            data.hour = hour;
            data.minute = minute;
            break;
        default: break;
    }
}

bool CProviderWizardPropSheet::BuildSheet(const ProviderWizardData& data) {
    CProviderTableItem* providers = table();
    auto* nodes = m_document != nullptr ? dynamic_cast<CNodeListItem*>(&m_document->Piece(ProjectPieceKind::NodeList))
                                        : nullptr;
    if (providers == nullptr || nodes == nullptr) return false;
    CNodeItem* provider = nodes->FindByName(data.providerNode);
    CNodeItem* consumer = nodes->FindByName(data.consumerNode);
    if (provider == nullptr || consumer == nullptr) return false;
    CProviderInfoDlg dialog(CProviderInfoDlg::NodeOf(*provider), CProviderInfoDlg::NodesOf(*nodes), *providers,
                            providers->Sources());
    ProvidedRow& row = dialog.rows[0];
    row.kind = kKindConstantString;
    row.device = quillonStrings().text(kStringConstantString);
    row.constant = kWizardCommandText;
    row.count = ConstStringLength(row.constant);
    dialog.title = data.sheetName;

    const TriggerChoice choice = triggerChoiceOf(data.triggerKind, data.noSymbol);
    dialog.trigger.radio = choice.radio;
    dialog.trigger.radioIndex = choice.radio - 1;
    dialog.trigger.term = choice.term;
    dialog.trigger.returnAfter = choice.returnAfter;
    dialog.trigger.interval = data.intervalMs;
    dialog.trigger.timeHour = data.hour;
    dialog.trigger.timeMinute = data.minute;
    dialog.trigger.symbol = data.symbol;
    dialog.trigger.row = dialog.trigger.MatchTriggerRow();
    dialog.triggerRow = dialog.trigger.row;

    dialog.detail.replyCheck = 1;
    dialog.detail.retry = 2;
    dialog.detail.retryPosition = 2;

    const auto address = static_cast<platform::DWORD>(consumer->row.IPAdr);
    for (ConsumerEntry& entry : dialog.nodeEntries) {
        if (entry.node.address != address) continue;
        entry.device[0] = CutToBytes(data.actionName, kMaxDeviceBytes);
        entry.kind[0] = kKindAction | kKindString;
        break;
    }
    planbase::CPvdSheet* sheet = providers->NewSheetWithItem();
    if (sheet == nullptr) return false;
    dialog.StoreToSheet(sheet);
    return true;
}

}  // namespace quillon
