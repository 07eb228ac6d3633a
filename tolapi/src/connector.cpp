// CConnector: life and identity, locks, the window procedure of the layer's messages, closing,
// and the shared-queue operations of a connector.
#include "tolapi/connector.h"

#include "tolapi/safe_master_lock.h"

#include "platform/window.h"

namespace tolapi {

CConnector::CConnector() = default;

// The role's end call runs first because it still needs the slot, its partner link and the block;
// the slot is freed after it. The window goes last: its handle is what proves the slot is still
// ours, and it is the address partners send to. With kind None, Init has never succeeded, so there
// is no slot to give back.
CConnector::~CConnector() {
    if (m_kind != EConnector_Kind::None && m_master != nullptr) {
        CSafeMasterLock lock(this);
        switch (m_kind) {
            case EConnector_Kind::Look:
                LookEnd();
                break;
            case EConnector_Kind::Show:
                ShowEnd();
                break;
            case EConnector_Kind::Pitcher:
                PitcherEnd();
                break;
            case EConnector_Kind::Catcher:
                CatchEnd();
                break;
            default:
                break;
        }
        // Only a slot still ours: one freed as dead and taken by another connector is not.
        if (CConnectorContents* own = GetConnector(); own != nullptr && own->window == m_hwnd)
            m_master->FreeSlot(own);
        m_block.reset();
        m_caught.clear();
    }
    if (m_hwnd != 0) platform::DestroyWindow(m_hwnd);
    m_queue.reset();
}

// The members are set only after registration has succeeded, so a failed Init leaves the kind at
// None and may be tried again. A second Init on a live connector is refused with 9332; a missing
// master, image, window or lock gives 9342, and other codes come straight from RegisterConnector.
int CConnector::Init(CWYRMaster* master, platform::HWND owner, platform::DWORD id,
                     EConnector_Kind kind) {
    if (m_kind != EConnector_Kind::None) return 9332;
    if (master == nullptr || master->GetImage() == nullptr) return 9342;
    // The window has to exist before registration, which is handed its handle. The callback
    // captures this, so the object must not move while the window lives.
    platform::HWND hwnd = platform::CreateWindow(
        owner, [this](platform::HWND, platform::UINT message, platform::WPARAM wParam,
                      platform::LPARAM lParam) { return dispatch(message, wParam, lParam); });
    if (hwnd == 0) return 9342;
    platform::DWORD result;
    platform::DWORD connectorId = 0;
    platform::DWORD slotNo = 0;
    // A negative ComLock means the lock was not obtained, so ComUnlock belongs to the other branch
    // alone.
    if (master->ComLock() < 0) {
        result = 9342;
    } else {
        result = master->RegisterConnector(id, hwnd, &connectorId, &slotNo);
        master->ComUnlock();
    }
    if (result != 0) {
        platform::DestroyWindow(hwnd);
        return static_cast<int>(result);
    }
    m_hwnd = hwnd;
    m_threadId = platform::GetCurrentThreadId();
    m_master = master;
    m_kind = kind;
    m_connectorId = connectorId;
    m_slotNo = slotNo;
    // Look and Show get no mutex, which turns CriticalLock and CriticalUnlock into no-ops for
    // them.
    if (kind == EConnector_Kind::Pitcher || kind == EConnector_Kind::Catcher) {
        m_critical = std::make_unique<std::recursive_mutex>();
    }
    return 0;
}

// SelfDispach routes the same five messages when they come through the shared queue. A message
// added here needs a case there too, or it is handled on one path and answered 9332 on the other.
platform::LRESULT CConnector::dispatch(platform::UINT message, platform::WPARAM wParam,
                                       platform::LPARAM lParam) {
    switch (message) {
        case WM_CNC_CLOSECONNECTOR:
            return OnCloseConnector(wParam);
        case WM_CNC_THROWBALL:
            return OnThrowBall(wParam);
        case WM_CNC_RELEASEBALL:
            return OnReleaseBall(wParam);
        case WM_CNC_CHANGEPROGRAM:
            return OnChangeProgram(wParam, lParam);
        case WM_CNC_INTERRUPTCONTACT:
            return OnInterruptContact(wParam, lParam);
        default:
            return WindowProc(message, wParam, lParam);
    }
}

platform::LRESULT CConnector::WindowProc(platform::UINT message, platform::WPARAM wParam,
                                         platform::LPARAM lParam) {
    return platform::DefWindowProc(m_hwnd, message, wParam, lParam);
}

void CConnector::OnCheckBall(platform::DWORD, void*) {}
int CConnector::OnCatchBall(platform::DWORD, void*) {
    return 9332;
}
int CConnector::OnInitShowMemory(int) {
    return 0;
}
void CConnector::OnClosedConnector() {}
void CConnector::OnChangedProgram(platform::UINT, platform::LONG) {}
platform::LONG CConnector::OnInterrupt(platform::UINT, platform::LONG) {
    return 0;
}

// The slot is looked up by number on each call and no pointer is kept. The result can be null, and
// after a slot has been freed and reused it can describe another connector, so callers test it
// first.
CConnectorContents* CConnector::GetConnector() const {
    return m_master != nullptr ? m_master->FindSlot(m_slotNo) : nullptr;
}

// Partner number 0 stands for no partner, so it is never looked up.
CConnectorContents* CConnector::GetPartner() const {
    CConnectorContents* own = GetConnector();
    return own != nullptr && own->partner != 0 ? m_master->FindSlot(own->partner) : nullptr;
}

CConnectorContents* CConnector::WyrGetConnector(platform::DWORD slot) const {
    return m_master != nullptr ? m_master->FindSlot(slot) : nullptr;
}

// The low 16 bits of an id are the slot number: 0x00030005 leads to slot 5. The upper half plays
// no part in the lookup.
CConnectorContents* CConnector::WyrFind(platform::DWORD id) const {
    return WyrGetConnector(id & 0xFFFFu);
}

platform::DWORD CConnector::GetConnectorNo(const CConnectorContents* slot) const {
    return m_master != nullptr ? m_master->SlotNumber(slot) : 0;
}

// The cursor belongs to the caller and carries the position from one call to the next; the loops
// of this layer start it at 1 and stop at null.
CConnectorContents* CConnector::WyrGetPartner(const CConnectorContents* slot,
                                              platform::DWORD& cursor) const {
    if (m_master == nullptr || slot == nullptr) return nullptr;
    return m_master->EnumPartners(m_master->SlotNumber(slot), cursor);
}

CWYRMemImage* CConnector::GetMasterImage() const {
    return m_master != nullptr ? m_master->GetImage() : nullptr;
}

void CConnector::CriticalLock() {
    if (m_critical) {
        // The depth changes only while the mutex is held, here after locking and in CriticalUnlock
        // before unlocking, so it needs no atomic type. The mutex is recursive, so one thread may
        // nest these calls.
        m_critical->lock();
        ++m_criticalDepth;
    }
}

void CConnector::CriticalUnlock() {
    if (m_critical) {
        --m_criticalDepth;
        m_critical->unlock();
    }
}

// Without a master this returns -1, which callers testing for a negative value treat as a lock
// that failed.
int CConnector::_MasterLock() {
    return m_master != nullptr ? m_master->ComLock() : -1;
}

int CConnector::_MasterUnlock() {
    return m_master != nullptr ? m_master->ComUnlock() : 0;
}

int CConnector::GetMasterLockCount() const {
    return m_master != nullptr ? m_master->GetComLockCount() : 0;
}

platform::LRESULT CConnector::SendPartner(const CConnectorContents* slot, platform::UINT message,
                                          platform::WPARAM wParam, platform::LPARAM lParam) {
    CSafeMasterLock lock(this);
    if (slot == nullptr) return 0;
    // The window handle is copied out first, because the slot must not be read between
    // KeepingUnlock and RestorLock. The receiver's handler takes the master lock itself, and
    // SendMessage waits for that handler, so holding the lock across the call could block both
    // sides.
    platform::HWND target = slot->window;
    lock.KeepingUnlock();
    platform::LRESULT result = platform::SendMessage(target, message, wParam, lParam);
    lock.RestorLock();
    return result;
}

// The inner block ends the lock before OnClosedConnector runs, so the hook is called without this
// method's hold on it. The answer is 1 even when our own slot is gone, but then the hook is
// skipped.
platform::LRESULT CConnector::OnCloseConnector(platform::DWORD senderSlot) {
    {
        CSafeMasterLock lock(this);
        CConnectorContents* own = GetConnector();
        if (own == nullptr) return 1;
        switch (m_kind) {
            case EConnector_Kind::Show:
                // A Show does not close when a Look leaves; it just makes sure it still holds the
                // current table.
                if (m_block) RefrashProgram();
                break;
            case EConnector_Kind::Catcher:
                // The slot number comes from the message, so it is bounded before it indexes the
                // slot array.
                if (senderSlot < m_master->SlotCount())
                    dropBall(&GetMasterImage()->slots[senderSlot], true);
                break;
            default:
                // LookEnd reads this flag: a Look whose partner has already announced its closing
                // sends no closing message back.
                own->flags = static_cast<platform::WORD>(own->flags | kSlotClosed);
                break;
        }
    }
    OnClosedConnector();
    return 1;
}

platform::LRESULT CConnector::OnChangeProgram(platform::WPARAM wParam, platform::LPARAM lParam) {
    OnChangedProgram(wParam, lParam);
    return 0;
}

platform::LRESULT CConnector::OnInterruptContact(platform::WPARAM wParam, platform::LPARAM lParam) {
    return OnInterrupt(wParam, lParam);
}

// Tells the other connectors that share our partner, not the partner itself. With Looks in slots 4
// and 6 on partner 2, a call from slot 4 posts to slot 6 with wParam 4. The messages are posted,
// not sent, so the lock can stay held through the loop.
int CConnector::ChangedProgram(platform::LONG value) {
    CSafeMasterLock lock(this);
    CConnectorContents* own = GetConnector();
    if (own == nullptr || own->partner == 0 || GetPartner() == nullptr) return 0;
    platform::DWORD cursor = 1;
    while (CConnectorContents* other = m_master->EnumPartners(own->partner, cursor)) {
        if (other == own) continue;
        platform::PostMessage(other->window, WM_CNC_CHANGEPROGRAM, m_slotNo, value);
    }
    return 0;
}

// The new queue replaces m_queue only once it has been created and given its callback, so a
// failing call leaves an earlier queue in use.
int CConnector::QueCreate(const char* name, int entries) {
    auto queue = std::make_unique<CQueConnector>();
    if (name == nullptr) return 9342;
    if (platform::DWORD result = queue->QueCreate(name, entries)) return static_cast<int>(result);
    // A handled entry whose sender's window is gone will never be collected: it may be reused.
    CWYRMaster* master = m_master;
    queue->setProducerGone([master](const CQueConnectorMSG& entry) {
        // For these four messages wParam is the sender's slot number. An interrupt contact does
        // not carry one, so its sender is never reported as gone; a failed lock also answers false
        // and the entry is kept.
        bool fromSlot = entry.message == WM_CNC_CLOSECONNECTOR ||
                        entry.message == WM_CNC_THROWBALL || entry.message == WM_CNC_RELEASEBALL ||
                        entry.message == WM_CNC_CHANGEPROGRAM;
        if (!fromSlot || master == nullptr || master->ComLock() < 0) return false;
        // A number beyond the slot table counts as a missing window: with 64 slots, wParam 70
        // gives 0 and the sender is reported gone.
        platform::HWND sender =
            entry.wParam < master->SlotCount() ? master->GetImage()->slots[entry.wParam].window : 0;
        master->ComUnlock();
        return sender == 0 || !platform::IsWindow(sender);
    });
    m_queue = std::move(queue);
    return 0;
}

void CConnector::QueConnectorCheck() {
    if (!m_queue) return;
    CQueConnectorMSG message{};
    // Each entry is answered through QueDone, with its handler's result, before the next one is
    // peeked.
    while (m_queue->QuePeek(&message)) {
        platform::LONG result = SelfDispach(&message);
        m_queue->QueDone(static_cast<platform::DWORD>(result));
    }
}

// Unlike dispatch there is no window procedure to fall back on, so a null or unknown message gives
// 9332, and that code goes back to the sender as the result.
platform::LONG CConnector::SelfDispach(CQueConnectorMSG* message) {
    if (message == nullptr) return 9332;
    auto lParam = static_cast<platform::LPARAM>(message->lParam);
    switch (message->message) {
        case WM_CNC_CLOSECONNECTOR:
            return OnCloseConnector(message->wParam);
        case WM_CNC_THROWBALL:
            return OnThrowBall(message->wParam);
        case WM_CNC_RELEASEBALL:
            return OnReleaseBall(message->wParam);
        case WM_CNC_CHANGEPROGRAM:
            return OnChangeProgram(message->wParam, lParam);
        case WM_CNC_INTERRUPTCONTACT:
            return OnInterruptContact(message->wParam, lParam);
        default:
            return 9332;
    }
}

}  // namespace tolapi
