// What the panel-screen display reads from and writes into the data source of its view
// program (the outside CQuickSource): the view program's source derives from IQuickSource and
// hands out these members.
#pragma once

#include "fastchart/export.h"
#include "fastchart/viewer_config.h"

#include <optional>
#include <string>

namespace fastchart {

struct SQuickSourceMembers {
    // Set: the screen-data folder and the sync mode come from the source, not from the view.
    bool ownFolder = false;
    // The view file path a recompile left for the view program to open again; none when no
    // refresh is pending.
    std::optional<std::string> pendingRecompile;
    // Set once the host has ended the viewer.
    bool viewerEnded = false;
    SnapViewerConfig config;
    std::string screenFolder;
    // Shown when the screen compiler cannot be started.
    std::string compilerFailureMessage;
};

class CORVANE_FASTCHART_EXPORT IQuickSource {
public:
    virtual ~IQuickSource();
    virtual SQuickSourceMembers& GetQuickMembers() = 0;
};

}  // namespace fastchart
