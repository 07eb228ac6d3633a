// CSymbolDlg (dialog 2035): registers a symbol for a node or edits one of the symbol list, and
// steps through the list with Previous and Next. The device address part, the data kind and the
// polling time are TolApi's device-input model; this adds the name, the global flag, names made
// from the address, the checks and the writing into the server's symbol table and the list. The
// Qt form (quillon_qt/symbol_form.h) shows it; tests drive it without one.
#pragma once

#include "quillon/export.h"
#include "quillon/symbol_items.h"

#include "tolapi/dev_input_model.h"
#include "tolapi/published_tables.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace quillon {

class CNodeItem;
class CServerControl;

inline constexpr platform::UINT IDD_SYMBOL = 2035;
inline constexpr int IDC_SYMBOL_GLOBAL = 2036;
inline constexpr int IDC_SYMBOL_NAME = 2037;
inline constexpr int IDC_SYMBOL_FROM_ADDRESS = 3048;
inline constexpr int IDC_SYMBOL_MODE_TEXT = 3099;

inline constexpr uint32_t kStringSymbolNameField = 11459;
inline constexpr uint32_t kStringAddressField = 11463;
inline constexpr uint32_t kStringRegisterSymbol = 11802;
inline constexpr uint32_t kStringEditSymbol = 11803;
inline constexpr uint32_t kStringEntryIncorrect = 11808;  // "%s": the field's name
inline constexpr uint32_t kStringNoControllerType = 42133;
inline constexpr uint32_t kStringNotEntered = 9365;        // TolApi's text: "%s" the field's name

// The name made from a device text: "G_%s_%s" (global) or "_%s_%s" of the device (normalised for
// `plcType` and `kind` when the pitcher can, else as typed) and the kind's suffix, every byte that
// is not a name character turned into "_" (multi-byte characters kept). `pitcher` may be null.
CORVANE_QUILLON_EXPORT std::string MakeNameFromAddress(tolapi::CPitcCncSvr* pitcher, const std::string& device,
                                                       bool global, platform::DWORD plcType, platform::WORD kind);

class CORVANE_QUILLON_EXPORT CSymbolDlg : public tolapi::CDevIWithKind {
public:
    // `item` null: a new symbol of `node`. The server control, node and folder outlive the dialog.
    CSymbolDlg(CServerControl& server, CNodeItem& node, CSymbolFolderItem& folder, CSymbolItem* item);

    // The dialog opens (also after Previous and Next). False when the node has no known controller
    // type: 42133 was shown and the dialog ends as cancelled.
    bool OnInitDialog() override;
    // OK: the checks, then the server's table, the folder and the list; false keeps it open.
    bool OnOK() override;
    void OnPrevious();
    void OnNext();
    // "Global Symbol" was clicked (the form has set `global`).
    void OnGlobalClicked();
    // "Create from Address": the name made from the device text.
    void OnCreateFromAddress();

    bool AppendMode() const { return m_pItem == nullptr; }
    CSymbolItem* Item() const { return m_pItem; }
    SymbolKind Kind() const { return m_kind; }

    // What the form shows and types into.
    std::string name;       // 2037, at most 31 characters
    bool global = false;    // 2036
    std::string caption;
    std::string modeText;   // 3099
    bool previousEnabled = false;
    // Disabled for QMR device and screen-definition symbols: name, address, global, create,
    // Previous and Next.
    bool editableAddress = true;
    // The size radios (Bit, 16, 32, Float, Double, String) still offered.
    std::array<bool, 6> sizeOffered{true, true, true, true, true, true};
    int focusControl = 0;  // the control a refused field gives the focus to

    std::string m_strAutoName;  // the last name made by "Create from Address"
    bool m_bModified = false;

private:
    bool runOkSteps();
    void moveTo(CSymbolItem* item);
    tolapi::CPitcCncSvr* pitcher() const;
    platform::DWORD nodeAddress() const;
    // The previous (next) item of `item` that is not a QMR device symbol.
    CSymbolItem* previousOf(CSymbolItem* item) const;
    CSymbolItem* nextOf(CSymbolItem* item) const;
    void advanceDefault(const tolapi::CSymbol& registered, bool automaticName);

    CServerControl& m_server;
    CNodeItem& m_node;
    CSymbolFolderItem& m_folder;
    CSymbolItem* m_pItem;
    SymbolKind m_kind = kSymbolOrdinary;
    tolapi::CSymbol m_symbol{};
    bool m_bEditing = false;
};

// How the program shows the dialog modally (the Qt form); tests set scripted ones. Returns IDOK
// or IDCANCEL. Without a presenter the dialog is cancelled.
using SymbolDialogPresenter = std::function<int(CSymbolDlg& dialog)>;
CORVANE_QUILLON_EXPORT void SetSymbolDialogPresenter(SymbolDialogPresenter presenter);
CORVANE_QUILLON_EXPORT int RunSymbolDialog(CSymbolDlg& dialog);

}  // namespace quillon
