// The "New Action Registration" dialog (2086) as a model: the action's name and the chosen module
// on a working copy of an action, the module list by display text, the checks of OK
// ("Parameter") and the module registration of button 3052. The Qt form binds to it.
#pragma once

#include "quillon/export.h"

#include "tolapi/published_tables.h"

#include "platform/win_types.h"

#include <string>
#include <vector>

namespace quillon {

class CActionItem;
class CActionListItem;

// Control ids of dialog 2086.
inline constexpr int kControlActionName = 3077;
inline constexpr int kControlModuleList = 3078;
inline constexpr int kControlActionRegistration = 3052;

// A module's text in the dialog's list: its title followed by " (Read)", " (Write)" or
// " (Read/Write)" for access bits 1, 2 or 3; the bare title otherwise.
CORVANE_QUILLON_EXPORT std::string moduleDisplayText(const tolapi::CAttachment& record);

class CORVANE_QUILLON_EXPORT CActionDialog {
public:
    // On the working copy `work` (may be null) of `existing` (null for a new action) of `list`.
    CActionDialog(CActionListItem& list, CActionItem* work, CActionItem* existing);

    // 61510 "Edit Action" for an existing action, else 61511 "Register Action".
    std::string Caption() const;
    // The display texts of all installed modules in table order.
    std::vector<std::string> ModuleTexts() const;
    // The position in ModuleTexts of the working copy's module, or -1.
    int InitialSelection() const;

    // OK ("Parameter") with the controls' values in m_strName and m_strModuleText: true when the
    // dialog closes with 1 (m_nModuleNo then holds the module); false when it stays (a message was
    // shown).
    bool OnOK();
    // Button 3052: takes nothing but runs the module registration.
    void OnActionRegistration();

    std::string m_strName;        // the name control (at most 31 bytes once taken)
    std::string m_strModuleText;  // the list's text
    platform::DWORD m_nModuleNo = 0;
    CActionItem* m_pWork;
    CActionItem* m_pExisting;

private:
    CActionListItem& m_list;
};

}  // namespace quillon
