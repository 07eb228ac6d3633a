// The pieces the Device Backup and Device Restore dialogs share.
#include "quillon/device_dialog_devices.h"

#include "quillon/device_backup_strings.h"

#include "platform/message_box.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <mutex>
#include <utility>

namespace quillon {
namespace {

// Supplies both dialogs with a symbol lookup, number parsing, a node search, a failure box, and
// the hook through which a dialog is shown. A presenter is stored per dialog by the Set functions
// and fetched by the Run functions, all under one mutex. Node and symbol names compare without
// regard to case, and only at equal length.
bool equalIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ::strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

std::mutex& presenterMutex() {
    static std::mutex mutex;
    return mutex;
}

DeviceDialogPresenter& backupPresenter() {
    static DeviceDialogPresenter presenter;
    return presenter;
}

DeviceDialogPresenter& restorePresenter() {
    static DeviceDialogPresenter presenter;
    return presenter;
}

int run(DeviceDialogPresenter& slot, const std::string& node) {
    DeviceDialogPresenter presenter;
    {
        // The presenter is copied under the lock and called after it is released, so a dialog that
        // stays open does not block the setters, and a presenter may itself replace one without
        // deadlock.
        std::lock_guard lock(presenterMutex());
        presenter = slot;
    }
    // With no presenter set, the dialog counts as cancelled.
    return presenter ? presenter(node) : platform::IDCANCEL;
}

}  // namespace

// Returns 0 with found false when the device is no symbol; kind is asked for only when a symbol
// matched, so callers test found first.
uint32_t FindSymbolKind(BackupDialogDevices& devices, const std::string& node, const std::string& device,
                        bool& found, uint16_t& kind) {
    found = false;
    uint16_t count = 0;
    if (devices.symbolCount(node, count) != 0) return kBackupUnscheduled;
    for (uint16_t index = 0; index < count; ++index) {
        std::string name;
        if (devices.symbolName(node, index, name) != 0) return kBackupUnscheduled;
        if (equalIgnoringCase(name, device)) {
            found = true;
            break;
        }
    }
    if (!found) return 0;
    if (devices.appKind(node, device, kind) != 0) return kBackupUnscheduled;
    return 0;
}

bool SpinPosition(const std::string& text, int low, int high, int& position) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return false;
    size_t last = text.find_last_not_of(' ');
    long long value = 0;
    for (size_t i = first; i <= last; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        // value is at most high before each further digit, so it cannot overflow however long the
        // text is; with high 10, "100" fails at its third digit.
        value = value * 10 + (text[i] - '0');
        if (value > high) return false;
    }
    if (value < low) return false;
    position = static_cast<int>(value);
    return true;
}

int FindNodeIgnoringCase(const std::vector<std::string>& names, const std::string& node) {
    for (size_t i = 0; i < names.size(); ++i)
        if (equalIgnoringCase(names[i], node)) return static_cast<int>(i);
    return -1;
}

void ShowFailureText(const std::string& text) {
    platform::MessageBox(0, text, program_invocation_short_name,
                         platform::MB_OK | platform::MB_ICONEXCLAMATION | platform::MB_TOPMOST);
}

void SetDeviceBackupPresenter(DeviceDialogPresenter presenter) {
    std::lock_guard lock(presenterMutex());
    backupPresenter() = std::move(presenter);
}

void SetDeviceRestorePresenter(DeviceDialogPresenter presenter) {
    std::lock_guard lock(presenterMutex());
    restorePresenter() = std::move(presenter);
}

int RunDeviceBackupDialog(const std::string& node) {
    return run(backupPresenter(), node);
}

int RunDeviceRestoreDialog(const std::string& node) {
    return run(restorePresenter(), node);
}

}  // namespace quillon
