// What the editor does when the server reports a finished load (its own request or another
// client's), without the server connection: errors, the document taken over from the server's node
// image, and the status window closed in every case.
#pragma once

#include "quillon/export.h"

#include "platform/win_types.h"

#include <string>

namespace quillon {

class CCountedImage;
class CQuillonApp;

// The document as the load report needs it.
class CLoadFinishDocument {
public:
    virtual ~CLoadFinishDocument() = default;
    virtual bool IsModified() const = 0;
    virtual void SetModifiedFlag(bool modified) = 0;
    // Reads the project the server holds; `path` is the image's project path. 1 on success.
    virtual int LoadFromServer(const std::string& path, platform::DWORD flags) = 0;
    // The standard new-document step (the server holds no project).
    virtual void NewDocument() = 0;
};

// The load report: `result` (the server's) goes to ReportServerError; else `loadError` is shown
// with the requested project's path; else, with the node image attached, the document follows the
// server's project (its modified flag kept, or set when `flags` is 0). The status window of the
// load is destroyed in every case, and the application's loading flag `loading` cleared.
CORVANE_QUILLON_EXPORT void OnLoadNetworkProjectFinish(CQuillonApp& app, CCountedImage& nodeImage,
                                                       CLoadFinishDocument& document, bool& loading,
                                                       platform::DWORD result, platform::DWORD loadError,
                                                       platform::DWORD flags);

}  // namespace quillon
