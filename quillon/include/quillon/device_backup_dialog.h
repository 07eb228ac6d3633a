// CDeviceBackupDlg (dialog 9000): saves a range of one node's devices into a device backup file.
// The user picks the node, the folder, a file name with macros, the first device, the count, BIN
// or CSV, the data type and the CSV number form; Backup checks all of it, builds the path and
// writes the file with a progress window. The Qt form (quillon_qt/device_backup_forms.h) shows
// the model; tests drive it without one. Every failure is shown in a top-most box and leaves the
// dialog open with its inputs.
#pragma once

#include "quillon/device_dialog_devices.h"
#include "quillon/export.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace quillon {

inline constexpr uint32_t IDD_DEVICE_BACKUP = 9000;
inline constexpr int IDC_BACKUP_NODE = 1005;
inline constexpr int IDC_BACKUP_FOLDER = 1013;
inline constexpr int IDC_BACKUP_BROWSE = 1011;
inline constexpr int IDC_BACKUP_FILE = 1021;
inline constexpr int IDC_BACKUP_DEVICE = 1018;
inline constexpr int IDC_BACKUP_DEVICE_INPUT = 1010;
inline constexpr int IDC_BACKUP_COUNT = 1019;
inline constexpr int IDC_BACKUP_SPIN = 1020;
inline constexpr int IDC_BACKUP_BIN = 1014;
inline constexpr int IDC_BACKUP_CSV = 1015;
inline constexpr int IDC_BACKUP_UNSIGNED = 1016;
inline constexpr int IDC_BACKUP_SIGNED = 1022;
inline constexpr int IDC_BACKUP_HEX = 1017;
inline constexpr int IDC_BACKUP_16BIT = 3110;
inline constexpr int IDC_BACKUP_32BIT = 3126;
inline constexpr int IDC_BACKUP_BIT = 3125;
inline constexpr int IDC_BACKUP_OK = 3;
inline constexpr int IDC_BACKUP_CANCEL = 1025;
inline constexpr int IDC_DIALOG_HELP = 57670;
// The icon of the device input buttons.
inline constexpr int IDI_DEVICE_INPUT = 2117;

// Radio values.
inline constexpr int kModeBin = 0;
inline constexpr int kModeCsv = 1;
inline constexpr int kNumberUnsigned = 0;
inline constexpr int kNumberSigned = 1;
inline constexpr int kNumberHex = 2;
inline constexpr int kDataType16 = 0;
inline constexpr int kDataType32 = 1;
inline constexpr int kDataTypeBit = 2;

// What the folder browser gave: nothing (Cancel), a folder with a file-system path, or a folder
// without one.
struct FolderChoice {
    bool chosen = false;
    bool fileSystem = true;
    std::string path;
};

class CORVANE_QUILLON_EXPORT CDeviceBackupDlg {
public:
    // `corvaneDir` is the install folder (ending in "/"); the default save folder is below it.
    CDeviceBackupDlg(BackupDialogDevices& devices, const std::string& corvaneDir, const std::string& node,
                     ProgressViewFactory progressViews = {});

    // False when the dialog must end as cancelled (40034, 40028 or 40033 was shown, or the node
    // list stopped with 40100).
    bool OnInitDialog();
    // BIN (1014) or CSV (1015) chosen: the form has set `mode`.
    void OnModeRadio();
    // A data-type radio chosen: the form has set `dataType`.
    void OnDataTypeRadio();
    // The number-form radios are enabled exactly when `enable` and the Bit radio is not checked.
    void EnableNumberFormats(bool enable);
    void OnDeviceInput();
    void OnBrowseFolder();
    // True when the backup was written and the dialog ends with OK.
    bool OnBackup();

    // 0 or the id of the message: the device checks of the range, then the file's path (made).
    uint32_t MakeBackupPath(const std::string& node, uint16_t count, const std::string& name, int format,
                            std::time_t time);
    // 0, 40098, 40227 or 40226: a symbol named `device` must suit the data type.
    uint32_t CheckSymbolKind(const std::string& node, const std::string& device);

    // The format code passed to the file (0 BIN; CSV 2 for bits, else 2, 1, 3); -1 for radio
    // values outside the groups.
    int FormatCode() const;

    // Controls (the form copies them in before a handler and back after it).
    std::vector<std::string> nodes;  // 1005
    int nodeIndex = -1;
    std::string folder;        // 1013
    std::string fileName = "%NODE_%DEVICE";  // 1021
    std::string device;        // 1018
    std::string countText;     // 1019
    int spinLow = 1;
    int spinHigh = kBackupCountMax;
    int mode = kModeBin;
    int numberForm = kNumberUnsigned;
    int dataType = kDataType16;
    bool numberFormsEnabled = false;

    std::string path;  // built by MakeBackupPath

    // The folder browser (title, starting folder); without one Browse changes nothing.
    std::function<FolderChoice(const std::string& title, const std::string& start)> browseFolder;
    // The present time; the file name and the CSV head use one reading of it.
    std::function<std::time_t()> clock = [] { return std::time(nullptr); };
    DeviceDialogWindow window;

private:
    std::string selectedNode() const;

    BackupDialogDevices& m_devices;
    std::string m_node;
    ProgressViewFactory m_progressViews;
};

}  // namespace quillon
