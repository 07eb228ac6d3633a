// The symbol folder and its items: rebuilt from the server's symbol table, the list's rows, order
// and filter, the declaration texts, the default symbol and the save into the project file.
#include "quillon/symbol_items.h"

#include "quillon/action_items.h"
#include "quillon/context_menus.h"
#include "quillon/node_item.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"
#include "quillon/strings.h"
#include "quillon/symbol_dialog.h"
#include "quillon/text_functions.h"

#include "planbase/npj_images.h"
#include "planbase/npj_tables.h"

#include "tolapi/device_access_record.h"
#include "tolapi/mbcs.h"

#include "platform/text_format.h"

#include <algorithm>
#include <cstring>

namespace quillon {

namespace {

// Presents the symbols of one node, with the global ones, as items the list can show, sort, edit
// and delete. Rebuild copies the server's records into owned items, and FillList turns those that
// pass the filter into rows that point back at them. Editing and registering go through the symbol
// dialog, while a deletion runs through the server, the row and the item in turn. Reading the
// server's table takes AttachSymbol first and DetachSymbol after. The default symbol is shared
// state that ResetPiece clears and OnRegister addresses to the node.
tolapi::CSymbol g_defaultSymbol{};

constexpr uint32_t kColumnIds[] = {kStringColumnSymbol, kStringColumnSymbolType, kStringColumnAddress,
                                   kStringColumnDataType, kStringColumnPollingTime};

std::string fieldText(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

template <typename T>
int threeWay(T a, T b) {
    // Compares instead of subtracting: with unsigned values 1 - 2 would wrap to a large number and
    // reverse the order.
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareBytes(const std::string& a, const std::string& b) {
    const int result = std::strcmp(a.c_str(), b.c_str());
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

// The function-name suffix of a data kind.
const char* functionSuffix(int kind) {
    // Kind 0 goes with the 16-bit kinds, as it goes with Integer in vbaType. Kinds below 0 or
    // above 12 give an empty suffix, so a new kind has to be added to both functions.
    switch (kind) {
        case 1: return "Bit";
        case 0: case 2: case 3: case 4: return "16";
        case 5: return "BCD16";
        case 6: case 7: case 8: return "32";
        case 9: return "BCD32";
        case 10: return "Float";
        case 11: return "Double";
        case 12: return "Str";
        default: return "";
    }
}

const char* vbaType(int kind) {
    if (kind >= 0 && kind <= 5) return "Integer";
    if (kind >= 6 && kind <= 9) return "Long";
    switch (kind) {
        case 10: return "Single";
        case 11: return "Double";
        case 12: return "String";
        default: return "";
    }
}

std::string text(uint32_t id) {
    return quillonStrings().text(id);
}

void copyField(char* field, size_t size, const std::string& value) {
    // Clearing first removes the tail of a longer earlier value, and copying at most size - 1
    // bytes keeps the last byte a terminator: a 32-byte field takes up to 31 bytes of text.
    std::memset(field, 0, size);
    tolapi::MbsCopyN(field, value.c_str(), static_cast<int>(size) - 1);
}

}  // namespace

// Classifies a symbol by its device text. The QMR check comes first and wins over the screen
// definition prefix; a null pointer and other devices are ordinary. The local copy is one byte
// longer than the field, so a device that fills the field is still terminated.
SymbolKind SymbolKindOf(const char* device) {
    if (device == nullptr) return kSymbolOrdinary;
    char bounded[sizeof(tolapi::CSymbol::Device) + 1] = {};
    std::memcpy(bounded, device, strnlen(device, sizeof(tolapi::CSymbol::Device)));
    tolapi::DEVADRSTR address{};
    if (tolapi::QMRDevCheck(bounded, &address, nullptr) != 0) return kSymbolQmrDevice;
    if (startsWith(bounded, kScreenDefinitionPrefix)) return kSymbolScreenDefinition;
    return kSymbolOrdinary;
}

std::string SymbolName(const tolapi::CSymbol& symbol) {
    return fieldText(symbol.Name, sizeof(symbol.Name));
}

std::string SymbolDevice(const tolapi::CSymbol& symbol) {
    return fieldText(symbol.Device, sizeof(symbol.Device));
}

// Fills the text template of the mode. The values must keep the order of its placeholders: for
// kDeclareDde, node "Line1" and symbol "Start" give "=TOLLAN|Line1!Start". The VBA string
// templates take only node and symbol, while the VC ones also get the suffix. An unknown mode
// gives an empty text.
std::string DeclarationText(int mode, int kind, const std::string& node, const std::string& symbol) {
    const bool string = kind == 12;
    const std::string suffix = functionSuffix(kind);
    switch (mode) {
        case kDeclareDde:
            return platform::formatText("=%s|%s!%s", {"TOLLAN", node, symbol});
        case kDeclareVbaWrite:
            return string ? platform::formatText(text(kStringVbaWriteString), {node, symbol})
                          : platform::formatText(text(kStringVbaWrite), {suffix, node, symbol, std::string(vbaType(kind))});
        case kDeclareVbaRead:
            return string ? platform::formatText(text(kStringVbaReadString), {node, symbol})
                          : platform::formatText(text(kStringVbaRead), {suffix, node, symbol, std::string(vbaType(kind))});
        case kDeclareVcRead:
            return platform::formatText(text(string ? kStringVcReadString : kStringVcRead), {suffix, node, symbol});
        case kDeclareVcWrite:
            return platform::formatText(text(string ? kStringVcWriteString : kStringVcWrite), {suffix, node, symbol});
        default:
            return {};
    }
}

// The order of the texts must match kColumnIds, as FillList pairs texts and columns by position.
std::vector<std::string> SymbolListTexts(const tolapi::CSymbol& symbol) {
    const std::string device = SymbolDevice(symbol);
    return {SymbolName(symbol),
            text(symbol.IPAdr == tolapi::kGlobalSymbolIPAdr ? kStringGlobal : kStringLocal),
            startsWith(device, kScreenDefinitionPrefix) ? text(kStringScreenDefinitionSymbols) : device,
            dataKindText(SymbolDataKind(symbol)),
            std::to_string(symbol.SamplingTime)};
}

int CompareSymbols(const CNpjTreeItem* first, const CNpjTreeItem* second, int column) {
    const auto* a = dynamic_cast<const CSymbolItem*>(first);
    const auto* b = dynamic_cast<const CSymbolItem*>(second);
    if (a == nullptr || b == nullptr) return 0;
    switch (column) {
        case kColumnSymbolName: return compareBytes(SymbolName(a->symbol), SymbolName(b->symbol));
        // Addresses as unsigned numbers: the globals (all ones) come last.
        case kColumnSymbolType: return threeWay(a->symbol.IPAdr, b->symbol.IPAdr);
        // Compares the stored device, not the shown text: screen definition symbols share one
        // label in the list but still sort by their own device.
        case kColumnAddress: return compareBytes(SymbolDevice(a->symbol), SymbolDevice(b->symbol));
        case kColumnDataType: return threeWay(a->symbol.Property, b->symbol.Property);
        case kColumnPollingTime: return threeWay(a->symbol.SamplingTime, b->symbol.SamplingTime);
        default: return 0;
    }
}

bool SymbolListed(const tolapi::CSymbol& symbol, bool showSystemVariables) {
    if (showSystemVariables) return true;
    // Both marks are needed to hide a symbol: one whose name starts with # but whose device lies
    // outside the prefix stays listed.
    return !(startsWith(SymbolName(symbol), "#") && startsWith(SymbolDevice(symbol), kQmrAreaPrefix));
}

tolapi::CSymbol& DefaultSymbol() {
    return g_defaultSymbol;
}

// Clears name, device, kind and address as well, so OnRegister has to set the address again.
void ResetDefaultSymbol(platform::DWORD samplingTime) {
    g_defaultSymbol = tolapi::CSymbol{};
    g_defaultSymbol.SamplingTime = samplingTime;
}

void SetSymbolName(tolapi::CSymbol& symbol, const std::string& name) {
    copyField(symbol.Name, sizeof(symbol.Name), name);
}

void SetSymbolDevice(tolapi::CSymbol& symbol, const std::string& device) {
    copyField(symbol.Device, sizeof(symbol.Device), device);
}

void AdvanceSymbolName(tolapi::CSymbol& symbol) {
    std::string name = SymbolName(symbol);
    // Changes the name in place; SetSymbolName then cuts the result to the field if it has grown
    // too long.
    NextNumberedName(name);
    SetSymbolName(symbol, name);
}

// ---------------------------------------------------------------------------------------------
// CSymbolItem

CSymbolFolderItem* CSymbolItem::Folder() const {
    // Null when the parent is missing or is not a symbol folder, so callers test for it.
    return dynamic_cast<CSymbolFolderItem*>(m_pParent);
}

void CSymbolItem::OnCopyDeclaration(int mode) {
    CSymbolFolderItem* folder = Folder();
    const std::string declaration =
        DeclarationText(mode, SymbolDataKind(symbol), folder != nullptr ? folder->NodeName() : std::string(), SymbolName(symbol));
    if (CNpjItemHost* host = Host()) host->CopyToClipboard(declaration);
}

void CSymbolItem::OnDeviceMonitor() {
    CSymbolFolderItem* folder = Folder();
    if (CNpjItemHost* host = Host())
        host->OpenDeviceMonitor(folder != nullptr ? folder->NodeName() : std::string(), SymbolName(symbol),
                                SymbolDataKind(symbol), symbol.SamplingTime,
                                static_cast<int>(Kind()));
}

// Opens the dialog on this item, where OnRegister passes null for a new symbol. Without a folder,
// node or server no dialog appears and the result is 0, the same as for an unchanged symbol.
uint32_t CSymbolItem::OnEdit() {
    CSymbolFolderItem* folder = Folder();
    if (folder == nullptr || folder->m_pNode == nullptr || folder->Server() == nullptr) return 0;
    CSymbolDlg dialog(*folder->Server(), *folder->m_pNode, *folder, this);
    RunSymbolDialog(dialog);
    return dialog.m_bModified ? kItemChanged : 0;
}

uint32_t CSymbolItem::GetListMenuIdOne() {
    return Kind() == kSymbolQmrDevice ? kMenuSymbolOtherOne : kMenuSymbolOne;
}

uint32_t CSymbolItem::GetListMenuIdNone() {
    return kMenuSymbolNone;
}

uint32_t CSymbolItem::GetListMenuIdMany() {
    return kMenuSymbolMany;
}

// ---------------------------------------------------------------------------------------------
// CSymbolFolderItem

CSymbolFolderItem::CSymbolFolderItem(CQuillonApp& app) : m_app(app) {
    // The name column sorts as compared, the other four negated. The loop's 5 must match the
    // length of kColumnIds.
    for (int i = 0; i < 5; ++i) m_columns[i] = {kColumnIds[i], i == 0 ? kSortAsCompared : kSortNegated};
}

CServerControl* CSymbolFolderItem::Server() const {
    return m_app.m_pServerControl;
}

CQuillonDoc* CSymbolFolderItem::Document() const {
    return dynamic_cast<CQuillonDoc*>(m_pParent);
}

std::string CSymbolFolderItem::NodeName() const {
    return m_pNode != nullptr ? m_pNode->row.My : std::string();
}

// Empties the folder and lets go of its node, leaving the server's symbols as they are. Without a
// server the default sampling time is 0.
void CSymbolFolderItem::ResetPiece() {
    m_items.clear();
    m_pNode = nullptr;
    CServerControl* server = Server();
    ResetDefaultSymbol(server != nullptr ? server->GetEnvironment().GetDefaultSamplingTime() : 0);
}

// Saves from the server's table, not from m_items: FindSymbol gets no node address here, so the
// symbols are not limited to the folder's node. True only when every record was written and the
// close succeeded.
bool CSymbolFolderItem::SaveToProject(const std::string& path) {
    CServerControl* server = Server();
    if (server == nullptr) return false;
    if (const int code = server->AttachSymbol(); code != 0) {
        m_app.ReportServerError(static_cast<uint32_t>(code));
        return false;
    }
    // Copied out first, so the master lock is not held while the file is written.
    std::vector<planbase::CSymbolDB> rows;
    platform::DWORD index = 0;
    while (const tolapi::CSymbol* symbol = server->FindSymbol(index)) {
        planbase::CSymbolDB row;
        CDBSymbolBinToDB(&row, symbol);
        rows.push_back(std::move(row));
    }
    server->DetachSymbol();
    NpjTableHandle handle = nullptr;
    if (!CDBSymbolWriteOpen(&handle, path.c_str())) return false;
    for (const auto& row : rows)
        if (!CDBSymbolRecordWrite(handle, &row)) return false;  // the failed write freed the handle
    return CDBSymbolClose(handle) != 0;
}

// Attaching comes before the clearing, so a failed attach leaves the old items in place. With no
// node the folder becomes empty and the result is still true. Clearing destroys the items, so
// pointers kept from before are dead.
bool CSymbolFolderItem::Rebuild() {
    CServerControl* server = Server();
    if (server == nullptr) return false;
    if (const int code = server->AttachSymbol(); code != 0) {
        m_app.ReportServerError(static_cast<uint32_t>(code));
        return false;
    }
    m_items.clear();
    if (m_pNode != nullptr) {
        const auto ip = static_cast<platform::DWORD>(m_pNode->row.IPAdr);
        platform::DWORD index = 0;
        while (const tolapi::CSymbol* symbol = server->FindSymbol(ip, index, true, 0)) Append(*symbol);
    }
    server->DetachSymbol();
    return true;
}

// The folder owns the item; the returned pointer stays good when the vector grows, since only the
// unique_ptr moves. The list gets no row here: ListRow and FillList add those.
CSymbolItem* CSymbolFolderItem::Append(const tolapi::CSymbol& record) {
    auto item = std::make_unique<CSymbolItem>(record);
    item->m_pParent = this;
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

int CSymbolFolderItem::IndexOf(const CSymbolItem* item) const {
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == item) return static_cast<int>(i);
    return -1;
}

CSymbolItem* CSymbolFolderItem::ItemAt(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return m_items[static_cast<size_t>(index)].get();
}

CSymbolItem* CSymbolFolderItem::PreviousItem(const CSymbolItem* item) const {
    // No item means starting from the end: the last item, or null in an empty folder, where the
    // index is -1.
    if (item == nullptr) return ItemAt(Count() - 1);
    const int index = IndexOf(item);
    return index > 0 ? ItemAt(index - 1) : nullptr;
}

CSymbolItem* CSymbolFolderItem::NextItem(const CSymbolItem* item) const {
    if (item == nullptr) return nullptr;
    const int index = IndexOf(item);
    return index >= 0 ? ItemAt(index + 1) : nullptr;
}

// True only while the list belongs to this folder. It also establishes that Document() and its
// frame exist, which ListRow and OnDelete rely on.
bool CSymbolFolderItem::ListShowsFolder() const {
    CQuillonDoc* doc = Document();
    return doc != nullptr && doc->Frame() != nullptr && doc->Frame()->List().IsOwner(this);
}

void CSymbolFolderItem::ListRow(CSymbolItem& item, bool insert) {
    if (!ListShowsFolder()) return;
    CDocumentFrame* frame = Document()->Frame();
    CNpjListModel& list = frame->List();
    if (insert) {
        if (SymbolListed(item.symbol, ShowSystemVariables())) list.AddRow(&item, SymbolListTexts(item.symbol));
    } else {
        for (quillon::ListRow& row : list.rows)
            if (row.item == &item) row.texts = SymbolListTexts(item.symbol);
    }
    frame->ListChanged();
}

// Sets up the columns and the sort, reads the server again and adds rows for the symbols that pass
// the filter. If Rebuild fails, the items it had before fill the list.
void CSymbolFolderItem::FillList() {
    CQuillonDoc* doc = Document();
    if (doc == nullptr || doc->Frame() == nullptr) return;
    CNpjListModel& list = doc->Frame()->List();
    list.SetListContent(CompareSymbols, this, &m_sortColumn, m_columns);
    Rebuild();
    const bool showSystem = ShowSystemVariables();
    for (const auto& item : m_items)
        if (SymbolListed(item->symbol, showSystem)) list.AddRow(item.get(), SymbolListTexts(item->symbol));
    // Columns only grow: a text of 5 bytes asks for 7 * 5 + 10 = 45, and the wider of that and the
    // present width stays. The second bound covers rows with more texts than columns.
    for (const auto& row : list.rows)
        for (size_t i = 0; i < row.texts.size() && i < list.columns.size(); ++i)
            list.columns[i].width = std::max(list.columns[i].width, 7 * static_cast<int>(row.texts[i].size()) + 10);
    doc->Frame()->ListChanged();
}

uint32_t CSymbolFolderItem::ImportSymbolFile(const std::string& path, const std::string& upperExtension) {
    return m_pNode != nullptr ? m_pNode->ImportSymbolFile(path, upperExtension) : kItemFileNotTaken;
}

// The order matters: the server needs the item's record and the rows hold its pointer, so the item
// is destroyed last. `child` is dead after the erase. An item the folder does not hold gives 0
// with nothing changed.
uint32_t CSymbolFolderItem::OnDelete(CNpjTreeItem* child) {
    const auto found = std::find_if(m_items.begin(), m_items.end(),
                                    [child](const auto& item) { return item.get() == child; });
    if (found == m_items.end()) return 0;
    if (CServerControl* server = Server()) server->DeleteSymbol(&(*found)->symbol);
    if (ListShowsFolder()) {
        CNpjListModel& list = Document()->Frame()->List();
        std::erase_if(list.rows, [child](const quillon::ListRow& row) { return row.item == child; });
        Document()->Frame()->ListChanged();
    }
    m_items.erase(found);
    return 0;
}

uint32_t CSymbolFolderItem::OnRegister() {
    if (m_pNode == nullptr || Server() == nullptr) return 0;
    // Points the shared default symbol at this node before the dialog opens, since
    // ResetDefaultSymbol leaves the address 0.
    DefaultSymbol().IPAdr = static_cast<platform::DWORD>(m_pNode->row.IPAdr);
    CSymbolDlg dialog(*Server(), *m_pNode, *this, nullptr);
    RunSymbolDialog(dialog);
    return dialog.m_bModified ? kItemChanged : 0;
}

void CSymbolFolderItem::OnDeviceMonitor() {
    if (m_pNode != nullptr) m_pNode->OnDeviceMonitor();
}

uint32_t CSymbolFolderItem::OnListClickRow(CNpjTreeItem* row) {
    const auto* item = dynamic_cast<const CSymbolItem*>(row);
    if (item != nullptr && item->Kind() == kSymbolQmrDevice) return 0;
    return CNpjTreeItem::OnListClickRow(row);
}

// While the list shows this folder, the first selected row chooses the menu, so a QMR device gets
// its own. The search starts at -1, before the first row.
uint32_t CSymbolFolderItem::GetListMenuIdOne() {
    CQuillonDoc* doc = Document();
    if (doc != nullptr && doc->Frame() != nullptr && doc->Frame()->List().IsOwner(this)) {
        CNpjTreeItem* selected = nullptr;
        if (doc->Frame()->List().NextSelectedRow(-1, &selected) >= 0 && selected != nullptr)
            return selected->GetListMenuIdOne();
    }
    return kMenuSymbolOne;
}

uint32_t CSymbolFolderItem::GetListMenuIdNone() {
    return kMenuSymbolNone;
}

uint32_t CSymbolFolderItem::GetListMenuIdMany() {
    return kMenuSymbolMany;
}

CSymbolFolderItem* SymbolFolderOf(CQuillonDoc* doc) {
    // Null for a null document, and also when the piece in the SymbolList place is not a symbol
    // folder.
    return doc != nullptr ? dynamic_cast<CSymbolFolderItem*>(&doc->Piece(ProjectPieceKind::SymbolList)) : nullptr;
}

}  // namespace quillon
