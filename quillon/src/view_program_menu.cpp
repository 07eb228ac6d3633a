// The view-program entries of the editor's menus.
#include "quillon/view_program_menu.h"

#include "quillon/context_menus.h"

#include "tallyscope/program_head.h"

#include <cstring>

namespace quillon {
namespace {

// Puts the view programs into popup menus and maps a chosen command back to its program.
// ApplyViewProgramRules swaps the placeholder for entries built from the program table and enables
// or disables them by the lock. Creation and lookup share one rule: a program's command is
// kFirstViewProgramCommand plus its table index. On a popup already filled in, the entries are
// recognised by that command and only their enabled state changes.
bool isViewProgramCommand(uint32_t command) {
    return command >= kFirstViewProgramCommand && command < kFirstViewProgramCommand + kHandledViewPrograms;
}

std::string headText(const char (&field)[tallyscope::kHeadTextSize]) {
    // The bounded length keeps a title that fills the whole field without a terminator from being
    // read past its end.
    return std::string(field, strnlen(field, sizeof(field)));
}

// The programs as menu entries: plain ones, and a sub-menu per run of programs of one group.
std::vector<MenuItem> programEntries(const tallyscope::STallyScopeProgramHead* programs, int count, bool enabled) {
    std::vector<MenuItem> entries;
    // A null table gives no entries. The index advances in the body, by one for a plain program or
    // by a whole run for a group.
    for (int i = 0; programs != nullptr && i < count;) {
        const auto& program = programs[i];
        const std::string group = headText(program.GroupTitle);
        auto entryOf = [&](int index) {
            return MenuItem{kFirstViewProgramCommand + static_cast<uint32_t>(index), headText(programs[index].Title),
                            enabled, {}};
        };
        if (group.empty()) {
            entries.push_back(entryOf(i++));
            continue;
        }
        MenuItem sub{0, group, enabled, {}};
        // A run is made of neighbours with the same number, titled by its first program. Titled
        // programs numbered 1, 1, 2, 1 therefore give three sub-menus, not two.
        const int32_t groupNo = program.GroupNo;
        while (i < count && programs[i].GroupNo == groupNo) sub.submenu.push_back(entryOf(i++));
        entries.push_back(std::move(sub));
    }
    return entries;
}

// Walks one popup; true when it holds view-program entries.
bool applyTo(std::vector<MenuItem>& popup, const tallyscope::STallyScopeProgramHead* programs, int count,
             bool enabled) {
    bool holdsPrograms = false;
    for (size_t i = 0; i < popup.size();) {
        MenuItem& entry = popup[i];
        if (!entry.submenu.empty()) {
            if (applyTo(entry.submenu, programs, count, enabled)) {
                // A sub-menu follows the lock only if it holds view programs; others keep their
                // state.
                entry.enabled = enabled;
                holdsPrograms = true;
            }
            ++i;
        } else if (entry.command == kViewProgramPlaceholder) {
            std::vector<MenuItem> inserted = programEntries(programs, count, enabled);
            // Erasing invalidates the entry reference, so it must not be used after this.
            popup.erase(popup.begin() + static_cast<std::ptrdiff_t>(i));
            popup.insert(popup.begin() + static_cast<std::ptrdiff_t>(i), inserted.begin(), inserted.end());
            holdsPrograms = holdsPrograms || !inserted.empty();
            // Skips what was just inserted: a placeholder at 2 replaced by three entries continues
            // at 5. With none inserted, the index stays, as the next entry has moved into its
            // place.
            i += inserted.size();
        } else {
            // These two commands follow the lock but do not count as view programs, so they alone
            // do not disable the sub-menu around them.
            if (entry.command == kCommandOpenTallyScope || entry.command == kCommandSystemTimeBar) {
                entry.enabled = enabled;
            } else if (isViewProgramCommand(entry.command)) {
                entry.enabled = enabled;
                holdsPrograms = true;
            }
            ++i;
        }
    }
    return holdsPrograms;
}

}  // namespace

// An unknown menu id gives an empty popup.
std::vector<MenuItem> contextMenuPopup(uint32_t menuId) {
    std::vector<MenuItem> popup;
    if (const ContextMenu* menu = FindContextMenu(menuId)) {
        for (const auto& entry : menu->entries) popup.push_back({entry.command, menuEntryText(entry), true, {}});
    }
    return popup;
}

int viewProgramIndex(uint32_t command) {
    return isViewProgramCommand(command) ? static_cast<int>(command - kFirstViewProgramCommand) : -1;
}

void ApplyViewProgramRules(std::vector<MenuItem>& popup, const tallyscope::STallyScopeProgramHead* programs, int count,
                           bool lockHeld) {
    applyTo(popup, programs, count, !lockHeld);
}

}  // namespace quillon
