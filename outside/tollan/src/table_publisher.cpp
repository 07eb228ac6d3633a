// TablePublisher: Show connectors of the server's six tables and their republishing.
#include "tollan/table_publisher.h"

#include "tolapi/safe_master_lock.h"

#include <cstring>

namespace outside::tollan {

// Stops at the first connector that fails and returns its code. Those set up before it stay in
// m_shows until end() or destruction.
int TablePublisher::init(tolapi::CWYRMaster* master) {
    for (size_t i = 0; i < kIds.size(); ++i) {
        auto connector = std::make_unique<tolapi::CConnector>();
        const int code = connector->Init(master, 0, kIds[i], tolapi::EConnector_Kind::Show);
        if (code != 0) return code;
        // Stored only after Init succeeded, so show() hands out either an initialised connector or
        // null.
        m_shows[i] = std::move(connector);
    }
    return 0;
}

// Gives null for an id outside kIds and for a slot not yet filled or already ended. The connector
// stays owned by m_shows, so the pointer must not outlive end().
tolapi::CConnector* TablePublisher::show(uint32_t tableId) {
    for (size_t i = 0; i < kIds.size(); ++i)
        if (kIds[i] == tableId) return m_shows[i].get();
    return nullptr;
}

int TablePublisher::publish(uint32_t tableId, const Image& image) {
    tolapi::CConnector* connector = show(tableId);
    if (connector == nullptr || image.empty()) return 9332;
    // Held over both the creation of the block and the copy, so that nobody who takes the same
    // lock meets a half-filled table.
    tolapi::CSafeMasterLock lock(connector);
    const int code = connector->CreateProgram(static_cast<tolapi::DWORD>(image.size()));
    if (code != 0) return code;
    std::memcpy(connector->GetBlock()->MemAccess(), image.data(), image.size());
    return 0;
}

// Stops at the first failure without undoing anything: if the symbols fail, the new nodes are
// already out and the actions remain the old ones.
int TablePublisher::publishProject(const ProjectImages& images) {
    int code = publish(tolapi::kNodeTableId, images.nodes);
    if (code == 0) code = publish(tolapi::kSymbolTableId, images.symbols);
    if (code == 0) code = publish(tolapi::kActionTableId, images.actions);
    return code;
}

int TablePublisher::publishInstall(const InstallImages& images) {
    int code = publish(tolapi::kControllerTypeTableId, images.controllerTypes);
    if (code == 0) code = publish(tolapi::kDevLimitTableId, images.devLimits);
    if (code == 0) code = publish(tolapi::kAttachmentTableId, images.attachments);
    return code;
}

// Copies the first action with this number into record. When there is none, or the chain is
// damaged before it, the result is false and record is left untouched.
bool TablePublisher::findAction(uint16_t actionNo, std::vector<uint8_t>& record) {
    tolapi::CConnector* connector = show(tolapi::kActionTableId);
    if (connector == nullptr) return false;
    tolapi::CSafeMasterLock lock(connector);
    connector->RefrashProgram();
    tolapi::CComemory* block = connector->GetBlock();
    if (block == nullptr) return false;
    const auto* area = static_cast<const uint8_t*>(block->MemAccess());
    const size_t areaSize = block->GetMemSize();
    if (areaSize < sizeof(tolapi::CProgramACTImage)) return false;
    tolapi::CProgramACTImage head;
    std::memcpy(&head, area, sizeof head);
    size_t offset = sizeof head;
    for (tolapi::DWORD i = 0; i < head.Count; ++i) {
        // The subtraction cannot wrap: offset starts within the area and grows only by a Size
        // already checked against what remains.
        if (areaSize - offset < tolapi::kActionFixedSize) return false;
        tolapi::CAction action;
        // Copied out because a record's start depends on the lengths before it and need not be
        // aligned for CAction.
        std::memcpy(&action, area + offset, sizeof action);
        if (action.Size < tolapi::kActionFixedSize || action.Size > areaSize - offset) return false;
        if (action.ActionNo == actionNo) {
            record.assign(area + offset, area + offset + action.Size);
            record.back() = 0;  // the parameter text ends within the record
            return true;
        }
        offset += action.Size;
    }
    return false;
}

// Afterwards show() returns null for each table, so publish answers 9332 and findAction false
// until init runs again.
void TablePublisher::end() {
    for (auto& connector : m_shows) connector.reset();  // the destructor runs ShowEnd
}

uint32_t TablePublisher::releaseDeadReaders() {
    uint32_t freed = 0;
    for (auto& show : m_shows)
        if (show) freed += show->ReleaseDeadPartners();
    return freed;
}

}  // namespace outside::tollan
