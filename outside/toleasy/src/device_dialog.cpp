// DevNameInputDlg: TolApi's device address dialog for a node of the server's tables, shown modally
// through its Qt form when the process has a widget application; the chosen device (and kind).
#include "toleasy/toleasy.h"

#include "easy_client.h"
#include "text_out.h"

#include "tolapi_qt/dev_input_form.h"

#include "tolapi/dev_input_model.h"

#include "platform/message_box.h"

#include <QApplication>

#include <memory>

namespace {

constexpr int32_t kCancelled = 1;
constexpr int32_t kNoDisplay = 9332;  // no widget application to show the dialog in

}  // namespace

extern "C" {

int32_t DevNameInputDlg(const char* node, const char* device, char* name, uint32_t size,
                        uint16_t kind, uint16_t* kindOut, int32_t offerKind, int32_t /*reserved*/) {
    if (name == nullptr || size == 0) return kTolEasyIllegalParameter;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return kNoDisplay;
    return toleasy::withPitcher(0, [&](toleasy::EasyPitcher& pitcher) {
        platform::DWORD type = 0;
        {
            std::lock_guard lock(toleasy::stateMutex());
            int code = 0;
            toleasy::EasyClient* c = toleasy::client(code);
            if (c == nullptr) return code;
            if (node == nullptr || c->GetIPAdr(node, nullptr, &type) != 0)
                return static_cast<int>(kTolEasyNodeNotRegistered);
        }
        std::unique_ptr<tolapi::CDevInputDlg> model;
        if (offerKind == 1)
            model = std::make_unique<tolapi::CDevIWithKind>();
        else
            model = std::make_unique<tolapi::CDevInputDlg>();
        model->InitDevInputDlg(&pitcher, device != nullptr ? device : "", false, type, kind);
        tolapi::qt::DevInputForm form(*model, QApplication::activeWindow());
        if (form.DoModal() != platform::IDOK) return kCancelled;
        if (offerKind == 1 && kindOut != nullptr) *kindOut = model->GetDataKind();
        return static_cast<int>(toleasy::copyText(model->GetDevice(), name, size));
    });
}

}  // extern "C"
