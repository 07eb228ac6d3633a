// Drop routing over the items' ImportSymbolFile answers.
#include "quillon/drop_routing.h"

#include "quillon/npj_tree_item.h"
#include "quillon/quillon_app.h"

namespace quillon {
namespace {

// Offers a dropped file to the target item, then for a drop on the list to the list's owner, and
// hands it to the application when neither takes it; a missing item counts as a refusal.
uint32_t offer(CNpjTreeItem* item, const std::string& path, const std::string& extension) {
    return item != nullptr ? item->ImportSymbolFile(path, extension) : kItemFileNotTaken;
}

}  // namespace

DropOutcome RouteDroppedFile(const DropTarget& target, const std::string& path, CQuillonApp& app) {
    const std::string extension = upperExtensionOf(path);
    if (target.place != DropPlace::None) {
        uint32_t bits = offer(target.item, path, extension);
        if ((bits & kItemFileNotTaken) == 0) return DropOutcome::TakenByItem;
        if (target.place == DropPlace::List) {
            // Only the not-taken bit comes from the owner; the item's other bits stay.
            bits = (bits & ~kItemFileNotTaken) | (offer(target.listOwner, path, extension) & kItemFileNotTaken);
            if ((bits & kItemFileNotTaken) == 0) return DropOutcome::TakenByOwner;
        }
    }
    app.OpenDroppedFile(path, extension);
    return DropOutcome::ToApplication;
}

}  // namespace quillon
