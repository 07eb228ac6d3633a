// The device access of backups and restores in the editor: TolEasy's calls by node and device text.
#pragma once

#include "quillon/device_backup_file.h"
#include "quillon_qt/export.h"

namespace quillon_qt {

class CORVANE_QUILLON_QT_EXPORT TolEasyBackupDevices : public quillon::BackupDevices {
public:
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
};

}  // namespace quillon_qt
