// The editor's server control: callbacks, counted image users and the command bracket.
#include "quillon/server_control.h"

#include "quillon/load_finish.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/status_window.h"
#include "quillon/strings.h"

#include "tolapi/comemory.h"
#include "tolapi/connector.h"
#include "tolapi/safe_master_lock.h"

#include "platform/window.h"

namespace quillon {

namespace {

// The data area of a Look's present block, or null.
void* lookArea(tolapi::CConnector* look, size_t* size) {
    // The size is cleared before the tests, so both early null returns report zero bytes to a
    // caller that passed a size.
    if (size != nullptr) *size = 0;
    if (look == nullptr) return nullptr;
    tolapi::CComemory* block = look->GetBlock();
    // A block that is present but not open counts as absent, so MemAccess is called only on an
    // open block.
    if (block == nullptr || !block->IsOpen()) return nullptr;
    if (size != nullptr) *size = block->GetMemSize();
    return block->MemAccess();
}

}  // namespace

// Each counted image gets three hooks: attach, fetch the address, detach. The hooks and the
// bracket's reload callback capture this, so the object has to stay at one address while they can
// still run.
CServerControl::CServerControl(CQuillonApp& app)
    : m_app(app),
      m_nodeImage({[this] { return AttachNodeProperty(); }, [this] { return lookArea(GetLookNpj(), nullptr); },
                   [this] { DetachNodeProperty(); }}),
      m_actionImage({[this] { return AttachAction(); }, [this] { return lookArea(GetLookAct(), nullptr); },
                     [this] { DetachAction(); }}),
      m_bracket([this](platform::DWORD flags) { reload(flags); }) {}

// Each Release lowers its count by one, so both loops end, and the last Release of each image runs
// the detach hook. That hook works through this object's connectors, which is why the loops come
// before MenberDelete.
CServerControl::~CServerControl() {
    // Detach whatever users were left holding, then end the connectors.
    while (m_nodeImage.users() != 0) m_nodeImage.Release();
    while (m_actionImage.users() != 0) m_actionImage.Release();
    MenberDelete();
}

void CServerControl::OnLoadNetworkProjectFinish(platform::DWORD result, platform::DWORD loadError,
                                                platform::DWORD flags) {
    // With no document there is nothing to load into, but the loading state still has to end: the
    // flag is cleared and the status window is taken down.
    if (m_app.m_pDocument == nullptr) {
        m_bLoading = false;
        if (m_app.m_pStatusWindow != nullptr) m_app.m_pStatusWindow->Destroy();
        return;
    }
    // The qualifier is needed, because inside this method the plain name finds the member itself
    // and hides the free function.
    quillon::OnLoadNetworkProjectFinish(m_app, m_nodeImage, *m_app.m_pDocument, m_bLoading, result, loadError,
                                        flags);
}

void CServerControl::OnServerStoped() {
    // Posted rather than sent, so the owner window handles the notice from its own message loop
    // and not inside this call.
    if (GetOwnerWindow() != 0) platform::PostMessage(GetOwnerWindow(), WM_SERVER_STOPPED, 0, 0);
}

// Returns true when there is no session to lose, so false means a server that was in use has just
// been found gone.
bool CServerControl::CheckServerAlive() {
    tolapi::CLookCncNpj* look = GetLookNpj();
    if (!IsInitialised() || look == nullptr) return true;
    platform::HWND server = 0;
    {
        // The lock covers only the copying of the partner's window handle. It is released before
        // the window test and before the owner is notified.
        tolapi::CSafeMasterLock lock(look);
        if (const tolapi::CConnectorContents* partner = look->GetPartner()) server = partner->window;
    }
    if (server != 0 && platform::IsWindow(server)) return true;
    // Cleared before the notice, so the next check takes the early return above and the same stop
    // is not announced again.
    ClearInitialised();
    OnServerStoped();
    return false;
}

// The bracket decides the timing: it calls reload at once when no command is open, otherwise when
// the outermost command ends.
void CServerControl::OnSomeoneLoadNPJ(platform::DWORD flags) {
    m_bracket.OnSomeoneLoadNPJ(flags);
}

// Another client's load goes through the same finishing path as one started here, with result and
// load error both 0.
void CServerControl::reload(platform::DWORD flags) {
    m_app.OpenStatusWindow(kStringOtherClientLoaded);
    OnLoadNetworkProjectFinish(0, 0, flags);
}

// A non-null result counts one user and has to be matched by one ReleaseNodeImage. A null result
// counts nobody, and the size is then 0.
const tolapi::CProgramNPJImage* CServerControl::AttachNodeImage(size_t* size) {
    void* image = m_nodeImage.Acquire(m_app);
    if (size != nullptr) {
        *size = 0;
        // The counted image remembers only the address, so the size is asked of the block again.
        if (image != nullptr) lookArea(GetLookNpj(), size);
    }
    return static_cast<const tolapi::CProgramNPJImage*>(image);
}

void CServerControl::ReleaseNodeImage() {
    m_nodeImage.Release();
}

// Follows the same rules as AttachNodeImage, but with its own count, so holding one image does not
// keep the other attached.
const tolapi::CProgramACTImage* CServerControl::AttachActionImage(size_t* size) {
    void* image = m_actionImage.Acquire(m_app);
    if (size != nullptr) {
        *size = 0;
        if (image != nullptr) lookArea(GetLookAct(), size);
    }
    return static_cast<const tolapi::CProgramACTImage*>(image);
}

void CServerControl::ReleaseActionImage() {
    m_actionImage.Release();
}

}  // namespace quillon
