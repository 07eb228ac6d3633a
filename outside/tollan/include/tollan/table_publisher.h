// The six Show connectors through which the server publishes its tables (nodes 0x10002,
// controller types 0x10003, symbols 0x10004, device limits 0x10005, installed action modules
// 0x10007, actions 0x10008). Publishing a table makes a new block, so every Look reopens it.
#pragma once

#include "tollan/table_images.h"

#include "tolapi/connector.h"
#include "tolapi/master_image.h"
#include "tolapi/published_tables.h"

#include <array>
#include <cstdint>
#include <memory>

namespace outside::tollan {

class TablePublisher {
public:
    TablePublisher() = default;
    TablePublisher(const TablePublisher&) = delete;
    TablePublisher& operator=(const TablePublisher&) = delete;

    // Registers the six Show connectors on their fixed slots: 0, or the first failure's code
    // (9343 when another server holds a slot). Call on the server's thread.
    int init(tolapi::CWYRMaster* master);
    // Publishes a whole table as a new block under the master lock: 0 or 9342.
    int publish(uint32_t tableId, const Image& image);
    int publishProject(const ProjectImages& images);
    int publishInstall(const InstallImages& images);
    // The action of the published action table whose device number is `actionNo`, copied out
    // under the master lock; false when there is none.
    bool findAction(uint16_t actionNo, std::vector<uint8_t>& record);
    // Frees the Looks of readers whose process died; returns how many.
    uint32_t releaseDeadReaders();
    // Ends every Show connector: readers see their Looks closed.
    void end();

private:
    tolapi::CConnector* show(uint32_t tableId);

    static constexpr std::array<uint32_t, 6> kIds = {
        tolapi::kNodeTableId,     tolapi::kControllerTypeTableId, tolapi::kSymbolTableId,
        tolapi::kDevLimitTableId, tolapi::kAttachmentTableId,     tolapi::kActionTableId};
    std::array<std::unique_ptr<tolapi::CConnector>, 6> m_shows;
};

}  // namespace outside::tollan
