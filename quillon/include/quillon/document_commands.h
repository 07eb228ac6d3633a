// The document's commands: the menus, the tool bar and the context menus send command ids; the
// command table says, for each id, the access right checked before anything else and what the
// command does: a code of the item dispatcher (DispatchItemCommand, which turns it into a call of
// the tree-item interface on the items in focus) or a handler of its own (a dialog, an outside
// program, the clipboard, a view switch). What the commands need of the windows beyond the item
// host they ask of CDocumentCommandUi.
#pragma once

#include "quillon/export.h"
#include "quillon/npj_tree_item.h"

#include "platform/win_types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quillon {

class CNodeListItem;
class CQuillonApp;
class CQuillonDoc;
class CServerControl;

// Codes of DispatchItemCommand.
enum DispatchCode : int {
    kDispatchRegister = 1,
    kDispatchEdit = 2,
    kDispatchDelete = 3,
    kDispatchDeviceMonitor = 4,
    kDispatchCopyDeclaration = 7,
    kDispatchRegisterProvider = 8,
    kDispatchStatusMonitor = 9,
    kDispatchSramBackup = 10,
    kDispatchImportSymbol = 11,
    kDispatchExportSymbol = 12,
    kDispatchTransfer = 13,
    kDispatchRegisterNodeSymbol = 14,
    kDispatchRemoteLogon = 15,
    kDispatchRemoteLogoff = 16,
    kDispatchQBundleImport = 17,
    kDispatchDeviceBackup = 18,
    kDispatchDeviceRestore = 19,
    kDispatchOpenTallyScope = 20,
    kDispatchSaveCapture = 21,
    kDispatchReadPerformance = 22,
};

// What a command runs once its right is there.
enum class CommandRun {
    Dispatch,            // DispatchItemCommand (code, parameter)
    Frame,               // the frame's own (Open, Save, Save As, Exit, About, Help, bars): not here
    New,                 // 57600
    Print,               // 57607
    EditNetwork,         // 32788
    RegisterNode,        // 32789
    RegisterAction,      // 33100
    Transfer,            // 32808: refused while modified, else code 13
    CheckProviders,      // 32806
    SearchActiveNode,    // 32809
    QBundleImport,       // 32832
    QBundleCheck,        // 32846
    VbaDeclarationFile,  // 32811
    VcDeclarationFile,   // 32814
    OpenViewFile,        // 32840
    DataSampling,        // 32839
    SystemTimeBar,       // 32843
    OptionDialog,        // 32845: RunOptionDialog (quillon/option_dialog.h)
    SystemDialog,        // 32803: RunSystemCommand (quillon/system_dialog.h)
    PasswordDialog,      // 32805: RunPasswordCommand (quillon/password_dialog.h)
    KXView,              // 32833
    SystemVariables,     // 32848
    SetupPortwick,       // 32000
};

struct DocumentCommandRow {
    uint32_t first;   // command id (or the first of a run of ids)
    uint32_t last;    // the last id of the run; the parameter is id - first
    platform::DWORD right;  // 0: none checked here; 2 read, 4 write, 8 administrator
    CommandRun run;
    int code;                   // dispatcher code of Dispatch and Transfer
    uint32_t confirmTextId;     // m_nConfirmTextId for the codes that ask
    int declarationKind;        // m_nDeclarationKind for code 7; -1 otherwise
};

// The command table, in menu order.
CORVANE_QUILLON_EXPORT const std::vector<DocumentCommandRow>& DocumentCommandTable();
// The row of `id`, or null.
CORVANE_QUILLON_EXPORT const DocumentCommandRow* FindDocumentCommand(uint32_t id);

// The error box of a missing right: 9368 read, 9369 write, 9370 administrator.
CORVANE_QUILLON_EXPORT uint32_t MissingRightText(platform::DWORD right);

// What the commands ask of the windows beyond the item host. The Qt main window implements it.
class CDocumentCommandUi {
public:
    virtual ~CDocumentCommandUi() = default;
    // 32840: the open dialog for a view file (`filter` in "text|*.ext|...||" form, `extension`
    // the default, the file must exist) starting in `folder`; false when cancelled.
    virtual bool ChooseViewFile(const std::string& folder, const std::string& filter, const std::string& extension,
                                std::string& path) = 0;
    // 32833: the KX View dialog over the document's nodes.
    virtual void ShowKXView(CNodeListItem& nodes) = 0;
    // 32848: the frame's "System Variables" switch flips (1 <-> 0).
    virtual void ToggleSystemVariables() = 0;
};

// The document's commands and the item dispatcher over `doc` (its frame, its host, its focus) and
// `app` (busy state, server control). `ui` may be null (commands needing it do nothing).
class CORVANE_QUILLON_EXPORT CDocumentCommands {
public:
    CDocumentCommands(CQuillonApp& app, CQuillonDoc& doc, CDocumentCommandUi* ui);

    // Runs command `id`: the right of its row first (its error box, nothing else), then the row.
    // False for ids not in the table and for the frame's own rows.
    bool OnCommand(uint32_t id);

    // The dispatcher: the targets by the document's focus, code `code` with `parameter` on each.
    // Returns the or-ed result bits.
    uint32_t DispatchItemCommand(int code, int parameter);

    // Reads a declaration file (32811: `skipLines` 1; 32814: 0) and puts it on the clipboard:
    // its bytes after the skipped lines, cut at the first 0x1A. 61509 when it cannot be read.
    void CopyDeclarationFile(const std::string& path, int skipLines);

    // Puts `text` on the clipboard through the item host (which shows the popup when the settings
    // ask for it).
    void CopyTextToClipboard(const std::string& text);

    // The tree target by focus: the tree selection (focus 1) or the clicked item (focus 3), else
    // the root; the first selected row with an item for the list (null when none).
    CNpjTreeItem* FocusTarget();

private:
    bool hasRight(platform::DWORD right);
    bool runRow(const DocumentCommandRow& row, uint32_t id);
    uint32_t deleteTargets();
    uint32_t dispatchTree(CNpjTreeItem& target, int code, int parameter);
    uint32_t dispatchList(int code, int parameter);
    uint32_t callItem(CNpjTreeItem& item, int code, int parameter, int count, int index);
    std::vector<CNpjTreeItem*> selectedRows();
    void refreshSheetNames();
    void updateViews();
    std::string installFolder();

    CQuillonApp& m_app;
    CQuillonDoc& m_doc;
    CDocumentCommandUi* m_ui;
};

// Reads `path` whole as bytes, skips `skipLines` lines (stopping at the end of the text) and cuts
// at the first 0x1A. False when the file cannot be read.
CORVANE_QUILLON_EXPORT bool ReadDeclarationFile(const std::string& path, int skipLines, std::string& text);

}  // namespace quillon
