// The device access of backups and restores in the editor: TolEasy's calls by node and device
// text; the node list and a node's internal word area from the editor's server connection.
#pragma once

#include "quillon/device_dialog_devices.h"
#include "quillon/read_performance_dialog.h"
#include "quillon_qt/export.h"

namespace tolapi {
class CWyrCtrl;
}

namespace quillon_qt {

class CORVANE_QUILLON_QT_EXPORT TolEasyBackupDevices : public quillon::BackupDialogDevices,
                                                       public quillon::PerformanceReads {
public:
    // `server` (may be null: no node list, 9347) outlives this object.
    explicit TolEasyBackupDevices(tolapi::CWyrCtrl* server = nullptr) : m_server(server) {}

    int32_t getAddress(const std::string& node) override;
    int32_t addDevName(const std::string& node, const std::string& start, std::string& name, int32_t offset,
                       uint16_t kind) override;
    int32_t read16(const std::string& node, const std::string& device, uint16_t* values, uint16_t count) override;
    int32_t read32(const std::string& node, const std::string& device, uint32_t* values, uint16_t count) override;
    int32_t readBits(const std::string& node, const std::string& device, uint16_t* words, uint16_t count) override;
    int32_t write16(const std::string& node, const std::string& device, const uint16_t* values,
                    uint16_t count) override;
    int32_t write32(const std::string& node, const std::string& device, const uint32_t* values,
                    uint16_t count) override;
    int32_t writeBits(const std::string& node, const std::string& device, const uint16_t* words,
                      uint16_t count) override;
    std::string errorText(int32_t code) override;

    int32_t nodeNames(std::vector<std::string>& names) override;
    int32_t correctLSName(const std::string& node, std::string& name) override;
    int32_t deviceInput(const std::string& node, const std::string& device, uint16_t kind, std::string& name) override;
    bool isS1Symbol(const std::string& node, const std::string& device) override;
    bool s1AccessCountCheck(const std::string& node, const std::string& device, uint16_t kind, uint16_t count,
                            bool read) override;
    int32_t symbolCount(const std::string& node, uint16_t& count) override;
    int32_t symbolName(const std::string& node, uint16_t index, std::string& name) override;
    int32_t appKind(const std::string& node, const std::string& device, uint16_t& kind) override;
    // The eight timed reads of the Read Performance dialog.
    int32_t measureRead(int selector, const std::string& node, const std::string& device, void* buffer,
                        uint16_t count) override;

private:
    tolapi::CWyrCtrl* m_server;
};

}  // namespace quillon_qt
