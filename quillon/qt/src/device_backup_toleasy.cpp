// Backups and restores through TolEasy.
#include "quillon_qt/device_backup_toleasy.h"

#include "toleasy/toleasy.h"

namespace quillon_qt {
namespace {

constexpr uint32_t kTextSize = 256;

}  // namespace

int32_t TolEasyBackupDevices::getAddress(const std::string& node) {
    char address[64] = {};
    int32_t type = 0;
    return EasyGetIPAdr(node.c_str(), address, sizeof address, &type);
}

int32_t TolEasyBackupDevices::addDevName(const std::string& node, const std::string& start, std::string& name,
                                         int32_t offset, uint16_t kind) {
    char text[kTextSize] = {};
    int32_t result = AddDevName(node.c_str(), start.c_str(), text, sizeof text, offset, kind);
    if (result == 0) name = text;
    return result;
}

int32_t TolEasyBackupDevices::read16(const std::string& node, const std::string& device, uint16_t* values,
                                     uint16_t count) {
    return ReadDevice16D(node.c_str(), device.c_str(), values, count);
}

int32_t TolEasyBackupDevices::read32(const std::string& node, const std::string& device, uint32_t* values,
                                     uint16_t count) {
    return ReadDevice32D(node.c_str(), device.c_str(), values, count);
}

int32_t TolEasyBackupDevices::readBits(const std::string& node, const std::string& device, uint16_t* words,
                                       uint16_t count) {
    return ReadDeviceBitD(node.c_str(), device.c_str(), words, count);
}

int32_t TolEasyBackupDevices::write16(const std::string& node, const std::string& device, const uint16_t* values,
                                      uint16_t count) {
    return WriteDevice16(node.c_str(), device.c_str(), values, count);
}

int32_t TolEasyBackupDevices::write32(const std::string& node, const std::string& device, const uint32_t* values,
                                      uint16_t count) {
    return WriteDevice32(node.c_str(), device.c_str(), values, count);
}

int32_t TolEasyBackupDevices::writeBits(const std::string& node, const std::string& device, const uint16_t* words,
                                        uint16_t count) {
    return WriteDeviceBit(node.c_str(), device.c_str(), words, count);
}

std::string TolEasyBackupDevices::errorText(int32_t code) {
    char text[kTextSize] = {};
    EasyLoadErrorMessage(code, text, sizeof text);
    return text;
}

}  // namespace quillon_qt
