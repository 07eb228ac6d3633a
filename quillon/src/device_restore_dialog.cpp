// The Device Restore dialog's model: the file's inspection while the name is typed or chosen, the
// range, and the checks, questions and steps of Restore.
#include "quillon/device_restore_dialog.h"

#include "quillon/device_backup_names.h"
#include "quillon/device_backup_strings.h"
#include "quillon/message_boxes.h"
#include "quillon/strings.h"

#include "tolapi/message_boxes.h"

#include <algorithm>

namespace quillon {
namespace {

// Holds the state behind the Restore dialog: the head of the last file accepted, and the node,
// device and count the user may still change. Typing or browsing leads to InspectBackupFile, which
// fills m_head and enables the controls; OnRestore then checks the inputs against that head, asks
// about differences, and hands the work to CDeviceBackupFile. The head's device length decides the
// kind and width passed on, so a file has to be inspected before a restore.
constexpr size_t kExtensionLength = 4;  // ".bin", ".csv"

// The last four characters when they are ".bin" or ".csv" (exactly), else empty.
std::string backupExtension(const std::string& name) {
    // A bare ".bin" has no name before it and counts as having no extension.
    if (name.size() <= kExtensionLength) return {};
    std::string tail = name.substr(name.size() - kExtensionLength);
    return tail == ".bin" || tail == ".csv" ? tail : std::string();
}

std::string typeText(uint32_t id) {
    return quillonStrings().text(id);
}

}  // namespace

std::string BinDataTypeLabel(uint32_t deviceLength) {
    if (deviceLength == kDeviceLengthBit) return typeText(kBackupTypeBit);
    return std::to_string(deviceLength) + typeText(kBackupTypeBit);
}

std::string FormatDataTypeLabel(uint32_t deviceLength, int format) {
    if (deviceLength == kDeviceLengthBit) return typeText(kBackupTypeBit);
    if (deviceLength != kDeviceLength16 && deviceLength != kDeviceLength32) return {};
    const uint32_t type = format == kBackupFormatSigned ? kBackupTypeSigned
                          : format == kBackupFormatHex  ? kBackupTypeHex
                                                        : kBackupTypeUnsigned;
    return std::to_string(deviceLength) + typeText(kBackupTypeBit) + " " + typeText(type);
}

CDeviceRestoreDlg::CDeviceRestoreDlg(BackupDialogDevices& devices, const std::string& node,
                                     ProgressViewFactory progressViews)
    : m_devices(devices), m_node(node), m_progressViews(std::move(progressViews)) {
    // Until a file is accepted the head stands for one value, which keeps the spin range at 1 to
    // 1.
    m_head.count = 1;
    m_head.format = kBackupFormatBin;
}

bool CDeviceRestoreDlg::OnInitDialog() {
    nodes.clear();
    nodeIndex = -1;
    if (int32_t result = m_devices.nodeNames(nodes); result != 0) {
        if (static_cast<uint32_t>(result) != kBackupStopped) ErrorBox(kBackupNodesNotListed);
        return false;
    }
    nodeIndex = FindNodeIgnoringCase(nodes, m_node);
    EnableRestoreControls(false);
    SetRestoreRange();
    return true;
}

void CDeviceRestoreDlg::SetRestoreRange() {
    spinLow = 1;
    // A head with count 0 still needs a range whose top is not below its bottom; OnRestore refuses
    // such a file because no count fits 1 to 0.
    spinHigh = std::max<int>(1, m_head.count);
    countText = std::to_string(m_head.count);
}

uint16_t CDeviceRestoreDlg::kind() const {
    return m_head.deviceLength == kDeviceLengthBit  ? kKindBit
           : m_head.deviceLength == kDeviceLength32 ? kKindDword
                                                    : kKindWord;
}

int CDeviceRestoreDlg::width() const {
    return m_head.deviceLength == kDeviceLengthBit  ? kBackupWidthBit
           : m_head.deviceLength == kDeviceLength32 ? kBackupWidth32
                                                    : kBackupWidth16;
}

std::string CDeviceRestoreDlg::selectedNode() const {
    return nodeIndex >= 0 && nodeIndex < static_cast<int>(nodes.size()) ? nodes[static_cast<size_t>(nodeIndex)]
                                                                          : std::string();
}

// m_head, device and the labels change only after the head was accepted, so a refused file leaves
// the previous values in place; the callers must see to the controls in that case.
uint32_t CDeviceRestoreDlg::InspectBackupFile(const std::string& filePath, const std::string& extension) {
    BackupFileHead head;
    uint32_t result = kBackupWrongFileType;
    if (extension == ".bin") result = InspectBinHeader(filePath, head);
    else if (extension == ".csv") result = InspectCsvHeader(filePath, head);
    if (result != 0) return result;
    m_head = head;
    device = head.device;
    typeLabel = extension == ".bin" ? BinDataTypeLabel(head.deviceLength)
                                    : FormatDataTypeLabel(head.deviceLength, head.format);
    SetRestoreRange();
    EnableRestoreControls(true);
    return 0;
}

void CDeviceRestoreDlg::OnFileNameChange() {
    // Off first, so that a name without a known extension or a refused file leaves the controls
    // disabled; InspectBackupFile turns them on again.
    EnableRestoreControls(false);
    const std::string extension = backupExtension(fileName);
    if (extension.empty()) return;
    uint32_t result = InspectBackupFile(fileName, extension);
    // A name that cannot be opened yet is passed over while the user types.
    if (result != 0 && result != kBackupOpenFailed) ErrorBox(result);
}

void CDeviceRestoreDlg::OnBrowseFile() {
    if (!browseFile) return;
    std::string chosen;
    if (!browseFile(quillonStrings().text(kRestoreFileFilter), chosen)) return;
    const size_t dot = chosen.find_last_of('.');
    const size_t slash = chosen.find_last_of('/');
    // A dot before the last slash belongs to a folder: "/a.b/file" has no extension, "/a/file.bin"
    // gives "bin".
    const std::string extension =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string() : chosen.substr(dot + 1);
    if (extension != "bin" && extension != "csv") {
        ErrorBox(kBackupWrongFileType);
        return;
    }
    // Inspecting before fileName is set keeps a refused choice out of the field, and here a file
    // that cannot be opened is reported too.
    if (uint32_t result = InspectBackupFile(chosen, "." + extension); result != 0) {
        EnableRestoreControls(false);
        ErrorBox(result);
        return;
    }
    fileName = chosen;
    OnFileNameChange();
}

void CDeviceRestoreDlg::OnDeviceInput() {
    const std::string node = selectedNode();
    if (node.empty()) {
        ErrorBox(kBackupEnterNode);
        return;
    }
    std::string chosen;
    int32_t result = m_devices.deviceInput(node, device, kind(), chosen);
    if (result == 0) device = chosen;
    else if (result != kDeviceInputCancelled) ShowFailureText(m_devices.errorText(result));
}

bool CDeviceRestoreDlg::OnRestore() {
    const std::string node = selectedNode();
    if (node.empty()) {
        ErrorBox(kBackupEnterNode);
        return false;
    }
    int count = 0;
    // The head's count is the upper bound, so a restore can take fewer values than the head
    // declares but not more.
    if (!SpinPosition(countText, 1, m_head.count, count)) {
        ErrorBox(kRestoreBadCount);
        return false;
    }
    if (device.empty()) {
        ErrorBox(kBackupEnterDevice);
        return false;
    }
    if (DevNameCheck(device.c_str()) != 0) {
        tolapi::ResErrorBox2(quillonStrings(), kIllegalCharacterFormat, kBackupDeviceField);
        return false;
    }
    if (uint32_t result = CheckSymbolKind(node, device); result != 0) {
        ErrorBox(result);
        return false;
    }
    std::string name;
    // The output in name, not the typed device, is what the range check and the restore use from
    // here on.
    if (m_devices.addDevName(node, device, name, 0, kind()) != 0) {
        ErrorBox(kRestoreBadDevice);
        return false;
    }
    if (uint32_t result = CheckRestoreRange(node, name, static_cast<uint16_t>(count)); result != 0) {
        ErrorBox(result);
        return false;
    }
    // Hidden while the file is read and brought back only on failure, so the user can correct the
    // inputs and try again.
    if (window.show) window.show(false);
    CDeviceBackupFile file(m_devices, m_progressViews);
    uint32_t result =
        file.ReadBackupFile(fileName, node, name, static_cast<uint16_t>(count), m_head.format, width());
    if (result == 0) {
        ResInfoBox(kRestoreDone);
        return true;
    }
    ShowFailureText(file.failureText(result));
    if (window.show) window.show(true);
    return false;
}

uint32_t CDeviceRestoreDlg::CheckSymbolKind(const std::string& node, const std::string& text) {
    bool found = false;
    uint16_t symbolKind = 0;
    if (uint32_t result = FindSymbolKind(m_devices, node, text, found, symbolKind); result != 0) return result;
    if (!found) return 0;
    // Bit and non-bit must agree between symbol and file; word against double word is let through.
    if (symbolKind == kKindBit && m_head.deviceLength != kDeviceLengthBit) return kRestoreBitSymbolNeedsBit;
    if (symbolKind != kKindBit && m_head.deviceLength == kDeviceLengthBit) return kRestoreBitNeedsBitSymbol;
    return 0;
}

uint32_t CDeviceRestoreDlg::CheckRestoreRange(const std::string& node, const std::string& name, uint16_t count) {
    if (m_head.format < kBackupFormatBin || m_head.format > kBackupFormatHex) return kBackupUnscheduled;
    if (backupExtension(fileName).empty()) return kBackupBadFileName;
    std::string scratch;
    if (m_devices.isS1Symbol(node, name)) {
        if (!m_devices.s1AccessCountCheck(node, name, kind(), count, false)) return kRestoreBadCount;
    } else if (count == 0 || m_devices.addDevName(node, name, scratch, count - 1, kind()) != 0) {
        return kRestoreBadCount;
    }
    // The questions come after the range checks, so nothing is asked about a restore refused for
    // its count; node names are compared exactly here, so a difference in case also asks.
    if (node != m_head.node && !YesNoBox(kRestoreAskOtherNode)) return kBackupStopped;
    if (name != m_head.device && !YesNoBox(kRestoreAskOtherDevice)) return kBackupStopped;
    // OnRestore has capped the count at the head's, so a difference means fewer.
    if (count != m_head.count && !YesNoBox(kRestoreAskFewer)) return kBackupStopped;
    return 0;
}

}  // namespace quillon
