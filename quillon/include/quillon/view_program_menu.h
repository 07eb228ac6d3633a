// Menus as plain data and the view-program rules applied to the TallyScope menu and to every
// context menu before it is shown: the placeholder 31000 becomes the installed view programs
// (grouped into sub-menus by their group title), and the lock of the data views greys them.
#pragma once

#include "quillon/export.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tallyscope {
struct STallyScopeProgramHead;
}

namespace quillon {

inline constexpr uint32_t kCommandOpenTallyScope = 32840;
inline constexpr uint32_t kCommandSystemTimeBar = 32843;
inline constexpr uint32_t kFirstViewProgramCommand = 31001;  // + the program's position in the list
inline constexpr int kHandledViewPrograms = 20;               // the document handles 31001 to 31020

struct MenuItem {
    uint32_t command = 0;  // 0 with no sub-menu: a separator
    std::string text;
    bool enabled = true;
    std::vector<MenuItem> submenu;  // a sub-popup when not empty
};

// The context menu `menuId` as a popup in the user's language; empty for an unknown id.
CORVANE_QUILLON_EXPORT std::vector<MenuItem> contextMenuPopup(uint32_t menuId);

// The position of a view program in the list for its command, or -1 when the command is none of
// the handled view-program commands.
CORVANE_QUILLON_EXPORT int viewProgramIndex(uint32_t command);

// Applies the view-program rules to `popup` with the installed programs (`count` heads in list
// order; `programs` may be null) and the state of the data-view lock.
CORVANE_QUILLON_EXPORT void ApplyViewProgramRules(std::vector<MenuItem>& popup,
                                                  const tallyscope::STallyScopeProgramHead* programs, int count,
                                                  bool lockHeld);

}  // namespace quillon
