// The Polling Time and Input Data forms: widgets named by control id, texts from the monitor's
// string table, every decision in the models.
#include "dialog_forms.h"

#include "watchpane/watch_pane_texts.h"

#include "platform/message_box.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace watchpane {

namespace {

// Shows the two modal dialogs and leaves checks and decisions to their models. DoModal has the
// model prepare its values, loads them into the controls and runs the dialog; a click hands the
// texts back, and the model's answer decides whether the form ends. In the Input Data form these
// answers pass through finish, because clicks, Escape or the close box can arrive while OnOK is
// still inside a write. There m_ending separates an ending already decided from a new request to
// close.
QString text(platform::UINT dialog, platform::UINT control) {
    return QString::fromStdString(watchpaneText(controlTextId(dialog, control)));
}

QLineEdit* edit(int id) {
    // Made without a parent: the form's layout adopts it, so a caller must add it to one.
    auto* e = new QLineEdit;
    e->setObjectName(QString::number(id));
    return e;
}

QPushButton* button(platform::UINT dialog, int id) {
    auto* b = new QPushButton(text(dialog, static_cast<platform::UINT>(id)));
    b->setObjectName(QString::number(id));
    // Buttons in a QDialog are auto-default at first. With that off, Enter on a focused button
    // goes to the dialog's default button instead.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

PollingTimeForm::PollingTimeForm(CPollingTimeDlg& model, QWidget* parent)
    : QDialog(parent), m_model(model) {
    setObjectName(QString::number(IDD_POLLING_TIME));
    setWindowTitle(QString::fromStdString(watchpaneText(IDD_POLLING_TIME)));
    auto* fields = new QFormLayout;
    m_polling = edit(kIdPollingEdit);
    m_integer = edit(kIdIntegerPlacesEdit);
    m_decimal = edit(kIdDecimalPlacesEdit);
    fields->addRow(text(IDD_POLLING_TIME, kIdPollingEdit), m_polling);
    fields->addRow(text(IDD_POLLING_TIME, kIdIntegerPlacesEdit), m_integer);
    fields->addRow(text(IDD_POLLING_TIME, kIdDecimalPlacesEdit), m_decimal);
    auto* buttons = new QHBoxLayout;
    QPushButton* ok = button(IDD_POLLING_TIME, platform::IDOK);
    ok->setDefault(true);
    QPushButton* cancel = button(IDD_POLLING_TIME, platform::IDCANCEL);
    QPushButton* secondOk = button(IDD_POLLING_TIME, kIdSecondOk);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(secondOk);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { onOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    m_polling->setMinimumWidth(160);
}

int PollingTimeForm::DoModal() {
    // Must come first: it fills the control texts read below.
    m_model.OnInitDialog();
    m_polling->setText(QString::fromStdString(m_model.controls().pollingTime));
    m_integer->setText(QString::fromStdString(m_model.controls().integerPlaces));
    m_decimal->setText(QString::fromStdString(m_model.controls().decimalPlaces));
    return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

void PollingTimeForm::onOk() {
    // The braces follow the member order polling time, integer places, decimal places. If the
    // model refuses, the edit boxes keep what was typed for correction.
    m_model.controls() = {m_polling->text().toStdString(), m_integer->text().toStdString(),
                          m_decimal->text().toStdString()};
    if (m_model.OnOK()) accept();
}

InputDataForm::InputDataForm(CInputDataDlg& model, QWidget* parent, QPoint cellTopLeft)
    : QDialog(parent), m_model(model), m_cellTopLeft(cellTopLeft) {
    setObjectName(QString::number(IDD_INPUT_DATA));
    m_value = edit(kIdValueEdit);
    m_value->setMinimumWidth(200);
    QPushButton* one = button(IDD_INPUT_DATA, kIdOneButton);
    QPushButton* zero = button(IDD_INPUT_DATA, kIdZeroButton);
    QPushButton* ok = button(IDD_INPUT_DATA, platform::IDOK);
    ok->setDefault(true);
    // Turns back on for OK what button() switched off.
    ok->setAutoDefault(true);
    QPushButton* cancel = button(IDD_INPUT_DATA, platform::IDCANCEL);
    m_hold = new QCheckBox(text(IDD_INPUT_DATA, kIdAddressHold));
    m_hold->setObjectName(QString::number(kIdAddressHold));
    auto* top = new QHBoxLayout;
    top->addWidget(m_value, 1);
    top->addWidget(one);
    top->addWidget(zero);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_hold);
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->addLayout(top);
    layout->addLayout(bottom);
    connect(ok, &QPushButton::clicked, this, [this] {
        // Set before OnOK, which copies this position to the kept place when the write succeeds.
        m_model.SetWindowPlace(pos().x(), pos().y());
        // OnOK may return only after a long write, and other handlers of this form can run before
        // finish is reached.
        finish(m_model.OnOK(m_value->text().toStdString()));
    });
    connect(one, &QPushButton::clicked, this, [this] {
        m_model.SetWindowPlace(pos().x(), pos().y());
        finish(m_model.OnOne());
    });
    connect(zero, &QPushButton::clicked, this, [this] {
        m_model.SetWindowPlace(pos().x(), pos().y());
        finish(m_model.OnZero());
    });
    connect(cancel, &QPushButton::clicked, this, [this] { finish(m_model.OnCancel()); });
    // The signal also fires when DoModal changes the box, which hands the model its own value
    // back.
    connect(m_hold, &QCheckBox::toggled, this, [this](bool on) { m_model.OnAddressHold(on); });
}

int InputDataForm::DoModal() {
    // Prepares the value text and selection flag used below. m_ending is not cleared here, so each
    // run needs a new form.
    m_model.OnInitDialog();
    setWindowTitle(QString::fromStdString(m_model.Title()));
    m_hold->setChecked(m_model.AddressHold());
    m_value->setText(QString::fromStdString(m_model.ValueText()));
    // Selected after setText, which would drop an earlier selection.
    if (m_model.SelectValue()) m_value->selectAll();
    m_value->setFocus();
    // Settles the layout first, because place() needs the edit box's real position inside the
    // dialog.
    adjustSize();
    place();
    return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

void InputDataForm::place() {
    if (m_model.AtKeptPlace()) {
        move(m_model.KeptX(), m_model.KeptY());
        return;
    }
    // The edit box over the cell: the dialog's origin lies the edit's offset up and left of it.
    const QPoint editOffset = m_value->mapTo(this, QPoint(0, 0));
    // A cell at (300, 200) and an edit box at (4, 6) in the dialog move it to (296, 194).
    move(m_cellTopLeft - editOffset);
}

// End::Open falls through both branches and leaves the dialog running. m_ending is set before
// closing, since closing can itself raise a close event that must then be accepted.
void InputDataForm::finish(CInputDataDlg::End end) {
    if (end == CInputDataDlg::End::Ok) {
        m_ending = true;
        accept();
    } else if (end == CInputDataDlg::End::Cancel) {
        m_ending = true;
        // Calls the base version by name: the override below does nothing once m_ending is set.
        QDialog::reject();
    }
}

void InputDataForm::reject() {
    // Escape: a cancel, recorded while a write runs.
    if (!m_ending) finish(m_model.OnCancel());
}

void InputDataForm::closeEvent(QCloseEvent* event) {
    if (m_ending) {
        event->accept();
        return;
    }
    // Refused first, so the window stays while the model decides; if it answers Cancel, finish
    // ends the dialog with a rejected result.
    event->ignore();
    finish(m_model.OnCloseBox());
}

}  // namespace watchpane
