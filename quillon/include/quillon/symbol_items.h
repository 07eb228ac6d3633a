// The symbols of the open project. They live only in the server's symbol table while the editor
// runs: CSymbolFolderItem (one for the list view, the document's symbol piece) rebuilds its
// CSymbolItem copies from that table whenever the list shows a node's symbols, and writes the whole
// table into the project file on a save. Also the default symbol the Symbol dialog starts from,
// the list's texts, order and filter, and the declaration texts the list copies.
#pragma once

#include "quillon/export.h"
#include "quillon/list_model.h"
#include "quillon/project_piece.h"

#include "tolapi/published_tables.h"

#include "platform/win_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quillon {

class CNodeItem;
class CQuillonApp;
class CQuillonDoc;
class CServerControl;
class CSymbolFolderItem;

// Column header ids of the symbol list, and its cell texts.
inline constexpr uint32_t kStringColumnSymbol = 11464;
inline constexpr uint32_t kStringColumnSymbolType = 11465;
inline constexpr uint32_t kStringColumnAddress = 11466;
inline constexpr uint32_t kStringColumnPollingTime = 11476;  // its trailing blank belongs to it
inline constexpr uint32_t kStringGlobal = 11461;
inline constexpr uint32_t kStringLocal = 11462;
inline constexpr uint32_t kStringScreenDefinitionSymbols = 62004;
// Declaration texts: read/write for VBA and VC, each with the string (kind 12) form after it.
inline constexpr uint32_t kStringVbaRead = 12300;
inline constexpr uint32_t kStringVbaReadString = 12301;
inline constexpr uint32_t kStringVcRead = 12302;
inline constexpr uint32_t kStringVcReadString = 12303;
inline constexpr uint32_t kStringVbaWrite = 12304;
inline constexpr uint32_t kStringVbaWriteString = 12305;
inline constexpr uint32_t kStringVcWrite = 12306;
inline constexpr uint32_t kStringVcWriteString = 12307;

enum SymbolColumn : int { kColumnSymbolName, kColumnSymbolType, kColumnAddress, kColumnDataType, kColumnPollingTime };

// What a symbol is, from its device text.
enum SymbolKind : int {
    kSymbolOrdinary = 0,
    kSymbolQmrDevice = 1,          // a QMR internal-area text
    kSymbolScreenDefinition = 2,   // "~DEV#" and eight hexadecimal digits
};
inline constexpr const char* kScreenDefinitionPrefix = "~DEV#";
inline constexpr const char* kQmrAreaPrefix = "~QMR#";
inline constexpr int kSymbolNameBytes = 31;

// Declaration modes of OnCopyDeclaration.
enum DeclarationMode : int { kDeclareDde, kDeclareVbaWrite, kDeclareVbaRead, kDeclareVcRead, kDeclareVcWrite };

CORVANE_QUILLON_EXPORT SymbolKind SymbolKindOf(const char* device);
// The data kind of a symbol (the low word of Property).
inline platform::WORD SymbolDataKind(const tolapi::CSymbol& symbol) {
    return static_cast<platform::WORD>(symbol.Property & 0xFFFF);
}
// Field texts up to their terminator (never past the field).
CORVANE_QUILLON_EXPORT std::string SymbolName(const tolapi::CSymbol& symbol);
CORVANE_QUILLON_EXPORT std::string SymbolDevice(const tolapi::CSymbol& symbol);

// The text a declaration command copies for a symbol of data kind `kind` named `symbol` on node
// `node`: the DDE link, or the read/write call for VBA or VC; a mode above 4 gives an empty text.
CORVANE_QUILLON_EXPORT std::string DeclarationText(int mode, int kind, const std::string& node, const std::string& symbol);

// The list's cell texts of a symbol, the compare of two symbol items by column, and whether a
// symbol gets a row ("#" names on a QMR internal area only with the system variables shown).
CORVANE_QUILLON_EXPORT std::vector<std::string> SymbolListTexts(const tolapi::CSymbol& symbol);
CORVANE_QUILLON_EXPORT int CompareSymbols(const CNpjTreeItem* first, const CNpjTreeItem* second, int column);
CORVANE_QUILLON_EXPORT bool SymbolListed(const tolapi::CSymbol& symbol, bool showSystemVariables);

// The default symbol the Symbol dialog starts from in append mode (one for the program).
CORVANE_QUILLON_EXPORT tolapi::CSymbol& DefaultSymbol();
// All zero with the environment's default sampling time (a project is loaded or made).
CORVANE_QUILLON_EXPORT void ResetDefaultSymbol(platform::DWORD samplingTime);
// The name's text without its trailing number, then that number + 1, cut to 31 bytes without
// splitting a character.
CORVANE_QUILLON_EXPORT void AdvanceSymbolName(tolapi::CSymbol& symbol);
// Sets the name field from `name`, cut to 31 bytes without splitting a character.
CORVANE_QUILLON_EXPORT void SetSymbolName(tolapi::CSymbol& symbol, const std::string& name);
CORVANE_QUILLON_EXPORT void SetSymbolDevice(tolapi::CSymbol& symbol, const std::string& device);

// One listed symbol: a copy of its record in the server's table.
class CORVANE_QUILLON_EXPORT CSymbolItem : public CNpjTreeItem {
public:
    explicit CSymbolItem(const tolapi::CSymbol& record) : symbol(record) {}

    tolapi::CSymbol symbol;

    CSymbolFolderItem* Folder() const;
    SymbolKind Kind() const { return SymbolKindOf(symbol.Device); }

    // 3: the Symbol dialog on this symbol; kItemChanged when the project changed.
    uint32_t OnEdit() override;
    // 7: a device monitor on the folder's node at this symbol, with its kind and polling time.
    void OnDeviceMonitor() override;
    void OnCopyDeclaration(int mode) override;
    uint32_t GetListMenuIdOne() override;
    uint32_t GetListMenuIdNone() override;
    uint32_t GetListMenuIdMany() override;
};

class CORVANE_QUILLON_EXPORT CSymbolFolderItem : public CProjectPiece {
public:
    // `app` (its server control, document and the frame's switches) outlives the folder.
    explicit CSymbolFolderItem(CQuillonApp& app);
    CSymbolFolderItem(const CSymbolFolderItem&) = delete;
    CSymbolFolderItem& operator=(const CSymbolFolderItem&) = delete;

    // The piece: a reset drops the items and resets the default symbol; nothing is read (the
    // server's table is the store); the save writes every symbol of the table.
    void ResetPiece() override;
    bool ReadFromServer(CServerControl&) override { return true; }
    // Every symbol of the server's table (all nodes and the globals) in table order into the
    // project file's Symbol table. False when the table cannot be attached or a write fails.
    bool SaveToProject(const std::string& path) override;

    // The node whose symbols the folder holds (may be null).
    CNodeItem* m_pNode = nullptr;

    // Rebuilds the items from the server's table: the node's and the global symbols, in table
    // order. A table that cannot be attached goes to ReportServerError and the items stay.
    bool Rebuild();

    CSymbolItem* Append(const tolapi::CSymbol& record);
    int IndexOf(const CSymbolItem* item) const;
    CSymbolItem* ItemAt(int index) const;
    // Neighbours in the folder; for a null item the last item and null.
    CSymbolItem* PreviousItem(const CSymbolItem* item) const;
    CSymbolItem* NextItem(const CSymbolItem* item) const;
    int Count() const { return static_cast<int>(m_items.size()); }

    // Whether the list view shows the folder, and a row of it (appended, or rewritten in place).
    bool ListShowsFolder() const;
    void ListRow(CSymbolItem& item, bool insert);

    // The "System Variables" view switch of the main frame (shown while it is on; on without one).
    void SetSystemVariablesSwitch(const bool* shown) { m_pShowSystemVariables = shown; }
    bool ShowSystemVariables() const { return m_pShowSystemVariables == nullptr || *m_pShowSystemVariables; }

    CQuillonApp& App() const { return m_app; }
    CServerControl* Server() const;
    CQuillonDoc* Document() const;
    // The node's name, or an empty text.
    std::string NodeName() const;

    // Tree-item operations.
    uint32_t ImportSymbolFile(const std::string& path, const std::string& upperExtension) override;
    uint32_t OnDelete(CNpjTreeItem* child) override;
    bool CanDelete() override { return false; }
    // 6: the Symbol dialog for a new symbol of the node; kItemChanged when the project changed.
    uint32_t OnRegister() override;
    // 7: the node's device monitor.
    void OnDeviceMonitor() override;
    void FillList() override;
    uint32_t OnListClickRow(CNpjTreeItem* row) override;
    uint32_t GetListMenuIdOne() override;
    uint32_t GetListMenuIdNone() override;
    uint32_t GetListMenuIdMany() override;

private:
    CQuillonApp& m_app;
    std::vector<std::unique_ptr<CSymbolItem>> m_items;
    const bool* m_pShowSystemVariables = nullptr;
    uint32_t m_sortColumn = 0;
    ListColumnEntry m_columns[6] = {};  // five columns and the end entry
};

// The document's symbol folder (its symbol piece), or null when the document holds another piece.
CORVANE_QUILLON_EXPORT CSymbolFolderItem* SymbolFolderOf(CQuillonDoc* doc);

}  // namespace quillon
