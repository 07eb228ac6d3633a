// The node items' remote logon and logoff: the code typed in the Remote Connection dialog goes to
// the server with the node's address, under a small text window; a refused code shows its error
// and asks again until a logon succeeds or the dialog is cancelled.
#pragma once

#include "quillon/export.h"
#include "quillon/node_link_strings.h"
#include "quillon/node_settings_dialogs.h"

#include <cstdint>
#include <functional>

namespace quillon {

class CNodeItem;

// The slot's result when the user cancelled (stops a selection).
inline constexpr uint32_t kRemoteLogonCancelled = 4;

// What the logon asks of the windows; the program installs the Qt forms.
struct RemoteLogonUi {
    // The Remote Connection dialog: true when it ended with OK (its OnOK has run).
    std::function<bool(CRemoteConnectionDlg& dialog)> askCode;
    // The text window with the text of `textId`; 0 closes it.
    std::function<void(uint32_t textId)> showText;
};
CORVANE_QUILLON_EXPORT void SetRemoteLogonUi(RemoteLogonUi ui);

// The request itself: the server's code (0 on success). Default: a pitcher of the application's
// server control with RemoteLogonoff (ip, code or null, 2). Tests replace it.
using RemoteLogonRequest = std::function<uint32_t(CNodeItem& node, const char* code)>;
CORVANE_QUILLON_EXPORT void SetRemoteLogonRequest(RemoteLogonRequest request);

// Node slot 14: 0 after a logon, 4 when the user cancelled.
CORVANE_QUILLON_EXPORT uint32_t RemoteLogonNode(CNodeItem& node, int count, int index);
// Node slot 15: 0 after the logoff, else the server's code (shown).
CORVANE_QUILLON_EXPORT uint32_t RemoteLogoffNode(CNodeItem& node);

}  // namespace quillon
