// Symbol exchange files: the editor's own symbol file ".lqs", the drawing software's symbol file
// ".lbe" and its comment file ".csv" (import only). Imports add the symbols of one node (or global
// symbols) straight to the server's symbol table; exports write the symbols of one or more nodes
// from it. The layouts are in doc/formats/symbol-files.md.
#pragma once

#include "quillon/export.h"

#include "tolapi/published_tables.h"

#include "platform/win_types.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace quillon {

class CNodeItem;
class CNodeListItem;
class CServerControl;

inline constexpr uint32_t kStringSymbolFileFilter = 11445;
inline constexpr uint32_t kStringSymbolFileOpenFailed = 11498;  // "%s" the path
inline constexpr uint32_t kStringLbeRegistered = 11501;         // "%s" node, "%d" count
inline constexpr uint32_t kStringSymbolsRegistered = 11502;     // "%d" errors, "%d" registered
inline constexpr uint32_t kStringExportCreateFailed = 61506;    // "%s" the path
inline constexpr uint32_t kStringExportFinished = 61507;
inline constexpr uint32_t kStringUnknownSymbolFile = 61508;

// The longest piece of a line the readers take at once (the rest is the next line).
inline constexpr size_t kSymbolLinePiece = 1023;
// ImportSymbols' result for an extension it does not know.
inline constexpr uint32_t kSymbolFileUnknown = 2;

// Lines of a symbol file: pieces of at most 1023 bytes that never cut a UTF-8 character; a line
// ends at its LF, and a CR just before it goes with it.
class CORVANE_QUILLON_EXPORT SymbolLineReader {
public:
    explicit SymbolLineReader(std::string content) : m_text(std::move(content)) {}
    // The next line without its end; false at the end of the text.
    bool Next(std::string& line);

private:
    std::string m_text;
    size_t m_pos = 0;
};

// Where an import puts its symbols: the server's table, for a node (its address and name) or for
// the global symbols (null node), with the default sampling time.
struct SymbolImportTarget {
    CServerControl* server = nullptr;
    CNodeItem* node = nullptr;
    platform::DWORD samplingTime = 0;
    // Refreshes the document's views after an import (may be empty).
    std::function<void()> refreshViews;
};
// The target for `node` (null: global symbols) of the document `nodes` belongs to.
CORVANE_QUILLON_EXPORT SymbolImportTarget ImportTargetOf(CNodeListItem& nodes, CNodeItem* node);

// The readers; each shows its final message and returns 0 (also when the file cannot be opened:
// 11498). `registered` and `errors` receive the counts when given.
CORVANE_QUILLON_EXPORT uint32_t ReadLqsFile(const std::string& path, const SymbolImportTarget& target,
                                            int* registered = nullptr, int* errors = nullptr);
CORVANE_QUILLON_EXPORT uint32_t ReadLbeFile(const std::string& path, const SymbolImportTarget& target,
                                            int* registered = nullptr);
CORVANE_QUILLON_EXPORT uint32_t ReadVtdFile(const std::string& path, const SymbolImportTarget& target,
                                            int* registered = nullptr, int* errors = nullptr);
// By the path's extension without case: "LBE", "LQS", "CSV"; any other: 2, nothing read.
CORVANE_QUILLON_EXPORT uint32_t ImportSymbols(const std::string& path, const SymbolImportTarget& target);

// The file-open dialog of an import: true with the chosen path. `filter` is 11445's text,
// `folder` where it starts, `defaultExtension` "LBE".
using SymbolFileChooser = std::function<bool(const std::string& filter, const std::string& folder,
                                             const std::string& defaultExtension, std::string& path)>;
CORVANE_QUILLON_EXPORT void SetImportSymbolChooser(SymbolFileChooser chooser);
// Node slot 16 (node list: global symbols): the dialog, then the import; 61508 for an unknown
// extension. Returns 0.
CORVANE_QUILLON_EXPORT uint32_t ImportSymbolDialog(CNodeListItem& nodes, CNodeItem* node);

// The Symbol Export dialog (2099) with the output file it owns.
inline constexpr uint32_t IDD_SYMBOL_EXPORT = 2099;
inline constexpr int IDC_EXPORT_FILE = 3091;
inline constexpr int IDC_EXPORT_LQS = 3092;
inline constexpr int IDC_EXPORT_LBE = 3093;
inline constexpr int IDC_EXPORT_REFERENCE = 3094;
inline constexpr int IDC_EXPORT_GLOBALS = 3095;
inline constexpr int IDC_EXPORT_NOTE = 3101;

class CORVANE_QUILLON_EXPORT CSymbolExportDlg {
public:
    enum Format : int { kLqs = 0, kLbe = 1 };
    explicit CSymbolExportDlg(int nodeCount);
    ~CSymbolExportDlg();
    CSymbolExportDlg(const CSymbolExportDlg&) = delete;
    CSymbolExportDlg& operator=(const CSymbolExportDlg&) = delete;

    // The ".lbe" radio and the note are offered only for one node.
    bool LbeOffered() const { return m_nodeCount == 1; }
    std::string DefaultExtension() const { return format == kLbe ? "LBE" : "LQS"; }
    std::string Filter() const;
    // "Reference": the file-save dialog with the format's filter, in the drawing software's folder.
    void OnReference();
    // OK ("Export"): the file created, the ".lqs" head written and the file closed; false (61506
    // shown) when it cannot be created, written or closed.
    bool OpenExportFile();
    // The symbols of `node` (table order, with the global ones while the box is checked); false
    // when the file cannot be written or the symbol table cannot be attached (AttachError).
    bool WriteNodeSymbols(CServerControl& server, platform::DWORD nodeIp);
    uint32_t AttachError() const { return m_attachError; }
    // The file could not be opened again or written (61506 is the caller's).
    bool WriteFailed() const { return m_writeFailed; }

    std::string fileName;  // 3091
    int format = kLqs;
    bool exportGlobals = false;  // 3095
    std::function<bool(const std::string& filter, const std::string& folder, const std::string& extension,
                       std::string& path)>
        chooseFile;

private:
    int m_nodeCount;
    bool m_created = false;
    bool m_writeFailed = false;
    uint32_t m_attachError = 0;
};

// How the program runs the export dialog modally; true for Export. Tests set scripted ones.
CORVANE_QUILLON_EXPORT void SetSymbolExportPresenter(std::function<bool(CSymbolExportDlg& dialog)> presenter);
// Node slot 19: the dialog at index 1 (it lives until the last index), this node's symbols, the
// globals only with the first node, 61507 at the last index; 4 stops the loop.
CORVANE_QUILLON_EXPORT uint32_t ExportNodeSymbols(CNodeListItem& nodes, const CNodeItem& node, int count, int index);

}  // namespace quillon
