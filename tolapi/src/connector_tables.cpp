// Published tables: a Show publishes and republishes its table block, a Look enters its partner's
// table, reopens it after a republish and may grow it. A new block is always made before the old
// one is given up, so readers keep a valid table when making the new one fails.
#include "tolapi/connector.h"

#include "tolapi/safe_master_lock.h"

#include <algorithm>
#include <cstring>

namespace tolapi {

namespace {
// The smaller size decides: from 4096 to 1024 bytes, 1024 are copied. When the new table is
// larger, the bytes past the old size are not touched here.
void copyTable(const CComemory& from, CComemory& to) {
    platform::DWORD bytes = std::min(from.GetMemSize(), to.GetMemSize());
    if (bytes > 0) std::memcpy(to.MemAccess(), from.MemAccess(), bytes);
}
}  // namespace

// Publishes a table without carrying over the old contents; NewProgram is the call that keeps
// them.
int CConnector::CreateProgram(platform::DWORD size) {
    if (m_kind != EConnector_Kind::Show) return 9332;
    CSafeMasterLock lock(this);
    CConnectorContents* own = GetConnector();
    if (own == nullptr) return 9342;
    auto table = std::make_unique<CComemory>();
    if (m_master->CreateBlock(own, size, kSlotPublished, *table) != 0) return 9342;
    // Invalidated only now that the replacement exists. Readers test GetState before using their
    // mapping, and this is what sends them to reopen.
    if (m_block) m_block->DoInvalid();
    m_block = std::move(table);
    return 0;
}

int CConnector::NewProgram(platform::DWORD size) {
    if (m_kind != EConnector_Kind::Show) return 9332;
    CSafeMasterLock lock(this);
    if (!m_block) return CreateProgram(size);
    // A Look may have replaced the table through SpradProgram since we last used it. Without this
    // step the copy below would come from the outdated block and lose what was written since.
    if (int refreshed = RefrashProgram()) return refreshed;
    CConnectorContents* own = GetConnector();
    if (own == nullptr) return 9342;
    auto table = std::make_unique<CComemory>();
    if (m_master->CreateBlock(own, size, kSlotPublished, *table) != 0) return 9342;
    copyTable(*m_block, *table);
    m_block->DoInvalid();
    m_block = std::move(table);
    return 0;
}

int CConnector::RefrashProgram() {
    CSafeMasterLock lock(this);
    if (m_block && m_block->IsOpen() && m_block->GetState() == 0) return 0;
    m_block.reset();
    CConnectorContents* own = GetConnector();
    if (own == nullptr) return 9342;
    auto table = std::make_unique<CComemory>();
    // The name is built from the slot's current generation, so this opens the newest block. The
    // old mapping has already been dropped, so a failure leaves m_block empty.
    if (table->ComMemOpen(false, ConnectorBlockName(own->connectorId, own->generation), 0, false) !=
        kComMemOpened) {
        return 9342;
    }
    m_block = std::move(table);
    return 0;
}

// The published flag goes first, then the block is invalidated, and the Looks are told last, so a
// Look reacting to the message already finds the table withdrawn. A second call returns at once
// because m_block is empty.
void CConnector::ShowEnd() {
    CSafeMasterLock lock(this);
    if (!m_block) return;
    if (CConnectorContents* own = GetConnector()) {
        if ((own->flags & kSlotPublished) != 0) m_master->NoteTableChange();
        own->flags = static_cast<platform::WORD>(own->flags & ~kSlotPublished);
    }
    m_block->DoInvalid();
    m_block.reset();
    platform::DWORD cursor = 1;
    while (CConnectorContents* look = m_master->EnumPartners(m_slotNo, cursor)) {
        SendPartner(look, WM_CNC_CLOSECONNECTOR, m_slotNo, 0);
    }
}

int CConnector::Entrance(platform::DWORD partnerId) {
    if (m_kind != EConnector_Kind::Look) return 9332;
    CSafeMasterLock lock(this);
    // Remembered before the checks, so that AttachProgram can try the same partner again even
    // after a failed entrance.
    m_partnerId = partnerId;
    CConnectorContents* partner = WyrFind(partnerId);
    if (partner == nullptr) return 9344;
    if ((partner->flags & kSlotClosed) != 0) return 9345;
    auto table = std::make_unique<CComemory>();
    if (table->ComMemOpen(false, ConnectorBlockName(partner->connectorId, partner->generation), 0,
                          false) != kComMemOpened) {
        return 9342;
    }
    m_block = std::move(table);
    CConnectorContents* own = GetConnector();
    if (own == nullptr) return 9342;
    own->flags = static_cast<platform::WORD>(own->flags | kSlotEntered);
    own->partner = GetConnectorNo(partner);
    return 0;
}

// On success the master lock stays held, so the caller can read the table undisturbed and must
// then call _MasterUnlock. On failure the lock is not held and must not be released by the caller.
int CConnector::AttachProgram(bool& reopened) {
    if (_MasterLock() < 0) return 9331;
    if (m_kind != EConnector_Kind::Look) {
        _MasterUnlock();
        return 9332;
    }
    if (m_block && m_block->IsOpen() && m_block->GetState() == 0) {
        reopened = false;
        return 0;
    }
    m_block.reset();
    if (int entered = Entrance(m_partnerId)) {
        _MasterUnlock();
        return entered;
    }
    reopened = true;
    return 0;
}

// The block is created for the partner's slot, not ours. The Show then finds its own mapping
// invalid and picks up the new one in RefrashProgram.
int CConnector::SpradProgram(platform::DWORD size) {
    if (m_kind != EConnector_Kind::Look) return 9332;
    CSafeMasterLock lock(this);
    CConnectorContents* partner = GetPartner();
    if (partner == nullptr) return 9344;
    auto table = std::make_unique<CComemory>();
    if (m_master->CreateBlock(partner, size, kSlotPublished, *table) != 0) return 9342;
    if (m_block) {
        copyTable(*m_block, *table);
        m_block->DoInvalid();
    }
    m_block = std::move(table);
    return 0;
}

void CConnector::LookEnd() {
    CSafeMasterLock lock(this);
    CConnectorContents* own = GetConnector();
    if (own != nullptr && (own->flags & kSlotClosed) == 0) {
        if (CConnectorContents* partner = GetPartner())
            SendPartner(partner, WM_CNC_CLOSECONNECTOR, m_slotNo, 0);
    }
    // The mapping is just released, not invalidated: the table belongs to the Show and other Looks
    // may be reading it.
    m_block.reset();
}

}  // namespace tolapi
