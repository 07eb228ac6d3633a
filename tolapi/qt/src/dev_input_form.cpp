// Builds the widgets of dialogs 9800 and 9801 and copies values between them and the model.
#include "tolapi_qt/dev_input_form.h"

#include "tolapi/dev_input_texts.h"

#include "platform/message_box.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tolapi::qt {
namespace {

// Builds the widgets once in the constructor, then moves values two ways: loadControls copies the
// model's control state into the widgets and saveControls copies the widgets' values back. The
// model decides what is visible, valid and accepted. Changes made while the dialog is shown run as
// save, model call, load, so that typed values reach the model before the widgets are overwritten.
// The constructor leaves the fields unfilled, so initDialog has to run before the form is shown.
// The size, format and polling widgets exist just for a CDevIWithKind, which m_kindModel tells.
QString text(platform::UINT id) {
    return QString::fromStdString(tolapiDialogTexts().text(id));
}

QString idName(int id) {
    return QString::number(id);
}

// The edit has no parent yet; the form becomes its owner when the layout holding it is installed
// there.
QLineEdit* lineEdit(int id) {
    auto* edit = new QLineEdit;
    edit->setObjectName(idName(id));
    return edit;
}

// A group of radio buttons with the given control ids; the button's id in the group is its index.
QGroupBox* radioGroup(platform::UINT title, const int* ids, int count, QButtonGroup* buttons) {
    auto* box = new QGroupBox(text(title));
    auto* layout = new QVBoxLayout(box);
    for (int i = 0; i < count; ++i) {
        auto* radio = new QRadioButton(text(static_cast<platform::UINT>(ids[i])));
        radio->setObjectName(idName(ids[i]));
        // The explicit id lets button(i) and checkedId() work directly with the model's sizeIndex
        // and formatIndex. Without it the group would hand out negative ids of its own.
        buttons->addButton(radio, i);
        layout->addWidget(radio);
    }
    return box;
}

}  // namespace

DevInputForm::DevInputForm(CDevInputDlg& model, QWidget* parent)
    : QDialog(parent), m_model(model), m_kindModel(dynamic_cast<CDevIWithKind*>(&model)) {
    setObjectName(idName(static_cast<int>(model.GetDialogId())));
    setWindowTitle(text(model.GetDialogId()));

    auto* fields = new QFormLayout;
    m_machine = lineEdit(IDC_DEVINPUT_MACHINE);
    // A label's text is looked up under its field's control id plus kDialogLabelOffset; the other
    // labelled fields below follow the same rule.
    m_machineLabel = new QLabel(text(IDC_DEVINPUT_MACHINE + kDialogLabelOffset));
    fields->addRow(m_machineLabel, m_machine);
    m_deviceNames = new QComboBox;
    m_deviceNames->setObjectName(idName(IDC_DEVINPUT_DEVNAME));
    m_deviceLabel = new QLabel(text(IDC_DEVINPUT_DEVNAME + kDialogLabelOffset));
    fields->addRow(m_deviceLabel, m_deviceNames);
    m_address = lineEdit(IDC_DEVINPUT_ADDRESS);
    m_addressLabel = new QLabel(text(IDC_DEVINPUT_ADDRESS + kDialogLabelOffset));
    fields->addRow(m_addressLabel, m_address);
    m_freeText = lineEdit(IDC_DEVINPUT_FREETEXT);
    m_freeText->setMinimumWidth(220);
    m_freeTextLabel = new QLabel(text(IDC_DEVINPUT_FREETEXT + kDialogLabelOffset));
    fields->addRow(m_freeTextLabel, m_freeText);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    if (m_kindModel != nullptr) {
        // A button group is not a widget, so no layout would own it; the form is its parent
        // instead.
        m_sizeButtons = new QButtonGroup(this);
        m_formatButtons = new QButtonGroup(this);
        auto* groups = new QHBoxLayout;
        groups->addWidget(radioGroup(kLabelSizeGroup, kSizeRadioIds, 6, m_sizeButtons));
        m_formatGroup = radioGroup(kLabelFormatGroup, kFormatRadioIds, 4, m_formatButtons);
        // Top alignment keeps the four-button group at its natural height beside the taller group
        // of six.
        groups->addWidget(m_formatGroup, 0, Qt::AlignTop);
        layout->addLayout(groups);
        auto* pollingRow = new QFormLayout;
        m_polling = lineEdit(IDC_DEVINPUT_POLLING);
        pollingRow->addRow(new QLabel(text(IDC_DEVINPUT_POLLING + kDialogLabelOffset)), m_polling);
        layout->addLayout(pollingRow);
        // idClicked comes from clicks and not from setChecked, so loadControls can check a button
        // without entering onKindClicked again.
        connect(m_sizeButtons, &QButtonGroup::idClicked, this, [this] { onKindClicked(); });
        connect(m_formatButtons, &QButtonGroup::idClicked, this, [this] { onKindClicked(); });
    }

    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(text(platform::IDOK), QDialogButtonBox::AcceptRole);
    ok->setObjectName(idName(platform::IDOK));
    ok->setDefault(true);
    QPushButton* cancel =
        buttons->addButton(text(platform::IDCANCEL), QDialogButtonBox::RejectRole);
    cancel->setObjectName(idName(platform::IDCANCEL));
    // OK goes through onOk rather than straight to accept(), so the model can refuse the values
    // and keep the dialog open.
    connect(ok, &QPushButton::clicked, this, [this] { onOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    layout->addWidget(buttons);
}

int DevInputForm::DoModal() {
    initDialog();
    // Escape and the window's close button also end exec() as rejected, and so return IDCANCEL.
    return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

void DevInputForm::initDialog() {
    m_model.OnInitDialog();
    loadControls();
}

void DevInputForm::loadControls() {
    const DevInputControls& c = m_model.Controls();
    m_machine->setText(QString::fromStdString(c.machineNumber));
    m_deviceNames->clear();
    for (int i = 0; i < c.deviceNames.GetCount(); ++i) {
        m_deviceNames->addItem(QString::fromStdString(c.deviceNames.GetLBText(i)));
    }
    // Set after the items are added, because Qt selects the first item put into an empty box. An
    // index of -1 clears that selection.
    m_deviceNames->setCurrentIndex(c.deviceNames.GetCurSel());
    m_address->setText(QString::fromStdString(c.address));
    m_freeText->setText(QString::fromStdString(c.freeText));
    m_machineLabel->setVisible(c.machineVisible);
    m_machine->setVisible(c.machineVisible);
    for (QWidget* w : {static_cast<QWidget*>(m_deviceLabel), static_cast<QWidget*>(m_deviceNames),
                       static_cast<QWidget*>(m_addressLabel), static_cast<QWidget*>(m_address)}) {
        w->setVisible(c.deviceVisible);
    }
    m_freeTextLabel->setVisible(c.freeTextVisible);
    m_freeText->setVisible(c.freeTextVisible);
    if (m_kindModel != nullptr) {
        // button() gives null for an index without a button, and then the earlier choice stays
        // checked.
        if (QAbstractButton* size = m_sizeButtons->button(c.sizeIndex)) size->setChecked(true);
        if (QAbstractButton* format = m_formatButtons->button(c.formatIndex))
            format->setChecked(true);
        m_formatGroup->setVisible(c.formatVisible);
        m_polling->setText(QString::fromStdString(c.pollingTime));
    }
    // Shown and hidden rows change the space needed, so the form is fitted again after each load.
    adjustSize();
}

void DevInputForm::saveControls() {
    DevInputControls& c = m_model.Controls();
    c.machineNumber = m_machine->text().toStdString();
    c.deviceNames.SetCurSel(m_deviceNames->currentIndex());
    c.address = m_address->text().toStdString();
    c.freeText = m_freeText->text().toStdString();
    if (m_kindModel != nullptr) {
        // checkedId() is -1 when nothing is checked; index 0 stands in, so the model does not
        // receive a negative index.
        c.sizeIndex = m_sizeButtons->checkedId() >= 0 ? m_sizeButtons->checkedId() : 0;
        c.formatIndex = m_formatButtons->checkedId() >= 0 ? m_formatButtons->checkedId() : 0;
        c.pollingTime = m_polling->text().toStdString();
    }
}

void DevInputForm::setDevType(bool freeText, platform::DWORD plcType, platform::WORD kind) {
    saveControls();
    m_model.SetDevType(freeText, plcType, kind);
    loadControls();
}

void DevInputForm::onOk() {
    saveControls();
    // A refusal is not followed by a load, so the user finds the typed text still in the fields.
    if (m_model.OnOK()) accept();
}

void DevInputForm::onKindClicked() {
    saveControls();
    // m_kindModel needs no null check here, since the buttons that lead to this call are connected
    // only when it is set.
    m_kindModel->OnKindClicked();
    loadControls();
}

}  // namespace tolapi::qt
