// What the Device Backup and Device Restore dialogs ask of the simple-access library beyond the
// device access of the files: the server's node names, a node's internal word area, the device
// address dialog and the symbol look-ups; and the small pieces both dialogs share.
#pragma once

#include "quillon/device_backup_file.h"
#include "quillon/export.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace quillon {

// The device address dialog's result when the user cancels it.
inline constexpr int32_t kDeviceInputCancelled = 1;
// Spin ranges of the two dialogs.
inline constexpr int kBackupCountMax = 65535;
inline constexpr int kBackupCountDefault = 255;
inline constexpr uint16_t kBitBackupMax = 255;

class CORVANE_QUILLON_EXPORT BackupDialogDevices : public BackupDevices {
public:
    // The node names of the server's node table in its order: 0, or the code of the failure.
    virtual int32_t nodeNames(std::vector<std::string>& names) = 0;
    // The name of the node's internal word area ("LS0000" and its forms).
    virtual int32_t correctLSName(const std::string& node, std::string& name) = 0;
    // The device address dialog for `node` starting at `device` with data kind `kind`: 0 and the
    // chosen device, kDeviceInputCancelled, or a code.
    virtual int32_t deviceInput(const std::string& node, const std::string& device, uint16_t kind,
                                std::string& name) = 0;
    virtual bool isS1Symbol(const std::string& node, const std::string& device) = 0;
    // Whether `count` values of `kind` may be read (`read`) or written through the symbol.
    virtual bool s1AccessCountCheck(const std::string& node, const std::string& device, uint16_t kind,
                                    uint16_t count, bool read) = 0;
    virtual int32_t symbolCount(const std::string& node, uint16_t& count) = 0;
    virtual int32_t symbolName(const std::string& node, uint16_t index, std::string& name) = 0;
    virtual int32_t appKind(const std::string& node, const std::string& device, uint16_t& kind) = 0;
};

// Looks for a symbol of `node` named `device` (case ignored): 0 with `found` and, when found, the
// symbol's data kind; 40098 when a look-up fails.
CORVANE_QUILLON_EXPORT uint32_t FindSymbolKind(BackupDialogDevices& devices, const std::string& node,
                                               const std::string& device, bool& found, uint16_t& kind);

// The position of an up-down control from its buddy's text: true when the text is a decimal
// number (blanks around it allowed) within low .. high.
CORVANE_QUILLON_EXPORT bool SpinPosition(const std::string& text, int low, int high, int& position);

// The index of `node` in `names`, case ignored; -1 when none.
CORVANE_QUILLON_EXPORT int FindNodeIgnoringCase(const std::vector<std::string>& names, const std::string& node);

// Shows a ready text (a failure text of CDeviceBackupFile) in a top-most box with the
// exclamation icon.
CORVANE_QUILLON_EXPORT void ShowFailureText(const std::string& text);

// What the dialogs ask of their window while a backup or restore runs.
struct DeviceDialogWindow {
    std::function<void(bool visible)> show;  // hidden while the file is written or read
};

// How the program shows the two dialogs for a node (the Qt forms); tests set scripted ones.
// Returns IDOK or IDCANCEL; without a presenter the dialog counts as cancelled.
using DeviceDialogPresenter = std::function<int(const std::string& node)>;
CORVANE_QUILLON_EXPORT void SetDeviceBackupPresenter(DeviceDialogPresenter presenter);
CORVANE_QUILLON_EXPORT void SetDeviceRestorePresenter(DeviceDialogPresenter presenter);
CORVANE_QUILLON_EXPORT int RunDeviceBackupDialog(const std::string& node);
CORVANE_QUILLON_EXPORT int RunDeviceRestoreDialog(const std::string& node);

}  // namespace quillon
