// CMainFrame without its widgets: the menu bar of resource 2003 as data, the enabling rules of the
// Edit, Tools and Programming Support menus, the "Setup Portwick" entry, and the frame's start,
// stop and server-stopped sequences on the server control and the editor status word. The Qt main
// window (quillon_qt/main_window.h) binds to it.
#pragma once

#include "quillon/export.h"
#include "quillon/server_control.h"
#include "quillon/view_program_menu.h"

#include "platform/win_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillon {

class CQuillonApp;

inline constexpr uint32_t kMainMenuResource = 2003;

// Positions of the popups in the menu bar.
enum MainMenuPosition : int {
    kMenuFile = 0,
    kMenuEdit = 1,
    kMenuTools = 2,
    kMenuProgrammingSupport = 3,
    kMenuTallyScope = 4,
    kMenuConfigure = 5,
    kMenuView = 6,
    kMenuHelp = 7,
};

// Command ids of the frame's own and the standard commands.
inline constexpr uint32_t kCommandNew = 57600;
inline constexpr uint32_t kCommandOpen = 57601;
inline constexpr uint32_t kCommandSave = 57603;
inline constexpr uint32_t kCommandSaveAs = 57604;
inline constexpr uint32_t kCommandPrint = 57607;
inline constexpr uint32_t kCommandFirstRecentFile = 57616;  // up to 4 of them
inline constexpr uint32_t kCommandExit = 57665;
inline constexpr uint32_t kCommandAbout = 57664;
inline constexpr uint32_t kCommandHelpTopics = 57667;
inline constexpr uint32_t kCommandToolBar = 59392;
inline constexpr uint32_t kCommandStatusBar = 59393;
inline constexpr uint32_t kCommandSystemVariables = 32848;
inline constexpr uint32_t kCommandCheckProviders = 32806;
inline constexpr uint32_t kCommandSearchActiveNode = 32809;
inline constexpr uint32_t kCommandKXView = 32833;
inline constexpr uint32_t kCommandSetupPortwick = 32000;

// The menu bar of resource 2003 in the user's language: one MenuItem per popup (its text the
// popup's title, its submenu the entries), entries enabled or greyed as the resource has them.
CORVANE_QUILLON_EXPORT std::vector<MenuItem> mainMenuBar();

// The rules of the Edit, Tools and Programming Support popups (positions 1 to 3): with a context
// menu for the item in focus, every entry takes the resource's state again and the entries whose
// command is in that context menu are enabled; with none (0) the entries keep their state.
CORVANE_QUILLON_EXPORT void ApplyItemMenuRules(std::vector<MenuItem>& popup, int position, uint32_t contextMenuId);

// The Tools popup with the gateway configurator installed: "Setup Portwick" (32000) appended when
// missing, else enabled.
CORVANE_QUILLON_EXPORT void ApplyPortwickEntry(std::vector<MenuItem>& toolsPopup);

// The frame's sequences and state. One per main window.
class CORVANE_QUILLON_EXPORT CMainFrameModel {
public:
    explicit CMainFrameModel(CQuillonApp& app) : m_app(app) {}
    ~CMainFrameModel();

    // The start (creation steps 3 to 9): makes the server control, claims the editor status word
    // (61457 when another editor holds it), connects with `owner` and the editor's application id,
    // starts TolEasy with `easyInit`, loads "System Variables". 0 when the editor runs; else the
    // code that was shown, the word is back to 0 (or untouched for 61457) and no control exists.
    platform::DWORD Start(platform::HWND owner, const std::function<int()>& easyInit);

    // The stop: destroys the document's monitors, writes "System Variables", sets the status word
    // to 0 and deletes the server control.
    void Stop();

    // The server ended: 61485, the busy state left, the document unmodified so that no save is
    // offered. The caller closes the window.
    void OnServerStopped();

    // The command-update rules of the frame's own entries.
    void UpdateCommandStates(std::vector<MenuItem>& popup) const;

    CServerControl* Control() const { return m_control.get(); }

    bool m_bSaveEnabled = true;
    bool m_bShowSystemVariables = true;

private:
    CQuillonApp& m_app;
    std::unique_ptr<CServerControl> m_control;
};

}  // namespace quillon
