// Counted image users and the command bracket.
#include "quillon/server_image_users.h"

#include "quillon/quillon_app.h"

namespace quillon {

// Shares one attached image among several users and holds back reloads while commands run. The
// first Acquire attaches and stores the address, later ones only raise the count, and the Release
// that brings the count to 0 detaches. A failed Acquire returns null and leaves the count alone,
// so it must not be paired with a Release. The bracket keeps a nesting depth in the same way: a
// reload reported inside a command is remembered and run when the outermost command ends.
void* CCountedImage::Acquire(CQuillonApp& app) {
    if (m_users == 0) {
        if (app.ServerFault()) return nullptr;
        const int result = m_hooks.attach ? m_hooks.attach() : 0;
        if (result != 0) {
            app.ReportServerError(static_cast<uint32_t>(result));
            return nullptr;
        }
        m_image = m_hooks.image ? m_hooks.image() : nullptr;
        if (m_image == nullptr) {
            // The attach worked but gave no address, so it is undone here. The count is still 0,
            // and the next Acquire starts afresh.
            if (m_hooks.detach) m_hooks.detach();
            return nullptr;
        }
    }
    ++m_users;
    return m_image;
}

void CCountedImage::Release() {
    // A surplus Release is ignored, which keeps the count from wrapping below 0 and the detach
    // hook from running twice.
    if (m_users == 0) return;
    if (--m_users == 0) {
        if (m_hooks.detach) m_hooks.detach();
        m_image = nullptr;
    }
}

void CCommandBracket::EndCommand() {
    if (m_nCommandDepth == 0) return;
    // With two nested commands and a reload reported in the inner one, the first EndCommand takes
    // the depth from 2 to 1 and does nothing more. The second reaches 0 and runs the reload with
    // the stored flags.
    if (--m_nCommandDepth == 0 && m_bReloadDeferred) OnSomeoneLoadNPJ(m_nDeferredFlags);
}

void CCommandBracket::OnSomeoneLoadNPJ(platform::DWORD flags) {
    // Later flags replace earlier ones, so several reports during one command end in a single
    // reload with the last flags.
    m_nDeferredFlags = flags;
    if (m_nCommandDepth != 0) {
        m_bReloadDeferred = true;
        return;
    }
    if (m_reload) m_reload(flags);
    m_bReloadDeferred = false;
}

}  // namespace quillon
