// The provider table item, the sheet items, the table's list, dialog 2065 and the sheet names
// published for TolEasy.
#include "quillon/provider_items.h"

#include "quillon/message_boxes.h"
#include "quillon/node_item.h"
#include "quillon/node_list_item.h"
#include "quillon/provider_server_sources.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"
#include "quillon/strings.h"

#include "tolapi/library_startup.h"

#include "platform/text_format.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace quillon {

namespace {

// The function-local static is created on first call, so a presenter can be set from another
// unit's start-up code without depending on the order of static initialisation. Until one is set
// the function object is empty, and callers have to test it before calling it.
ProviderDialogPresenter& dialogPresenter() {
    static ProviderDialogPresenter presenter;
    return presenter;
}

ProviderNodeDialogPresenter& nodeDialogPresenter() {
    static ProviderNodeDialogPresenter presenter;
    return presenter;
}

// 1-based position of `name` among the nodes (without case), 0 when absent.
int columnOf(const std::vector<std::string>& names, const std::string& name) {
    // The size test comes first, so a name that is only a prefix of another never matches. With
    // names A, B, C a search for "b" returns 2, and 0 stays free to mean "not found".
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].size() == name.size() && ::strncasecmp(names[i].c_str(), name.c_str(), name.size()) == 0)
            return static_cast<int>(i) + 1;
    return 0;
}

// A missing node list gives an empty vector, which leaves the table's list with just its title
// column.
std::vector<std::string> nodeNamesOf(const CNodeListItem* list) {
    std::vector<std::string> names;
    if (list != nullptr)
        for (const CNodeItem& node : list->Nodes()) names.push_back(node.row.My);
    return names;
}

}  // namespace

void SetProviderDialogPresenter(ProviderDialogPresenter presenter) {
    dialogPresenter() = std::move(presenter);
}

// Returns -1 when no presenter is set. Callers rely on that: 1 means accepted, a negative value
// makes them report missing dialog resources, and anything else counts as cancelled.
int PresentProviderDialog(CProviderInfoDlg& dialog) {
    return dialogPresenter() ? dialogPresenter()(dialog) : -1;
}

void SetProviderNodeDialogPresenter(ProviderNodeDialogPresenter presenter) {
    nodeDialogPresenter() = std::move(presenter);
}

// Copies the sheet names into the common image, in table order, and does nothing when that image
// can't be reached. Sheets beyond kMaxProviderSheetNames are not published.
void RefreshSheetNameTable(const planbase::CSyncScheduleTbl& table) {
    tolapi::CTLEasyCommonAccess access;
    if (access.m_pData == nullptr) return;
    tolapi::TLEasyCommonImage& image = *access.m_pData;
    platform::DWORD count = 0;
    for (const planbase::CPvdSheet& sheet : table.sheets) {
        if (count >= tolapi::kMaxProviderSheetNames) break;
        char* field = image.names[count];
        // The whole field is zeroed before the copy, so no tail of a longer earlier name remains.
        // Cutting the name to one byte less than the field keeps the last byte zero as terminator.
        std::memset(field, 0, tolapi::kProviderSheetNameSize);
        const std::string name = CutToBytes(sheet.SheetName, tolapi::kProviderSheetNameSize - 1);
        std::memcpy(field, name.data(), name.size());
        ++count;
    }
    // The count is written after the names it covers. Slots past it are not cleared, so only the
    // first nameCount entries belong to the current table.
    image.nameCount = count;
}

// ---- The table's list ------------------------------------------------------------------------

ProviderListGrid BuildProviderList(const planbase::CSyncScheduleTbl& table, const std::vector<std::string>& nodeNames) {
    // Each sheet becomes one row per provided resource. Column 0 holds the sheet title and column
    // n holds node n, so the 1-based result of columnOf is used directly as a cell index. With
    // three nodes the width is 4, and a sheet with two resources fills two rows.
    ProviderListGrid grid;
    grid.titles.push_back(quillonStrings().text(kStringColumnTitle));
    const size_t nodeColumns = std::min(nodeNames.size(), static_cast<size_t>(kMaxNodeColumns));
    for (size_t i = 0; i < nodeColumns; ++i) grid.titles.push_back(nodeNames[i]);
    const size_t width = grid.titles.size();
    for (const planbase::CPvdSheet& sheet : table.sheets) {
        const std::string title = sheet.Validity != 0 ? sheet.SheetName : "(Err) " + sheet.SheetName;
        // The search runs over all node names, not just those that got a column, so the result can
        // exceed kMaxNodeColumns. That is why both cell writes below check the column against the
        // limit and the width.
        const int providerColumn = columnOf(nodeNames, sheet.PorivdNodeName);
        auto* item = dynamic_cast<CProviderSheetItem*>(sheet.link);
        bool first = true;
        // Opens a row for the current sheet. Only its first row carries the title and the item;
        // later rows get a null item, so rows and items stay equally long and a double click on a
        // continuation row does nothing.
        auto newRow = [&]() {
            grid.rows.emplace_back(width);
            grid.items.push_back(first ? item : nullptr);
            if (first) grid.rows.back()[0] = title;
            first = false;
            return grid.rows.size() - 1;
        };
        // A sheet without resources still gets one row, otherwise it couldn't be seen or opened
        // from the list.
        if (sheet.firstItem == nullptr) newRow();
        for (const planbase::CProvidResourceData* data = sheet.firstItem; data != nullptr; data = data->next) {
            const size_t row = newRow();
            // This reference lasts only until the next newRow call, because growing grid.rows can
            // move its elements.
            std::vector<std::string>& cells = grid.rows[row];
            if (providerColumn > 0) {
                std::string suffix;
                // A consumer on the providing node has no cell of its own, as that cell already
                // shows the provided device or constant. Its device is added to that text as a
                // suffix instead, and the search stops at the first one found.
                for (const planbase::CConsumerData* c = data->firstConsumer; c != nullptr; c = c->next)
                    if (c->ConsumerNodeName == sheet.PorivdNodeName) {
                        suffix = platform::formatText(quillonStrings().text(kStringConsumerOnProvider), {c->ConsumerDev});
                        break;
                    }
                const bool constant = (static_cast<platform::WORD>(data->ProvidAppKind) & kKindConstant) != 0;
                const std::string text =
                    constant ? platform::formatText(quillonStrings().text(kStringProvideConstant), {data->ConstData, suffix})
                             : platform::formatText(quillonStrings().text(kStringProvideDevice), {data->ProvidDev, suffix});
                if (providerColumn <= kMaxNodeColumns && static_cast<size_t>(providerColumn) < width)
                    cells[static_cast<size_t>(providerColumn)] = text;
            }
            for (const planbase::CConsumerData* c = data->firstConsumer; c != nullptr; c = c->next) {
                const int column = columnOf(nodeNames, c->ConsumerNodeName);
                // Excluding the provider column keeps the provider's text from being overwritten.
                // Consumers whose node is unknown (column 0) or past the last shown column are
                // left out of the row.
                if (column >= 1 && column <= kMaxNodeColumns && column != providerColumn && static_cast<size_t>(column) < width)
                    cells[static_cast<size_t>(column)] = c->ConsumerDev;
            }
        }
    }
    return grid;
}

// ---- Sheet item ------------------------------------------------------------------------------

CProviderSheetItem* CProviderSheetItem::CreateSheetItem(CProviderTableItem& table, planbase::CPvdSheet* sheet) {
    // Ties sheet and item together in both directions. LoadDB reads a null link as "no item yet",
    // and BuildProviderList finds the row's item through the same link, so both pointers have to
    // be set together.
    auto* item = new CProviderSheetItem();
    item->m_pParent = &table;
    item->sheet = sheet;
    sheet->link = item;
    return item;
}

// Keeps an action name and kind for the next OnEdit, which hands them to the dialog. An empty name
// with kind 0 clears them.
void CProviderSheetItem::SetPendingAction(const std::string& name, platform::WORD kind) {
    pendingActionName = CutToBytes(name, kMaxDeviceBytes);
    pendingActionKind = kind;
}

// Opens the sheet in the provider dialog and writes it back only on acceptance. Returns
// kItemChanged after a store and 0 in every other case, including an error or a cancel.
uint32_t CProviderSheetItem::OnEdit() {
    auto* table = dynamic_cast<CProviderTableItem*>(m_pParent);
    CNodeListItem* nodes = table != nullptr ? table->NodeList() : nullptr;
    // The provider is looked up by the name stored in the sheet. A non-null result also proves
    // that table and nodes are non-null, which the dialog construction below depends on.
    CNodeItem* provider = nodes != nullptr ? nodes->FindByName(sheet->PorivdNodeName) : nullptr;
    if (provider == nullptr) {
        ErrorBox(kStringMissingProviderNode, sheet->SheetName);
        return 0;
    }
    CProviderInfoDlg dialog(CProviderInfoDlg::NodeOf(*provider), CProviderInfoDlg::NodesOf(*nodes), *table,
                            table->Sources());
    dialog.SetPendingAction(pendingActionName, pendingActionKind);
    // A sheet whose trigger pair is in no row of the table would be rebuilt from the defaults:
    // it is not opened.
    if (dialog.LoadFromSheet(sheet) == 0) {
        ErrorBox(kStringNoTrigger);
        SetPendingAction("", 0);
        return 0;
    }
    const int result = PresentProviderDialog(dialog);
    if (result == 1) {
        dialog.StoreToSheet(sheet);
        dialog.SetPendingAction("", 0);
        // The pending action serves one opening of the dialog. It is cleared after a store and
        // after a cancel alike, so a later plain edit doesn't pick it up again.
        SetPendingAction("", 0);
        if (CQuillonDoc* doc = table->Document()) doc->SetModifiedFlag(true);
        return kItemChanged;
    }
    if (result < 0) ErrorBox(kStringNoDialogResources);
    SetPendingAction("", 0);
    return 0;
}

// ---- Table item ------------------------------------------------------------------------------

CProviderTableItem::CProviderTableItem(CQuillonApp& app)
    : m_app(app), m_sources(std::make_unique<CServerProviderSources>(app)) {}

CProviderTableItem::~CProviderTableItem() {
    // The sheets go first, while their items can still reach this table.
    sheets.clear();
}

// Sources set for testing take precedence over the server-backed ones created in the constructor.
// Dialogs get their answers through this method, so the replacement reaches them all.
CProviderSources& CProviderTableItem::Sources() {
    return m_testSources != nullptr ? *m_testSources : *m_sources;
}

CQuillonDoc* CProviderTableItem::Document() const {
    return dynamic_cast<CQuillonDoc*>(m_pParent);
}

// Null while the table has no document as parent. Callers treat that as "nothing to do".
CNodeListItem* CProviderTableItem::NodeList() const {
    CQuillonDoc* doc = Document();
    return doc != nullptr ? dynamic_cast<CNodeListItem*>(&doc->Piece(ProjectPieceKind::NodeList)) : nullptr;
}

// Items are made for whatever sheets the table holds after the base load, whatever that load
// returned. The link test keeps a sheet that already has an item from getting a second one.
bool CProviderTableItem::LoadDB(const char* path, platform::DWORD flags) {
    const bool loaded = CSyncScheduleTbl::LoadDB(path, flags);
    for (planbase::CPvdSheet& sheet : sheets)
        if (sheet.link == nullptr) CProviderSheetItem::CreateSheetItem(*this, &sheet);
    return loaded;
}

planbase::CPvdSheet* CProviderTableItem::NewSheetWithItem() {
    planbase::CPvdSheet* sheet = NewPvdSheet();
    if (sheet != nullptr) CProviderSheetItem::CreateSheetItem(*this, sheet);
    return sheet;
}

// A null child or an item of another kind is ignored and returns 0. For a sheet item, the sheet is
// removed through the table and the document is marked as modified.
uint32_t CProviderTableItem::OnDelete(CNpjTreeItem* child) {
    auto* item = dynamic_cast<CProviderSheetItem*>(child);
    if (item == nullptr) return 0;
    DeletePvdSheet(item->sheet);
    if (CQuillonDoc* doc = Document()) doc->SetModifiedFlag(true);
    return kItemChanged;
}

uint32_t CProviderTableItem::OnListDblClk(CNpjTreeItem* row) {
    return row != nullptr ? row->OnEdit() : 0;
}

// Rebuilds the frame's list from the current table: old layout saved, content replaced, columns
// and rows added, layout restored, frame notified last. Without a document or frame nothing
// happens.
void CProviderTableItem::FillList() {
    CQuillonDoc* doc = Document();
    if (doc == nullptr || doc->Frame() == nullptr) return;
    CNpjListModel& list = doc->Frame()->List();
    // The layout is worth keeping only if the list already has an owner and no column set of its
    // own kind in m_pColumns. It has to be saved before SetListContent replaces the content, and
    // with the old columnCount, which is updated further down.
    const bool keepLayout = list.m_pColumns == nullptr && list.m_pOwnerItem != nullptr;
    if (keepLayout) m_layout.Save(list, columnCount);
    list.SetListContent(nullptr, this, nullptr, nullptr);
    const ProviderListGrid grid = BuildProviderList(*this, nodeNamesOf(NodeList()));
    // The title column's width follows the byte length of its heading: 10 bytes give 8 * 10 + 10 =
    // 90. Node columns have a fixed width.
    for (size_t i = 0; i < grid.titles.size(); ++i)
        list.columns.push_back({grid.titles[i], i == 0 ? 8 * static_cast<int>(grid.titles[i].size()) + 10 : kNodeColumnWidth});
    columnCount = static_cast<int>(grid.titles.size());
    for (size_t r = 0; r < grid.rows.size(); ++r) list.AddRow(grid.items[r], grid.rows[r]);
    if (keepLayout && m_layout.saved()) m_layout.Restore(list, columnCount);
    doc->Frame()->ListChanged();
}

// ---- New sheets ------------------------------------------------------------------------------

uint32_t RegisterProviderFor(CProviderTableItem& table, const CNodeItem& node) {
    // The node list is needed to fill the dialog's nodes, so without it no dialog is opened.
    CNodeListItem* nodes = table.NodeList();
    if (nodes == nullptr) return 0;
    CProviderInfoDlg dialog(CProviderInfoDlg::NodeOf(node), CProviderInfoDlg::NodesOf(*nodes), table, table.Sources());
    const int result = PresentProviderDialog(dialog);
    if (result != 1) {
        if (result < 0) ErrorBox(kStringNoDialogResources);
        return 0;
    }
    // The sheet is created only once the dialog has been accepted, so a cancel leaves no empty
    // sheet in the table. The name table is refreshed after StoreToSheet, when the sheet's data is
    // in place.
    planbase::CPvdSheet* sheet = table.NewSheetWithItem();
    if (sheet == nullptr) return 0;
    dialog.StoreToSheet(sheet);
    if (CQuillonDoc* doc = table.Document()) doc->SetModifiedFlag(true);
    RefreshSheetNameTable(table);
    return kItemChanged;
}

CProviderNodeDlg::CProviderNodeDlg(CNodeListItem& nodes, CProviderSources& sources)
    : m_nodes(nodes), m_sources(sources) {
    // Lines are added in the order of Nodes(). OnOK uses the selected line number as a position in
    // that same list, so the two have to keep the same order while the dialog is open.
    for (const CNodeItem& node : nodes.Nodes()) m_lines.push_back(node.GetLabel());
}

bool CProviderNodeDlg::OnOK() {
    if (!m_sources.HasAdministratorRight()) {
        ErrorBox(kStringNotAdministrator);
        return false;
    }
    // A negative selection means no line is chosen. The upper bound keeps the advance below within
    // the node list.
    if (selection < 0 || static_cast<size_t>(selection) >= m_lines.size()) {
        ErrorBox(kStringSelectProviderNode);
        return false;
    }
    auto node = m_nodes.Nodes().begin();
    std::advance(node, selection);
    // This points into the node list rather than at a copy, so it is valid only as long as that
    // node stays in the list.
    selectedNode = &*node;
    return true;
}

// Climbs from the node to its list, then to the document and its provider table. If a step is
// missing the result is 0 and no dialog appears.
uint32_t CNodeItem::OnRegisterProvider() {
    CNodeListItem* list = List();
    CQuillonDoc* doc = list != nullptr ? list->Document() : nullptr;
    auto* table = doc != nullptr ? dynamic_cast<CProviderTableItem*>(&doc->ProviderTable()) : nullptr;
    return table != nullptr ? RegisterProviderFor(*table, *this) : 0;
}

uint32_t RegisterProviderInformation(CProviderTableItem& table) {
    CNodeListItem* nodes = table.NodeList();
    // Without a node dialog presenter this returns 0 quietly, unlike the provider dialog, whose
    // absence is reported with an error box.
    if (nodes == nullptr || !nodeDialogPresenter()) return 0;
    CProviderNodeDlg dialog(*nodes, table.Sources());
    if (!nodeDialogPresenter()(dialog) || dialog.selectedNode == nullptr) return 0;
    const uint32_t result = dialog.selectedNode->OnRegisterProvider();
    // The views are refreshed only when a sheet was really added; a cancelled provider dialog
    // returns 0 and leaves them alone.
    if ((result & kItemChanged) != 0)
        if (CNpjItemHost* host = table.Host()) host->UpdateAllViews();
    return result;
}

}  // namespace quillon
