// The node list: load from the server's node image, save into the project file, add and delete
// through the server's node table, the tree entries and the list view's rows.
#include "quillon/node_list_item.h"
#include "quillon/drawing_symbols.h"
#include "quillon/symbol_files.h"

#include "quillon/context_menus.h"
#include "quillon/message_boxes.h"
#include "quillon/node_dialog.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"
#include "quillon/strings.h"

#include "planbase/npj_images.h"
#include "planbase/npj_tables.h"

#include "tolapi/controller_types.h"
#include "tolapi/mbcs.h"
#include "tolapi/node_address.h"

#include <algorithm>
#include <cstring>

namespace quillon {

namespace {

// Keeps the node list in step across the server's node table, the project file, the tree and the
// list view. Loading turns each record of the server's image into a CNodeItem, and saving writes
// the items to the project file. Adding asks the server first and touches the local views only
// after it agrees, while deleting detaches the node everywhere before the item is destroyed. The
// document and its frame are reached through m_pParent and the server through the application, and
// the methods that use them cope with their absence.
std::string dotted(planbase::LONG address) {
    char text[tolapi::kIpTextSize];
    tolapi::wd_ToIPStr(static_cast<platform::DWORD>(address), text, sizeof(text));
    return text;
}

const char* commentOf(const CNodeItem& node) {
    return node.plcTable != nullptr ? node.plcTable->GetPLCComment() : "";
}

template <typename T>
int threeWay(T a, T b) {
    // Compares instead of subtracting, since the difference of two large values could overflow or
    // wrap and give the wrong sign.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Byte-wise, as unsigned bytes.
int compareBytes(const std::string& a, const std::string& b) {
    // strcmp promises only the sign of its result, so it is reduced to -1, 0 or 1 to match
    // threeWay.
    const int result = std::strcmp(a.c_str(), b.c_str());
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

// The order must match the order in which NodeListTexts pushes its cells. The plain list uses the
// first six entries, the extended list all eight.
constexpr uint32_t kColumnIds[] = {kStringColumnNode,       kStringColumnIpAddress, kStringColumnPlcType,
                                   kStringColumnProjectFile, kStringColumnSubnetMask, kStringColumnGateway,
                                   kStringColumnSeparateLimit, kStringColumnStringMode};
constexpr int kBaseColumns = 6;
constexpr int kExtendedColumns = 8;

}  // namespace

std::vector<std::string> NodeListTexts(const CNodeItem& node, bool extended) {
    const auto& row = node.row;
    std::vector<std::string> texts = {row.My,         dotted(row.IPAdr),      commentOf(node),
                                      row.ScreenData, dotted(row.SubnetMask), dotted(row.DefaultRoute)};
    if (extended) {
        // A limit of -1 stands for the default, so the cell shows both: with a default of 32 it
        // reads "-1:(32)". Other limits are shown as they are.
        if (row.SeparateLimit == -1)
            texts.push_back("-1:(" + std::to_string(static_cast<int>(tolapi::GetDefaultSeparateLimit())) + ")");
        else
            texts.push_back(std::to_string(row.SeparateLimit));
        // Just the low byte is shown, so a mode of 0x102 appears as 2.
        texts.push_back(std::to_string(node.EffectiveStringMode() & 0xFF));
    }
    return texts;
}

int CompareNodes(const CNpjTreeItem* first, const CNpjTreeItem* second, int column) {
    const auto* a = dynamic_cast<const CNodeItem*>(first);
    const auto* b = dynamic_cast<const CNodeItem*>(second);
    // A null pointer or an item that is not a node fails the cast, and such a pair counts as
    // equal.
    if (a == nullptr || b == nullptr) return 0;
    // Addresses are stored signed. 0xC0A80001 would be negative as a 32-bit value and sort before
    // 0x0A000001, so the address columns compare unsigned.
    const auto unsignedOf = [](planbase::LONG value) { return static_cast<uint32_t>(value); };
    switch (column) {
        case kColumnName: return compareBytes(a->row.My, b->row.My);
        case kColumnIp: return threeWay(unsignedOf(a->row.IPAdr), unsignedOf(b->row.IPAdr));
        case kColumnType: return compareBytes(commentOf(*a), commentOf(*b));
        case kColumnProjectFile: return compareBytes(a->row.ScreenData, b->row.ScreenData);
        case kColumnMask: return threeWay(unsignedOf(a->row.SubnetMask), unsignedOf(b->row.SubnetMask));
        case kColumnGateway: return threeWay(unsignedOf(a->row.DefaultRoute), unsignedOf(b->row.DefaultRoute));
        // Compares the stored number, so the default marker -1 sorts before zero and the positive
        // limits, whatever the default currently is.
        case kColumnSeparateLimit: return threeWay(a->row.SeparateLimit, b->row.SeparateLimit);
        case kColumnStringMode: return threeWay(a->row.EXTENDED_CHG_ASCI, b->row.EXTENDED_CHG_ASCI);
        default: return 0;
    }
}

// Both column tables are prepared here because FillList picks one of them each time it runs,
// depending on the extended setting.
CNodeListItem::CNodeListItem(CQuillonApp& app) : m_app(app) {
    // The list shows the nodes by name at first; the first click on another column sorts it upwards.
    for (int i = 0; i < kBaseColumns; ++i) m_columns[i] = {kColumnIds[i], i == 0 ? kSortAsCompared : kSortNegated};
    for (int i = 0; i < kExtendedColumns; ++i)
        m_extendedColumns[i] = {kColumnIds[i], i == 0 ? kSortAsCompared : kSortNegated};
}

CServerControl* CNodeListItem::Server() const {
    return m_app.m_pServerControl;
}

// Null when the parent is unset or is not a CQuillonDoc, so callers test it before they reach for
// the frame.
CQuillonDoc* CNodeListItem::Document() const {
    return dynamic_cast<CQuillonDoc*>(m_pParent);
}

tolapi::CLookCncPlc* CNodeListItem::ControllerTypes() const {
    CServerControl* server = Server();
    return server != nullptr ? server->GetLookPlc() : nullptr;
}

bool CNodeListItem::ExtendedColumns() const {
    return m_app.m_bExtendedNode;
}

// The list is emptied first, so that ResetDefaultNode finds no first node and passes null instead
// of a node about to be destroyed.
void CNodeListItem::ResetPiece() {
    Clear();
    ResetDefaultNode();
}

void CNodeListItem::ResetDefaultNode() {
    CServerControl* server = Server();
    const platform::DWORD firstPc = server != nullptr ? server->GetServerValue(0) : 0;
    // The qualified name is needed because the member function hides the free function of the same
    // name. Without a server the first PC address is passed as 0.
    quillon::ResetDefaultNode(m_defaultNode, firstPc, m_nodes.empty() ? nullptr : &m_nodes.front());
}

// The argument is ignored; LoadFromServer takes the server from the application.
bool CNodeListItem::ReadFromServer(CServerControl&) {
    return LoadFromServer();
}

// Destroys the items, so tree entries and list rows that point at them must not be used
// afterwards.
void CNodeListItem::Clear() {
    m_nodes.clear();
}

CNodeItem& CNodeListItem::append(const CNodeItem& copy) {
    CNodeItem& node = m_nodes.emplace_back(copy);
    // The copy carries the parent of its source. It has to point here, because Host() and similar
    // lookups climb the m_pParent chain.
    node.m_pParent = this;
    return node;
}

// Appends to whatever the list already holds, so a caller that wants a fresh list clears it first.
// Returns false when there is no server or no image; an image without records still counts as
// success.
bool CNodeListItem::LoadFromServer() {
    CServerControl* server = Server();
    if (server == nullptr) return false;
    size_t size = 0;
    const auto* image = server->AttachNodeImage(&size);
    if (image == nullptr) return false;
    tolapi::CLookCncPlc* types = ControllerTypes();
    // The chain reader bounds every record by what the image holds and stops at the end record.
    tolapi::ForEachNodeProperty(reinterpret_cast<const platform::BYTE*>(image), size,
                                [&](const tolapi::CNodeProperty& record) {
                                    CNodeItem node;
                                    CDBNodePropertyBinToDB(&node.row, &record);
                                    // SetType takes 16 bits, so a stored type of 0x10005 reaches
                                    // it as 5. The full value is put back afterwards, and swapping
                                    // these two steps could lose the upper bits.
                                    node.SetType(static_cast<platform::WORD>(node.row.PLCType), types);
                                    node.row.PLCType = record.PLCType;  // the whole stored value
                                    append(node);
                                    return true;
                                });
    // The template for the next new node continues from the last node in the list. With an empty
    // list it stays as it was.
    if (!m_nodes.empty()) {
        m_defaultNode = m_nodes.back();
        AdvanceDefaultNode(m_defaultNode);
    }
    // Pairs with AttachNodeImage and must come after the last record is read. The early returns
    // above skip it because no image was attached there.
    server->ReleaseNodeImage();
    return true;
}

bool CNodeListItem::SaveToProject(const std::string& path) {
    NpjTableHandle handle = nullptr;
    if (!CDBNodePropertyWriteOpen(&handle, path.c_str())) return false;
    for (CNodeItem& node : m_nodes) {
        // Clears the flag in the live item as well as in the written record, since node is a
        // reference into the list.
        node.row.DownLoadFlag = 0;
        if (!CDBNodePropertyRecordWrite(handle, &node.row)) return false;  // the failed write freed the handle
    }
    // Closing can fail too, so a save counts as successful only when the close reports success.
    return CDBNodePropertyClose(handle) != 0;
}

// The entries hold pointers to the items themselves, not copies, so they are valid only while the
// nodes stay in the list.
std::vector<NodeEntry> CNodeListItem::TreeNodes() const {
    std::vector<NodeEntry> entries;
    for (const CNodeItem& node : m_nodes)
        entries.push_back({node.GetLabel(), node.IconIndex(), const_cast<CNodeItem*>(&node)});
    return entries;
}

CNodeItem* CNodeListItem::FindByName(const std::string& name) {
    for (CNodeItem& node : m_nodes)
        if (tolapi::MbsICmp(node.row.My.c_str(), name.c_str()) == 0) return &node;
    return nullptr;
}

// Positions count from 1, which leaves 0 free for "not found"; the second of three nodes gives 2.
int CNodeListItem::PositionOfName(const std::string& name) const {
    int position = 1;
    for (const CNodeItem& node : m_nodes) {
        if (tolapi::MbsICmp(node.row.My.c_str(), name.c_str()) == 0) return position;
        ++position;
    }
    return 0;
}

// Looks for this very object, not for an equal name. The pointer is compared and never
// dereferenced, so DeleteNode and OnListDblClk can use it to test whether a node still belongs to
// the list.
int CNodeListItem::PositionOf(const CNodeItem* node) const {
    int position = 1;
    for (const CNodeItem& each : m_nodes) {
        if (&each == node) return position;
        ++position;
    }
    return 0;
}

// The stored address is signed, so it is cast before the comparison. If two nodes share an
// address, the first in list order is returned.
CNodeItem* CNodeListItem::FindByIP(platform::DWORD address) {
    for (CNodeItem& node : m_nodes)
        if (static_cast<platform::DWORD>(node.row.IPAdr) == address) return &node;
    return nullptr;
}

void CNodeListItem::ClearActive() {
    for (CNodeItem& node : m_nodes) node.active = 0;
}

void CNodeListItem::RefreshIcons() {
    CQuillonDoc* doc = Document();
    if (doc == nullptr || doc->Frame() == nullptr) return;
    for (CNodeItem& node : m_nodes) doc->Frame()->SetTreeItem(&node, node.GetLabel(), node.IconIndex());
}

// The server decides first: when it refuses, the error is shown and its code returned, with the
// document, list and tree left unchanged. On success the node is appended, entered in the tree and
// used as the template for the next one.
uint32_t CNodeListItem::AddNode(const CNodeItem& copy) {
    CServerControl* server = Server();
    if (server == nullptr) return 0;
    const tolapi::CNodeProperty record = copy.ToRecord();
    const int result = server->AdjustmentNodeProperty(&record, nullptr);
    if (result != 0) {
        // A name that is already registered has its own message; the other codes go through the
        // application's general server error report.
        if (static_cast<uint32_t>(result) == kNodeNameRegistered)
            ErrorBox(kNodeNameRegistered);
        else
            m_app.ReportServerError(static_cast<uint32_t>(result));
        return static_cast<uint32_t>(result);
    }
    CQuillonDoc* doc = Document();
    if (doc != nullptr) doc->SetModifiedFlag(true);
    CNodeItem& node = append(copy);
    InsertIntoTree(node);
    m_defaultNode = node;
    AdvanceDefaultNode(m_defaultNode);
    // ListShowsNodes is true only when both the document and its frame exist, so doc can be
    // dereferenced here without another test.
    if (ListShowsNodes()) ListRow(static_cast<int>(doc->Frame()->List().rows.size()), node, true);
    return 0;
}

// A null pointer or a node that is not in this list is ignored. The item's name and address are
// needed by the server, the provider table and the views, so the item itself is destroyed last.
void CNodeListItem::DeleteNode(CNodeItem* node) {
    if (node == nullptr || PositionOf(node) == 0) return;
    CQuillonDoc* doc = Document();
    if (CServerControl* server = Server()) {
        const auto ip = static_cast<platform::DWORD>(node->row.IPAdr);
        // The symbols filed under this address are moved to address 0 before the node's own entry
        // is deleted.
        server->AdjustmentSymbolIPAdr(ip, 0);
        tolapi::CName name{};
        // The copy limit is one byte less than the array, and name starts zeroed, so the last byte
        // remains a terminator for a long name.
        tolapi::MbsCopyN(name.text, node->row.My.c_str(), static_cast<int>(sizeof(name.text)) - 1);
        server->DeleteNodeProperty(ip, &name);
    }
    if (doc != nullptr) doc->ProviderTable().DeleteNode(node->row.My.c_str());
    // Nothing may keep pointing at the item: its list row, its tree entry, a list of its symbols.
    if (doc != nullptr && doc->Frame() != nullptr) {
        CDocumentFrame* frame = doc->Frame();
        CNpjListModel& list = frame->List();
        bool listChanged = false;
        // If the list is showing this node's own symbols, it is emptied completely. If it is
        // showing the nodes, just the node's row is removed. Otherwise the list is left alone and
        // not redrawn.
        if (list.IsOwner(node)) {
            list.SetListContent(nullptr, nullptr, nullptr, nullptr);
            listChanged = true;
        } else if (const int row = ListRowOf(node); row >= 0) {
            list.rows.erase(list.rows.begin() + row);
            listChanged = true;
        }
        frame->DeleteTreeItem(node);
        if (listChanged) frame->ListChanged();
    }
    // Matches by address, so another node with the same name or IP address survives. The pointer
    // passed in dangles from here on.
    m_nodes.remove_if([node](const CNodeItem& each) { return &each == node; });
}

void CNodeListItem::InsertIntoTree(CNodeItem& node) {
    CQuillonDoc* doc = Document();
    if (doc == nullptr || doc->Frame() == nullptr) return;
    doc->Frame()->InsertTreeItem(this, &node, node.GetLabel(), node.IconIndex());
}

// Ownership of the list is set by FillList, so this turns false once another item fills the list.
bool CNodeListItem::ListShowsNodes() const {
    CQuillonDoc* doc = Document();
    return doc != nullptr && doc->Frame() != nullptr && doc->Frame()->List().IsOwner(this);
}

int CNodeListItem::ListRowOf(const CNodeItem* node) const {
    if (!ListShowsNodes()) return -1;
    const auto& rows = Document()->Frame()->List().rows;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].item == node) return static_cast<int>(i);
    return -1;
}

// With insert set, the row is appended and index is ignored. Otherwise the texts of an existing
// row are replaced, and an index out of range changes no row.
void CNodeListItem::ListRow(int index, CNodeItem& node, bool insert) {
    CQuillonDoc* doc = Document();
    if (doc == nullptr || doc->Frame() == nullptr) return;
    CNpjListModel& list = doc->Frame()->List();
    std::vector<std::string> texts = NodeListTexts(node, ExtendedColumns());
    if (insert) {
        list.AddRow(&node, std::move(texts));
    } else if (index >= 0 && static_cast<size_t>(index) < list.rows.size()) {
        list.rows[static_cast<size_t>(index)].texts = std::move(texts);
    }
    doc->Frame()->ListChanged();
}

// Taking over the list comes first, then the rows, then the widths, and the frame is told once at
// the end. A column grows to 7 units per byte plus 10, so a 30-byte cell needs 220, and it never
// shrinks below the width it already had.
void CNodeListItem::FillList() {
    CQuillonDoc* doc = Document();
    if (doc == nullptr || doc->Frame() == nullptr) return;
    ListColumnEntry* columns = ExtendedColumns() ? m_extendedColumns : m_columns;
    CNpjListModel& list = doc->Frame()->List();
    list.SetListContent(CompareNodes, this, &m_sortColumn, columns);
    for (CNodeItem& node : m_nodes) list.AddRow(&node, NodeListTexts(node, ExtendedColumns()));
    // Wide enough for the longest cell too (a type's comment is longer than its title).
    for (const auto& row : list.rows)
        for (size_t i = 0; i < row.texts.size() && i < list.columns.size(); ++i)
            list.columns[i].width = std::max(list.columns[i].width, 7 * static_cast<int>(row.texts[i].size()) + 10);
    doc->Frame()->ListChanged();
}

// Opens the node instead of editing it, which is what the base class does: its tree entry is
// selected if it has one, and the list then shows the node's own content. Rows that are not nodes
// of this list are ignored.
uint32_t CNodeListItem::OnListDblClk(CNpjTreeItem* row) {
    auto* node = dynamic_cast<CNodeItem*>(row);
    if (node == nullptr || PositionOf(node) == 0) return 0;
    CQuillonDoc* doc = Document();
    if (doc != nullptr && doc->Frame() != nullptr && node->m_hTreeItem != 0) doc->Frame()->SelectTreeItem(node);
    node->FillList();
    return 0;
}

// A child that is not a node becomes null in the cast, and DeleteNode ignores it. The same value
// is returned either way.
uint32_t CNodeListItem::OnDelete(CNpjTreeItem* child) {
    DeleteNode(dynamic_cast<CNodeItem*>(child));
    return 9;
}

uint32_t CNodeListItem::OnRegister() {
    CNodeDlg dialog(*this, nullptr);
    RunNodeDialog(dialog);
    // Reports a change only when the dialog recorded one, so closing it without a change yields 0.
    return dialog.m_bModified ? kItemChanged : 0;
}

uint32_t CNodeListItem::ImportSymbolFile(const std::string& path, const std::string&) {
    return ImportSymbols(path, ImportTargetOf(*this, nullptr));
}

uint32_t CNodeListItem::OnImportSymbol() {
    return ImportSymbolDialog(*this, nullptr);
}

uint32_t CNodeListItem::OnExportSymbol(int, int) {
    const int count = static_cast<int>(m_nodes.size());
    int index = 1;
    // Each call gets the total and a position from 1, so three nodes pass (3, 1), (3, 2) and (3,
    // 3). Bit 4 in the result ends the loop, and the remaining nodes are not exported.
    for (CNodeItem& node : m_nodes)
        if (ExportNodeSymbols(*this, node, count, index++) & 4) break;
    return 0;
}

uint32_t CNodeListItem::OnImportQmrSymbols(const std::string& path, int& registered, int& errors) {
    return ImportQmrVariables(path, registered, errors, ImportTargetOf(*this, nullptr));
}

uint32_t CNodeListItem::OnImportS1Symbols(const uint8_t* screenData, size_t size, uint32_t s1Date,
                                          uint32_t s10002Date, int& registered, int& errors) {
    return ImportScreenSymbols(screenData, size, s1Date, s10002Date, registered, errors,
                               ImportTargetOf(*this, nullptr));
}

// The template is filled from the project file before the registration dialog is opened on this
// list.
uint32_t CNodeListItem::RegisterDrawingProject(const std::string& path) {
    m_defaultNode.SetFromProjectFile(path, Server());
    return OnRegister();
}

// The list as a whole has no screen data file. Unlike the base default it also empties the output,
// so a caller does not keep an old path.
int CNodeListItem::GetScreenDataFile(std::string& path) {
    path.clear();
    return 0;
}

// Sets the date to 0 as well as returning 0, so no earlier value is left in the caller's variable.
int CNodeListItem::GetNodeDate(platform::DWORD& date) {
    date = 0;
    return 0;
}

int CNodeListItem::GetS10002Date(platform::DWORD& date) {
    date = 0;
    return 0;
}

// The base class opens this menu on a right click in the tree; its own default is 0.
uint32_t CNodeListItem::GetTreeMenuId() {
    return kMenuNodeListTree;
}
uint32_t CNodeListItem::GetListMenuIdOne() {
    return kMenuNodeListOne;
}
uint32_t CNodeListItem::GetListMenuIdNone() {
    return kMenuNodeListNone;
}
uint32_t CNodeListItem::GetListMenuIdMany() {
    return kMenuNodeListMany;
}

}  // namespace quillon
