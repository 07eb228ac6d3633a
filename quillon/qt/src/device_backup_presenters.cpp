// The presenters of the Device Backup and Device Restore dialogs in the editor: TolEasy's device
// access, the server control's node table and the progress windows.
// The server control's headers come before any Qt header: their fields use a name Qt defines as
// a macro.
#include "quillon/quillon_app.h"
#include "quillon/server_control.h"

#include "quillon_qt/device_backup_forms.h"
#include "quillon_qt/device_backup_toleasy.h"
#include "quillon_qt/progress_window.h"

#include "tolapi/environment.h"

#include "platform/message_box.h"

namespace quillon_qt {

using namespace quillon;

void installDeviceBackupForms(QWidget* parent, CQuillonApp& app) {
    SetDeviceBackupPresenter([parent, &app](const std::string& node) {
        TolEasyBackupDevices devices(app.m_pServerControl);
        tolapi::CEnvironment environment;
        CDeviceBackupDlg model(devices, environment.GetCorvaneDir(), node, progressWindows());
        DeviceBackupForm form(model, parent);
        return form.DoModal();
    });
    SetDeviceRestorePresenter([parent, &app](const std::string& node) {
        TolEasyBackupDevices devices(app.m_pServerControl);
        CDeviceRestoreDlg model(devices, node, progressWindows());
        DeviceRestoreForm form(model, parent);
        return form.DoModal();
    });
}

}  // namespace quillon_qt
