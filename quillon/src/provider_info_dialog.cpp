// Dialog 3200's model: loading and storing a sheet, the device combos, the provided rows, the
// consumer cells and the OK chain.
#include "quillon/provider_info_dialog.h"

#include "quillon/message_boxes.h"
#include "quillon/node_dialog.h"
#include "quillon/node_list_item.h"
#include "quillon/strings.h"
#include "quillon/text_functions.h"

#include "tolapi/mbcs.h"

#include <algorithm>
#include <strings.h>

namespace quillon {

namespace {

// Holds one provider sheet while it is edited: the devices the provider offers, row by row, and
// the device in which each consumer node receives them. LoadFromSheet fills `rows` and
// `nodeEntries`, the handlers edit them, and OnOK checks the pages, writes a temporary sheet
// through StoreToSheet and lets the sources check it. The receive page works on its own flat copy,
// m_lines, so changes to nodeEntries must be followed by Build() or OnDeviceChanged(), and its
// Check() carries the alert devices back before a store.
bool sameTextNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ::strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Keeps the low byte, so two kinds can be compared whatever their higher bits hold: 0x0105 and
// 0x0005 both give 5.
platform::WORD dataKindOf(platform::WORD kind) {
    return static_cast<platform::WORD>(kind & 0xFF);
}

// The page a failed check names, as the dialog's tab order counts them.
constexpr int kTabTrigger = 0;
constexpr int kTabCompletion = 1;
constexpr int kTabReceive = 2;
constexpr int kTabDetail = 3;

}  // namespace

// Kinds count from 1 and their names lie in consecutive string ids, so kind 3 reads
// kStringFirstConstantKind + 2. Kind 0 and kinds above kKindString give an empty name.
std::string ConstantKindName(platform::WORD kind) {
    if (kind < 1 || kind > kKindString) return {};
    return quillonStrings().text(kStringFirstConstantKind + kind - 1);
}

// Cuts only between characters. Three two-byte characters cut to 5 bytes keep 4, since the third
// would end at 6. A length of zero or less from MbsCharLength counts as 1, so the loop still moves
// on.
std::string CutToBytes(const std::string& text, size_t bytes) {
    if (text.size() <= bytes) return text;
    size_t end = 0;
    while (end < text.size()) {
        const int length = tolapi::MbsCharLength(text.c_str() + end);
        const size_t step = length > 0 ? static_cast<size_t>(length) : 1;
        if (end + step > bytes) break;
        end += step;
    }
    return text.substr(0, end);
}

// The length is in bytes, not characters, and wraps at 16 bits: 65537 bytes give 1.
platform::WORD ConstStringLength(const std::string& text) {
    return static_cast<platform::WORD>(text.size() & 0xFFFF);
}

// ---- Receive page ----------------------------------------------------------------------------

void CReceiveGrid::OnScroll() {
    m_page.CloseEditor();
}

void CReceiveGrid::OnMouseButton() {
    m_page.CloseEditor();
}

// Makes one line per entry and row, entry by entry, so a cell lies at entry * rowCount + row;
// OnDeviceChanged relies on that order. The alerts come from finishDevice, so alerts chosen since
// the last Check() are lost unless the caller carries them over as FilterRow does.
void CReceivePage::Build() {
    m_editing = false;
    m_lines.clear();
    const int rows = m_dialog.rowCount;
    for (size_t i = 0; i < m_dialog.nodeEntries.size(); ++i) {
        const ConsumerEntry& entry = m_dialog.nodeEntries[i];
        // The name the server's node table holds at this index; the entry's own name only when
        // TolEasy does not answer (the entries follow that table's order).
        std::string nodeName;
        if (m_dialog.sources().NodeName(static_cast<uint16_t>(i), nodeName) != 0) nodeName = entry.node.name;
        for (int r = 0; r < rows; ++r) {
            ReceiveLine line;
            line.entry = static_cast<int>(i);
            line.row = r;
            line.nodeText = r == 0 ? nodeName : std::string();
            line.rowText = std::to_string(r + 1);
            const auto ri = static_cast<size_t>(r);
            // A negative filter shows everything. Otherwise the kind must equal the filter, except
            // that actions show under any filter. Hiding blanks only the line's text; the entry
            // keeps its device.
            const bool shown = m_filter[ri] < 0 || entry.kind[ri] == m_filter[ri] ||
                               (entry.kind[ri] & kKindAction) != 0;
            line.receiver = shown ? entry.device[ri] : std::string();
            line.alert = entry.finishDevice[ri];
            m_lines.push_back(std::move(line));
        }
    }
}

void CReceivePage::OnDeviceChanged(int entry, int row) {
    const size_t line = static_cast<size_t>(entry * m_dialog.rowCount + row);
    if (line < m_lines.size())
        m_lines[line].receiver = m_dialog.nodeEntries[static_cast<size_t>(entry)].device[static_cast<size_t>(row)];
}

void CReceivePage::FilterRow(int row, platform::WORD dataKind) {
    m_filter[static_cast<size_t>(row)] = dataKind;
    // The alert devices typed so far stay.
    std::vector<std::string> alerts;
    for (const ReceiveLine& line : m_lines) alerts.push_back(line.alert);
    Build();
    // Copying by index works because a filter changes the receiver texts but neither the number
    // nor the order of the lines.
    for (size_t i = 0; i < m_lines.size() && i < alerts.size(); ++i) m_lines[i].alert = alerts[i];
}

// Any click first ends the current edit. A new one starts only in column 3, and only on a line
// that shows a receiver, so an alert cannot be chosen for an empty or filtered cell.
bool CReceivePage::Click(int line, int column) {
    m_editing = false;
    if (line < 0 || static_cast<size_t>(line) >= m_lines.size() || column != 3) return false;
    if (m_lines[static_cast<size_t>(line)].receiver.empty()) return false;
    m_editing = true;
    m_editLine = line;
    return true;
}

std::vector<DeviceChoice> CReceivePage::EditChoices() const {
    if (m_editLine < 0 || static_cast<size_t>(m_editLine) >= m_lines.size()) return {};
    const ConsumerEntry& entry = m_dialog.nodeEntries[static_cast<size_t>(m_lines[static_cast<size_t>(m_editLine)].entry)];
    // Filter 0 admits symbols of every data kind: the alert device need not match the kind of the
    // provided row.
    return m_dialog.FillDeviceCombo(0, false, entry.node, kActionWrites);
}

void CReceivePage::Choose(const std::string& text) {
    // Build() clears m_editing, so while it is set m_editLine still points into the current
    // m_lines.
    if (!m_editing) return;
    m_lines[static_cast<size_t>(m_editLine)].alert = text;
}

// Despite its name this is the step that commits the page: the alerts reach finishDevice, cut to
// kMaxDeviceBytes, and the result is 0 in every case. It has to run before StoreToSheet, which
// reads finishDevice and not m_lines.
int CReceivePage::Check() {
    CloseEditor();
    for (const ReceiveLine& line : m_lines) {
        if (static_cast<size_t>(line.entry) >= m_dialog.nodeEntries.size() || line.row >= kMaxProvidedRows) continue;
        m_dialog.nodeEntries[static_cast<size_t>(line.entry)].finishDevice[static_cast<size_t>(line.row)] =
            CutToBytes(line.alert, kMaxDeviceBytes);
    }
    return 0;
}

// ---- The dialog ------------------------------------------------------------------------------

std::string& CProviderInfoDlg::DefaultSheetName() {
    // One name is shared by all dialogs of the process. OnOK puts the accepted title here, so the
    // next dialog starts its search for a free name from it.
    static std::string name = "Sheet1";
    return name;
}

void CProviderInfoDlg::MakeUniqueDefaultName(planbase::CSyncScheduleTbl& table) {
    // Taken by reference, so the shared name itself moves on until the table holds no sheet of
    // that name.
    std::string& name = DefaultSheetName();
    while (table.FindSS(name.c_str()) != nullptr) NextNumberedName(name);
}

CProviderInfoDlg::CProviderInfoDlg(const ProviderNodeRef& provider, std::vector<ProviderNodeRef> nodes,
                                   planbase::CSyncScheduleTbl& table, CProviderSources& sources)
    : receive(*this), m_provider(provider), m_table(table), m_sources(sources) {
    MakeUniqueDefaultName(m_table);
    title = DefaultSheetName();
    for (ProviderNodeRef& node : nodes) {
        ConsumerEntry entry;
        entry.node = std::move(node);
        nodeEntries.push_back(std::move(entry));
    }
    // The entries have to be in place by now, because Build() and LayoutPane() both walk
    // nodeEntries.
    detail.Create(howTo, retryCount, m_sources.NetworkTimeout());
    receive.Build();
    LayoutPane();
}

ProviderNodeRef CProviderInfoDlg::NodeOf(const CNodeItem& node) {
    return ProviderNodeRef{node.row.My, static_cast<platform::DWORD>(node.row.IPAdr),
                           static_cast<platform::DWORD>(node.row.PLCType)};
}

std::vector<ProviderNodeRef> CProviderInfoDlg::NodesOf(const CNodeListItem& list) {
    std::vector<ProviderNodeRef> nodes;
    for (const CNodeItem& node : list.Nodes()) nodes.push_back(NodeOf(node));
    return nodes;
}

// Announces an action that the sources need not list yet. While the name is set, appendActions
// offers it, ConsumerKind recognises it and OnOK leaves out the sources' sheet check.
void CProviderInfoDlg::SetPendingAction(const std::string& name, platform::WORD kind) {
    m_pendingName = CutToBytes(name, kMaxDeviceBytes);
    m_pendingKind = kind;
}

void CProviderInfoDlg::appendActions(std::vector<DeviceChoice>& choices, const ProviderNodeRef& node,
                                     platform::DWORD actionMask) const {
    // Actions are offered only for nodes whose type the sources take for a Windows PC.
    if (!m_sources.IsWindowsPC(node.plcType)) return;
    for (const ActionChoice& action : m_sources.Actions())
        if (action.installed && (action.access & actionMask) != 0) choices.push_back(DeviceChoice{action.name, action.kind});
    // The pending action is added whatever the mask says, but not a second time if a choice
    // already has exactly its name.
    if (!m_pendingName.empty() &&
        std::none_of(choices.begin(), choices.end(), [&](const DeviceChoice& c) { return c.name == m_pendingName; }))
        choices.push_back(DeviceChoice{m_pendingName, m_pendingKind});
}

std::vector<DeviceChoice> CProviderInfoDlg::FillDeviceCombo(platform::WORD kindFilter, bool withConstants,
                                                            const ProviderNodeRef& node,
                                                            platform::DWORD actionMask) const {
    // The leading empty choice lets the user clear a cell. It is also the whole list when the
    // filter is kKindFilterNone or the node's symbols cannot be read; constants and actions are
    // then left out too.
    std::vector<DeviceChoice> choices{DeviceChoice{}};
    if (kindFilter == kKindFilterNone) return choices;
    std::vector<DeviceChoice> symbols;
    if (!m_sources.NodeSymbols(node.address, node.plcType, symbols)) return choices;
    for (DeviceChoice& symbol : symbols)
        if (kindFilter == 0 || symbol.kind == kindFilter) choices.push_back(std::move(symbol));
    if (withConstants)
        for (platform::WORD kind = 1; kind <= kKindString; ++kind)
            choices.push_back(DeviceChoice{ConstantKindName(kind), static_cast<platform::WORD>(kind | kKindConstant)});
    appendActions(choices, node, actionMask);
    return choices;
}

std::vector<DeviceChoice> CProviderInfoDlg::RowChoices() const {
    return FillDeviceCombo(0, true, m_provider, kActionReads);
}

std::vector<DeviceChoice> CProviderInfoDlg::CellChoices(int entry, int row) const {
    const platform::WORD kind = rows[static_cast<size_t>(row)].kind;
    // A row without a kind offers its consumers only the empty choice. Once the kind is known, the
    // cell lists symbols of the same data kind plus the actions that can be written.
    const platform::WORD filter = kind != 0 ? dataKindOf(kind) : kKindFilterNone;
    return FillDeviceCombo(filter, false, nodeEntries[static_cast<size_t>(entry)].node, kActionWrites);
}

std::vector<DeviceChoice> CProviderInfoDlg::TriggerSymbolChoices() const {
    return FillDeviceCombo(0, false, m_provider, kActionReads);
}

// Both ends of the kind range are included. Actions are added without regard to the range.
std::vector<DeviceChoice> CProviderInfoDlg::CompletionChoices(const KindRange& kinds, bool withActions) const {
    std::vector<DeviceChoice> choices{DeviceChoice{}};
    std::vector<DeviceChoice> symbols;
    if (!m_sources.NodeSymbols(m_provider.address, m_provider.plcType, symbols)) return choices;
    for (DeviceChoice& symbol : symbols)
        if (symbol.kind >= kinds.lowest && symbol.kind <= kinds.highest) choices.push_back(std::move(symbol));
    if (withActions) appendActions(choices, m_provider, kActionReads);
    return choices;
}

// A symbol of the node wins over an action of the same name. Actions get kKindAction, by which
// Build() and ArrowShown() accept them for any data kind. The result 0 means the name is neither,
// which LoadFromSheet treats as a plain device address.
platform::WORD CProviderInfoDlg::ConsumerKind(const ProviderNodeRef& node, const std::string& name) const {
    if (const platform::WORD kind = m_sources.SymbolKind(node.address, name); kind != 0) return kind;
    for (const ActionChoice& action : m_sources.Actions())
        if (sameTextNoCase(action.name, name)) return static_cast<platform::WORD>(action.kind | kKindAction);
    if (!m_pendingName.empty() && name == m_pendingName) return static_cast<platform::WORD>(m_pendingKind | kKindAction);
    return 0;
}

void CProviderInfoDlg::OnRowDeviceChosen(int row, const DeviceChoice& choice) {
    ProvidedRow& r = rows[static_cast<size_t>(row)];
    if (choice.name == r.device) return;
    // The consumers' devices are not erased when the kind changes. Those of another kind disappear
    // from the receive page through the filter and lose their arrow, while actions stay visible.
    if (r.kind != 0 && dataKindOf(choice.kind) != dataKindOf(r.kind)) {
        ErrorBox(kStringProviderKindChanged);
        receive.FilterRow(row, dataKindOf(choice.kind));
    }
    r.kind = choice.kind;
    r.device = choice.name;
    if (r.kind == kKindConstantString) r.count = ConstStringLength(r.constant);
    // Filling the last row opens the next one: with 3 rows, a device chosen in row index 2 makes
    // 4, up to kMaxProvidedRows. The pane is laid out again because the combo ids depend on
    // rowCount.
    if (row == rowCount - 1 && r.kind != 0 && rowCount < kMaxProvidedRows) {
        ++rowCount;
        LayoutPane(m_firstBlock);
        receive.OnRowOpened();
    }
}

void CProviderInfoDlg::OnConstantChanged(int row, const std::string& text) {
    ProvidedRow& r = rows[static_cast<size_t>(row)];
    r.constant = text;
    // For a constant string the count follows from its text; for other kinds the count is left
    // alone.
    if (r.kind == kKindConstantString) r.count = ConstStringLength(text);
}

void CProviderInfoDlg::OnCellChosen(int entry, int row, const std::string& text) {
    ConsumerEntry& e = nodeEntries[static_cast<size_t>(entry)];
    const auto r = static_cast<size_t>(row);
    if (text == e.device[r]) return;
    // The kind is looked up with the full text, before the name is cut to kMaxDeviceBytes.
    e.kind[r] = ConsumerKind(e.node, text);
    e.device[r] = CutToBytes(text, kMaxDeviceBytes);
    receive.OnDeviceChanged(entry, row);
}

uint32_t CProviderInfoDlg::OnNodeButton(int entry) {
    if (entry < 0 || static_cast<size_t>(entry) >= nodeEntries.size()) return 0;
    return m_sources.RegisterSymbols(nodeEntries[static_cast<size_t>(entry)].node.name);
}

bool CProviderInfoDlg::ArrowShown(int entry, int row) const {
    const ProvidedRow& r = rows[static_cast<size_t>(row)];
    const ConsumerEntry& e = nodeEntries[static_cast<size_t>(entry)];
    const auto ri = static_cast<size_t>(row);
    if (row >= rowCount || r.kind == 0 || e.device[ri].empty()) return false;
    // The low bytes must agree, or the consumer must be an action, which takes any data kind.
    return dataKindOf(e.kind[ri]) == dataKindOf(r.kind) || (e.kind[ri] & kKindAction) != 0;
}

int CProviderInfoDlg::BlocksInView() const {
    // The table is indexed by the row count less one, hence the clamp to 1 first. The result is
    // then limited to the entries left: with 5 nodes and m_firstBlock 3, at most 2 blocks are in
    // view.
    const int inView = kBlocksInView[static_cast<size_t>(std::clamp(rowCount, 1, kMaxProvidedRows) - 1)];
    return std::clamp(static_cast<int>(nodeEntries.size()) - m_firstBlock, 0, inView);
}

void CProviderInfoDlg::LayoutPane(int firstBlock) {
    // Keeps the first block on an existing entry, or at 0 when there are no nodes.
    m_firstBlock = std::clamp(firstBlock, 0, std::max(0, static_cast<int>(nodeEntries.size()) - 1));
    // All ids are cleared first, so an entry scrolled out of view keeps no id that now belongs to
    // another block.
    for (ConsumerEntry& entry : nodeEntries) {
        entry.buttonId = 0;
        entry.comboId.fill(0);
    }
    const int blocks = BlocksInView();
    for (int b = 0; b < blocks; ++b) {
        ConsumerEntry& entry = nodeEntries[static_cast<size_t>(m_firstBlock + b)];
        entry.buttonId = kFirstNodeButton + b;
        // Ids run on row by row and block by block: with 4 rows, block 1 and row 2 get
        // kFirstCellCombo + 6. They are therefore valid only for the current rowCount.
        for (int r = 0; r < rowCount; ++r) entry.comboId[static_cast<size_t>(r)] = kFirstCellCombo + b * rowCount + r;
    }
}

void CProviderInfoDlg::SelectTab(int tab) {
    if (m_tab == kTabReceive && tab != kTabReceive) receive.CloseEditor();
    // The completion page depends on the trigger page, so its state is taken afresh whenever it is
    // selected.
    if (tab == kTabCompletion) completion.Enable(trigger.CompletionMode());
    m_tab = tab;
}

// ---- Load and store --------------------------------------------------------------------------

int CProviderInfoDlg::LoadFromSheet(planbase::CPvdSheet* sheet) {
    // This test comes before any change, so a null sheet or an unknown trigger returns 0 and
    // leaves the dialog as it was.
    if (sheet == nullptr || trigger.FindTriggerRow(sheet->FirstTrigger, sheet->SecondTrigger) == nullptr) return 0;
    triggerRow = trigger.row;
    trigger.Load(*sheet);
    completion.Load(*sheet);
    detail.Load(*sheet);
    title = sheet->SheetName;
    m_keptConsumers.clear();
    for (ProvidedRow& row : rows) row = ProvidedRow{};
    for (ConsumerEntry& entry : nodeEntries) {
        entry.device.fill({});
        entry.kind.fill(0);
        entry.finishDevice.fill({});
    }
    int count = 0;
    for (planbase::CProvidResourceData* item = sheet->firstItem; item != nullptr && count < kMaxProvidedRows;
         item = item->next, ++count) {
        ProvidedRow& row = rows[static_cast<size_t>(count)];
        row.kind = static_cast<platform::WORD>(item->ProvidAppKind);
        row.device = item->ProvidDev;
        row.count = static_cast<platform::WORD>(item->ProcidAppCount);
        row.constant = item->ConstData;
        // The way of providing and the retry values are held once for the dialog: the last item
        // read sets them, and StoreToSheet writes one set to all items.
        howTo = static_cast<platform::WORD>(item->HowTo_Provid);
        retryCount = static_cast<platform::WORD>(item->RetryCount);
        retryWait = static_cast<platform::DWORD>(item->RetryWaitTime);
        for (planbase::CConsumerData* consumer = item->firstConsumer; consumer != nullptr; consumer = consumer->next) {
            auto entry = std::find_if(nodeEntries.begin(), nodeEntries.end(), [&](const ConsumerEntry& e) {
                return sameTextNoCase(e.node.name, consumer->ConsumerNodeName);
            });
            if (entry == nodeEntries.end()) continue;
            const platform::WORD kind = ConsumerKind(entry->node, consumer->ConsumerDev);
            if (kind == 0) {
                // A plain device address: not shown, but written back as it was.
                planbase::CConsumerDB kept = *consumer;
                // StoreToSheet finds kept consumers by row index, so the record number is replaced
                // with the row the item was loaded into.
                kept.ProvidRecordNo = static_cast<planbase::SHORT>(count);
                m_keptConsumers.push_back(std::move(kept));
                continue;
            }
            const auto r = static_cast<size_t>(count);
            entry->kind[r] = kind;
            entry->device[r] = CutToBytes(consumer->ConsumerDev, kMaxDeviceBytes);
            entry->finishDevice[r] = CutToBytes(consumer->ConsumerFinDev, kMaxDeviceBytes);
        }
    }
    rowCount = std::max(count, 1);
    // Leaves one free row after the loaded ones: 3 items show 4 rows, no items show 1, and a full
    // sheet gets none extra.
    if (count > 0 && count < kMaxProvidedRows) rowCount = count + 1;
    // The detail page shows the items' way of providing.
    detail.providerType = (howTo & kHowToBroadcast) != 0 ? 1 : 0;
    detail.replyCheck = (howTo & kHowToReplyCheck) != 0 ? 1 : 0;
    detail.retry = retryCount;
    detail.retryPosition = retryCount;
    editedSheet = sheet;
    // Comes after the entries and rowCount are final, since both calls derive their lines and ids
    // from them.
    receive.Build();
    LayoutPane();
    return 1;
}

// Writes the sheet anew: old data is removed, the head is set, then the items with their consumers
// are added. It reads triggerRow and finishDevice, which validateAll() brings up to date, so the
// pages must be checked first.
void CProviderInfoDlg::StoreToSheet(planbase::CPvdSheet* sheet) const {
    if (sheet == nullptr) return;
    sheet->RemoveData();
    planbase::CSyncScheduleDB head;
    trigger.Fill(head);
    completion.Fill(head);
    detail.Fill(head);
    head.SyncScheduleID = 0;
    head.Validity = 1;
    head.SheetName = title;
    head.PorivdNodeName = m_provider.name;
    head.ProvidIPAdr = 0;
    head.FirstTrigger = triggerRow != nullptr ? triggerRow->firstTrigger : 0;
    sheet->InitDB(&head);
    platform::WORD flags = howTo;
    platform::WORD retries = retryCount;
    detail.GetFlags(flags, retries);
    for (int r = 0; r < rowCount && r < kMaxProvidedRows; ++r) {
        const ProvidedRow& row = rows[static_cast<size_t>(r)];
        // An empty row is skipped together with its consumers, but the others keep their numbers:
        // with rows 0 and 2 filled, the records are 0 and 2.
        if (row.device.empty()) continue;
        planbase::CProvidResourceDB item;
        item.ProvidRecordNo = static_cast<planbase::SHORT>(r);
        item.ProvidAppKind = static_cast<planbase::SHORT>(row.kind);
        item.ProvidDev = row.device;
        // A count above 32767 is stored as a negative SHORT, and LoadFromSheet's cast to WORD
        // brings it back: 40000 is held as -25536.
        item.ProcidAppCount = static_cast<planbase::SHORT>(row.count & 0xFFFF);
        item.HowTo_Provid = static_cast<planbase::SHORT>(flags);
        item.RetryCount = static_cast<planbase::SHORT>(retries);
        item.RetryWaitTime = static_cast<planbase::LONG>(retryWait);
        item.ConstData = row.constant;
        planbase::CProvidResourceData* stored = sheet->AddProvidResourceData(&item);
        for (const ConsumerEntry& entry : nodeEntries) {
            const auto ri = static_cast<size_t>(r);
            // A device in the cell takes precedence: kept consumers of this node and row are
            // written only while the cell is empty.
            if (entry.device[ri].empty()) {
                // A plain-address consumer of this node and row goes back unchanged.
                for (const planbase::CConsumerDB& kept : m_keptConsumers)
                    if (kept.ProvidRecordNo == r && sameTextNoCase(kept.ConsumerNodeName, entry.node.name))
                        stored->AddConsumerData(&kept);
                continue;
            }
            planbase::CConsumerDB consumer;
            consumer.ProvidRecordNo = static_cast<planbase::SHORT>(r);
            consumer.ConsumerNodeName = entry.node.name;
            consumer.ConsumerDev = entry.device[ri];
            consumer.ConsumerFinDev = entry.finishDevice[ri];
            stored->AddConsumerData(&consumer);
        }
    }
}

// ---- OK --------------------------------------------------------------------------------------

void CProviderInfoDlg::fail(int code) {
    m_lastCheck = code;
    // The code -1 means the failure has already been shown, so no second box appears.
    if (code != 0 && code != -1) ErrorBox(static_cast<platform::UINT>(code));
}

int CProviderInfoDlg::validateAll() {
    const std::pair<int, int> pages[] = {{kTabTrigger, 0}, {kTabCompletion, 0}, {kTabReceive, 0}, {kTabDetail, 0}};
    // The pages are checked in tab order and the first failure ends the check with that page
    // selected. The trigger comes first, so its focus control is the one reported when several
    // pages are wrong.
    for (const auto& [tab, unused] : pages) {
        int code = 0;
        switch (tab) {
            case kTabTrigger: code = trigger.Check(); m_focusControl = trigger.focusControl; break;
            case kTabCompletion: code = completion.Check(); break;
            case kTabReceive: code = receive.Check(); break;
            default: {
                const int current = m_tab;
                SelectTab(kTabDetail);
                code = detail.Check();
                m_focusControl = detail.focusControl;
                // The detail page is selected for its own check, and the user's page comes back
                // only if the check passes.
                if (code == 0) SelectTab(current);
                break;
            }
        }
        if (code != 0) {
            SelectTab(tab);
            m_shownPage = tab;
            return code;
        }
    }
    if (m_table.FindSSEx(title.c_str(), editedSheet) != 0) {
        m_focusControl = kIdcTitle;
        return static_cast<int>(kStringSheetNameRegistered);
    }
    // Taken over only after the pages passed, since StoreToSheet reads the first trigger from it.
    triggerRow = trigger.row;
    // The limit is in bytes, so a title of multibyte characters reaches it sooner.
    if (title.empty() || title.size() > kMaxTitleBytes) {
        m_focusControl = kIdcTitle;
        return static_cast<int>(kStringProviderNameLength);
    }
    return 0;
}

bool CProviderInfoDlg::OnOK() {
    // Clears what an earlier failed OK left behind.
    m_shownPage = -1;
    m_focusControl = 0;
    if (!m_sources.HasAdministratorRight()) {
        fail(static_cast<int>(kStringNotAdministrator));
        return false;
    }
    // The length edits take 1 .. 65535: [ProcidAppCount] holds 16 bits.
    for (int r = 0; r < rowCount; ++r) {
        const ProvidedRow& row = rows[static_cast<size_t>(r)];
        // Rows without a device are not checked, because StoreToSheet leaves them out.
        if (!row.device.empty() && (row.count < 1 || row.count > kMaxProvidedCount)) {
            ErrorBox(kStringIntegerRange, 1, static_cast<int>(kMaxProvidedCount));
            // Row controls are 10 ids apart, with the length edit one after the device: row 2
            // gives kIdcFirstRowDevice + 21.
            m_focusControl = kIdcFirstRowDevice + 10 * r + 1;
            m_lastCheck = -1;
            return false;
        }
    }
    if (const int code = validateAll(); code != 0) {
        fail(code);
        return false;
    }
    // The sources check a temporary copy, so a refusal leaves the edited sheet unchanged.
    planbase::CPvdSheet temporary;
    StoreToSheet(&temporary);
    if (m_pendingName.empty()) {
        int page = -1;
        if (!m_sources.CheckSheet(temporary, &page)) {
            // A negative page means the check named none, and the current tab stays.
            if (page >= 0) {
                SelectTab(page);
                m_shownPage = page;
            }
            m_lastCheck = -1;
            return false;
        }
    }
    // Reached only on success, so a refused title does not become the next default name.
    DefaultSheetName() = title;
    modified = true;
    m_lastCheck = 0;
    return true;
}

}  // namespace quillon
