// The Qt form of the one-time read's progress dialog: a modeless window bound to its model.
#include "chartkit/dlg_one_time_read.h"

#include "chartkit/strings.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace chartkit {
namespace {

QString text(platform::UINT id) {
    return QString::fromStdString(chartkitStrings().text(id));
}

// Keeps no copy of the progress: Refresh pulls the position and both texts from the model, so a
// change in the model shows only after the next Refresh. The model is held by reference and must
// outlive the form.
class OneTimeReadForm : public IOneTimeReadView {
public:
    explicit OneTimeReadForm(CDlgOneTimeRead& model) : m_model(model) {
        m_dialog = new QDialog(nullptr);
        m_dialog->setObjectName(QString::number(kDlgOneTimeRead));
        m_dialog->setWindowTitle(text(kDlgOneTimeRead));
        m_dialog->setModal(false);
        auto* layout = new QVBoxLayout(m_dialog);
        layout->addWidget(new QLabel(text(kStrReading), m_dialog));
        m_bar = new QProgressBar(m_dialog);
        m_bar->setObjectName(QString::number(kCtlReadProgress));
        // One step per group. With a group count of 0 the range is 0 to 0, which Qt draws as a
        // busy bar without a position.
        m_bar->setRange(0, model.GetGroupCount());
        m_bar->setTextVisible(false);
        layout->addWidget(m_bar);
        m_device = new QLabel(m_dialog);
        m_device->setObjectName(QString::number(kCtlReadDevice));
        m_device->setMinimumWidth(300);
        layout->addWidget(m_device);
        m_error = new QLabel(m_dialog);
        m_error->setObjectName(QString::number(kCtlReadError));
        layout->addWidget(m_error);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        auto* cancel = new QPushButton(text(kStrCancelButton), m_dialog);
        cancel->setObjectName(QString::number(kCtlCancel));
        // The click goes only to the model; the window does not close itself here. The connection
        // ends with the button, which the dialog owns.
        QObject::connect(cancel, &QPushButton::clicked, [this] { m_model.OnCancel(); });
        buttons->addWidget(cancel);
        buttons->addStretch();
        layout->addLayout(buttons);
        Refresh();
        m_dialog->show();
    }

    // The dialog has no Qt parent, so it is deleted here. If Qt has already destroyed it, the
    // QPointer is null and the delete does nothing.
    ~OneTimeReadForm() override { delete m_dialog.data(); }

    void Refresh() override {
        // The bar and the labels are children of the dialog and die with it, so this one test also
        // guards their plain pointers.
        if (m_dialog.isNull()) return;
        m_bar->setValue(static_cast<int>(m_model.GetPos()));
        m_device->setText(QString::fromStdString(m_model.GetDeviceText()));
        m_error->setText(QString::fromStdString(m_model.GetErrorText()));
    }

private:
    CDlgOneTimeRead& m_model;
    QPointer<QDialog> m_dialog;
    QProgressBar* m_bar = nullptr;
    QLabel* m_device = nullptr;
    QLabel* m_error = nullptr;
};

}  // namespace

std::unique_ptr<IOneTimeReadView> MakeOneTimeReadForm(CDlgOneTimeRead& model) {
    // Widgets need a QApplication. Under a plain QCoreApplication, or with no application object,
    // the caller gets null and must do without a view.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
    return std::make_unique<OneTimeReadForm>(model);
}

}  // namespace chartkit
