// Pieces of the editor's server control that need no server: counted users of a published image
// (the node or the action image) and the command bracket that holds back a reload another client
// caused until the outermost command ends.
#pragma once

#include "quillon/export.h"

#include "platform/win_types.h"

#include <functional>

namespace quillon {

class CQuillonApp;

// One server image shared by nested users: the first user attaches, the last one detaches. Only a
// caller that receives an image counts as a user and releases it; an attachment that yields no
// image is given back at once, so a later user tries again.
class CORVANE_QUILLON_EXPORT CCountedImage {
public:
    struct Hooks {
        std::function<int()> attach;     // the client handle's attach: 0 or a result code
        std::function<void*()> image;    // the image pointer from the table's connector
        std::function<void()> detach;
    };

    explicit CCountedImage(Hooks hooks) : m_hooks(std::move(hooks)) {}

    // The image, or null: while the application's server fault is latched (nothing is asked), when
    // the attach fails (reported with ReportServerError, which latches the fault) or when the
    // connector has no image. A non-null result must be paired with Release.
    void* Acquire(CQuillonApp& app);
    void Release();

    platform::DWORD users() const { return m_users; }
    void* image() const { return m_image; }

private:
    Hooks m_hooks;
    void* m_image = nullptr;
    platform::DWORD m_users = 0;
};

// Editor commands that may change the document or open a dialog run between BeginCommand and
// EndCommand. Another client's load that arrives meanwhile is remembered and performed when the
// outermost command ends.
class CORVANE_QUILLON_EXPORT CCommandBracket {
public:
    // Performs a reload with the load flags.
    explicit CCommandBracket(std::function<void(platform::DWORD flags)> reload) : m_reload(std::move(reload)) {}

    void BeginCommand() { ++m_nCommandDepth; }
    void EndCommand();
    // Another client's load: performed now outside a command, else deferred.
    void OnSomeoneLoadNPJ(platform::DWORD flags);

    platform::DWORD depth() const { return m_nCommandDepth; }
    bool reloadDeferred() const { return m_bReloadDeferred; }

private:
    std::function<void(platform::DWORD)> m_reload;
    platform::DWORD m_nCommandDepth = 0;
    bool m_bReloadDeferred = false;
    platform::DWORD m_nDeferredFlags = 0;
};

}  // namespace quillon
