// Builds the widgets of dialogs 2125, 2041, 4000 and 2042 and copies values to and from their models.
#include "quillon_qt/settings_forms.h"

#include "quillon_qt/editor_help.h"

#include "quillon/settings_dialog_strings.h"

#include "tolapi/access_level.h"

#include "platform/message_box.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <functional>

namespace quillon_qt {

using namespace quillon;

namespace {

QString text(uint32_t dialog, int control) {
    return QString::fromStdString(SettingsDialogText(dialog, control));
}

QString qs(const std::string& value) {
    return QString::fromStdString(value);
}

std::string ss(const QString& value) {
    return value.toStdString();
}

// The object name is the decimal control id, which is what focusControl() searches for. A
// maxLength of 0 keeps Qt's own default limit.
QLineEdit* lineEdit(int id, int maxLength = 0) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::number(id));
    if (maxLength > 0) edit->setMaxLength(maxLength);
    return edit;
}

// Without an id the label shows the shared milliseconds text and gets no object name, as several
// such labels can sit in one dialog. With an id it shows that control's own text and can be found
// by number.
QLabel* unitLabel(uint32_t dialog, int id = 0) {
    auto* label = new QLabel(text(dialog, id != 0 ? id : kSettingsTextMs));
    if (id != 0) label->setObjectName(QString::number(id));
    return label;
}

// OK and Cancel (Cancel rejects), with Help when the dialog has a topic; vertical beside the
// fields or horizontal under them.
QDialogButtonBox* okCancel(QDialog* dialog, uint32_t dialogId, bool help, Qt::Orientation orientation) {
    // Only Cancel is connected here. Each form connects OK itself, because the model gets its say
    // before the dialog closes; the accept role alone closes nothing while the box's accepted
    // signal is unconnected.
    auto* buttons = new QDialogButtonBox(orientation);
    QPushButton* ok = buttons->addButton(text(dialogId, kSettingsTextOk), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QString::number(platform::IDOK));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(text(dialogId, kSettingsTextCancel), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QString::number(platform::IDCANCEL));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    if (help) addHelpButton(buttons, dialogId);
    return buttons;
}

// Finds the button by the name okCancel() gave it, so it suits only boxes made there; for others
// without such a button it returns null.
QPushButton* okButton(QDialogButtonBox* buttons) {
    return buttons->findChild<QPushButton*>(QString::number(platform::IDOK));
}

// The control a refused OK names gets the focus, its text selected.
void focusControl(QDialog* dialog, int control) {
    // A number that matches no widget does nothing, which lets a model refuse without naming a
    // control. A widget that is not a line edit gets the focus alone.
    if (auto* widget = dialog->findChild<QWidget*>(QString::number(control))) {
        widget->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
    }
}

// OK through the model: accepted when it passes; else `refresh` shows what the model changed and
// the control the model names gets the focus.
template <typename Model>
void acceptThroughModel(QDialog* dialog, Model& model, const std::function<void()>& refresh = {}) {
    // Cleared first, so that a control named by an earlier refusal does not get the focus again
    // when this one names none.
    model.focusControl = 0;
    if (model.OnOK()) {
        dialog->accept();
        return;
    }
    // The refresh has to come before the focus: setText() drops a selection, so the text selected
    // by focusControl() would lose its highlight the other way round.
    if (refresh) refresh();
    focusControl(dialog, model.focusControl);
}

// "Text|pattern|Text|pattern||" as a Qt filter list.
QString qtFilter(const std::string& filter) {
    // "Projects|*.npj;*.bak|All|*.*||" splits into four parts, the empty ones at the end being
    // skipped, and becomes "Projects (*.npj *.bak);;All (*.*)". Semicolons turn into blanks
    // because Qt separates patterns that way. A last text without a pattern is left out.
    const QStringList parts = qs(filter).split('|', Qt::SkipEmptyParts);
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) filters << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    return filters.join(";;");
}

// A settings dialog opened from within another modal dialog must have that one as parent, to stay
// in front of it. The choice is therefore made when the dialog opens, not when the presenters are
// installed.
QWidget* frontWindow(QWidget* parent) {
    QWidget* modal = QApplication::activeModalWidget();
    return modal != nullptr ? modal : parent;
}

}  // namespace

// ---- TallyScope Option --------------------------------------------------------------------------

OptionForm::OptionForm(COptionDlg& model, QWidget* parent) : QDialog(parent), m_model(model) {
    setObjectName(QString::number(IDD_TALLYSCOPE_OPTION));
    setWindowTitle(text(IDD_TALLYSCOPE_OPTION, kSettingsCaption));
    auto* picture = new QLabel;
    picture->setObjectName(QString::number(IDB_OPTION_PICTURE));
    picture->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(48, 48));
    m_menu = new QCheckBox(text(IDD_TALLYSCOPE_OPTION, IDC_OPTION_DISPLAY_MENU));
    m_menu->setObjectName(QString::number(IDC_OPTION_DISPLAY_MENU));
    // The model keeps these flags as integers: any nonzero value shows as checked, and OK writes
    // back exactly 1 or 0.
    m_menu->setChecked(m_model.m_bSettingMenu != 0);
    m_button = new QCheckBox(text(IDD_TALLYSCOPE_OPTION, IDC_OPTION_DISPLAY_BUTTON));
    m_button->setObjectName(QString::number(IDC_OPTION_DISPLAY_BUTTON));
    m_button->setChecked(m_model.m_bHeapButton != 0);
    auto* checks = new QVBoxLayout;
    checks->addWidget(m_menu);
    checks->addWidget(m_button);
    checks->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(checks, 1);
    QDialogButtonBox* buttons = okCancel(this, IDD_TALLYSCOPE_OPTION, false, Qt::Horizontal);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // The model's flags are written only here, so Cancel leaves them as they were. This OK has
    // nothing to refuse: the dialog closes whatever OnOK() does with the values.
    connect(okButton(buttons), &QPushButton::clicked, this, [this] {
        m_model.m_bSettingMenu = m_menu->isChecked() ? 1 : 0;
        m_model.m_bHeapButton = m_button->isChecked() ? 1 : 0;
        m_model.OnOK();
        accept();
    });
}

// ---- Advanced Configuration ---------------------------------------------------------------------

AdvancedForm::AdvancedForm(CAdvancedDlg& model, QWidget* parent) : QDialog(parent), m_model(model) {
    setObjectName(QString::number(IDD_ADVANCED_CONFIG));
    setWindowTitle(text(IDD_ADVANCED_CONFIG, kSettingsCaption));
    auto* grid = new QGridLayout;
    // Row i, m_edits[i], the model's texts[i] and AdvancedFields()[i] all describe the same field.
    // loadControls() and saveControls() walk the whole of m_edits, so this loop must fill every
    // slot, and a new field needs its place in all of them.
    for (int i = 0; i < kAdvancedFieldCount; ++i) {
        const int id = AdvancedFields()[static_cast<size_t>(i)].control;
        m_edits[static_cast<size_t>(i)] = lineEdit(id, 10);
        m_edits[static_cast<size_t>(i)]->setAlignment(Qt::AlignRight);
        m_edits[static_cast<size_t>(i)]->setMinimumWidth(110);
        grid->addWidget(new QLabel(text(IDD_ADVANCED_CONFIG, id)), i, 0);
        grid->addWidget(m_edits[static_cast<size_t>(i)], i, 1);
        grid->addWidget(unitLabel(IDD_ADVANCED_CONFIG), i, 2);
    }
    // Help is refused here because it is added by hand below; passing true as well would give the
    // dialog two Help buttons.
    QDialogButtonBox* buttons = okCancel(this, IDD_ADVANCED_CONFIG, false, Qt::Vertical);
    QPushButton* defaults = buttons->addButton(text(IDD_ADVANCED_CONFIG, IDC_USE_DEFAULTS), QDialogButtonBox::ResetRole);
    defaults->setObjectName(QString::number(IDC_USE_DEFAULTS));
    addHelpButton(buttons, IDD_ADVANCED_CONFIG);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(12);
    layout->addWidget(buttons, 0, Qt::AlignTop);
    connect(okButton(buttons), &QPushButton::clicked, this, [this] { onOk(); });
    // The edits are deliberately not saved first: loadControls() replaces everything typed with
    // the texts the model holds after OnUseDefaults().
    connect(defaults, &QPushButton::clicked, this, [this] {
        m_model.OnUseDefaults();
        loadControls();
    });
    // Comes last, as it writes to the edits created above.
    loadControls();
}

void AdvancedForm::loadControls() {
    for (size_t i = 0; i < m_edits.size(); ++i) m_edits[i]->setText(qs(m_model.texts[i]));
}

// The numbers travel as plain text in both directions. Nothing is converted or checked in the
// form; that is left to the model when OK is pressed.
void AdvancedForm::saveControls() {
    for (size_t i = 0; i < m_edits.size(); ++i) m_model.texts[i] = ss(m_edits[i]->text());
}

// No refresh is passed, so after a refusal the edits still show what the user typed, and the field
// the model names is selected for correction.
void AdvancedForm::onOk() {
    saveControls();
    acceptThroughModel(this, m_model);
}

// ---- Password -----------------------------------------------------------------------------------

PasswordForm::PasswordForm(CPasswordDlg& model, QWidget* parent) : QDialog(parent), m_model(model) {
    setObjectName(QString::number(IDD_PASSWORD));
    setWindowTitle(text(IDD_PASSWORD, kSettingsCaption));
    auto* levels = new QGridLayout;
    for (size_t i = 0; i < PasswordLevels().size(); ++i) {
        const PasswordLevel& level = PasswordLevels()[i];
        auto* group = new QGroupBox(text(IDD_PASSWORD, level.group));
        group->setObjectName(QString::number(level.group));
        auto* rows = new QFormLayout(group);
        // Both edits share one length limit, so a code that fits the first can be repeated in full
        // in the second.
        m_codes[i] = lineEdit(level.password, static_cast<int>(tolapi::kAccessCodeMaxChars));
        m_confirms[i] = lineEdit(level.confirm, static_cast<int>(tolapi::kAccessCodeMaxChars));
        for (QLineEdit* edit : {m_codes[i], m_confirms[i]}) {
            edit->setEchoMode(QLineEdit::Password);
            edit->setMinimumWidth(130);
        }
        rows->addRow(text(IDD_PASSWORD, kSettingsTextPassword), m_codes[i]);
        rows->addRow(text(IDD_PASSWORD, kSettingsTextConfirm), m_confirms[i]);
        m_groups[i] = group;
        // Two groups to a line: i = 0 and 1 go to row 0, columns 0 and 1, and i = 2 and 3 to row
        // 1.
        levels->addWidget(group, static_cast<int>(i / 2), static_cast<int>(i % 2));
    }
    auto* modeBox = new QGroupBox(text(IDD_PASSWORD, kSettingsTextLogonMode));
    auto* modeRow = new QHBoxLayout(modeBox);
    m_mode = new QButtonGroup(this);
    // The group ids are the mode values themselves, so idClicked and checkedId() deliver 0 for
    // disabled and 1 for enabled without a translation.
    for (auto [id, value] : {std::pair{IDC_LOGON_DISABLE, 0}, std::pair{IDC_LOGON_ENABLE, 1}}) {
        auto* radio = new QRadioButton(text(IDD_PASSWORD, id));
        radio->setObjectName(QString::number(id));
        m_mode->addButton(radio, value);
        modeRow->addWidget(radio);
    }
    modeRow->addStretch();
    QDialogButtonBox* buttons = okCancel(this, IDD_PASSWORD, true, Qt::Vertical);
    auto* left = new QVBoxLayout;
    left->addWidget(modeBox);
    left->addLayout(levels);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addSpacing(12);
    layout->addWidget(buttons, 0, Qt::AlignTop);
    connect(okButton(buttons), &QPushButton::clicked, this, [this] { onOk(); });
    // idClicked comes from user clicks and not from setChecked(), so loadControls() can set a
    // radio without calling OnMode(). The model must learn the mode before enableEdits(), which
    // asks it for the new state.
    connect(m_mode, &QButtonGroup::idClicked, this, [this](int id) {
        m_model.OnMode(id);
        enableEdits();
    });
    loadControls();
}

void PasswordForm::loadControls() {
    for (size_t i = 0; i < m_codes.size(); ++i) {
        m_codes[i]->setText(qs(m_model.codes[i]));
        m_confirms[i]->setText(qs(m_model.confirms[i]));
    }
    // Any nonzero mode selects the enable radio, as the group has buttons for 0 and 1 only.
    if (QAbstractButton* radio = m_mode->button(m_model.mode != 0 ? 1 : 0)) radio->setChecked(true);
    enableEdits();
}

void PasswordForm::saveControls() {
    for (size_t i = 0; i < m_codes.size(); ++i) {
        m_model.codes[i] = ss(m_codes[i]->text());
        m_model.confirms[i] = ss(m_confirms[i]->text());
    }
    // checkedId() is -1 when no radio is checked, which is stored as 0, the disabled mode.
    m_model.mode = m_mode->checkedId() == 1 ? 1 : 0;
}

// Follows the model's answer and not the radios, so the model's mode has to be current before this
// is called. Disabled edits keep their texts, and saveControls() still copies them.
void PasswordForm::enableEdits() {
    // The group boxes take their labels and edits with them.
    for (QGroupBox* group : m_groups) group->setEnabled(m_model.EditsEnabled());
}

// The save must come first, because the model checks its own strings and a refusal loads them back
// into the edits.
void PasswordForm::onOk() {
    saveControls();
    acceptThroughModel(this, m_model, [this] { loadControls(); });  // a mismatch emptied a confirm edit
}

// ---- System Configuration -----------------------------------------------------------------------

SystemForm::SystemForm(CSystemDlg& model, QWidget* parent) : QDialog(parent), m_model(model) {
    constexpr uint32_t D = IDD_SYSTEM_CONFIG;
    setObjectName(QString::number(D));
    setWindowTitle(text(D, kSettingsCaption));

    auto* fields = new QGridLayout;
    m_corvaneDir = lineEdit(IDC_SYSTEM_CORVANE_DIR);
    m_draftwellDir = lineEdit(IDC_SYSTEM_DRAFTWELL_DIR);
    m_ddePolling = lineEdit(IDC_SYSTEM_DDE_POLLING, 10);
    m_statusPolling = lineEdit(IDC_SYSTEM_STATUS_POLLING, 10);
    m_corvaneDir->setMinimumWidth(300);
    int row = 0;
    // The two folders take rows 0 and 1 and the two polling times rows 2 and 3. A folder edit
    // spans columns 1 to 3, while a polling row puts its edit in column 1 and the unit in column
    // 2.
    for (auto [id, edit] : {std::pair{IDC_SYSTEM_CORVANE_DIR, m_corvaneDir}, std::pair{IDC_SYSTEM_DRAFTWELL_DIR, m_draftwellDir}}) {
        fields->addWidget(new QLabel(text(D, id)), row, 0);
        fields->addWidget(edit, row++, 1, 1, 3);
    }
    for (auto [id, edit] : {std::pair{IDC_SYSTEM_DDE_POLLING, m_ddePolling}, std::pair{IDC_SYSTEM_STATUS_POLLING, m_statusPolling}}) {
        edit->setAlignment(Qt::AlignRight);
        edit->setMaximumWidth(110);
        fields->addWidget(new QLabel(text(D, id)), row, 0);
        fields->addWidget(edit, row, 1);
        // The row advances in the last call for the line, so that label, edit and unit share one
        // row.
        fields->addWidget(unitLabel(D), row++, 2);
    }
    // The empty third column takes the spare width, so the polling units stay next to their edits
    // when the dialog grows.
    fields->setColumnStretch(3, 1);

    auto* autoLoadBox = new QGroupBox(text(D, kSettingsTextAutoLoadGroup));
    auto* autoLoadRows = new QGridLayout(autoLoadBox);
    m_autoLoad = new QCheckBox(text(D, IDC_SYSTEM_AUTO_LOAD));
    m_autoLoad->setObjectName(QString::number(IDC_SYSTEM_AUTO_LOAD));
    m_projectLabel = new QLabel(text(D, IDC_SYSTEM_PROJECT_LABEL));
    m_projectLabel->setObjectName(QString::number(IDC_SYSTEM_PROJECT_LABEL));
    m_projectName = lineEdit(IDC_SYSTEM_PROJECT_NAME);
    m_browse = new QPushButton(text(D, IDC_SYSTEM_BROWSE));
    m_browse->setObjectName(QString::number(IDC_SYSTEM_BROWSE));
    autoLoadRows->addWidget(m_autoLoad, 0, 0, 1, 2);
    autoLoadRows->addWidget(m_projectLabel, 1, 0, 1, 2);
    autoLoadRows->addWidget(m_projectName, 2, 0);
    autoLoadRows->addWidget(m_browse, 2, 1);

    auto* popupBox = new QGroupBox(text(D, kSettingsTextPopupGroup));
    auto* popupRows = new QGridLayout(popupBox);
    m_displayMessage = new QCheckBox(text(D, IDC_SYSTEM_DISPLAY_MESSAGE));
    m_displayMessage->setObjectName(QString::number(IDC_SYSTEM_DISPLAY_MESSAGE));
    // unitLabel() is used here for a label in front of the edit: given an id, it takes that
    // control's text and name instead of the milliseconds text.
    m_periodLabel = unitLabel(D, IDC_SYSTEM_PERIOD_LABEL);
    m_popupInterval = lineEdit(IDC_SYSTEM_POPUP_INTERVAL, 10);
    m_popupInterval->setAlignment(Qt::AlignRight);
    m_popupInterval->setMaximumWidth(110);
    m_periodUnit = unitLabel(D, IDC_SYSTEM_PERIOD_UNIT);
    popupRows->addWidget(m_displayMessage, 0, 0, 1, 3);
    popupRows->addWidget(m_periodLabel, 1, 0);
    popupRows->addWidget(m_popupInterval, 1, 1);
    popupRows->addWidget(m_periodUnit, 1, 2);
    popupRows->setColumnStretch(3, 1);

    auto* logonBox = new QGroupBox(text(D, kSettingsTextAutoLogonGroup));
    auto* logonRows = new QGridLayout(logonBox);
    m_autoLogon = new QCheckBox(text(D, IDC_SYSTEM_AUTO_LOGON));
    m_autoLogon->setObjectName(QString::number(IDC_SYSTEM_AUTO_LOGON));
    logonRows->addWidget(m_autoLogon, 0, 0, 1, 2);
    m_levels = new QButtonGroup(this);
    // These group ids are control ids, unlike the mode values in the password dialog.
    // SystemRadioOfLevel() and SystemLevelOfRadio() translate between them and the model's level,
    // so a new radio has to be known there too.
    const int radios[] = {IDC_SYSTEM_LEVEL_ADMINISTRATOR, IDC_SYSTEM_LEVEL_READ_WRITE, IDC_SYSTEM_LEVEL_READ_ONLY,
                          IDC_SYSTEM_LEVEL_DISCONNECT};
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(text(D, radios[i]));
        radio->setObjectName(QString::number(radios[i]));
        m_levels->addButton(radio, radios[i]);
        // Row 0 holds the check box, so the radios start at row 1: i = 0 and 1 fill row 1, i = 2
        // and 3 fill row 2.
        logonRows->addWidget(radio, 1 + i / 2, i % 2);
    }

    QDialogButtonBox* buttons = okCancel(this, D, true, Qt::Vertical);
    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addWidget(autoLoadBox);
    left->addWidget(popupBox);
    left->addWidget(logonBox);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addSpacing(12);
    layout->addWidget(buttons, 0, Qt::AlignTop);

    connect(okButton(buttons), &QPushButton::clicked, this, [this] { onOk(); });
    // Uses clicked, not toggled: setChecked() in loadControls() would emit toggled, and
    // saveControls() would then copy half-loaded widgets over the model. The save precedes
    // enableControls() because the model decides from its own flags what is enabled.
    for (QCheckBox* box : {m_autoLoad, m_displayMessage, m_autoLogon})
        connect(box, &QCheckBox::clicked, this, [this] {
            saveControls();
            enableControls();
        });
    // The whole dialog is saved before the model browses, because loadControls() afterwards
    // rewrites all the fields. Without it, edits not yet in the model would be lost, even when the
    // user cancels the file dialog.
    connect(m_browse, &QPushButton::clicked, this, [this] {
        saveControls();
        m_model.OnBrowse();
        loadControls();
    });
    loadControls();
}

void SystemForm::loadControls() {
    m_corvaneDir->setText(qs(m_model.corvaneDir));
    m_draftwellDir->setText(qs(m_model.draftwellDir));
    m_ddePolling->setText(qs(m_model.ddePolling));
    m_statusPolling->setText(qs(m_model.statusPolling));
    m_autoLoad->setChecked(m_model.autoLoad);
    m_projectName->setText(qs(m_model.projectName));
    m_displayMessage->setChecked(m_model.displayMessage);
    m_popupInterval->setText(qs(m_model.popupInterval));
    m_autoLogon->setChecked(m_model.autoLogon);
    // A level without a radio of its own gives a null button, and the present selection is left
    // alone.
    if (QAbstractButton* radio = m_levels->button(SystemRadioOfLevel(m_model.logonLevel))) radio->setChecked(true);
    enableControls();
}

void SystemForm::saveControls() {
    m_model.corvaneDir = ss(m_corvaneDir->text());
    m_model.draftwellDir = ss(m_draftwellDir->text());
    m_model.ddePolling = ss(m_ddePolling->text());
    m_model.statusPolling = ss(m_statusPolling->text());
    m_model.autoLoad = m_autoLoad->isChecked();
    m_model.projectName = ss(m_projectName->text());
    m_model.displayMessage = m_displayMessage->isChecked();
    m_model.popupInterval = ss(m_popupInterval->text());
    m_model.autoLogon = m_autoLogon->isChecked();
    // With no radio checked this passes -1 on, so SystemLevelOfRadio() has to cope with a number
    // that is no control id.
    m_model.logonLevel = SystemLevelOfRadio(m_levels->checkedId());
}

// Each check box governs one set of widgets through a question to the model, so the model must
// hold the current check states. Disabling hides no value: the texts stay and are still saved.
void SystemForm::enableControls() {
    for (QWidget* widget : std::initializer_list<QWidget*>{m_projectName, m_browse, m_projectLabel})
        widget->setEnabled(m_model.AutoLoadControlsEnabled());
    for (QWidget* widget : std::initializer_list<QWidget*>{m_popupInterval, m_periodLabel, m_periodUnit})
        widget->setEnabled(m_model.PopupControlsEnabled());
    for (QAbstractButton* radio : m_levels->buttons()) radio->setEnabled(m_model.LevelRadiosEnabled());
}

// As in the advanced dialog, a refusal reloads nothing: the typed values stay, and the control the
// model names gets the focus.
void SystemForm::onOk() {
    saveControls();
    acceptThroughModel(this, m_model);
}

// ---- Presenters ---------------------------------------------------------------------------------

void installSettingsForms(QWidget* parent) {
    // The four presenters share one pattern: the form lives on the stack for a single modal run
    // and edits the caller's model in place, and the exec() result is turned into IDOK or
    // IDCANCEL. They keep the bare parent pointer, which must stay valid as long as they can be
    // called.
    SetOptionDialogPresenter([parent](COptionDlg& model) {
        OptionForm form(model, frontWindow(parent));
        return form.exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
    });
    SetAdvancedDialogPresenter([parent](CAdvancedDlg& model) {
        AdvancedForm form(model, frontWindow(parent));
        return form.exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
    });
    SetPasswordDialogPresenter([parent](CPasswordDlg& model) {
        PasswordForm form(model, frontWindow(parent));
        return form.exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
    });
    SetSystemDialogPresenter([parent](CSystemDlg& model) {
        SystemForm form(model, frontWindow(parent));
        // Set for each run because it refers to the local form, which serves as the file dialog's
        // parent. It is valid only while this presenter runs, so the model may call it during the
        // modal loop but not afterwards.
        model.chooseProjectFile = [&form](const std::string& filter, const std::string& extension,
                                          const std::string& current) -> std::optional<std::string> {
            QFileDialog dialog(&form);
            dialog.setFileMode(QFileDialog::ExistingFile);  // the path must exist
            dialog.setNameFilter(qtFilter(filter));
            // Added to a name typed without an extension: with "npj", "plant" becomes "plant.npj".
            dialog.setDefaultSuffix(qs(extension));
            if (!current.empty()) dialog.selectFile(qs(current));
            // An empty optional reports a cancelled choice, so the model can tell it from a chosen
            // path.
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
            return ss(dialog.selectedFiles().front());
        };
        return form.exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
    });
}

}  // namespace quillon_qt
