// CSramBackupDlg (dialog 2063, "Save SRAM Backup Data"): copies one kind of a node's backup memory
// (logging, trend, sampling or alarm data) into a file on the PC through the server interface's
// BackupDataRead, block by block; the icon advances with each block. A plain model over
// CNodeCommDlg.
#pragma once

#include "quillon/export.h"
#include "quillon/node_comm_dialog.h"

#include "platform/win_types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tolapi {
class CWyrCtrl;
}

namespace quillon {

class CNodeItem;
class CNodeListItem;

inline constexpr uint32_t IDD_SRAM_BACKUP = 2063;
inline constexpr int IDC_SRAM_NODES = 3040;
inline constexpr int IDC_SRAM_REWRITE = 3041;
inline constexpr int IDC_SRAM_APPEND = 3042;
inline constexpr int IDC_SRAM_FILE = 3043;
inline constexpr int IDC_SRAM_BROWSE = 3017;
inline constexpr int kSramFirstIcon = 3054;
// The kind radios in order (first 3046) and the data kind each requests.
inline constexpr std::array<int, 8> kSramKindRadios = {3046, 3047, 3048, 3049, 3050, 3054, 3055, 3056};
inline constexpr std::array<int, 8> kSramKinds = {2, 3, 4, 7, 6, 5, 6, 7};

inline constexpr uint32_t kSramFilter = 61458;
inline constexpr uint32_t kSramFailed = 61459;    // "%s" the error text
inline constexpr uint32_t kSramDone = 61460;
inline constexpr uint32_t kSramSelectNode = 61495;

// A file name without an extension gets ".csv", unless it ends in ".".
CORVANE_QUILLON_EXPORT std::string SramFileName(const std::string& typed);

class CORVANE_QUILLON_EXPORT CSramBackupDlg : public CNodeCommDlg {
public:
    // `nodes` (the document's node list) outlives the dialog; `node` is preselected (may be empty).
    CSramBackupDlg(CNodeListItem& nodes, const std::string& node);

    // The rows: every node except PCs, its label; the row of the given node selected.
    void OnInitDialog();
    void OnKindRadio(int radioIndex);
    void OnBrowse();
    // The transfer and its message; true when the dialog ends (with OK).
    bool OnSave();

    std::vector<std::string> rows;
    std::vector<CNodeItem*> rowNodes;
    int selection = -1;
    std::string m_strFile;
    int m_nKindRadio = -1;
    int m_nKind = 2;
    bool rewrite = true;
    bool controlsEnabled = true;

    std::function<bool(const std::string& filter, const std::string& current, std::string& chosen)> chooseFile;
    // The transfer: 0 or the first failing code. Default: a CSramBackupPitcher of the server.
    std::function<uint32_t(const std::string& file, const std::string& node, int kind, bool append)> readBackup;
    // TolEasy's text of a code (EasyLoadErrorMessage); default the editor's and TolApi's texts.
    std::function<std::string(uint32_t code)> errorText;

private:
    CNodeListItem& m_nodes;
    std::string m_strNode;
};

// BackupDataRead through a pitcher of `server` that keeps the first non-zero code of its blocks and
// advances `dialog`'s frame with each: 0 or that code.
CORVANE_QUILLON_EXPORT uint32_t ReadSramBackup(tolapi::CWyrCtrl& server, CNodeCommDlg& dialog, const std::string& file,
                                               const std::string& node, int kind, bool append);

// How the program shows the dialog (node slot 11 with the node's name); tests set scripted ones.
CORVANE_QUILLON_EXPORT void SetSramBackupPresenter(std::function<int(const std::string& node)> presenter);
CORVANE_QUILLON_EXPORT int RunSramBackupDialog(const std::string& node);

}  // namespace quillon
