// The presenters of the editor's device and node-link dialogs: TolEasy's device access, the
// server control's node table and the progress windows.
// The server control's headers come before any Qt header: their fields use a name Qt defines as
// a macro.
#include "quillon/quillon_app.h"
#include "quillon/server_control.h"
#include "quillon/network_dialog.h"

#include "quillon_qt/device_backup_forms.h"
#include "quillon_qt/node_link_forms.h"
#include "quillon_qt/screen_capture_form.h"
#include "quillon_qt/device_backup_toleasy.h"
#include "quillon_qt/progress_window.h"

#include "tolapi/environment.h"
#include "toleasy/toleasy.h"

#include "platform/message_box.h"

#include <QApplication>

namespace quillon_qt {

using namespace quillon;

// Registers the functions that open the backup, restore, read performance, Ethernet card and
// screen capture dialogs. Installing opens nothing; each call of a presenter builds its model and
// form on the stack, the model first, so the form is destroyed before the model it refers to.
// `app` is captured by reference and must outlive the presenters, while its server control pointer
// is read anew on each call.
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
        // One object serves as both of the model's device arguments.
        CReadPerformanceDlg model(devices, devices, node, progressWindows());
        ReadPerformanceForm form(model, parent);
        return form.DoModal();
    });
    SetEthernetCardSubDialog([parent, &app](tolapi::CProjectCommon&) {
        CEthernetCardDlg model(PcAddressesOf(app.m_pServerControl));
        // This dialog can be opened from another modal one, so it takes the active modal window as
        // its parent and falls back to the main one.
        EthernetCardForm form(model, QApplication::activeModalWidget() ? QApplication::activeModalWidget() : parent);
        form.exec();
    });
}

void installScreenCaptureForm(QWidget* parent, CQuillonApp& app) {
    SetScreenCapturePresenter([parent, &app](const std::string& node) {
        tolapi::CEnvironment environment;
        CScreenCaptureDlg model(environment.GetCorvaneDir(), node);
        TolEasyBackupDevices devices(app.m_pServerControl);
        // `devices` is captured by reference and dies before `model`, so the callback may be used
        // only while the form runs.
        model.nodeNames = [&devices](std::vector<std::string>& names) { return devices.nodeNames(names); };
        model.nodeAddress = [](const std::string& name, std::string& ip, int32_t& type) {
            // Zeroed so that `ip` becomes an empty string if the call fails without writing an
            // address.
            char text[64] = {};
            const int32_t code = EasyGetIPAdr(name.c_str(), text, sizeof text, &type);
            ip = text;
            return code;
        };
        int32_t port = 0;
        // If the port cannot be read, the model keeps the port it was built with.
        if (EasyGetPortNo(&port, nullptr) == 0) model.port = static_cast<uint16_t>(port);
        ScreenCaptureForm form(model, parent);
        return form.DoModal();
    });
}

}  // namespace quillon_qt
