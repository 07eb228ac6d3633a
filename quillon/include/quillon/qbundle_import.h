// "Import Q-Bundle Symbol" (32832) and "Check Q-Bundle Symbol" (32846): a node's drawing-software
// project is read through DraftAcc (outside/draftacc/); an unprepared project is prepared by the
// drawing software's project manager "Benchtop1.exe"; the node items take the symbols
// (quillon/drawing_symbols.h); the check compares the dates of the project, the last import and the
// node.
#pragma once

#include "quillon/export.h"
#include "quillon/qbundle_strings.h"

#include "platform/registry.h"
#include "platform/win_errors.h"
#include "platform/win_types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quillon {

class CNodeListItem;
class CNpjTreeItem;

inline constexpr uint32_t kCommandImportQBundle = 32832;
inline constexpr uint32_t kCommandCheckQBundle = 32846;
// The record kinds the import takes: 0x100 in bits 8 to 11 of the kind word.
inline constexpr uint16_t kQBundleKindMask = 0x0F00;
inline constexpr uint16_t kQBundleKindUsed = 0x0100;
inline constexpr uint32_t kQBundleVariableRecord = 100;
inline constexpr uint32_t kQBundleDateRecord = 1;
inline constexpr uint32_t kQBundleScreenRecord = 10002;
inline constexpr const char* kQBundleTempPrefix = "SxF";
inline constexpr const char* kBenchtopCommandKey = "BENCHTOP.Project\\shell\\open\\command";
inline constexpr const char* kBenchtopInstanceLock = "BenchtopApp";
inline constexpr int kMinimumDraftInfoVersion = 6;

// What one import collects from the project; freed after the import.
struct QBundleState {
    std::string file;            // the project, then the temporary variable file
    std::string temporaryFile;   // written by the handler (removed after the import)
    uint32_t record1 = 0;        // the DWORD at byte 10 of record 1 (the S1 date)
    uint32_t date = 0;           // the screen data's date
    std::vector<uint8_t> screen; // record 10002
};

// DraftAcc's callback while `state` is the import's (QBundleScope): records with an error or of
// other kinds are ignored. Always 0.
CORVANE_QUILLON_EXPORT int QBundleRecordHandler(uint16_t kind, uint32_t recordId, uint32_t error, uint32_t size,
                                                const uint8_t* data);
class CORVANE_QUILLON_EXPORT QBundleScope {
public:
    explicit QBundleScope(QBundleState& state);
    ~QBundleScope();
    QBundleScope(const QBundleScope&) = delete;
    QBundleScope& operator=(const QBundleScope&) = delete;

private:
    QBundleState* m_previous;
};

// The registry path walk: the key at `path` (backslash-separated) below `root`, opened, or made
// with `create`; 0 when a step fails. The caller closes it.
CORVANE_QUILLON_EXPORT platform::HKEY OpenRegistryPath(platform::HKEY root, const std::string& path, bool create);
// The string value `name` (null: the default value); empty when the key or value is missing.
CORVANE_QUILLON_EXPORT std::string ReadRegistryString(platform::HKEY root, const std::string& path, const char* name);
// The drawing software's folder with its trailing "/": from the project manager's open command,
// else "./".
CORVANE_QUILLON_EXPORT std::string GetDraftwellFolder();
// The first number of "FileVersion" and "ProductVersion" of "DraftInfo.dll" in `folder`; false
// when the version block cannot be read.
CORVANE_QUILLON_EXPORT bool ReadDraftInfoVersions(const std::string& folder, int& fileVersion, int& productVersion);
// Has Benchtop1 prepare `projectFile` and reads it again into the running import's state: 0, or
// -1 after its message (62000, 62002, 62001, 62003).
CORVANE_QUILLON_EXPORT int PrepareQBundleProject(const std::string& projectFile);

// 32832 on `target` (a node, or the node list for global symbols) of the document `nodes` belongs to.
CORVANE_QUILLON_EXPORT uint32_t ImportQBundleSymbols(CNodeListItem& nodes, CNpjTreeItem& target);
// How the check asks a node for its symbol date (GetNodeSymbolDate over the node link); tests
// script it. 0 with the date, else 1, 2, 3 as GetNodeSymbolDate.
using NodeSymbolDateAsker = std::function<int(CNpjTreeItem& target, platform::DWORD& date)>;
CORVANE_QUILLON_EXPORT void SetNodeSymbolDateAsker(NodeSymbolDateAsker asker);
// 32846 on `target`.
CORVANE_QUILLON_EXPORT uint32_t CheckQBundleSymbols(CNodeListItem& nodes, CNpjTreeItem& target);

}  // namespace quillon
