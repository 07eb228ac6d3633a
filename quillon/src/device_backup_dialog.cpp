// The Device Backup dialog's model: initialisation, the radios, the device and folder choosers,
// and the checks and steps of Backup.
#include "quillon/device_backup_dialog.h"

#include "quillon/device_backup_names.h"
#include "quillon/device_backup_path.h"
#include "quillon/device_backup_strings.h"
#include "quillon/message_boxes.h"
#include "quillon/strings.h"

#include "tolapi/message_boxes.h"

namespace quillon {
namespace {

// The AppKind that forms the range's first device, and the one of the range checks and the
// device input dialog, by data type.
uint16_t firstDeviceKind(int dataType) {
    return dataType == kDataType32 ? kKindDword : dataType == kDataTypeBit ? kKindBit : kKindWord;
}

// Differs from firstDeviceKind only for words and double words, which are checked as signed kinds
// here; bits have the same kind in both.
uint16_t rangeKind(int dataType) {
    return dataType == kDataType32 ? kKindSignedDword : dataType == kDataTypeBit ? kKindBit : kKindSignedWord;
}

int widthCode(int dataType) {
    return dataType == kDataType32 ? kBackupWidth32 : dataType == kDataTypeBit ? kBackupWidthBit : kBackupWidth16;
}

}  // namespace

// The folder name is appended without a separator, so `corvaneDir` has to end in one for
// NPJDataBase to be a folder inside it.
CDeviceBackupDlg::CDeviceBackupDlg(BackupDialogDevices& devices, const std::string& corvaneDir, const std::string& node,
                                   ProgressViewFactory progressViews)
    : folder(corvaneDir + "NPJDataBase"), m_devices(devices), m_node(node), m_progressViews(std::move(progressViews)) {}

bool CDeviceBackupDlg::OnInitDialog() {
    spinLow = 1;
    spinHigh = kBackupCountMax;
    countText = std::to_string(kBackupCountDefault);
    nodes.clear();
    nodeIndex = -1;
    if (int32_t result = m_devices.nodeNames(nodes); result != 0) {
        // A stop by the user needs no message, but it still keeps the dialog from opening.
        if (static_cast<uint32_t>(result) != kBackupStopped) ErrorBox(kBackupNodesNotListed);
        return false;
    }
    // A list without nodes: nothing could be backed up.
    if (nodes.empty()) {
        ErrorBox(kBackupNoNodes);
        return false;
    }
    // An index outside the list is tolerated: selectedNode then gives an empty name, and the steps
    // that need a node ask for one.
    nodeIndex = FindNodeIgnoringCase(nodes, m_node);
    std::string area;
    if (m_devices.correctLSName(m_node, area) != 0) {
        ErrorBox(kBackupNoLsArea);
        return false;
    }
    device = area;
    numberFormsEnabled = false;
    return true;
}

// Bits have no signed or hexadecimal form, so the number radios stay disabled for them even when
// the caller asks for them.
void CDeviceBackupDlg::EnableNumberFormats(bool enable) {
    numberFormsEnabled = enable && dataType != kDataTypeBit;
}

void CDeviceBackupDlg::OnModeRadio() {
    EnableNumberFormats(mode == kModeCsv);
}

// Does the same as OnModeRadio, because the state depends on both radios: changing from bits to
// words in CSV mode has to enable the number forms again.
void CDeviceBackupDlg::OnDataTypeRadio() {
    EnableNumberFormats(mode == kModeCsv);
}

std::string CDeviceBackupDlg::selectedNode() const {
    return nodeIndex >= 0 && nodeIndex < static_cast<int>(nodes.size()) ? nodes[static_cast<size_t>(nodeIndex)]
                                                                          : std::string();
}

void CDeviceBackupDlg::OnDeviceInput() {
    const std::string node = selectedNode();
    if (node.empty()) {
        ErrorBox(kBackupEnterNode);
        return;
    }
    std::string chosen;
    int32_t result = m_devices.deviceInput(node, device, rangeKind(dataType), chosen);
    // The device is replaced only on success. A cancel leaves it silently, another failure leaves
    // it and shows the error text.
    if (result == 0) device = chosen;
    else if (result != kDeviceInputCancelled) ShowFailureText(m_devices.errorText(result));
}

void CDeviceBackupDlg::OnBrowseFolder() {
    if (!browseFolder) return;
    FolderChoice choice = browseFolder(quillonStrings().text(kBackupFolderTitle), folder);
    if (!choice.chosen) return;
    // A chosen item may have no file system path, and then the folder set before is kept.
    if (!choice.fileSystem || choice.path.empty()) {
        ErrorBox(kBackupBadFolder);
        return;
    }
    folder = choice.path;
}

// Turns the radios into one format code, or -1 for a combination that has none, which OnBackup
// refuses. CSV bits are unsigned whatever `numberForm` says, since CDeviceBackupFile takes bits
// only as binary or unsigned.
int CDeviceBackupDlg::FormatCode() const {
    if (mode == kModeBin) return kBackupFormatBin;
    if (mode != kModeCsv) return -1;
    if (dataType == kDataTypeBit) return kBackupFormatUnsigned;
    switch (numberForm) {
    case kNumberUnsigned: return kBackupFormatUnsigned;
    case kNumberSigned: return kBackupFormatSigned;
    case kNumberHex: return kBackupFormatHex;
    default: return -1;
    }
}

// Checks everything before the file is created, and each failure shows its message and returns
// false. True means that the backup is written.
bool CDeviceBackupDlg::OnBackup() {
    const int format = FormatCode();
    if (format < 0 || dataType < kDataType16 || dataType > kDataTypeBit) {
        ErrorBox(kBackupUnscheduled);
        return false;
    }
    const std::string node = selectedNode();
    if (node.empty()) {
        ErrorBox(kBackupEnterNode);
        return false;
    }
    int count = 0;
    if (!SpinPosition(countText, 1, kBackupCountMax, count)) {
        ErrorBox(kBackupBadCount);
        return false;
    }
    // Read once, so the time given for the path and the date line in the file's head are the same
    // moment.
    const std::time_t time = clock();
    if (device.empty()) {
        ErrorBox(kBackupEnterDevice);
        return false;
    }
    const uint16_t kind = firstDeviceKind(dataType);
    const int width = widthCode(dataType);
    if (DevNameCheck(device.c_str()) != 0) {
        tolapi::ResErrorBox2(quillonStrings(), kIllegalCharacterFormat, kBackupDeviceField);
        return false;
    }
    if (uint32_t result = CheckSymbolKind(node, device); result != 0) {
        ErrorBox(result);
        return false;
    }
    std::string name;
    // Offset 0 makes `name` from the device text; the range checks and the backup use this name
    // from here on.
    if (m_devices.addDevName(node, device, name, 0, kind) != 0) {
        ErrorBox(kBackupBadDevice);
        return false;
    }
    // Also sets the member `path`, which WriteBackupFile needs below, so it has to come first.
    if (uint32_t result = MakeBackupPath(node, static_cast<uint16_t>(count), name, format, time); result != 0) {
        ErrorBox(result);
        return false;
    }
    // Hidden while the backup runs with its own progress display. It is shown again only after a
    // failure, so that the user can correct the input.
    if (window.show) window.show(false);
    CDeviceBackupFile file(m_devices, m_progressViews);
    uint32_t result = file.WriteBackupFile(node, path, name, static_cast<uint16_t>(count), format, time, width);
    if (result == 0) {
        ResInfoBox(kBackupDone);
        return true;
    }
    // `file` must still exist here, as it holds the device error text that goes before the
    // message.
    ShowFailureText(file.failureText(result));
    if (window.show) window.show(true);
    return false;
}

uint32_t CDeviceBackupDlg::CheckSymbolKind(const std::string& node, const std::string& text) {
    bool found = false;
    uint16_t kind = 0;
    if (uint32_t result = FindSymbolKind(m_devices, node, text, found, kind); result != 0) return result;
    // Text that is not a symbol passes here. A symbol must agree with the data type in both
    // directions: bit symbols only with bits, others only without.
    if (!found) return 0;
    if (kind == kKindBit && dataType != kDataTypeBit) return kBackupBitSymbolNeedsBit;
    if (kind != kKindBit && dataType == kDataTypeBit) return kBackupBitNeedsBitSymbol;
    return 0;
}

uint32_t CDeviceBackupDlg::MakeBackupPath(const std::string& node, uint16_t count, const std::string& name,
                                          int format, std::time_t time) {
    const uint16_t kind = rangeKind(dataType);
    std::string scratch;
    if (m_devices.addDevName(node, name, scratch, 0, kind) != 0) return kBackupBadDevice;
    if (dataType == kDataTypeBit && count > kBitBackupMax) return kBackupTooManyBits;
    // S1 symbols have their own count check. For other devices the last one is formed as a test: a
    // count of 100 tries offset 99. The test for 0 comes first, so that offset -1 is never asked
    // for.
    if (m_devices.isS1Symbol(node, name)) {
        if (!m_devices.s1AccessCountCheck(node, name, kind, count, true)) return kBackupBadCount;
    } else if (count == 0 || m_devices.addDevName(node, name, scratch, count - 1, kind) != 0) {
        return kBackupBadCount;
    }
    if (mode != kModeBin && mode != kModeCsv) return kBackupBadSaveFormat;
    // Applies to binary and bit backups too, although FormatCode does not look at the number form
    // for them.
    if (numberForm < kNumberUnsigned || numberForm > kNumberHex) return kBackupBadSaveType;
    BackupPathInputs inputs;
    inputs.folder = folder;
    inputs.fileName = fileName;
    inputs.node = node;
    // The path is built from the device as entered in the dialog, not from the formed `name`.
    inputs.device = device;
    inputs.format = format;
    inputs.time = time;
    return MakeBackupFilePath(inputs, path);
}

}  // namespace quillon
