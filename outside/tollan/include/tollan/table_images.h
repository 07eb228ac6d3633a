// The bytes of the six published tables: the node table, symbols and actions of a loaded project
// file (through the project file database), device limits and controller types from the LadderTab
// tables of the install folder, and the installed action modules. Each image is what a Show
// connector copies into its block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace outside::tollan {

using Image = std::vector<uint8_t>;

// The tables of one project (or of none: empty tables).
struct ProjectImages {
    Image nodes;    // 0x10002: path, project common record, node chain, end record
    Image symbols;  // 0x10004: count, records
    Image actions;  // 0x10008: total size, count, records
};

// The tables of the installation.
struct InstallImages {
    Image controllerTypes;        // 0x10003: path + table block per type, end record
    Image devLimits;              // 0x10005: a device-limit record per type, end record
    Image attachments;            // 0x10007: count, records
    std::vector<uint16_t> types;  // the controller types found
};

// Tables with no project loaded: an empty path, a zero project record, no node, symbol or action.
ProjectImages emptyProjectImages();

// Codes of a project load.
inline constexpr uint32_t kLoadNotProjectFile = 9300;  // "This is not the Network Project File."
inline constexpr uint32_t kLoadFileAccess = 9340;      // "<%s>File Access Error.": missing, unreadable
inline constexpr uint32_t kLoadFailed = 9351;          // "Network Project File loading has failed."

// Result of reading a project file.
struct ProjectLoad {
    uint32_t code = 0;  // 0, kLoadNotProjectFile, kLoadFileAccess or kLoadFailed
    std::string message;
    ProjectImages images;
};

// Reads a project file into table images. Each action's module number is looked up in the
// installed action-module image. Never shows a message.
ProjectLoad loadProjectImages(const std::string& path, const Image& attachments);

// Reads every "*.TBL" table of `ladderTabFolder` (unreadable ones are logged and skipped, in
// name order) and the action modules installed (makeAttachmentImage of the install folder's
// "Content").
InstallImages makeInstallImages(const std::string& ladderTabFolder);

// The installed-modules table (count, records): every in-process class registered in
// HKEY_CLASSES_ROOT whose ProgID ends in ".ActionContent" and whose library lies under
// `contentFolder`, in registration order; the title is the ProgID, the access 3 (reads and
// writes), the member ids -1 (the driver binds them).
Image makeAttachmentImage(const std::string& contentFolder);

}  // namespace outside::tollan
