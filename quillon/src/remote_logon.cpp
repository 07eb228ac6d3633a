// Remote logon and logoff of a node.
#include "quillon/remote_logon.h"

#include "quillon/message_boxes.h"
#include "quillon/node_item.h"
#include "quillon/node_list_item.h"
#include "quillon/server_control.h"

#include "tolapi/pitcher_requests.h"

#include <memory>
#include <mutex>

namespace quillon {
namespace {

// One mutex guards both slots below, the window callbacks and the request.
std::mutex& uiMutex() {
    static std::mutex mutex;
    return mutex;
}

RemoteLogonUi& ui() {
    static RemoteLogonUi instance;
    return instance;
}

RemoteLogonRequest& request() {
    static RemoteLogonRequest instance;
    return instance;
}

class CLogonPitcher : public tolapi::CPitcCncSvr {
public:
    using CPitcCncSvr::CPitcCncSvr;
};

// Without the server control no request can be sent ("an answer that does not fit").
constexpr uint32_t kNoServer = 9332;

// Sends one request through the server control of the node's list; a null code means logoff. Zero
// from InitBall and RemoteLogonoff is not yet success, because GetLastError is read afterwards and
// decides.
uint32_t throughServer(CNodeItem& node, const char* code) {
    CNodeListItem* list = node.List();
    CServerControl* server = list != nullptr ? list->Server() : nullptr;
    if (server == nullptr) return kNoServer;
    auto pitcher = std::make_unique<CLogonPitcher>(server);
    int result = pitcher->InitBall();
    if (result == 0)
        result = pitcher->RemoteLogonoff(static_cast<platform::DWORD>(node.row.IPAdr), code, tolapi::kThrowPumpOwn);
    if (result == 0) result = static_cast<int>(pitcher->GetLastError());
    return static_cast<uint32_t>(result);
}

// Runs `call` under the text window of `textId`.
uint32_t underText(const RemoteLogonUi& shown, uint32_t textId, const std::function<uint32_t()>& call) {
    if (shown.showText) shown.showText(textId);
    const uint32_t result = call();
    // Id 0 takes the text down again before a message box about the result appears.
    if (shown.showText) shown.showText(0);
    return result;
}

RemoteLogonUi currentUi() {
    std::lock_guard lock(uiMutex());
    return ui();
}

// Returns a copy made under the lock, or throughServer when nothing was set. Callers run the copy
// without the lock, so a request may take long or set new callbacks without a deadlock.
RemoteLogonRequest currentRequest() {
    std::lock_guard lock(uiMutex());
    return request() ? request() : RemoteLogonRequest(throughServer);
}

}  // namespace

void SetRemoteLogonUi(RemoteLogonUi shown) {
    std::lock_guard lock(uiMutex());
    ui() = std::move(shown);
}

void SetRemoteLogonRequest(RemoteLogonRequest sent) {
    std::lock_guard lock(uiMutex());
    request() = std::move(sent);
}

// Asks for a code and sends it until one is accepted or the user cancels; each refusal is shown
// first. With index 0 the dialogs get rounds 0, 2, 2 and so on.
uint32_t RemoteLogonNode(CNodeItem& node, int count, int index) {
    const RemoteLogonUi shown = currentUi();
    const RemoteLogonRequest send = currentRequest();
    // The first round offers the code by the selection's rule; after a refusal the code typed last.
    int round = index;
    for (;;) {
        CRemoteConnectionDlg dialog(count, round);
        dialog.m_strNode = node.GetLabel();
        // Without an askCode callback the logon counts as cancelled and nothing is sent.
        if (!shown.askCode || !shown.askCode(dialog)) return kRemoteLogonCancelled;
        const std::string code = RemoteCode();
        const uint32_t result = underText(shown, kStringRemoteLogonRunning, [&] { return send(node, code.c_str()); });
        if (result == 0) {
            ResInfoBox(kStringRemoteLogonDone);
            return 0;
        }
        ErrorBox(result);
        round = 2;
    }
}

// Makes a single attempt with a null code. A failure is both shown here and returned, so a caller
// need not show it again.
uint32_t RemoteLogoffNode(CNodeItem& node) {
    const RemoteLogonUi shown = currentUi();
    const RemoteLogonRequest send = currentRequest();
    const uint32_t result = underText(shown, kStringRemoteLogoffRunning, [&] { return send(node, nullptr); });
    if (result != 0) ErrorBox(result);
    return result;
}

}  // namespace quillon
