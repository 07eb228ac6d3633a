// Tree entries and the root list row.
#include "quillon/project_tree.h"

#include "quillon/strings.h"

#include "tolapi/project_id_time.h"

namespace quillon {

// Builds the texts and images for the project tree and the root list row. The tree is a flat list
// in which depth alone carries the nesting: nodes at depth 2 belong to the node list entry pushed
// just before them, so the push order matters.
std::vector<TreeEntry> ProjectTreeEntries(const std::string& title, const std::vector<NodeEntry>& nodes) {
    auto entry = [](std::string text, int image, int depth) { return TreeEntry{std::move(text), image, image + 1, depth}; };
    std::vector<TreeEntry> entries;
    entries.push_back(entry(title, kImageRoot, 0));
    entries.push_back(entry(quillonStrings().text(kStringNetworkEntryNode), kImageNodeList, 1));
    for (const auto& node : nodes) entries.push_back(entry(node.name, node.image, 2));
    entries.push_back(entry(quillonStrings().text(kStringProviderInformation), kImageProviderTable, 1));
    entries.push_back(entry(quillonStrings().text(kStringActionList), kImageActionList, 1));
    return entries;
}

std::vector<std::string> RootListTexts(std::time_t projectId, int16_t portNo) {
    char idText[64] = {};
    tolapi::wd_ToProjectIDStr(projectId, idText, sizeof(idText));
    // The cast restores ports above 32767: a stored -25536 shows as 40000.
    return {idText, std::to_string(static_cast<uint16_t>(portNo))};
}

}  // namespace quillon
