// The Node dialog (resource 2007) as a plain model: registering new nodes (append mode) and
// editing existing ones (update mode), stepping through the node list with Previous and Next.
// CheckNodeFields is the whole OK chain as a function from the typed texts to the first failing
// message or the normalised copy; CNodeDlg holds the control states and runs the handlers. The Qt
// form (quillon_qt/node_dialog_form.h) binds to it.
#pragma once

#include "quillon/export.h"
#include "quillon/node_item.h"

#include "platform/win_types.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tolapi {
class CLadderTab;
}

namespace quillon {

class CNodeListItem;

inline constexpr platform::UINT IDD_NODE = 2007;

// Controls of dialog 2007.
inline constexpr int kIdcNodeName = 2024;
inline constexpr int kIdcPlcType = 2025;
inline constexpr int kIdcProjectFile = 2026;
inline constexpr int kIdcBrowse = 2027;
inline constexpr int kIdcIpAddress = 2028;
inline constexpr int kIdcSubnetMask = 2029;
inline constexpr int kIdcGateway = 2030;
inline constexpr int kIdcS100Date = 2031;
inline constexpr int kIdcSeparateLimit = 3084;
inline constexpr int kIdcStringMode = 3087;
inline constexpr int kIdcModeText = 3099;
inline constexpr int kIdcPrevious = 11;
inline constexpr int kIdcNext = 10;

// Texts of the dialog and its messages (the editor's string table).
inline constexpr uint32_t kStringDfwFilter = 11446;
inline constexpr uint32_t kStringFieldNodeName = 11453;
inline constexpr uint32_t kStringFieldIpAddress = 11454;
inline constexpr uint32_t kStringFieldPlcType = 11455;
inline constexpr uint32_t kStringFieldSubnetMask = 11457;
inline constexpr uint32_t kStringFieldGateway = 11458;
inline constexpr uint32_t kStringRegisterNode = 11800;
inline constexpr uint32_t kStringEditNode = 11801;
inline constexpr uint32_t kStringMaskMismatch = 11805;
inline constexpr uint32_t kStringAlreadyRegistered = 11809;  // "%s": the name, or the field's name
inline constexpr uint32_t kStringModeUpdate = 61498;
inline constexpr uint32_t kStringModeAppend = 61499;
inline constexpr uint32_t kStringToAppendMode = 61503;
inline constexpr uint32_t kStringUpdateThenAppend = 61504;
// The dialog framework's own checks of typed numbers and lengths.
inline constexpr uint32_t kStringEnterInteger = 61712;
inline constexpr uint32_t kStringIntegerRange = 61714;  // "%d %d": lowest, highest
inline constexpr uint32_t kStringTooManyCharacters = 61715;  // "%d": the most

// Limits of the fields.
inline constexpr int kNodeNameMaxCharacters = 31;
inline constexpr int kProjectFileMaxCharacters = 255;
inline constexpr int kSeparateLimitLowest = -1;
inline constexpr int kSeparateLimitHighest = 255;
inline constexpr int kStringModeLowest = 1;
inline constexpr int kStringModeHighest = 8;

// The texts of the dialog's controls, as typed.
struct NodeDlgFields {
    std::string name;
    int typeIndex = -1;  // position in the type combo box; -1: none selected
    std::string projectFile;
    std::string ip;
    std::string mask;
    std::string gateway;
    std::string separateLimit = "-1";
    std::string stringMode = "1";
    std::string s100Date = "0";
};

// A refused field: the message (its arguments already texts) and the control that takes the focus.
struct DialogFailure {
    platform::UINT messageId = 0;
    std::vector<std::string> args;
    int control = 0;
    bool operator==(const DialogFailure&) const = default;
};

// A typed integer as the dialog framework reads it: blanks around, an optional sign, digits;
// nullopt for anything else or a number out of range of long.
CORVANE_QUILLON_EXPORT std::optional<long> readInteger(const std::string& text);

// Shows the failure's message box.
CORVANE_QUILLON_EXPORT void ShowDialogFailure(const DialogFailure& failure);

// What the OK chain needs besides the texts.
struct NodeCheckContext {
    bool administrator = true;
    std::vector<tolapi::CLadderTab*> types;  // in the combo box's order
    std::vector<const CNodeItem*> others;    // the list's nodes other than the edited one
    CNodeItem working;                       // the values on show
    planbase::LONG initialS100Date = 0;
    bool browsing = false;  // reading for Browse or a type change: no address checks
};

struct NodeCheckResult {
    std::optional<DialogFailure> failure;
    CNodeItem copy;        // the normalised copy (complete only without a failure)
    std::string maskText;  // the widened mask as text, once the mask passed
    bool clearSymbols = false;
};

// The data exchange only (step 2 of OK): lengths and number ranges, and with !browsing the
// addresses and the name's length. Sets the numbers into `copy` when they pass.
CORVANE_QUILLON_EXPORT std::optional<DialogFailure> ExchangeNodeFields(const NodeDlgFields& fields, bool browsing);
// Steps 1 to 11 of OK.
CORVANE_QUILLON_EXPORT NodeCheckResult CheckNodeFields(const NodeDlgFields& fields, const NodeCheckContext& context);
// The mask widened to the address's class (A, B, C); others unchanged.
CORVANE_QUILLON_EXPORT platform::DWORD WidenMaskToClass(platform::DWORD address, platform::DWORD mask);

// What Browse asks of a file-open dialog.
struct FileOpenRequest {
    std::string filter;            // "text|pattern|...||"
    std::string defaultExtension;  // without the dot
    std::string initialName;
    std::string initialFolder;
};
// Shows the request; true with `path` when the user chose a file.
using FileChooser = std::function<bool(const FileOpenRequest& request, std::string& path)>;

class CORVANE_QUILLON_EXPORT CNodeDlg {
public:
    // `node` null: append mode from the list's default node.
    CNodeDlg(CNodeListItem& list, CNodeItem* node);

    // Values of the working copy into the texts and the control states (also after Previous and
    // Next).
    void OnInitDialog();

    // The handlers read `fields` (the form writes what was typed first) and may rewrite them.
    // OK: true when the dialog ends with IDOK.
    bool OnOK();
    void OnPrevious();
    void OnNext();
    void OnBrowse();
    void OnTypeChange();

    bool AppendMode() const { return m_pNode == nullptr; }
    CNodeItem* EditedNode() const { return m_pNode; }
    const CNodeItem& Working() const { return m_working; }

    // The controls' state.
    NodeDlgFields fields;
    std::vector<std::string> typeComments;
    bool showSeparateLimit = false;
    bool maskEnabled = true;
    bool previousEnabled = false;
    std::string caption;
    std::string modeText;
    int focusControl = 0;  // the control a failed check gave the focus

    // Reported to the caller.
    bool m_bModified = false;
    bool m_bClearSymbols = false;

    FileChooser chooseFile;

private:
    // OK steps 1 to 13; false when a check failed (its message shown).
    bool runOkSteps();
    // Reads the controls for Browse and the type change; false when a number was refused.
    bool readBrowsing();
    NodeCheckContext context(bool browsing) const;
    void valuesToTexts();
    void moveTo(CNodeItem* node);

    CNodeListItem& m_list;
    CNodeItem* m_pNode;
    CNodeItem m_working;
    planbase::LONG m_initialS100Date = 0;
    std::vector<tolapi::CLadderTab*> m_types;
};

// Runs the Node dialog modally: IDOK or IDCANCEL. The Qt layer sets the presenter; without one the
// dialog is not shown and the result is IDCANCEL.
using NodeDialogPresenter = std::function<int(CNodeDlg& dialog)>;
CORVANE_QUILLON_EXPORT void SetNodeDialogPresenter(NodeDialogPresenter presenter);
CORVANE_QUILLON_EXPORT int RunNodeDialog(CNodeDlg& dialog);

}  // namespace quillon
