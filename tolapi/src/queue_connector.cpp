// CQueConnector: puts, waits and collection of the shared request queue, all position and state
// changes under the block's mutex; waits poll outside it and end when the partner is gone.
#include "tolapi/queue_connector.h"

#include "platform/system_time.h"
#include "platform/window.h"

#include <algorithm>

namespace tolapi {

namespace {
// How often a waiting sender asks whether its partner still lives (IsWindow costs a socket check).
constexpr uint64_t kAliveCheckMs = 20;

// Holds one level of the block's mutex for a scope.
class QueLock {
public:
    explicit QueLock(CComemory& block) : m_block(block), m_taken(block.ComLock() >= 0) {}
    ~QueLock() {
        if (m_taken) m_block.ComUnlock();
    }
    bool taken() const { return m_taken; }

private:
    CComemory& m_block;
    bool m_taken;
};
}  // namespace

platform::DWORD CQueConnector::QueCreate(const std::string& name, int entries) {
    if (entries < 2 || entries > 0x7FFFFFF) return 9342;
    int opened = m_block.ComMemOpen(true, name, QueBlockSize(entries), false);
    if (opened == kComMemFailed) return 9342;
    if (opened == kComMemCreated) {  // QueInit
        head()->writePos = 0;
        head()->readPos = 0;
        head()->entries = static_cast<platform::DWORD>(entries);
    }
    bool usable = EntryCount() >= 2;
    m_block.ComUnlock();
    if (!usable) {
        m_block.Close();
        return 9342;
    }
    return 0;
}

platform::DWORD CQueConnector::EntryCount() const {
    if (!m_block.IsOpen() || m_block.GetMemSize() < sizeof(CQueConnectorHead)) return 0;
    platform::DWORD fits =
        (m_block.GetMemSize() - sizeof(CQueConnectorHead)) / sizeof(CQueConnectorMSG);
    return std::min(head()->entries, fits);
}

CQueConnectorMSG* CQueConnector::entry(platform::DWORD index) const {
    auto* first = reinterpret_cast<CQueConnectorMSG*>(static_cast<char*>(m_block.MemAccess()) +
                                                      sizeof(CQueConnectorHead));
    return first + index;
}

bool CQueConnector::positionsValid(platform::DWORD count) const {
    return count >= 2 && head()->writePos < count && head()->readPos < count;
}

platform::DWORD CQueConnector::QuePut(platform::HWND hwnd, platform::UINT message,
                                      platform::WPARAM wParam, platform::LPARAM lParam,
                                      platform::DWORD* index) {
    if (!m_block.IsOpen()) return 9342;
    QueLock lock(m_block);
    if (!lock.taken()) return 9342;
    platform::DWORD count = EntryCount();
    if (!positionsValid(count)) return 9342;
    platform::DWORD write = head()->writePos;
    platform::DWORD next = (write + 1) % count;
    if (next == head()->readPos) return 9341;
    CQueConnectorMSG* slot = entry(write);
    if (slot->state != kQueFree) {
        // A handled entry that nobody will collect: withdrawn by its sender, or its sender died.
        bool handled = slot->state != kQueWaiting;
        bool orphaned = slot->message == 0 || (m_producerGone && m_producerGone(*slot));
        if (!handled || !orphaned) return 9341;
    }
    slot->hwnd = hwnd;
    slot->message = message;
    slot->wParam = wParam;
    slot->lParam = static_cast<platform::DWORD>(lParam);
    slot->state = kQueWaiting;
    head()->writePos = next;
    if (index != nullptr) *index = write;
    return 0;
}

void CQueConnector::withdraw(platform::DWORD index) {
    QueLock lock(m_block);
    if (!lock.taken() || index >= EntryCount()) return;
    CQueConnectorMSG* slot = entry(index);
    if (slot->state == kQueWaiting) {
        slot->message = 0;
    } else {
        slot->state = kQueFree;
    }
}

platform::DWORD CQueConnector::QueSend(platform::HWND hwnd, platform::UINT message,
                                       platform::WPARAM wParam, platform::LPARAM lParam,
                                       const WaitCheck& check) {
    uint64_t lastAliveCheck = platform::GetTickCount64();
    auto keepWaiting = [&]() -> platform::DWORD {
        if (check) return check();
        uint64_t now = platform::GetTickCount64();
        if (now - lastAliveCheck < kAliveCheckMs) return 0;
        lastAliveCheck = now;
        return platform::IsWindow(hwnd) ? 0 : 9346;
    };

    platform::DWORD index = 0;
    for (;;) {
        platform::DWORD put = QuePut(hwnd, message, wParam, lParam, &index);
        if (put == 0) break;
        if (put != 9341) return put;
        if (platform::DWORD stop = keepWaiting()) return stop;
        platform::Sleep(1);
    }
    // The consumer sleeps until its thread has a message: one that does nothing tells it that
    // the queue holds an entry.
    platform::PostMessage(hwnd, platform::WM_NULL, 0, 0);
    for (;;) {  // QueCollect
        platform::DWORD state = kQueWaiting;
        {
            QueLock lock(m_block);
            if (lock.taken() && index < EntryCount()) {
                state = entry(index)->state;
                if (state != kQueWaiting) entry(index)->state = kQueFree;
            } else {
                state = 9342;
            }
        }
        if (state == kQueFree)
            return 9332;  // the entry was taken from under us: the block is damaged
        if (state != kQueWaiting) return state == kQueDoneZero ? 0 : state;
        if (platform::DWORD stop = keepWaiting()) {
            withdraw(index);
            return stop;
        }
        platform::Sleep(1);
    }
}

bool CQueConnector::QuePeek(CQueConnectorMSG* out) {
    if (!m_block.IsOpen() || out == nullptr) return false;
    QueLock lock(m_block);
    platform::DWORD count = EntryCount();
    if (!lock.taken() || !positionsValid(count) || head()->readPos == head()->writePos)
        return false;
    *out = *entry(head()->readPos);
    return true;
}

void CQueConnector::QueDone(platform::DWORD result) {
    if (!m_block.IsOpen()) return;
    QueLock lock(m_block);
    platform::DWORD count = EntryCount();
    if (!lock.taken() || !positionsValid(count) || head()->readPos == head()->writePos) return;
    // 0xFFFFFFFE would read as "still waiting" and hold its sender forever.
    if (result == 0)
        result = kQueDoneZero;
    else if (result == kQueWaiting)
        result = 9332;
    entry(head()->readPos)->state = result;
    head()->readPos = (head()->readPos + 1) % count;
}

}  // namespace tolapi
