// The load report's sequence.
#include "quillon/load_finish.h"

#include "quillon/message_boxes.h"
#include "quillon/quillon_app.h"
#include "quillon/server_image_users.h"
#include "quillon/status_window.h"

#include "tolapi/published_tables.h"

#include <cstring>

namespace quillon {

// Ends a network project load: it clears the loading flag, then reports the request's error, or
// else the load's error, or else takes the project path from the node image and has the document
// load it, or start anew when the path is empty. If the image cannot be acquired, no message is
// shown here. Each of these branches ends at the status window, which is destroyed if present.
void OnLoadNetworkProjectFinish(CQuillonApp& app, CCountedImage& nodeImage, CLoadFinishDocument& document,
                                bool& loading, platform::DWORD result, platform::DWORD loadError,
                                platform::DWORD flags) {
    loading = false;
    if (result != 0) {
        app.ReportServerError(result);
    } else if (loadError != 0) {
        ErrorBox(loadError, app.m_strRequestedProject);
    } else if (void* image = nodeImage.Acquire(app)) {
        const auto* head = static_cast<const tolapi::CProgramNPJImage*>(image);
        // The path field is written by the server: never read past it.
        const std::string path(head->ProjectPath, strnlen(head->ProjectPath, sizeof(head->ProjectPath)));
        const bool wasModified = document.IsModified();
        document.SetModifiedFlag(false);
        if (!path.empty()) {
            document.LoadFromServer(path, flags);
        } else {
            document.NewDocument();
        }
        // Puts back the state read before the flag was cleared. With flags 0 the document ends up
        // modified even if it was not before.
        if (wasModified || flags == 0) document.SetModifiedFlag(true);
        nodeImage.Release();
    }
    if (app.m_pStatusWindow != nullptr) app.m_pStatusWindow->Destroy();
}

}  // namespace quillon
