// CDeviceRestoreDlg (dialog 9002): writes the values of a device backup file into a range of a
// node's devices. The user names a file (typed or chosen); its head is inspected and only then are
// the node, device and count controls and Restore enabled, the device and count taken from the
// file. Restore checks the inputs, asks when node, device or count differ from the file, and
// writes the values with a progress window. The Qt form is quillon_qt/device_backup_forms.h.
#pragma once

#include "quillon/device_dialog_devices.h"
#include "quillon/export.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quillon {

inline constexpr uint32_t IDD_DEVICE_RESTORE = 9002;
inline constexpr int IDC_RESTORE_FILE = 1021;
inline constexpr int IDC_RESTORE_BROWSE = 1013;
inline constexpr int IDC_RESTORE_TYPE = 3128;
inline constexpr int IDC_RESTORE_NODE = 1006;
inline constexpr int IDC_RESTORE_DEVICE = 1002;
inline constexpr int IDC_RESTORE_DEVICE_INPUT = 1026;
inline constexpr int IDC_RESTORE_COUNT = 1003;
inline constexpr int IDC_RESTORE_SPIN = 1022;
inline constexpr int IDC_RESTORE_OK = 1023;
inline constexpr int IDC_RESTORE_CANCEL = 1024;

// The data-type label of a file's head: ".bin" "Bit" or "<length>Bit"; ".csv" through
// FormatDataTypeLabel.
CORVANE_QUILLON_EXPORT std::string BinDataTypeLabel(uint32_t deviceLength);
// "Bit" for length 1; "<length>Bit <type>" for 16 and 32; empty otherwise.
CORVANE_QUILLON_EXPORT std::string FormatDataTypeLabel(uint32_t deviceLength, int format);

class CORVANE_QUILLON_EXPORT CDeviceRestoreDlg {
public:
    CDeviceRestoreDlg(BackupDialogDevices& devices, const std::string& node, ProgressViewFactory progressViews = {});

    // False when the dialog must end as cancelled (40034 shown, or the node list stopped with 40100).
    bool OnInitDialog();
    // The file name's text changed (the form has set `fileName`).
    void OnFileNameChange();
    void OnBrowseFile();
    void OnDeviceInput();
    // True when the values were written and the dialog ends with OK.
    bool OnRestore();

    // 0 or the message id; on 0 the head is kept and the file-dependent controls are enabled.
    uint32_t InspectBackupFile(const std::string& filePath, const std::string& extension);
    void EnableRestoreControls(bool enable) { controlsEnabled = enable; }
    // Spin range 1 .. the head's count, and the count text the head's count.
    void SetRestoreRange();
    // 0, 40098, 40230 or 40229: a symbol named `device` must suit the file's device length.
    uint32_t CheckSymbolKind(const std::string& node, const std::string& device);
    // 0 or the message id: the file's name, the range on the node, and the questions when node,
    // device or count differ from the file's.
    uint32_t CheckRestoreRange(const std::string& node, const std::string& name, uint16_t count);

    const BackupFileHead& Head() const { return m_head; }

    // Controls.
    std::string fileName;       // 1021
    std::string typeLabel;      // 3128
    std::vector<std::string> nodes;  // 1006
    int nodeIndex = -1;
    std::string device;         // 1002
    std::string countText = "1";  // 1003
    int spinLow = 1;
    int spinHigh = 1;
    // The seven file-dependent controls (1006, 1002, 1026, 1003, 1022, 1023, 3128).
    bool controlsEnabled = false;

    // The file-open dialog (filter in "Text|pattern|...||" form): true and the chosen path.
    std::function<bool(const std::string& filter, std::string& chosen)> browseFile;
    DeviceDialogWindow window;

private:
    std::string selectedNode() const;
    uint16_t kind() const;
    int width() const;

    BackupDialogDevices& m_devices;
    std::string m_node;
    ProgressViewFactory m_progressViews;
    BackupFileHead m_head;
};

}  // namespace quillon
