// Dialog 3200 "Provider Information" as a model: one provider sheet of one provider node, with up
// to three provided rows (symbol, constant or action of the provider node, with a length), the
// consumer device of every node for each row, and the four pages (quillon/provider_pages.h). It
// works on its own copy: LoadFromSheet copies a sheet in, StoreToSheet rebuilds the sheet. The
// provider wizard fills and stores it without showing it; the Qt form (quillon_qt) binds to it.
#pragma once

#include "quillon/export.h"
#include "quillon/provider_pages.h"
#include "quillon/provider_sources.h"

#include "planbase/pvd_sheet.h"
#include "planbase/sync_schedule_tbl.h"

#include "platform/win_types.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon {

class CNodeListItem;
class CNodeItem;

// Data kinds of a provided row or a consumer device: 1 .. 12 in the low byte, and a mark.
inline constexpr platform::WORD kKindConstant = 0x100;
inline constexpr platform::WORD kKindAction = 0x400;
inline constexpr platform::WORD kKindString = 12;
inline constexpr platform::WORD kKindConstantString = kKindConstant | kKindString;  // 0x10C
inline constexpr platform::WORD kKindFilterNone = 0xFFFF;  // a combo of a row without a kind
// Access bits of an action's module that a combo asks for.
inline constexpr platform::DWORD kActionReads = 1;
inline constexpr platform::DWORD kActionWrites = 2;

inline constexpr int kMaxProvidedRows = 3;
inline constexpr size_t kMaxDeviceBytes = 31;
inline constexpr size_t kMaxTitleBytes = 31;
inline constexpr uint32_t kMaxProvidedCount = 65535;  // [ProcidAppCount] is 16 bits

// Texts of the dialog.
inline constexpr uint32_t kStringFirstConstantKind = 15208;  // 15208 .. 15219: kinds 1 .. 12
inline constexpr uint32_t kStringConstantString = 15219;
inline constexpr uint32_t kStringProviderKindChanged = 61491;
inline constexpr uint32_t kStringProviderNameLength = 61449;
inline constexpr uint32_t kStringSheetNameRegistered = 62108;
inline constexpr uint32_t kStringHeadingSymbolName = 11459;
inline constexpr uint32_t kStringHeadingProviderNode = 15206;
inline constexpr uint32_t kStringHeadingConsumerNodes = 15207;
inline constexpr uint32_t kStringFirstProviderTab = 42100;  // 42100 .. 42103: the four tabs
inline constexpr uint32_t kStringFirstReceiveColumn = 42110;  // 42110 .. 42113: the grid's columns
inline constexpr uint32_t kStringProviderInfoTitle = 3200;  // the dialog's caption

// The pane's controls: node buttons 3400.., cell combos 3500.., and how many blocks show for 1, 2
// or 3 rows (at most 11 buttons and 21 combos).
inline constexpr int kFirstNodeButton = 3400;
inline constexpr int kFirstCellCombo = 3500;
inline constexpr int kMaxNodeButtons = 11;
inline constexpr int kMaxCellCombos = 21;
inline constexpr std::array<int, kMaxProvidedRows> kBlocksInView = {11, 10, 7};
inline constexpr int kIdcTitle = 3201;
inline constexpr int kIdcFirstRowDevice = 3310;  // + 10 per row; length + 1, constant + 2

// The name of a constant data kind (1 .. 12), "" otherwise.
CORVANE_QUILLON_EXPORT std::string ConstantKindName(platform::WORD kind);
// `text` cut to at most `bytes` bytes without splitting a character.
CORVANE_QUILLON_EXPORT std::string CutToBytes(const std::string& text, size_t bytes);
// The byte count of a string constant (TolEasy's GetConstStringLenght: the text's bytes).
CORVANE_QUILLON_EXPORT platform::WORD ConstStringLength(const std::string& text);

// One provided row.
struct ProvidedRow {
    platform::WORD kind = 0;     // data kind 1 .. 12 in the low byte, kKindConstant, kKindAction
    platform::DWORD count = 1;   // the length
    std::string device;          // symbol, action, or the constant's kind name
    std::string constant;        // the constant's text
};

// One node's consumer cells (one per node of the list, in list order).
struct ConsumerEntry {
    ProviderNodeRef node;
    int buttonId = 0;  // node button showing it, 0 when out of view
    std::array<std::string, kMaxProvidedRows> device;
    std::array<platform::WORD, kMaxProvidedRows> kind{};
    std::array<int, kMaxProvidedRows> comboId{};
    std::array<std::string, kMaxProvidedRows> finishDevice;
};

// One line of the receive page's grid.
struct ReceiveLine {
    int entry = 0;  // node index
    int row = 0;
    std::string nodeText;  // "Consumer Node": the name on the node's first line only
    std::string rowText;   // "Row": row + 1
    std::string receiver;  // "Receiver Symbol Name"
    std::string alert;     // "Provider Receive Alert Device"
};

class CProviderInfoDlg;
class CReceivePage;

// The receive page's list view (3120). It knows its page: any scroll or mouse button in it
// closes the page's in-place editor before the list itself handles it (a click then edits the
// cell through the page's Click).
class CORVANE_QUILLON_EXPORT CReceiveGrid {
public:
    explicit CReceiveGrid(CReceivePage& page) : m_page(page) {}
    CReceivePage& Page() const { return m_page; }
    void OnScroll();
    void OnMouseButton();

private:
    CReceivePage& m_page;
};

// The receive page (dialog 9006): the grid over the dialog's entries and rows.
class CORVANE_QUILLON_EXPORT CReceivePage {
public:
    explicit CReceivePage(CProviderInfoDlg& dialog) : grid(*this), m_dialog(dialog) {}
    CReceivePage(const CReceivePage&) = delete;
    CReceivePage& operator=(const CReceivePage&) = delete;

    CReceiveGrid grid;

    // Rebuilds the lines: line i * rows + r for node i and row r.
    void Build();
    const std::vector<ReceiveLine>& Lines() const { return m_lines; }
    // A row was opened in the dialog: the lines are rebuilt with one more per node.
    void OnRowOpened() { Build(); }
    // A cell combo of the pane changed entry `entry`'s device of `row`.
    void OnDeviceChanged(int entry, int row);
    // A provider row changed its data kind: the receiver column shows for that row only devices
    // whose kind equals `dataKind` (the entries keep their devices).
    void FilterRow(int row, platform::WORD dataKind);

    // A click on (line, column): true when the in-place editor opens (column 3 of a line with a
    // receiver); its only entry is the cell's text.
    bool Click(int line, int column);
    bool Editing() const { return m_editing; }
    int EditedLine() const { return m_editLine; }
    // The in-place combo's choices when dropped down: the node's symbols of any kind and, for a
    // PC node, its actions whose module writes and the pending action.
    std::vector<DeviceChoice> EditChoices() const;
    // A confirmed choice goes into the cell (the editor stays open on it).
    void Choose(const std::string& text);
    // Focus lost, a scroll, a click elsewhere, or the tab left: the editor closes.
    void CloseEditor() { m_editing = false; }

    // Copies every line's alert device back into its entry (at most 31 bytes); 0.
    int Check();

private:
    CProviderInfoDlg& m_dialog;
    std::vector<ReceiveLine> m_lines;
    std::array<int, kMaxProvidedRows> m_filter{-1, -1, -1};  // data kind shown per row, -1 all
    bool m_editing = false;
    int m_editLine = -1;
};

class CORVANE_QUILLON_EXPORT CProviderInfoDlg {
public:
    // The dialog for `provider` over the nodes of the list, in list order. `table` proposes the
    // default name; `sources` answers the server questions. All three outlive the dialog.
    CProviderInfoDlg(const ProviderNodeRef& provider, std::vector<ProviderNodeRef> nodes,
                     planbase::CSyncScheduleTbl& table, CProviderSources& sources);
    // The same over the editor's node list.
    static std::vector<ProviderNodeRef> NodesOf(const CNodeListItem& list);
    static ProviderNodeRef NodeOf(const CNodeItem& node);

    // The program's default sheet name ("Sheet1" at start; the title of each confirmed dialog).
    static std::string& DefaultSheetName();
    // While a sheet of `table` has the default name, it is numbered on ("%s%d", number + 1).
    static void MakeUniqueDefaultName(planbase::CSyncScheduleTbl& table);

    void SetPendingAction(const std::string& name, platform::WORD kind);
    const std::string& PendingActionName() const { return m_pendingName; }
    platform::WORD PendingActionKind() const { return m_pendingKind; }

    // 1 when loaded; 0 when the sheet's trigger pair is in no row of the trigger table (nothing
    // loaded).
    int LoadFromSheet(planbase::CPvdSheet* sheet);
    void StoreToSheet(planbase::CPvdSheet* sheet) const;

    // OK: 9370 without the administrator right, the pages' checks, 62108, 61449, the length of
    // the rows, the temporary sheet's check unless an action is pending. True when the dialog
    // ends with OK (the default name then follows the title; `modified` is set).
    bool OnOK();
    // The code of the last failed check (0, -1 reported, or the message id shown), and the page
    // the check showed (-1 none).
    int LastCheck() const { return m_lastCheck; }
    int ShownPage() const { return m_shownPage; }
    int FocusControl() const { return m_focusControl; }
    bool modified = false;

    // Device combo filling: kind filter (0 any, 0xFFFF only the empty entry), constants, the
    // node, and the access bit the node's actions must have. The empty first entry included.
    std::vector<DeviceChoice> FillDeviceCombo(platform::WORD kindFilter, bool withConstants, const ProviderNodeRef& node,
                                              platform::DWORD actionMask) const;
    // The choices of row r's device combo and of a cell combo of entry e, row r.
    std::vector<DeviceChoice> RowChoices() const;
    std::vector<DeviceChoice> CellChoices(int entry, int row) const;
    // The choices of the trigger page's symbol and the completion page's combos.
    std::vector<DeviceChoice> TriggerSymbolChoices() const;
    std::vector<DeviceChoice> CompletionChoices(const KindRange& kinds, bool withActions) const;

    // Row r's device confirmed as `choice` (61491 when its data kind changes; the next row opens
    // when this was the last and now has a kind).
    void OnRowDeviceChosen(int row, const DeviceChoice& choice);
    // The constant text of row r changed (a string constant's length follows).
    void OnConstantChanged(int row, const std::string& text);
    bool ConstantEnabled(int row) const { return (rows[static_cast<size_t>(row)].kind & kKindConstant) != 0; }
    // A cell combo's confirmed choice for entry e, row r.
    void OnCellChosen(int entry, int row, const std::string& text);
    // The kind of a consumer device of the node: its symbol's, an action's | 0x400, the pending
    // action's | 0x400, else 0.
    platform::WORD ConsumerKind(const ProviderNodeRef& node, const std::string& name) const;
    // A node button of the pane (entry e) or the provider node button: that node's symbol
    // registration; the result bits.
    uint32_t OnNodeButton(int entry);
    uint32_t OnProviderButton() { return m_sources.RegisterSymbols(m_provider.name); }
    // Whether the pane draws an arrow from row r to entry e's cell.
    bool ArrowShown(int entry, int row) const;

    // The consumer pane: blocks from `firstBlock` (scroll position) fill the controls.
    void LayoutPane(int firstBlock = 0);
    int BlocksInView() const;
    // Tab selection: the completion page is enabled from the trigger page first.
    void SelectTab(int tab);
    int CurrentTab() const { return m_tab; }

    const ProviderNodeRef& providerNode() const { return m_provider; }
    CProviderSources& sources() const { return m_sources; }

    int rowCount = 1;
    std::vector<ConsumerEntry> nodeEntries;
    std::array<ProvidedRow, kMaxProvidedRows> rows;
    platform::WORD howTo = 2;
    platform::WORD retryCount = 2;
    platform::DWORD retryWait = 2000;
    const TriggerTableRow* triggerRow = nullptr;
    std::string title;
    planbase::CPvdSheet* editedSheet = nullptr;

    CTriggerPage trigger;
    CCompletionPage completion;
    CReceivePage receive;
    CDetailPage detail;

private:
    int validateAll();
    void fail(int code);
    // A PC node's actions whose module has the access bit, then the pending action.
    void appendActions(std::vector<DeviceChoice>& choices, const ProviderNodeRef& node, platform::DWORD actionMask) const;

    ProviderNodeRef m_provider;
    planbase::CSyncScheduleTbl& m_table;
    CProviderSources& m_sources;
    std::string m_pendingName;
    platform::WORD m_pendingKind = 0;
    // Consumers of a plain device address (kind 0): kept aside and written back unchanged.
    std::vector<planbase::CConsumerDB> m_keptConsumers;
    int m_lastCheck = 0;
    int m_shownPage = -1;
    int m_focusControl = 0;
    int m_tab = 0;
    int m_firstBlock = 0;
};

}  // namespace quillon
