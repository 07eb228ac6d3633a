// Combo boxes that stand behind platform window handles. TolApi has no windows of its own: a
// program with windows installs the finder that reaches its combo boxes by handle (the Qt one is
// tolapi::qt::installQtComboWindows), and the client handle fills them through it.
#pragma once

#include "platform/win_types.h"
#include "tolapi/export.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tolapi {

// The combo-box operations the fills need, in the box's own terms.
class CORVANE_TOLAPI_EXPORT ComboWindow {
public:
    virtual ~ComboWindow() = default;
    virtual std::string GetWindowText() = 0;
    virtual void ResetContent() = 0;
    virtual void AddString(const std::string& text) = 0;
    // The box's own search: selects the first item that begins with `prefix` and returns its
    // index, or -1 (selection unchanged) when none does.
    virtual int SelectString(const std::string& prefix) = 0;
    virtual void SetWindowText(const std::string& text) = 0;
};

// Gives the combo box of a handle, or null when the handle stands for none in this process.
using ComboWindowFinder = std::function<std::unique_ptr<ComboWindow>(platform::HWND)>;

// Installs the finder; returns the one it replaces. An empty finder finds nothing.
CORVANE_TOLAPI_EXPORT ComboWindowFinder setComboWindowFinder(ComboWindowFinder finder);
CORVANE_TOLAPI_EXPORT std::unique_ptr<ComboWindow> findComboWindow(platform::HWND combo);

// Refills the box with `items` keeping what the user sees: the first item that begins with the
// box's old text is selected; when none does, the old text is put back.
CORVANE_TOLAPI_EXPORT void FillComboKeepingText(ComboWindow& box,
                                                const std::vector<std::string>& items);

}  // namespace tolapi
