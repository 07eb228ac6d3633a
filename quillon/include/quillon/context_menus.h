// The editor's context menus as data: one popup each, entries in order, 0 for a separator. The
// commands are the editor's command ids; 31000 is the place where the view programs go.
#pragma once

#include "quillon/export.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace quillon {

inline constexpr uint32_t kMenuSeparator = 0;
inline constexpr uint32_t kViewProgramPlaceholder = 31000;

// Menu ids.
inline constexpr uint32_t kMenuNodeTree = 2009;
inline constexpr uint32_t kMenuNodeListNone = 2010;
inline constexpr uint32_t kMenuNodeListOne = 2011;
inline constexpr uint32_t kMenuNodeListMany = 2012;
inline constexpr uint32_t kMenuSymbolOne = 2014;
inline constexpr uint32_t kMenuSymbolNone = 2015;
inline constexpr uint32_t kMenuSymbolMany = 2016;
inline constexpr uint32_t kMenuProviderTree = 2060;
inline constexpr uint32_t kMenuProviderOne = 2061;
inline constexpr uint32_t kMenuProviderNone = 2062;
inline constexpr uint32_t kMenuProviderMany = 2064;
inline constexpr uint32_t kMenuActionTree = 2088;
inline constexpr uint32_t kMenuActionOne = 2089;
inline constexpr uint32_t kMenuActionNone = 2090;
inline constexpr uint32_t kMenuActionMany = 2091;
inline constexpr uint32_t kMenuRoot = 2100;
inline constexpr uint32_t kMenuNodeListTree = 2101;
inline constexpr uint32_t kMenuSymbolOtherOne = 2109;

struct MenuEntry {
    uint32_t command;  // kMenuSeparator for a separator
    const char* english;
    const char* japanese;
};

struct ContextMenu {
    uint32_t id;
    std::span<const MenuEntry> entries;
};

// The menu of `id`, or null when the editor has none.
CORVANE_QUILLON_EXPORT const ContextMenu* FindContextMenu(uint32_t id);

// Every context menu, for checks over all of them.
CORVANE_QUILLON_EXPORT std::span<const ContextMenu> AllContextMenus();

// The entry's text in the user's language.
CORVANE_QUILLON_EXPORT const char* menuEntryText(const MenuEntry& entry);

}  // namespace quillon
