// Request balls between a Pitcher and its Catcher: making and taking the ball, throwing it in the
// five modes with their waits, catching it by name on the catcher's side, and the answer.
#include "tolapi/connector.h"

#include "tolapi/safe_master_lock.h"

#include "platform/system_time.h"
#include "platform/window.h"

namespace tolapi {

namespace {
// A pumping wait wakes at least this often to see whether the partner still lives.
constexpr platform::UINT kWaitTimerId = WM_CNC_THROWBALL;
constexpr platform::UINT kWaitTimerMs = 50;
// A polling wait asks this often (IsWindow costs a socket check).
constexpr uint64_t kAliveCheckMs = 20;
}  // namespace

int CConnector::CreateBall(platform::DWORD size, platform::DWORD partnerId) {
    if (m_kind != EConnector_Kind::Pitcher) return 9332;
    CSafeMasterLock lock(this);
    CConnectorContents* own = GetConnector();
    if (own == nullptr || (own->flags & kSlotClosed) != 0) return 9346;
    CConnectorContents* partner = WyrFind(partnerId);
    if (partner == nullptr) return 9347;
    auto ball = std::make_unique<CComemory>();
    if (m_master->CreateBlock(own, size, kSlotAnswered | kSlotRenewed, *ball) != 0) return 9342;
    if (m_block) m_block->DoInvalid();
    m_block = std::move(ball);
    own->partner = GetConnectorNo(partner);
    return 0;
}

void* CConnector::TakeBall() {
    if (m_kind != EConnector_Kind::Pitcher || !m_block || !m_block->IsOpen()) return nullptr;
    platform::DWORD state = m_block->GetState();
    if (state == kBlockInvalid) return nullptr;
    // An answer code from the previous request stays in the state word; a new request starts clean.
    if (state != 0 && !CheckThrowBall()) m_block->SetState(0);
    return m_block->GetState() == 0 ? m_block->MemAccess() : nullptr;
}

platform::WORD CConnector::ownFlags() {
    CSafeMasterLock lock(this);
    CConnectorContents* own = GetConnector();
    return own != nullptr ? own->flags : kSlotClosed;
}

bool CConnector::partnerGone() {
    platform::HWND window = 0;
    {
        CSafeMasterLock lock(this);
        CConnectorContents* partner = GetPartner();
        if (partner != nullptr) window = partner->window;
    }
    // Asked outside the master lock: it may take a moment.
    return window == 0 || !platform::IsWindow(window);
}

void CConnector::markClosed() {
    CSafeMasterLock lock(this);
    if (CConnectorContents* own = GetConnector())
        own->flags = static_cast<platform::WORD>(own->flags | kSlotClosed);
}

// Handles messages sent to this thread's windows while it polls, so that a partner's blocking send
// (a closing notice) completes; only on the thread that owns the connector's window.
void CConnector::serviceSentMessages() {
    if (platform::GetCurrentThreadId() != m_threadId) return;
    platform::MSG msg;
    platform::PeekMessage(&msg, m_hwnd, 0xFFFF, 0xFFFF, platform::PM_NOREMOVE);
}

int CConnector::ThrowBall(int mode, bool continues) {
    if (m_kind != EConnector_Kind::Pitcher) return 9332;
    CSafeMasterLock lock(this);
    CConnectorContents* own = GetConnector();
    CConnectorContents* partner = GetPartner();
    if (own == nullptr || (own->flags & kSlotClosed) != 0 || partner == nullptr) return 9346;
    if (m_inFlight != 0) return 9366;
    own->flags =
        static_cast<platform::WORD>((own->flags & 0xFF6F) | (mode == kThrowPollNoPost ? 160 : 32));
    m_inFlight = 1;
    m_continues = continues ? 1 : 0;
    platform::HWND partnerWindow = partner->window;
    lock.KeepingUnlock();

    int result = 0;
    if (mode == kThrowQueue) {
        if (!m_queue) result = QueCreate(kQueConnectorName, kQueConnectorEntries);
        if (result == 0) {
            uint64_t lastAliveCheck = platform::GetTickCount64();
            result =
                static_cast<int>(m_queue->QueSend(partnerWindow, WM_CNC_THROWBALL, m_slotNo, 0,
                                                  [&] { return queueWaitCheck(lastAliveCheck); }));
        }
    } else {
        platform::LRESULT answer = 0;
        if (!platform::SendMessageTimeout(partnerWindow, WM_CNC_THROWBALL, m_slotNo, 0,
                                          platform::SMTO_NORMAL, platform::INFINITE_WAIT,
                                          &answer)) {
            markClosed();  // the partner's window is gone
            answer = 9346;
        }
        result = answer;
    }

    if (result != 0) {
        m_inFlight = 0;
        m_continues = 0;
    } else if (CheckThrowBall()) {
        if ((ownFlags() & kSlotClosed) != 0) {
            result = 9346;
        } else if (mode == kThrowPumpAll || mode == kThrowPumpOwn) {
            result = waitPumping(mode);
        } else if (mode == kThrowQueue || mode == kThrowPollNoPost) {
            result = waitPolling();
        }
    }
    lock.RestorLock();
    return result;
}

platform::DWORD CConnector::queueWaitCheck(uint64_t& lastAliveCheck) {
    serviceSentMessages();
    if ((ownFlags() & kSlotClosed) != 0) return 9346;
    uint64_t now = platform::GetTickCount64();
    if (now - lastAliveCheck < kAliveCheckMs) return 0;
    lastAliveCheck = now;
    if (!partnerGone()) return 0;
    markClosed();
    return 9346;
}

// Modes 1 and 2: pump until both bytes are clear. A timer wakes the wait so that a partner whose
// process ended (and so never closes the link) ends it with 9346.
int CConnector::waitPumping(int mode) {
    platform::SetTimer(m_hwnd, kWaitTimerId, kWaitTimerMs);
    int result = 0;
    while (CheckThrowBall()) {
        if ((ownFlags() & kSlotClosed) != 0) {
            result = 9346;
            break;
        }
        platform::MSG msg;
        platform::BOOL got = platform::GetMessage(&msg, mode == kThrowPumpOwn ? m_hwnd : 0, 0, 0);
        if (got == 0) {
            // The program is ending: give the quit message back to the loop that ends it.
            platform::PostQuitMessage(static_cast<int>(msg.wParam));
            result = 9367;
            break;
        }
        if (got < 0) {
            result = 9346;
            break;
        }
        if (msg.hwnd == m_hwnd && msg.message == platform::WM_TIMER && msg.wParam == kWaitTimerId) {
            if (partnerGone()) {
                markClosed();
                result = 9346;
                break;
            }
            continue;
        }
        platform::TranslateMessage(&msg);
        platform::DispatchMessage(&msg);
    }
    platform::KillTimer(m_hwnd, kWaitTimerId);
    return result;
}

// Modes 3 and 4: poll the own slot every 1 ms for the answered or the closed flag.
int CConnector::waitPolling() {
    uint64_t lastAliveCheck = platform::GetTickCount64();
    for (;;) {
        platform::WORD flags = ownFlags();
        if ((flags & kSlotClosed) != 0) return 9346;
        if ((flags & kSlotAnswered) != 0) {
            OnReleaseBall(m_slotNo);
            return 0;
        }
        serviceSentMessages();
        uint64_t now = platform::GetTickCount64();
        if (now - lastAliveCheck >= kAliveCheckMs) {
            lastAliveCheck = now;
            if (partnerGone()) {
                markClosed();
                return 9346;
            }
        }
        platform::Sleep(1);
    }
}

platform::LRESULT CConnector::OnReleaseBall(platform::DWORD) {
    CSafeMasterLock lock(this);
    // Deliver only an answer that is there and not yet delivered: in mode 3 the catcher's posted
    // notice arrives after the waiting throw has already handled the answer.
    CConnectorContents* own = GetConnector();
    if (m_inFlight == 0 || own == nullptr || (own->flags & kSlotAnswered) == 0) return 0;
    m_inFlight = 0;
    if (m_block && m_block->IsOpen()) OnCheckBall(m_block->GetState(), m_block->MemAccess());
    return 0;
}

void CConnector::PitcherEnd() {
    CSafeMasterLock lock(this);
    if (m_block) {
        m_block->DoInvalid();
        m_block.reset();
    }
    CConnectorContents* own = GetConnector();
    if (own == nullptr) return;
    CConnectorContents* partner = GetPartner();
    if ((own->flags & kSlotClosed) == 0 && partner != nullptr) {
        if (m_queue) {
            platform::HWND partnerWindow = partner->window;
            lock.KeepingUnlock();
            m_queue->QueSend(partnerWindow, WM_CNC_CLOSECONNECTOR, m_slotNo, 0);
            lock.RestorLock();
        } else {
            SendPartner(partner, WM_CNC_CLOSECONNECTOR, m_slotNo, 0);
        }
    }
    if ((own = GetConnector()) != nullptr) own->catcherHandle = 0;
}

// ---- catcher side ----

CConnector::CaughtBall* CConnector::heldBall(const CConnectorContents* slot) {
    // The slot is a packed record in the shared block: copy the key out before using it.
    const auto key = slot->catcherHandle;
    auto it = m_caught.find(key);
    if (it == m_caught.end()) return nullptr;
    CaughtBall& ball = it->second;
    platform::DWORD slotNo = GetConnectorNo(slot);
    if (ball.throwerSlot != slotNo || ball.connectorId != slot->connectorId) return nullptr;
    return &ball;
}

void CConnector::dropBall(CConnectorContents* slot, bool invalidate) {
    platform::DWORD slotNo = GetConnectorNo(slot);
    if (CaughtBall* ball = heldBall(slot)) {
        if (invalidate) ball->block->DoInvalid();
        m_caught.erase(static_cast<decltype(m_caught)::key_type>(slot->catcherHandle));
        slot->catcherHandle = 0;
    }
    // Also any handle of that slot that the field no longer names (the field is shared data).
    for (auto it = m_caught.begin(); it != m_caught.end();) {
        it = it->second.throwerSlot == slotNo ? m_caught.erase(it) : std::next(it);
    }
}

platform::LRESULT CConnector::OnThrowBall(platform::DWORD throwerSlot) {
    CSafeMasterLock lock(this);
    CConnectorContents* slot = WyrGetConnector(throwerSlot);
    if (slot == nullptr) return 9342;
    if ((slot->flags & kSlotRenewed) != 0) {
        dropBall(slot, true);
        slot->flags = static_cast<platform::WORD>(slot->flags & ~kSlotRenewed);
    }
    CaughtBall* ball = heldBall(slot);
    if (ball != nullptr && ball->generation != slot->generation) {
        dropBall(slot, false);
        ball = nullptr;
    }
    if (ball == nullptr) {
        dropBall(slot, false);
        auto block = std::make_unique<CComemory>();
        if (block->ComMemOpen(false, ConnectorBlockName(slot->connectorId, slot->generation), 0,
                              false) != kComMemOpened) {
            slot->catcherHandle = 0;
            return 9342;
        }
        platform::DWORD key = m_nextCaughtKey++;
        if (m_nextCaughtKey == 0) m_nextCaughtKey = 1;
        ball = &m_caught[key];
        ball->throwerSlot = throwerSlot;
        ball->connectorId = slot->connectorId;
        ball->generation = slot->generation;
        ball->block = std::move(block);
        slot->catcherHandle = key;
    }
    slot->flags = static_cast<platform::WORD>(slot->flags & ~kSlotThrown);
    return OnCatchBall(throwerSlot, ball->block->MemAccess());
}

void* CConnector::GatReleaseBall(platform::DWORD throwerSlot) {
    CSafeMasterLock lock(this);
    if (m_master == nullptr || throwerSlot >= m_master->SlotCount()) return nullptr;
    CConnectorContents* slot = &GetMasterImage()->slots[throwerSlot];
    if ((slot->flags & kSlotClosed) != 0) return nullptr;
    if ((slot->flags & kSlotRenewed) != 0 || slot->window == 0) {
        dropBall(slot, false);
        slot->catcherHandle = 0;
        slot->flags = static_cast<platform::WORD>(slot->flags & ~kSlotRenewed);
        return nullptr;
    }
    CaughtBall* ball = heldBall(slot);
    return ball != nullptr ? ball->block->MemAccess() : nullptr;
}

platform::DWORD CConnector::GetCaughtBallSize(platform::DWORD throwerSlot) {
    CSafeMasterLock lock(this);
    CConnectorContents* slot = WyrGetConnector(throwerSlot);
    CaughtBall* ball = slot != nullptr ? heldBall(slot) : nullptr;
    return ball != nullptr ? ball->block->GetMemSize() : 0;
}

int CConnector::ReleaseBall(platform::DWORD throwerSlot, platform::DWORD state) {
    CSafeMasterLock lock(this);
    CConnectorContents* slot = WyrGetConnector(throwerSlot);
    if (slot == nullptr) return 9346;
    // The answer code goes in before the answered flag: a polling thrower reads it right after.
    if (CaughtBall* ball = heldBall(slot)) ball->block->SetState(state);
    slot->flags = static_cast<platform::WORD>(slot->flags | kSlotAnswered);
    if ((slot->flags & kSlotNoPostBack) != 0) return 0;
    // The notice goes out after the master lock is let go (as sends to partners do): the
    // thrower it wakes takes that lock first, and would otherwise find it still held and sleep
    // once more.
    const platform::HWND thrower = slot->window;
    lock.KeepingUnlock();
    platform::PostMessage(thrower, WM_CNC_RELEASEBALL, m_slotNo, 0);
    lock.RestorLock();
    return 0;
}

void CConnector::CatchEnd() {
    CSafeMasterLock lock(this);
    platform::DWORD cursor = 1;
    while (CConnectorContents* thrower = m_master->EnumPartners(m_slotNo, cursor)) {
        dropBall(thrower, true);
        SendPartner(thrower, WM_CNC_CLOSECONNECTOR, m_slotNo, 0);
    }
    m_caught.clear();
}

}  // namespace tolapi

namespace tolapi {

platform::DWORD CConnector::ReleaseDeadPartners() {
    if (m_kind != EConnector_Kind::Catcher && m_kind != EConnector_Kind::Show) return 0;
    CSafeMasterLock lock(this);
    platform::DWORD freed = 0;
    platform::DWORD cursor = 1;
    while (CConnectorContents* partner = m_master->EnumPartners(m_slotNo, cursor)) {
        if (CWYRMaster::SlotOwnerAlive(*partner)) continue;
        if (m_kind == EConnector_Kind::Catcher) dropBall(partner, false);
        m_master->FreeSlot(partner);
        ++freed;
    }
    // Balls of throwers whose slots were freed meanwhile (closed, or reclaimed by anyone).
    const platform::DWORD count = m_master->SlotCount();
    for (auto it = m_caught.begin(); it != m_caught.end();) {
        const CaughtBall& ball = it->second;
        const CConnectorContents* slot =
            ball.throwerSlot < count ? &GetMasterImage()->slots[ball.throwerSlot] : nullptr;
        const bool current = slot != nullptr && slot->window != 0 &&
                             slot->connectorId == ball.connectorId && slot->partner == m_slotNo;
        it = current ? std::next(it) : m_caught.erase(it);
    }
    return freed;
}

bool CConnector::HoldsBall(platform::DWORD throwerSlot, platform::DWORD connectorId,
                           platform::WORD generation) {
    CSafeMasterLock lock(this);
    CConnectorContents* slot = WyrGetConnector(throwerSlot);
    if (slot == nullptr || slot->connectorId != connectorId || slot->generation != generation)
        return false;
    CaughtBall* ball = heldBall(slot);
    return ball != nullptr && ball->generation == generation;
}

}  // namespace tolapi
