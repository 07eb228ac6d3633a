// Builds the widgets of dialogs 2007 and 2006 and copies values between them and their models.
#include "quillon_qt/node_forms.h"

#include "quillon_qt/editor_help.h"

#include "quillon/strings.h"

#include "platform/message_box.h"
#include "platform/string_table.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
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

#include <iterator>

namespace quillon_qt {

using namespace quillon;

namespace {

// Keys of texts that belong to no control id of their own.
constexpr int kTextNetworkTitle = 2006;
// These keys share one lookup table with the control ids and with IDOK and IDCANCEL, so a new key
// must differ from every id already used in kFormTexts.
constexpr int kTextPcHint = 2032;
constexpr int kTextSeparateLabel = 3096;
constexpr int kTextStringLabel = 3097;
constexpr int kTextPasswordGroup = 3079;
constexpr int kTextAccessGroup = 3101;
constexpr int kTextPrevious = 2097;
constexpr int kTextNext = 2098;

// Each row holds a key, the English text and the Japanese text. A control whose label needs no key
// of its own is listed under its control id, so one constant both names the widget and finds its
// label.
constexpr platform::StringEntry kFormTexts[] = {
    {platform::IDOK, "OK", "OK"},
    {platform::IDCANCEL, "Cancel", "キャンセル"},
    {kIdcNodeName, "Node Name", "ノード名"},
    {kIdcPlcType, "PLC Type", "PLC タイプ"},
    {kIdcProjectFile, "Project File\n(Draftwell)", "プロジェクトファイル\n(Draftwell)"},
    {kIdcBrowse, "Browse...", "参照..."},
    {kIdcIpAddress, "IP Address", "IP アドレス"},
    {kIdcSubnetMask, "Subnet Mask", "サブネットマスク"},
    {kIdcGateway, "Gateway", "ゲートウェイ"},
    {kTextSeparateLabel, "Continuous rate", "連続レート"},
    {kTextStringLabel, "String data mode", "文字列データモード"},
    {kIdcS100Date, "Date of S100 file", "S100 ファイルの日付"},
    {kTextPcHint,
     "For a PC node, select the Windows PC type\nand enter the PC's own IP address.\n"
     "Subnet mask and gateway are then not used.",
     "PC ノードでは Windows PC のタイプを選び、\nPC 自身の IP アドレスを入力してください。\n"
     "このときサブネットマスクとゲートウェイは使われません。"},
    {kTextPrevious, "Previous", "前へ"},
    {kTextNext, "Next", "次へ"},
    {kTextNetworkTitle, "Network Configuration", "ネットワーク設定"},
    {kIdcPortNo, "Port No.", "ポート番号"},
    {kIdcProjectId, "Project ID", "プロジェクト ID"},
    {kTextPasswordGroup, "Network Remote Password", "ネットワークリモートパスワード"},
    {kIdcPassword, "Password", "パスワード"},
    {kIdcConfirm, "Confirm", "確認"},
    {kTextAccessGroup, "Using 32 bit access with a 16 bit device", "16 ビットデバイスへの 32 ビットアクセス"},
    {kIdcRadioFixed, "Low/High order is fixed", "下位/上位の順序を固定"},
    {kIdcRadioAutomatic, "Automatic device detection", "デバイスを自動検出"},
    {kIdcAdvanced, "Advanced ...", "詳細設定..."},
    {kIdcEthernetCard, "Ethernet Card", "イーサネットカード"},
};
constexpr platform::StringTable kFormTable(kFormTexts, std::size(kFormTexts));

// Goes through nodeFormText, so the widgets show the same wording that callers outside this
// namespace get for the same id.
QString text(int id) {
    return QString::fromStdString(nodeFormText(id));
}

// The object name is the control id in decimal. That name is how run() and onOk() turn the model's
// focusControl into a widget, so an edit without it could never receive the focus. A maxLength of
// 0 keeps Qt's own default limit.
QLineEdit* lineEdit(int id, int maxLength = 0) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::number(id));
    if (maxLength > 0) edit->setMaxLength(maxLength);
    return edit;
}

// Created without a parent, like the edits: the layout or button row it is added to gives it to
// the dialog, which then deletes it.
QPushButton* button(int id, const QString& label) {
    auto* pushButton = new QPushButton(label);
    pushButton->setObjectName(QString::number(id));
    return pushButton;
}

// The models keep their texts as UTF-8 in std::string; this and ss() are the two directions of the
// conversion.
QString qs(const std::string& value) {
    return QString::fromStdString(value);
}

std::string ss(const QString& value) {
    return value.toStdString();
}

// "Text|pattern|Text|pattern||" as a Qt filter list.
QString qtFilter(const std::string& filter) {
    // Skipping empty parts removes what the closing "||" leaves behind. For example
    // "Projects|*.a;*.b|All|*.*||" gives four parts and becomes "Projects (*.a *.b);;All (*.*)".
    // Texts and patterns must not be empty, because a dropped part would shift the pairs behind
    // it.
    const QStringList parts = qs(filter).split('|', Qt::SkipEmptyParts);
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) filters << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    return filters.join(";;");
}

}  // namespace

std::string nodeFormText(int id) {
    return kFormTable.text(static_cast<uint32_t>(id));
}

// Creates every widget first, then connects the signals, and fills the controls last, since
// loadControls() touches nearly all the members set here.
NodeDialogForm::NodeDialogForm(CNodeDlg& model, QWidget* parent) : QDialog(parent), m_model(model) {
    setObjectName(QStringLiteral("2007"));
    auto* grid = new QGridLayout;
    int row = 0;
    // Adds one grid row and counts it, so rows appear in the order of the calls. The label is
    // returned for callers that must hide it together with its field.
    auto addRow = [&](int labelId, QWidget* field, QWidget* extra = nullptr) {
        auto* label = new QLabel(text(labelId));
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        if (extra != nullptr) grid->addWidget(extra, row, 2);
        ++row;
        return label;
    };
    m_name = lineEdit(kIdcNodeName);
    addRow(kIdcNodeName, m_name);
    m_type = new QComboBox;
    m_type->setObjectName(QString::number(kIdcPlcType));
    addRow(kIdcPlcType, m_type);
    // The limit is enforced while typing, so saveControls() never passes on a longer typed path.
    m_projectFile = lineEdit(kIdcProjectFile, kProjectFileMaxCharacters);
    m_projectFile->setMinimumWidth(260);
    QPushButton* browse = button(kIdcBrowse, text(kIdcBrowse));
    addRow(kIdcProjectFile, m_projectFile, browse);
    m_ip = lineEdit(kIdcIpAddress);
    addRow(kIdcIpAddress, m_ip);
    m_mask = lineEdit(kIdcSubnetMask);
    addRow(kIdcSubnetMask, m_mask);
    m_gateway = lineEdit(kIdcGateway);
    addRow(kIdcGateway, m_gateway);
    m_separateLimit = lineEdit(kIdcSeparateLimit);
    // The only label that is kept: loadControls() hides it with its edit, which would otherwise
    // leave a caption beside an empty cell.
    m_separateLabel = addRow(kTextSeparateLabel, m_separateLimit);
    m_stringMode = lineEdit(kIdcStringMode);
    addRow(kTextStringLabel, m_stringMode);
    m_s100Date = lineEdit(kIdcS100Date);
    addRow(kIdcS100Date, m_s100Date);

    auto* hint = new QLabel(text(kTextPcHint));
    hint->setWordWrap(true);

    // The two stepping buttons show only an arrow, so their wording is carried by the tooltip.
    m_previous = button(kIdcPrevious, QString());
    m_previous->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    m_previous->setToolTip(text(kTextPrevious));
    QPushButton* next = button(kIdcNext, QString());
    next->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    next->setToolTip(text(kTextNext));
    m_mode = new QLabel;
    m_mode->setObjectName(QString::number(kIdcModeText));
    m_mode->setMinimumWidth(60);
    auto* stepping = new QHBoxLayout;
    stepping->addWidget(m_previous);
    stepping->addWidget(next);
    stepping->addWidget(m_mode);
    stepping->addStretch();

    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(text(platform::IDOK), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QString::number(platform::IDOK));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(text(platform::IDCANCEL), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QString::number(platform::IDCANCEL));
    addHelpButton(buttons, IDD_NODE);
    stepping->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(hint);
    layout->addLayout(stepping);

    // A chooser that the model already has is kept; the Qt file dialog is only the fallback.
    if (!m_model.chooseFile) {
        m_model.chooseFile = [this](const FileOpenRequest& request, std::string& path) {
            // A suggested file name takes precedence over the folder. The folder is used as the
            // start only when no name is given, and setDirectory() below repeats that condition.
            QString start = qs(request.initialName.empty() ? request.initialFolder : request.initialName);
            QFileDialog dialog(this, QString(), start, qtFilter(request.filter));
            dialog.setFileMode(QFileDialog::ExistingFile);
            dialog.setDefaultSuffix(qs(request.defaultExtension));
            dialog.setOption(QFileDialog::ReadOnly, false);
            if (!request.initialFolder.empty() && request.initialName.empty()) dialog.setDirectory(start);
            // On cancel, path is left untouched and false tells the model that nothing was chosen.
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
            path = ss(dialog.selectedFiles().first());
            return true;
        };
    }

    // OK is not connected to accept() directly, because the model has to check the values first
    // and may refuse to close.
    connect(ok, &QPushButton::clicked, this, [this] { onOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(browse, &QPushButton::clicked, this, [this] { run(&CNodeDlg::OnBrowse); });
    connect(m_previous, &QPushButton::clicked, this, [this] { run(&CNodeDlg::OnPrevious); });
    connect(next, &QPushButton::clicked, this, [this] { run(&CNodeDlg::OnNext); });
    // Filling the combo box and setting its index also emit this signal. Without the m_loading
    // test, loadControls() would start run() halfway through, and saveControls() would overwrite
    // model fields with controls that are not loaded yet.
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading) run(&CNodeDlg::OnTypeChange);
    });
    loadControls();
}

// Copies the model into the controls. m_loading must stay set from the first change to the last,
// so that only a choice by the user reaches OnTypeChange.
void NodeDialogForm::loadControls() {
    m_loading = true;
    const NodeDlgFields& f = m_model.fields;
    setWindowTitle(qs(m_model.caption));
    m_name->setText(qs(f.name));
    // The list is refilled only when its length differs: on the first load the combo has 0 items,
    // on later loads the counts match and the items stay. This relies on the comments staying the
    // same while their number does.
    if (m_type->count() != static_cast<int>(m_model.typeComments.size())) {
        m_type->clear();
        for (const std::string& comment : m_model.typeComments) m_type->addItem(qs(comment));
    }
    // Must follow the filling, because an index beyond the existing items would leave the combo
    // without a selection.
    m_type->setCurrentIndex(f.typeIndex);
    m_projectFile->setText(qs(f.projectFile));
    m_ip->setText(qs(f.ip));
    m_mask->setText(qs(f.mask));
    m_gateway->setText(qs(f.gateway));
    // One flag governs both mask and gateway. Their texts are still shown and saved while they are
    // disabled.
    m_mask->setEnabled(m_model.maskEnabled);
    m_gateway->setEnabled(m_model.maskEnabled);
    m_separateLimit->setText(qs(f.separateLimit));
    m_separateLabel->setVisible(m_model.showSeparateLimit);
    m_separateLimit->setVisible(m_model.showSeparateLimit);
    m_stringMode->setText(qs(f.stringMode));
    m_s100Date->setText(qs(f.s100Date));
    m_previous->setEnabled(m_model.previousEnabled);
    m_mode->setText(qs(m_model.modeText));
    m_loading = false;
}

// Reads back only what the user can edit. Caption, mode text and the enabled and visible flags
// flow from the model to the form alone. With no type selected, typeIndex becomes -1.
void NodeDialogForm::saveControls() {
    NodeDlgFields& f = m_model.fields;
    f.name = ss(m_name->text());
    f.typeIndex = m_type->currentIndex();
    f.projectFile = ss(m_projectFile->text());
    f.ip = ss(m_ip->text());
    f.mask = ss(m_mask->text());
    f.gateway = ss(m_gateway->text());
    f.separateLimit = ss(m_separateLimit->text());
    f.stringMode = ss(m_stringMode->text());
    f.s100Date = ss(m_s100Date->text());
}

// The common path of Browse, Previous, Next and a type change: the model gets the typed values,
// the handler works on them, and the controls are then reloaded with whatever it changed.
void NodeDialogForm::run(void (CNodeDlg::*handler)()) {
    saveControls();
    // Cleared first, so that a request left from an earlier handler cannot move the focus now.
    m_model.focusControl = 0;
    (m_model.*handler)();
    loadControls();
    // Done after the reload, when the target has its final enabled state; 0 means the focus stays
    // where it is.
    if (m_model.focusControl != 0)
        if (auto* widget = findChild<QWidget*>(QString::number(m_model.focusControl))) widget->setFocus();
}

// Unlike run(), a refusal does not reload all the controls. The dialog stays open and the focus
// goes to the control the model named, if there is one.
void NodeDialogForm::onOk() {
    saveControls();
    m_model.focusControl = 0;
    if (m_model.OnOK()) {
        accept();
        return;
    }
    // The mask may have been widened before a later check failed; the rest stays as typed.
    m_mask->setText(qs(m_model.fields.mask));
    if (auto* widget = findChild<QWidget*>(QString::number(m_model.focusControl))) widget->setFocus();
}

// Loads again because the model may have changed since the constructor filled the controls.
int NodeDialogForm::DoModal() {
    loadControls();
    return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

NetworkConfigForm::NetworkConfigForm(CNetworkConfigDlg& model, QWidget* parent) : QDialog(parent), m_model(model) {
    setObjectName(QStringLiteral("2006"));
    setWindowTitle(text(kTextNetworkTitle));
    auto* fields = new QFormLayout;
    m_port = lineEdit(kIdcPortNo);
    fields->addRow(text(kIdcPortNo), m_port);
    m_projectId = lineEdit(kIdcProjectId);
    // Display only: loadControls() sets it and saveControls() does not read it.
    m_projectId->setReadOnly(true);
    m_projectId->setMinimumWidth(170);
    fields->addRow(text(kIdcProjectId), m_projectId);

    auto* passwords = new QGroupBox(text(kTextPasswordGroup));
    auto* passwordRows = new QFormLayout(passwords);
    m_password = lineEdit(kIdcPassword, kPasswordMaxBytes);
    m_password->setEchoMode(QLineEdit::Password);
    m_confirm = lineEdit(kIdcConfirm, kPasswordMaxBytes);
    m_confirm->setEchoMode(QLineEdit::Password);
    passwordRows->addRow(text(kIdcPassword), m_password);
    passwordRows->addRow(text(kIdcConfirm), m_confirm);

    auto* access = new QGroupBox(text(kTextAccessGroup));
    auto* accessRows = new QVBoxLayout(access);
    // A button group is not a widget, so no layout would take it over; the dialog is its parent
    // and deletes it.
    m_radios = new QButtonGroup(this);
    const int radioIds[] = {kIdcRadioFixed, kIdcRadioAutomatic};
    for (int i = 0; i < 2; ++i) {
        auto* radio = new QRadioButton(text(radioIds[i]));
        radio->setObjectName(QString::number(radioIds[i]));
        // The loop index becomes the group id, which is also the value of fields.radio: 0 for the
        // fixed order, 1 for automatic detection.
        m_radios->addButton(radio, i);
        accessRows->addWidget(radio);
    }

    QPushButton* advanced = button(kIdcAdvanced, text(kIdcAdvanced));
    QPushButton* ethernet = button(kIdcEthernetCard, text(kIdcEthernetCard));
    auto* buttons = new QDialogButtonBox(Qt::Vertical);
    QPushButton* ok = buttons->addButton(text(platform::IDOK), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QString::number(platform::IDOK));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(text(platform::IDCANCEL), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QString::number(platform::IDCANCEL));
    addHelpButton(buttons, IDD_NETWORK_CONFIG);
    auto* side = new QVBoxLayout;
    side->addWidget(buttons);
    side->addStretch();
    side->addWidget(advanced);
    side->addWidget(ethernet);

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addWidget(passwords);
    left->addWidget(access);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(side);

    connect(ok, &QPushButton::clicked, this, [this] { onOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    // The typed values are saved first so the handler sees them. No reload follows, so the
    // controls keep what the user typed; the Ethernet Card button works the same way.
    connect(advanced, &QPushButton::clicked, this, [this] {
        saveControls();
        m_model.OnAdvanced();
    });
    connect(ethernet, &QPushButton::clicked, this, [this] {
        saveControls();
        m_model.OnEthernetCard();
    });
    loadControls();
}

void NetworkConfigForm::loadControls() {
    m_port->setText(qs(m_model.fields.port));
    m_projectId->setText(qs(m_model.projectIdText));
    m_password->setText(qs(m_model.fields.password));
    m_confirm->setText(qs(m_model.fields.confirm));
    // Any value other than 0 selects the second radio, so 5 in the model is shown as 1 and saved
    // as 1.
    if (QAbstractButton* radio = m_radios->button(m_model.fields.radio != 0 ? 1 : 0)) radio->setChecked(true);
}

void NetworkConfigForm::saveControls() {
    m_model.fields.port = ss(m_port->text());
    m_model.fields.password = ss(m_password->text());
    m_model.fields.confirm = ss(m_confirm->text());
    // With no radio checked, checkedId() is -1, which is stored as 0.
    m_model.fields.radio = m_radios->checkedId() == 1 ? 1 : 0;
}

// Closes only if the model accepts the values. Otherwise all entries, the passwords included, stay
// as typed for correction.
void NetworkConfigForm::onOk() {
    saveControls();
    m_model.focusControl = 0;
    if (m_model.OnOK()) {
        accept();
        return;
    }
    if (auto* widget = findChild<QWidget*>(QString::number(m_model.focusControl))) widget->setFocus();
}

int NetworkConfigForm::DoModal() {
    loadControls();
    return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

// Registers how the models are shown: each call builds a form on the stack, runs it modally and
// returns IDOK or IDCANCEL. The parent pointer is captured as it is, so the parent must exist
// whenever a presenter is called.
void installNodeDialogForms(QWidget* parent) {
    SetNodeDialogPresenter([parent](CNodeDlg& model) {
        NodeDialogForm form(model, parent);
        return form.DoModal();
    });
    SetNetworkConfigDialogPresenter([parent](CNetworkConfigDlg& model) {
        NetworkConfigForm form(model, parent);
        return form.DoModal();
    });
}

}  // namespace quillon_qt
