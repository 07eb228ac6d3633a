// CServerControl: the editor's one handle on the data server. On top of the client handle it
// answers the server's callbacks (a finished load, the server stopped, another client's load),
// counts the users of the server's node and action images, and holds back a reload that another
// client caused until the editor command in progress has ended.
#pragma once

#include "quillon/export.h"
#include "quillon/server_image_users.h"

#include "tolapi/published_tables.h"
#include "tolapi/wyr_ctrl.h"

#include "platform/win_types.h"

#include <cstddef>

namespace quillon {

class CQuillonApp;

// The editor's application id for CWyrCtrl::Init.
inline constexpr platform::DWORD kEditorApplicationId = 0x20000;

// Messages of the main frame's platform window.
inline constexpr platform::UINT WM_MONITOR_CLOSED = 9208;   // WPARAM: the monitor's window
inline constexpr platform::UINT WM_SERVER_STOPPED = 10000;  // posted by OnServerStoped

// The load flags of the editor's own load requests.
inline constexpr platform::DWORD kEditorLoadFlags = 1;

class CORVANE_QUILLON_EXPORT CServerControl : public tolapi::CWyrCtrl {
public:
    // Callbacks use `app`'s document, status window and fault latch; the application must outlive
    // the control.
    explicit CServerControl(CQuillonApp& app);
    ~CServerControl() override;

    // A load finished (the editor's request, or through OnSomeoneLoadNPJ another client's): errors
    // are shown, else the document follows the server's project; the status window closes.
    void OnLoadNetworkProjectFinish(platform::DWORD result, platform::DWORD loadError,
                                    platform::DWORD flags) override;
    // Posts WM_SERVER_STOPPED to the owner window given to Init.
    void OnServerStoped() override;
    // Another client loaded a project: the reload runs now with the 61494 status window, or at the
    // end of the outermost command.
    void OnSomeoneLoadNPJ(platform::DWORD flags) override;

    // A server that was killed closes nothing, so the editor looks: when the node table's Show
    // connector (the server's) is no longer a living window, the server counts as stopped
    // (OnServerStoped, once). Returns false then. The main window calls it on a timer.
    bool CheckServerAlive();

    // The node image (its head; the node chain follows at kNodeChainOffset), counted: a non-null
    // result is paired with ReleaseNodeImage; null (fault latched, attach failed, no image) is not.
    // `size` receives the image's size in bytes when given.
    const tolapi::CProgramNPJImage* AttachNodeImage(size_t* size = nullptr);
    void ReleaseNodeImage();
    // The same for the action image.
    const tolapi::CProgramACTImage* AttachActionImage(size_t* size = nullptr);
    void ReleaseActionImage();

    // Every editor command that may change the document or open a dialog runs inside these.
    void BeginCommand() { m_bracket.BeginCommand(); }
    void EndCommand() { m_bracket.EndCommand(); }
    platform::DWORD CommandDepth() const { return m_bracket.depth(); }
    bool ReloadDeferred() const { return m_bracket.reloadDeferred(); }

    platform::DWORD NodeImageUsers() const { return m_nodeImage.users(); }
    platform::DWORD ActionImageUsers() const { return m_actionImage.users(); }

    // 1 from the editor's load request until its report.
    bool m_bLoading = false;

private:
    void reload(platform::DWORD flags);

    CQuillonApp& m_app;
    CCountedImage m_nodeImage;
    CCountedImage m_actionImage;
    CCommandBracket m_bracket;
};

// Runs BeginCommand and EndCommand around a scope; nothing without a control.
class CommandScope {
public:
    explicit CommandScope(CServerControl* control) : m_control(control) {
        if (m_control != nullptr) m_control->BeginCommand();
    }
    ~CommandScope() {
        if (m_control != nullptr) m_control->EndCommand();
    }
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

private:
    CServerControl* m_control;
};

}  // namespace quillon
