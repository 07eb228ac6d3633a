// The fixed parts of the project tree and the root's list (the network settings), as data: the
// tree view builds its entries from ProjectTreeEntries and the root item fills the list from
// RootListTexts.
#pragma once

#include "quillon/export.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace quillon {

class CNpjTreeItem;

// Images of the tree entries; an entry's selected image is its image + 1.
inline constexpr int kImageRoot = 0;
inline constexpr int kImageNodeList = 2;
inline constexpr int kImageNode = 4;
inline constexpr int kImageProviderTable = 8;
inline constexpr int kImageActionList = 14;

struct TreeEntry {
    std::string text;
    int image = 0;
    int selectedImage = 0;
    int depth = 0;  // 0 the root, 1 its children, 2 the nodes
};

// The entries in insertion order: the root with the document's title, "Network Entry Node" with
// one entry per node (name and image), "Provider Information" and "Action List".
struct NodeEntry {
    std::string name;
    int image = 0;
    CNpjTreeItem* item = nullptr;  // the node's item, when the list has items
};
CORVANE_QUILLON_EXPORT std::vector<TreeEntry> ProjectTreeEntries(const std::string& title,
                                                                 const std::vector<NodeEntry>& nodes);

// The one row of the root list: the project id as the time text of the project id and the UDP
// port as an unsigned 16-bit number (the stored PortNo is signed, so 40000 is kept as -25536).
CORVANE_QUILLON_EXPORT std::vector<std::string> RootListTexts(std::time_t projectId, int16_t portNo);

}  // namespace quillon
