// The editor status word, always read and changed under the master lock.
#include "quillon/editor_status.h"

#include "quillon/message_boxes.h"
#include "quillon/strings.h"

#include "tolapi/master_image.h"

namespace quillon {
namespace {

// Holds the master lock for one scope.
class MasterLock {
public:
    explicit MasterLock(tolapi::CWYRMaster& master) : m_master(master) { m_master.ComLock(); }
    ~MasterLock() { m_master.ComUnlock(); }
    // A copy would unlock the same master a second time.
    MasterLock(const MasterLock&) = delete;
    MasterLock& operator=(const MasterLock&) = delete;

private:
    tolapi::CWYRMaster& m_master;
};

}  // namespace

// Without an image the answer is kEditorNone, the same as for an idle editor.
platform::DWORD EditorStatus(tolapi::CWYRMaster& master) {
    tolapi::CWYRMemImage* image = master.GetImage();
    if (image == nullptr) return kEditorNone;
    MasterLock lock(master);
    return image->programStatus[kEditorStatusWord];
}

void SetEditorStatus(tolapi::CWYRMaster& master, platform::DWORD status) {
    tolapi::CWYRMemImage* image = master.GetImage();
    if (image == nullptr) return;
    MasterLock lock(master);
    image->programStatus[kEditorStatusWord] = status;
}

// Test and write share one lock, so of two callers that find the word idle only one gets the
// claim.
bool ClaimEditorStatus(tolapi::CWYRMaster& master) {
    tolapi::CWYRMemImage* image = master.GetImage();
    if (image == nullptr) return false;
    MasterLock lock(master);
    if (image->programStatus[kEditorStatusWord] != kEditorNone) return false;
    image->programStatus[kEditorStatusWord] = kEditorStarting;
    return true;
}

// Takes the word from none to starting, then to running once connect returns 0, and back to none
// if either step fails. An absent callback counts as success. The result is 0 or the id of the
// message shown.
platform::DWORD StartEditorOnStatusWord(tolapi::CWYRMaster& master, const std::function<int()>& connect,
                                        const std::function<int()>& startEasy) {
    // A refused claim leaves the word alone, since it belongs to whoever set it.
    if (!ClaimEditorStatus(master)) {
        ErrorBox(kStringEditorRunning);
        return kStringEditorRunning;
    }
    int result = connect ? connect() : 0;
    if (result == 0) {
        SetEditorStatus(master, kEditorRunning);
        result = startEasy ? startEasy() : 0;
    }
    if (result != 0) {
        ErrorBox(static_cast<platform::UINT>(result));
        // Reset only after the error box returns; until then new claims are refused.
        SetEditorStatus(master, kEditorNone);
    }
    return static_cast<platform::DWORD>(result);
}

}  // namespace quillon
