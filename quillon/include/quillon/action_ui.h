// What registering and editing actions ask of the windows: the "New Action Registration" dialog
// run modally on its model, and the file-open dialog of a module registration. The Qt layer
// implements it; tests script it.
#pragma once

#include <string>

namespace quillon {

class CActionDialog;

// The dialog's results.
inline constexpr int kDialogOk = 1;
inline constexpr int kDialogCancel = 2;

class CActionUi {
public:
    virtual ~CActionUi() = default;
    // Runs dialog 2086 modally on `dialog` (the model); kDialogOk when it closed through its OK
    // check, kDialogCancel otherwise.
    virtual int RunActionDialog(CActionDialog& dialog) = 0;
    // The file-open dialog of a module registration starting in `folder` (the file and its folder
    // must exist); false when cancelled, else `path` is the choice.
    virtual bool ChooseModuleFile(const std::string& folder, std::string& path) = 0;
};

}  // namespace quillon
