// CDlgOneTimeRead: the modeless progress dialog of a one-time read (template 25067, no parent):
// "Reading...", the bar 3176 over the groups, text 3178 with the node and device being read,
// text 3177 with an error, and Cancel. The model keeps every state; a Qt form shows it when the
// process has a widget application.
#pragma once

#include "chartkit/export.h"
#include "platform/win_types.h"

#include <memory>
#include <string>

namespace chartkit {

using platform::DWORD;
using platform::WORD;

constexpr platform::UINT kDlgOneTimeRead = 25067;
constexpr int kCtlReadProgress = 3176;
constexpr int kCtlReadError = 3177;
constexpr int kCtlReadDevice = 3178;
constexpr int kCtlCancel = 2;
// String ids of the dialog's texts.
constexpr platform::UINT kStrReading = 3180;        // "Reading..."
constexpr platform::UINT kStrReadError = 3181;      // "Error %d"
constexpr platform::UINT kStrCancelling = 3182;     // "Cancel...."
constexpr platform::UINT kStrCancelButton = 3183;   // "Cancel"

// What a window showing the dialog does; the model calls it after each change.
class IOneTimeReadView {
public:
    virtual ~IOneTimeReadView() = default;
    virtual void Refresh() = 0;
};

class CORVANE_CHARTKIT_EXPORT CDlgOneTimeRead {
public:
    // The bar's range is 0 to `groups`; *cancel is cleared and set to 1 by Cancel.
    CDlgOneTimeRead(WORD groups, DWORD* cancel);
    ~CDlgOneTimeRead();
    CDlgOneTimeRead(const CDlgOneTimeRead&) = delete;
    CDlgOneTimeRead& operator=(const CDlgOneTimeRead&) = delete;

    void SetPos(DWORD position);
    // "%s %s" of node and device in text 3178, unless an error is shown.
    void ShowDevice(const std::string& node, const std::string& device);
    // The node and device in 3178 and "Error %d" in 3177.
    void ShowError(const std::string& node, const std::string& device, DWORD status);
    // Sets the cancel flag, clears 3178 and shows "Cancel...." in 3177.
    void OnCancel();

    WORD GetGroupCount() const { return m_groups; }
    DWORD GetPos() const { return m_position; }
    DWORD GetError() const { return m_error; }
    const std::string& GetDeviceText() const { return m_deviceText; }
    const std::string& GetErrorText() const { return m_errorText; }
    bool HasWindow() const { return m_view != nullptr; }

private:
    void refresh();

    WORD m_groups;
    DWORD* m_cancel;
    DWORD m_position = 0;
    DWORD m_error = 0;
    std::string m_node;
    std::string m_device;
    std::string m_deviceText;
    std::string m_errorText;
    std::unique_ptr<IOneTimeReadView> m_view;
};

// The Qt form of the dialog, or null when the process has no widget application.
std::unique_ptr<IOneTimeReadView> MakeOneTimeReadForm(CDlgOneTimeRead& model);

}  // namespace chartkit
