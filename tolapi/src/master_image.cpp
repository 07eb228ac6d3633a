// CWYRMaster: opening the master image (creation under its mutex, so no opener sees a half-made
// image), the free-slot search, and making a connector's numbered blocks.
#include "tolapi/master_image.h"

#include "platform/system_time.h"
#include "platform/window.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>

namespace tolapi {

std::string ConnectorBlockName(platform::DWORD connectorId, platform::WORD generation) {
    char name[64];
    std::snprintf(name, sizeof(name), "%s%x_%x", kMasterImageName, connectorId,
                  static_cast<unsigned>(generation));
    return name;
}

platform::WORD NextSequence(platform::WORD sequence) {
    return sequence >= 65534 ? 1 : static_cast<platform::WORD>(sequence + 1);
}

platform::DWORD CWYRMaster::Open() {
    if (m_image != nullptr) return 0;
    int opened = m_memory.ComMemOpen(true, kMasterImageName, kMasterImageSize, false);
    if (opened != kComMemFailed && m_memory.GetMemSize() < kMasterImageSize) {
        // A block of that name too small for the image: it cannot be used as one.
        m_memory.ComUnlock();
        m_memory.Close();
        opened = kComMemFailed;
    }
    if (opened == kComMemFailed) {
        fatalLibraryExit(9330);
        return 9330;
    }
    m_image = static_cast<CWYRMemImage*>(m_memory.MemAccess());
    if (opened == kComMemCreated) {
        m_image->nextFree = kFirstFreeSlot;
        m_image->slotCount = kMaxSlots;
        m_image->version = kMasterImageVersion;
        m_memory.ComUnlock();
        return 0;
    }
    bool creatorDied = m_memory.WasLastLockAbandoned();
    bool halfMade = m_image->slotCount == 0;
    m_memory.ComUnlock();
    platform::DWORD result = 0;
    if (halfMade) result = creatorDied ? 9346 : waitForCreator();
    if (result == 0 && m_image->version < kMasterImageVersion) result = 9333;
    if (result != 0) Close();
    return result;
}

// Waits in 10 ms steps for the creator to set the slot count. The wait ends with 9346 when the
// creator died holding the image's mutex, or when the lock time-out passes without the image
// being finished (a creator that stopped without dying).
platform::DWORD CWYRMaster::waitForCreator() {
    uint64_t start = platform::GetTickCount64();
    for (;;) {
        if (m_memory.ComLock() < 0) return 9346;
        bool abandoned = m_memory.WasLastLockAbandoned();
        bool ready = m_image->slotCount != 0;
        m_memory.ComUnlock();
        if (ready) return 0;
        if (abandoned || platform::GetTickCount64() - start >= CComemory::lockTimeout())
            return 9346;
        platform::Sleep(10);
    }
}

void CWYRMaster::Close() {
    m_image = nullptr;
    m_memory.Close();
}

int CWYRMaster::Release() {
    if (m_refCount > 0 && --m_refCount == 0) Close();
    return m_refCount;
}

platform::DWORD CWYRMaster::SlotCount() const {
    if (m_image == nullptr) return 0;
    return std::min<platform::DWORD>(m_image->slotCount, kMaxSlots);
}

platform::DWORD CWYRMaster::RegisterConnector(platform::DWORD id, platform::HWND window,
                                              platform::DWORD* connectorId,
                                              platform::DWORD* slotNo) {
    if (m_image == nullptr) return 9342;
    platform::DWORD count = SlotCount();
    platform::DWORD n = id & 0xFFFFu;
    bool reclaimed = false;
    if (n == 0) {
        if (count < kFirstFreeSlot + 1) return 9341;
        platform::DWORD start = m_image->nextFree;
        if (start < kFirstFreeSlot || start >= count) start = kFirstFreeSlot;
        // First a slot nobody holds; only when there is none, one whose owner died (that check
        // asks the owner's queue, so it is kept off the common path).
        for (int pass = 0; pass < 2 && n == 0; ++pass) {
            platform::DWORD cursor = start;
            for (platform::DWORD tried = 0; tried < count - kFirstFreeSlot; ++tried) {
                platform::DWORD candidate = cursor;
                cursor = cursor + 1 >= count ? kFirstFreeSlot : cursor + 1;
                const CConnectorContents& slot = m_image->slots[candidate];
                if (slot.window == 0 || (pass == 1 && !SlotOwnerAlive(slot))) {
                    n = candidate;
                    reclaimed = slot.window != 0;
                    m_image->nextFree = cursor;
                    break;
                }
            }
        }
        if (n == 0) return 9341;
    } else {
        if (n >= count) return 9341;
        if (m_image->slots[n].window != 0) {
            // A fixed identity held by a process that died (a server killed) is free again.
            if (SlotOwnerAlive(m_image->slots[n])) return 9343;
            reclaimed = true;
        }
    }
    CConnectorContents& slot = m_image->slots[n];
    slot.connectorId = (id & 0xFFFF0000u) | n;
    slot.window = window;
    slot.partner = 0;
    slot.flags = 0;
    slot.generation = 0;
    slot.sequence = 0;
    slot.catcherHandle = 0;
    if (!reclaimed) m_image->slotsInUse = m_image->slotsInUse + 1;
    if (connectorId != nullptr) *connectorId = slot.connectorId;
    if (slotNo != nullptr) *slotNo = n;
    return 0;
}

bool CWYRMaster::SlotOwnerAlive(const CConnectorContents& slot) {
    return slot.window != 0 && platform::IsWindow(slot.window);
}

void CWYRMaster::FreeSlot(CConnectorContents* slot) {
    if (m_image == nullptr || slot == nullptr || slot->window == 0) return;
    slot->window = 0;
    slot->flags = static_cast<platform::WORD>(slot->flags | kSlotClosed);
    slot->partner = 0;
    slot->catcherHandle = 0;
    if (m_image->slotsInUse > 0) m_image->slotsInUse = m_image->slotsInUse - 1;
}

platform::DWORD CWYRMaster::ReclaimDeadSlots() {
    platform::DWORD count = SlotCount();
    platform::DWORD freed = 0;
    for (platform::DWORD n = 1; n < count; ++n) {
        CConnectorContents& slot = m_image->slots[n];
        if (slot.window != 0 && !SlotOwnerAlive(slot)) {
            FreeSlot(&slot);
            ++freed;
        }
    }
    return freed;
}

CConnectorContents* CWYRMaster::FindSlot(platform::DWORD n) const {
    if (m_image == nullptr || n >= SlotCount()) return nullptr;
    CConnectorContents* slot = &m_image->slots[n];
    return slot->window != 0 ? slot : nullptr;
}

CConnectorContents* CWYRMaster::EnumPartners(platform::DWORD n, platform::DWORD& cursor) const {
    platform::DWORD count = SlotCount();
    if (cursor == 0) cursor = 1;
    while (cursor < count) {
        CConnectorContents* slot = &m_image->slots[cursor++];
        if (slot->window != 0 && slot->partner == n && (slot->flags & kSlotClosed) == 0)
            return slot;
    }
    return nullptr;
}

platform::DWORD CWYRMaster::SlotNumber(const CConnectorContents* slot) const {
    if (m_image == nullptr || slot < &m_image->slots[0] || slot >= &m_image->slots[kMaxSlots])
        return 0;
    return static_cast<platform::DWORD>(slot - &m_image->slots[0]);
}

platform::DWORD CWYRMaster::CreateBlock(CConnectorContents* slot, platform::DWORD size,
                                        platform::WORD flags, CComemory& block) const {
    platform::WORD generation = static_cast<platform::WORD>(slot->generation + 1);
    if (block.ComMemOpen(false, ConnectorBlockName(slot->connectorId, generation), size, true) !=
        kComMemCreated) {
        return 9342;
    }
    slot->generation = generation;
    slot->sequence = NextSequence(slot->sequence);
    slot->flags = static_cast<platform::WORD>(slot->flags | flags);
    // A published table's new block replaces what its readers derived from the old one.
    if ((flags & kSlotPublished) != 0) NoteTableChange();
    return 0;
}

namespace {
// The counter as an atomic (a packed field cannot be bound to a reference directly).
std::atomic_ref<platform::DWORD> tableChangeCounter(CWYRMemImage* image) {
    auto* at = reinterpret_cast<char*>(image) + offsetof(CWYRMemImage, tableChanges);
    return std::atomic_ref<platform::DWORD>(*reinterpret_cast<platform::DWORD*>(at));
}
}  // namespace

void CWYRMaster::NoteTableChange() const {
    if (m_image != nullptr) tableChangeCounter(m_image).fetch_add(1, std::memory_order_release);
}

platform::DWORD CWYRMaster::TableChanges() const {
    return m_image != nullptr ? tableChangeCounter(m_image).load(std::memory_order_acquire) : 0;
}

}  // namespace tolapi
