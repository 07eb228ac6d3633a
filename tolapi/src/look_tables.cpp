// The Look connectors of the published tables: notices of the node table's Look, the device-limit
// lookups and the action-module lookups, all bounded by the size of the opened block.
#include "tolapi/look_tables.h"

#include "tolapi/comemory.h"
#include "tolapi/error_texts.h"
#include "tolapi/node_address.h"
#include "tolapi/safe_master_lock.h"

#include <cstring>

namespace tolapi {

void CLookCncNpj::OnClosedConnector() {
    // The mark is cleared before the owner is told, so a repeated closing notice does not report
    // the stop again.
    if (m_owner != nullptr && m_owner->IsInitialised()) {
        m_owner->ClearInitialised();
        m_owner->OnServerStoped();
    }
}

void CLookCncNpj::OnChangedProgram(platform::UINT, platform::LONG lParam) {
    if (m_owner != nullptr) m_owner->OnSomeoneLoadNPJ(static_cast<DWORD>(lParam));
}

const CDevLimitTbl* CLookCncDev::FindDevLimitTbl(DWORD key) {
    CComemory* block = GetBlock();
    if (block == nullptr || !block->IsOpen()) return nullptr;
    // The qualifier is needed: inside the class the plain name would find this method, not the
    // free function.
    return tolapi::FindDevLimitTbl(static_cast<const BYTE*>(block->MemAccess()),
                                   block->GetMemSize(), key);
}

const CDevLimit* CLookCncDev::GetDevLimit(DWORD key, int bitDevices, DEVADRSTR address) {
    // Action devices bypass the table; only the low 16 bits of the key count, as the node type.
    // Key 0x000300FF gives 255, a Windows PC, and so the fixed limit.
    if (IsActionDevice(devAddressAsDword(address))) {
        return IsWindowsPC(static_cast<WORD>(key & 0xFFFF)) ? ActionDeviceLimit() : nullptr;
    }
    bool reopened = false;
    // A failed attach returns without a detach; after a successful one, the single path below
    // detaches once.
    if (AttachProgram(reopened) != 0) return nullptr;
    const CDevLimit* found = FindDevLimitEntry(FindDevLimitTbl(key), bitDevices, address.devCode);
    DetachProgram();
    return found;
}

int CLookCncAtt::CreateTable() {
    CSafeMasterLock lock(this);
    // A nonzero code from Entrance goes to the caller unchanged, and m_image keeps its former
    // value.
    if (int entered = Entrance(kAttachmentTableId)) return entered;
    m_image = static_cast<CProgramATTImage*>(GetBlock()->MemAccess());
    return 0;
}

const CProgramATTImage* CLookCncAtt::table(size_t& areaSize) const {
    CComemory* block = GetBlock();
    // The remembered image counts only while it is still the start of the current block. After the
    // block is closed or mapped elsewhere this gives null, which the lookups below answer as an
    // empty table. `areaSize` is set only on success.
    if (m_image == nullptr || block == nullptr || block->MemAccess() != m_image) return nullptr;
    areaSize = block->GetMemSize();
    return m_image;
}

DWORD CLookCncAtt::GetAttachmentCount() {
    size_t areaSize = 0;
    const CProgramATTImage* image = table(areaSize);
    return image != nullptr ? image->usableCount(areaSize) : 0;
}

const CAttachment* CLookCncAtt::GetAttachment(DWORD n) {
    size_t areaSize = 0;
    const CProgramATTImage* image = table(areaSize);
    return image != nullptr ? image->GetAttachment(n, areaSize) : nullptr;
}

void CLookCncAtt::GetAttachmentTitle(DWORD n, std::string& out) {
    const CAttachment* record = GetAttachment(n);
    if (record == nullptr) {
        out = tolapiStrings().text(7004);
        return;
    }
    // The title may fill its field without a terminating zero, so the search for its end stops at
    // the field size.
    out.assign(record->Title, strnlen(record->Title, sizeof(record->Title)));
}

DWORD CLookCncAtt::GetObjectNo(const char* progId) {
    size_t areaSize = 0;
    const CProgramATTImage* image = table(areaSize);
    return image != nullptr ? image->GetObjectNo(progId, areaSize) : 0;
}

}  // namespace tolapi
