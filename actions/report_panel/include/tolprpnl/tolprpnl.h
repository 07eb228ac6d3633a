// TolPrPnl ("TolPrPnl.dll"): the report command panel's library, loaded from the install folder
// and bound by name. Exports have C linkage; texts are UTF-8, numbers int32_t, booleans one byte.
//
// The fetches write a node's file into a new private temporary file and hand its path back in
// the caller's buffer (at least 270 bytes); the caller reads and deletes it. Results: 0, 9857 (no
// temporary file could be made or read), 9858 (no usable file of the kind on the card), or the
// code of the node transfer.
#pragma once

#include "tolprpnl/export.h"

#include <cstdint>

#define TOLPRPNL_API CORVANE_TOLPRPNL_EXPORT

extern "C" {

// ---- Runtime panel family (in the order the report action calls them) -------------------------
// A panel handle is a key into this process's table, valid from Make until End; unknown or ended
// keys are ignored. Grid sizes are clamped to 1..10 columns and 1..7 rows; cells outside 0..9 x
// 0..6 are ignored. The window lives in a host program beside this library ("TolPrPnlHost.EXE"),
// one per panel, reached only by posted messages.

// A runtime panel for the action: grid 10 x 7 with no cells, position 0,0, no window yet.
TOLPRPNL_API uint32_t TolPrPnl_MakeRuntimeDialog(const char* actionName);
TOLPRPNL_API void TolPrPnl_SetRuntimeDialogPanelPosition(uint32_t panel, int32_t x, int32_t y);
TOLPRPNL_API void TolPrPnl_SetRuntimeDialogBunttonNum(uint32_t panel, int32_t columns, int32_t rows);
// A cell's command line (x column 0-9, y row 0-6); the comment is not kept.
TOLPRPNL_API void TolPrPnl_SetRuntimeDialogProcessData(uint32_t panel, int32_t x, int32_t y,
                                                       const char* name, const char* command,
                                                       const char* provider, const char* comment);
// Starts the panel's host and returns once its hidden window exists (or the host failed).
TOLPRPNL_API void TolPrPnl_CreateRuntimeDialog(uint32_t panel);
// Post show (9300), hide (9301) and the popup menu (9302) to the panel's window.
TOLPRPNL_API void TolPrPnl_ShowRuntimeDialog(uint32_t panel);
TOLPRPNL_API void TolPrPnl_HideRuntimeDialog(uint32_t panel);
TOLPRPNL_API void TolPrPnl_ShowAction(uint32_t panel);
// Posts the ending close request and pumps the caller's messages until the host has gone; a
// host still there after 4000 ms is ended by force (exit code 1). The handle is dropped.
TOLPRPNL_API void TolPrPnl_EndRuntimeDialog(uint32_t panel);
// Show or hide this library's panel whose caption (action name) is `title`: 1 when one was
// found and the request posted, else 0.
TOLPRPNL_API int32_t TolPrPnl_ShowRuntimeDlg(const char* title);
TOLPRPNL_API int32_t TolPrPnl_HideRuntimeDlg(const char* title);

// ---- Other exports ------------------------------------------------------------------------------
// Dispatches every pending platform message of the calling thread and, on a Qt application's
// thread, Qt's pending events. Returns 0.
TOLPRPNL_API int32_t CheckMessagePump(void);
// Qt's folder chooser (a Qt application's thread only) preselecting the buffer's folder without
// its trailing blanks; the chosen folder goes into the buffer (at least 260 bytes). 1 when a
// folder of at most 259 bytes was chosen, else 0 with the buffer untouched.
TOLPRPNL_API uint8_t TolPrPnl_SelectFolder(uint32_t owner, const char* title, char* path);
// Deletes the provider sheet through the editor's "Quillon.ProviderWizardServer": 1 when the
// editor deleted it or had no such sheet, 0 when the editor could not be reached (message 30)
// or failed otherwise.
TOLPRPNL_API uint8_t TolPrPnl_DeleteProviderSheet(const char* sheetName);

// ---- Settings dialog family (in the order the template editor calls them) -------------------
// An edit handle is a key into this process's table, valid from Create until Delete; unknown or
// deleted keys are ignored (DoModal gives 2). The dialog runs modally on the calling thread, which
// must be a Qt application's thread, with that thread's active window as its parent. It reads
// the temporary settings file at start and writes it on OK.

TOLPRPNL_API uint32_t TolPrPnl_CreateProcessEdit(void);
// A caller group (an action area's group): once per name.
TOLPRPNL_API void TolPrPnl_AddGroupData(uint32_t edit, const char* groupName);
// A worksheet of the template book: once per name.
TOLPRPNL_API void TolPrPnl_AddWorkSheetData(uint32_t edit, const char* sheetName);
TOLPRPNL_API void TolPrPnl_SetActionName(uint32_t edit, const char* actionName);
TOLPRPNL_API void TolPrPnl_SetProcessEditTemporary(uint32_t edit, const char* path);
// Action mode: the dialog shows the action's command panel instead of itself.
TOLPRPNL_API void TolPrPnl_SetActionMode(uint32_t edit, uint8_t on);
// 1 when OK wrote the settings file, else 2.
TOLPRPNL_API int32_t TolPrPnl_ProcessEditDoModal(uint32_t edit);
// In action mode, ends the dialog's open command panel with Cancel.
TOLPRPNL_API void TolPrPnl_EndDialog(uint32_t edit);
// Destroys the dialog object; 0 is ignored.
TOLPRPNL_API void TolPrPnl_DeleteProcessEdit(uint32_t edit);

// ---- Node file fetch ----------------------------------------------------------------------------

// Card file `kind` (0 to 13) number `number` of the node.
TOLPRPNL_API int32_t easy_ReadFile(const char* node, int32_t kind, char* path, int32_t number);
// The newest card file of `kind` on the node.
TOLPRPNL_API int32_t easy_ReadFinalFile(const char* node, int32_t kind, char* path);
// The node's backup data of `kind`'s backup-data number, over a server handle of its own.
TOLPRPNL_API int32_t easy_ReadBackupData(const char* node, int32_t kind, char* path);
// Has the node save its screen as "VM00001.JPG" on its card, then fetches that file.
TOLPRPNL_API int32_t easy_CaptuerScreen(const char* node, char* path);

}
