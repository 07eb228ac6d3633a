// Backups and restores through TolEasy.
#include "quillon_qt/device_backup_toleasy.h"

#include "toleasy/toleasy.h"

#include "tolapi/combo_box_items.h"
#include "tolapi/mbcs.h"
#include "tolapi/wyr_ctrl.h"

#include <cstring>

namespace quillon_qt {
namespace {

// Gives the device dialogs their access to nodes and devices by passing each request to TolEasy,
// or to the server control for node lists and LS names. Names go in as C strings, and returned
// texts pass through fixed local buffers. Status codes are handed back unchanged with 0 as
// success, and a text result reaches the caller's string only on success. The object keeps no
// state between calls except the server control pointer, which may be null.
constexpr uint32_t kTextSize = 256;
// Returned by nodeNames and correctLSName when there is no server control to ask.
constexpr int32_t kNotConnected = 9347;

}  // namespace

// The address and type are fetched only because the call needs somewhere to put them; the caller
// gets just the status code.
int32_t TolEasyBackupDevices::getAddress(const std::string& node) {
    char address[64] = {};
    int32_t type = 0;
    return EasyGetIPAdr(node.c_str(), address, sizeof address, &type);
}

int32_t TolEasyBackupDevices::addDevName(const std::string& node, const std::string& start, std::string& name,
                                         int32_t offset, uint16_t kind) {
    // Called once per value of a CSV backup: the buffer is left as it is, AddDevName ends its text.
    char text[kTextSize];
    // Ending the text at its first byte is enough to give an empty name, not stray bytes, if the
    // call succeeds without writing.
    text[0] = '\0';
    int32_t result = AddDevName(node.c_str(), start.c_str(), text, sizeof text, offset, kind);
    if (result == 0) name.assign(text);
    return result;
}

// Uses the call ending in D, which measureRead lists under kReadDirect; the plain ReadDevice16 is
// listed there under kReadCache. read32 and readBits make the same choice. `values` must have room
// for what `count` asks for.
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
    // Zeroed because the result of the message call is not checked: if it writes nothing, the
    // caller gets an empty text.
    char text[kTextSize] = {};
    EasyLoadErrorMessage(code, text, sizeof text);
    return text;
}

int32_t TolEasyBackupDevices::nodeNames(std::vector<std::string>& names) {
    // Cleared before the first test, so a failure leaves an empty list and not the names of an
    // earlier call.
    names.clear();
    if (m_server == nullptr) return kNotConnected;
    tolapi::CComboBox box;
    if (int code = m_server->FindALLNodesProperty(box)) return code;
    for (int i = 0; i < box.GetCount(); ++i) names.push_back(box.GetLBText(i));
    return 0;
}

int32_t TolEasyBackupDevices::correctLSName(const std::string& node, std::string& name) {
    if (m_server == nullptr) return kNotConnected;
    char text[32] = {};
    // The call requires a place for the kind, which is not passed on to the caller.
    platform::WORD kind = 0;
    if (int code = m_server->GetCorrectLSName(node.c_str(), text, &kind)) return code;
    name = text;
    return 0;
}

int32_t TolEasyBackupDevices::deviceInput(const std::string& node, const std::string& device, uint16_t kind,
                                          std::string& name) {
    char text[32] = {};
    uint16_t kindOut = 0;
    int32_t result = DevNameInputDlg(node.c_str(), device.c_str(), text, sizeof text, kind, &kindOut, 0, 0);
    // Any other result leaves the caller's name as it was, so a failed input does not erase the
    // device already entered.
    if (result == 0) name = text;
    return result;
}

bool TolEasyBackupDevices::isS1Symbol(const std::string& node, const std::string& device) {
    return EasyIsS1Symbol(node.c_str(), device.c_str()) != 0;
}

bool TolEasyBackupDevices::s1AccessCountCheck(const std::string& node, const std::string& device, uint16_t kind,
                                              uint16_t count, bool read) {
    // The library takes the direction as a number, 1 for read and 0 for write, and any non-zero
    // answer counts as true.
    return EasyS1AccessCountCheck(node.c_str(), device.c_str(), kind, count, read ? 1 : 0, nullptr) != 0;
}

int32_t TolEasyBackupDevices::symbolCount(const std::string& node, uint16_t& count) {
    return GetAllSymbolsCount(node.c_str(), &count);
}

int32_t TolEasyBackupDevices::symbolName(const std::string& node, uint16_t index, std::string& name) {
    tolapi::CSymbol record{};
    if (int32_t code = GetSpecifiedSymbolInformation(node.c_str(), index, &record)) return code;
    // strnlen stops at the end of the array, so a name that fills the field without a closing zero
    // is still copied correctly.
    name.assign(record.Name, strnlen(record.Name, sizeof record.Name));
    return 0;
}

int32_t TolEasyBackupDevices::appKind(const std::string& node, const std::string& device, uint16_t& kind) {
    return EasyGetAppKind(node.c_str(), device.c_str(), &kind);
}

// The selector packs two choices into one number, the read method times 16 plus the access kind,
// so the kinds must stay below 16 to keep the two apart. `buffer` is untyped and must match the
// kind: uint16_t for 16-bit and bit access, uint32_t for 32-bit and double for double, with room
// for what `count` asks for.
int32_t TolEasyBackupDevices::measureRead(int selector, const std::string& node, const std::string& device,
                                          void* buffer, uint16_t count) {
    const char* n = node.c_str();
    const char* d = device.c_str();
    switch (selector) {
    case quillon::kReadDirect * 16 + quillon::kAccess16: return ReadDevice16D(n, d, static_cast<uint16_t*>(buffer), count);
    case quillon::kReadDirect * 16 + quillon::kAccess32: return ReadDevice32D(n, d, static_cast<uint32_t*>(buffer), count);
    case quillon::kReadDirect * 16 + quillon::kAccessDouble: return ReadDeviceDoubleD(n, d, static_cast<double*>(buffer), count);
    case quillon::kReadDirect * 16 + quillon::kAccessBit: return ReadDeviceBitD(n, d, static_cast<uint16_t*>(buffer), count);
    case quillon::kReadCache * 16 + quillon::kAccess16: return ReadDevice16(n, d, static_cast<uint16_t*>(buffer), count);
    case quillon::kReadCache * 16 + quillon::kAccess32: return ReadDevice32(n, d, static_cast<uint32_t*>(buffer), count);
    case quillon::kReadCache * 16 + quillon::kAccessDouble: return ReadDeviceDouble(n, d, static_cast<double*>(buffer), count);
    case quillon::kReadCache * 16 + quillon::kAccessBit: return ReadDeviceBit(n, d, static_cast<uint16_t*>(buffer), count);
    // An unknown combination reads nothing and leaves the buffer untouched.
    default: return kTolEasyIllegalParameter;
    }
}

}  // namespace quillon_qt
