// The property dialog's widgets.
#include "rangeselect_qt/property_dialog_form.h"

#include "rangeselect/texts.h"

#include "platform/message_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace outside::rangeselect::qt {
namespace {

// Builds the dialog's widgets from the model's field lists and moves their values back when the
// user confirms. The constructor fills one widget per listed property and records it in m_fields
// under the property name; saveControls later walks that map and picks the model setter by widget
// type. OK saves first, then asks the model to validate, and closes only if nothing is wrong. The
// installed presenter runs the form modally and reports whether it was accepted, leaving the
// caller to apply the model.
QString text(uint32_t id) { return QString::fromStdString(rangeSelectText(id)); }

// Returns a pointer to the function that names a property's choices. Names not tested here fall
// through to the write pattern texts, so a new Choice field needs its own branch.
std::string (*choiceText(const std::string& property))(int32_t) {
    if (property == "DeviceType") return &deviceTypeText;
    if (property == "WriteDataType") return &writeDataTypeText;
    if (property == "WriteMethod") return &writeMethodText;
    return &writePatternText;
}

}  // namespace

PropertyDialogForm::PropertyDialogForm(PropertyDialogModel& model, QWidget* parent)
    : QDialog(parent), m_model(model) {
    setWindowTitle(text(kTextDialogTitle));
    auto* layout = new QVBoxLayout(this);
    auto* columns = new QGridLayout;
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    columns->addLayout(left, 0, 0);
    columns->addLayout(right, 0, 1);
    columns->setHorizontalSpacing(24);
    layout->addLayout(columns);

    for (const auto& [name, label] : PropertyDialogModel::textFields()) {
        auto* edit = new QLineEdit(QString::fromStdString(model.text(name)), this);
        edit->setObjectName(name);
        edit->setMinimumWidth(200);
        left->addRow(text(label), edit);
        // The map only refers to the widgets; their Qt parent deletes them.
        m_fields[name] = edit;
    }
    auto* checks = new QGroupBox(this);
    auto* checkLayout = new QVBoxLayout(checks);
    for (const IntegerField& field : PropertyDialogModel::integerFields()) {
        const int32_t value = model.integer(field.property);
        QWidget* widget = nullptr;
        switch (field.style) {
        case FieldStyle::Choice: {
            auto* combo = new QComboBox(this);
            // The value is stored as item data because index and value can differ: DeviceType
            // starts at 1, so index 0 holds 1.
            for (int32_t kind = field.minimum; kind <= field.maximum; ++kind)
                combo->addItem(QString::fromStdString(choiceText(field.property)(kind)), kind);
            // A value outside the choices gives index -1, which leaves the combo box without a
            // selection.
            combo->setCurrentIndex(combo->findData(value));
            widget = combo;
            left->addRow(text(field.label), combo);
            break;
        }
        case FieldStyle::Number: {
            auto* spin = new QSpinBox(this);
            // QSpinBox forces its value into its range, so the range is widened to show a stored
            // value outside it: a DeviceNumber of 2000 gives 1 to 2000 instead of 1 to 1020.
            spin->setRange(std::min(field.minimum, value), std::max(field.maximum, value));
            spin->setValue(value);
            widget = spin;
            right->addRow(text(field.label), spin);
            break;
        }
        case FieldStyle::Check: {
            auto* check = new QCheckBox(text(field.label), checks);
            check->setChecked(value != 0);
            widget = check;
            checkLayout->addWidget(check);
            break;
        }
        }
        widget->setObjectName(field.property);
        m_fields[field.property] = widget;
    }
    // Added after the loop so that the check boxes stand below the number fields.
    right->addRow(checks);

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(text(kTextOk), QDialogButtonBox::AcceptRole);
    auto* cancel = buttons->addButton(text(kTextCancel), QDialogButtonBox::RejectRole);
    ok->setObjectName("OK");
    cancel->setObjectName("Cancel");
    ok->setDefault(true);
    layout->addWidget(buttons);
    // OK goes through onOk rather than straight to accept, so that a refused value can keep the
    // dialog open.
    connect(ok, &QPushButton::clicked, this, [this] { onOk(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void PropertyDialogForm::saveControls() {
    for (const auto& [name, widget] : m_fields) {
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            m_model.setText(name, edit->text().toStdString());
        else if (auto* combo = qobject_cast<QComboBox*>(widget))
            m_model.setInteger(name, combo->currentData().toInt());
        else if (auto* spin = qobject_cast<QSpinBox*>(widget))
            m_model.setInteger(name, spin->value());
        else if (auto* check = qobject_cast<QCheckBox*>(widget))
            m_model.setInteger(name, check->isChecked() ? 1 : 0);
    }
}

void PropertyDialogForm::onOk() {
    saveControls();
    if (const uint32_t problem = m_model.validate()) {
        platform::MessageBox(0, rangeSelectText(problem), rangeSelectText(kTextDialogTitle),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
        // validate looks at the group name alone, so the focus goes there for either message.
        if (QWidget* group = m_fields.at("GroupName")) group->setFocus();
        return;
    }
    accept();
}

PropertyDialogPresenter installQtPropertyDialog() {
    return setPropertyDialogPresenter([](PropertyDialogModel& model) {
        PropertyDialogForm form(model);
        return form.exec() == QDialog::Accepted;
    });
}

}  // namespace outside::rangeselect::qt
