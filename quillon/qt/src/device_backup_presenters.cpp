// The presenters of the editor's device and node-link dialogs: TolEasy's device access, the
// server control's node table and the progress windows.
// The server control's headers come before any Qt header: their fields use a name Qt defines as
// a macro.
#include "quillon/quillon_app.h"
#include "quillon/server_control.h"
#include "quillon/network_dialog.h"

#include "quillon_qt/device_backup_forms.h"
#include "quillon_qt/node_link_forms.h"
#include "quillon_qt/device_backup_toleasy.h"
#include "quillon_qt/progress_window.h"

#include "tolapi/environment.h"

#include "platform/message_box.h"

#include <QApplication>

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

void installNodeLinkForms(QWidget* parent, CQuillonApp& app) {
    SetReadPerformancePresenter([parent, &app](const std::string& node) {
        TolEasyBackupDevices devices(app.m_pServerControl);
        CReadPerformanceDlg model(devices, devices, node, progressWindows());
        ReadPerformanceForm form(model, parent);
        return form.DoModal();
    });
    SetEthernetCardSubDialog([parent, &app](tolapi::CProjectCommon&) {
        CEthernetCardDlg model(PcAddressesOf(app.m_pServerControl));
        EthernetCardForm form(model, QApplication::activeModalWidget() ? QApplication::activeModalWidget() : parent);
        form.exec();
    });
}

}  // namespace quillon_qt
