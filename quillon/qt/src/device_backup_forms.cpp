// Builds the widgets of dialogs 9000 and 9002 and copies values between them and their models.
#include "quillon_qt/device_backup_forms.h"

#include "quillon_qt/up_down_edit.h"


#include "quillon_qt/editor_help.h"

#include "platform/message_box.h"
#include "platform/string_table.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include <iterator>

namespace quillon_qt {

using namespace quillon;

namespace {

// Keys of texts that belong to no control id of their own.
constexpr int kTextModeBox = 9010;
constexpr int kTextFormatBox = 9011;
constexpr int kTextRestoreDeviceInput = 9012;
constexpr int kTextRestoreFormatLabel = 9013;
constexpr int kTextRestoreFile = 9014;
constexpr int kTextRestoreNode = 9015;
constexpr int kTextRestoreDevice = 9016;
constexpr int kTextRestoreCount = 9017;
constexpr int kTextRestoreButton = 9018;
constexpr int kTextCancel = 9019;
constexpr int kNodeListWidth = 350;

// Each row holds a key, the English text and the Japanese text. The restore dialog has label keys
// of its own because its wording differs, as in "File Name" against "FileName", while kTextCancel
// serves both dialogs. IDC_BACKUP_DEVICE_INPUT has no row, since that button is built with an
// empty label and shows only its icon.
constexpr platform::StringEntry kFormTexts[] = {
    {IDD_DEVICE_BACKUP, "DeviceBackup", "デバイスのバックアップ"},
    {IDD_DEVICE_RESTORE, "DeviceRestore", "デバイスのリストア"},
    {IDC_BACKUP_NODE, "Node Name", "局名"},
    {IDC_BACKUP_FOLDER, "SaveFolder", "保存先フォルダ"},
    {IDC_BACKUP_BROWSE, "...", "..."},
    {IDC_BACKUP_FILE, "FileName", "ファイル名"},
    {IDC_BACKUP_DEVICE, "DeviceAddress", "デバイスアドレス"},
    {IDC_BACKUP_COUNT, "BackupNumber", "個数"},
    {kTextModeBox, "Mode", "保存形式"},
    {IDC_BACKUP_BIN, "BIN", "BIN"},
    {IDC_BACKUP_CSV, "CSV", "CSV"},
    {kTextFormatBox, "Format", "データタイプ"},
    {IDC_BACKUP_UNSIGNED, "UnsignedDec", "符号なし１０進"},
    {IDC_BACKUP_SIGNED, "SignedDec", "符号あり１０進"},
    {IDC_BACKUP_HEX, "Hex", "１６進"},
    {IDC_BACKUP_16BIT, "16Bit", "16ビット"},
    {IDC_BACKUP_32BIT, "32Bit", "32ビット"},
    {IDC_BACKUP_BIT, "Bit", "ビット"},
    {IDC_BACKUP_OK, "Backup", "バックアップ"},
    {kTextCancel, "Cancel", "キャンセル"},
    {kTextRestoreFile, "File Name", "ファイル名"},
    {kTextRestoreFormatLabel, "Format", "データタイプ"},
    {kTextRestoreNode, "Node Name", "リストア先の局名"},
    {kTextRestoreDevice, "Device Address", "デバイスアドレス"},
    {kTextRestoreDeviceInput, "->", "▼"},
    {kTextRestoreCount, "Restore Number", "個数"},
    {kTextRestoreButton, "Restore", "リストア"},
};
// The length is taken from the array, so a new row needs no count changed here.
constexpr platform::StringTable kFormTable(kFormTexts, std::size(kFormTexts));

QString text(int id) {
    return QString::fromStdString(deviceFormText(id));
}

QString qs(const std::string& value) {
    return QString::fromStdString(value);
}

std::string ss(const QString& value) {
    return value.toStdString();
}

// The object name is the control id in decimal, which lets findChild reach a control by its id.
// The edit has no parent yet; it gets one when its layout is set on the dialog.
QLineEdit* lineEdit(int id) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::number(id));
    return edit;
}

QPushButton* button(int id, const QString& label) {
    auto* pushButton = new QPushButton(label);
    pushButton->setObjectName(QString::number(id));
    return pushButton;
}

QComboBox* nodeList(int id) {
    auto* box = new QComboBox;
    box->setObjectName(QString::number(id));
    box->setMinimumWidth(200);
    // The drop-down list is wider than the closed box, which leaves room for long entries without
    // stretching the form.
    box->view()->setMinimumWidth(kNodeListWidth);
    return box;
}

// Upper case as typed, as the Windows edit and list styles keep it.
void keepUpperCase(QLineEdit* edit) {
    // textEdited reports only the user's typing, so the setText below does not call this handler
    // again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& typed) {
        const QString upper = typed.toUpper();
        if (upper == typed) return;
        // Read before setText, which moves the cursor to the end. With "d10" and the cursor after
        // the "d", the text becomes "D10" and the cursor goes back to position 1.
        const int cursor = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(cursor);
    });
}

QPushButton* deviceInputButton(int id, const QString& label, QStyle* style) {
    QPushButton* input = button(id, label);
    input->setIcon(style->standardIcon(QStyle::SP_ArrowDown));
    return input;
}

void fillNodes(QComboBox* box, const std::vector<std::string>& nodes, int index) {
    // A box that already has as many entries as the model is not rebuilt, which spares the work
    // each time loadControls runs after a handler.
    if (box->count() != static_cast<int>(nodes.size())) {
        box->clear();
        for (const std::string& node : nodes) box->addItem(qs(node));
    }
    // Set on each load, even when the entries were kept; -1 leaves the box with no selection.
    box->setCurrentIndex(index);
}

QRadioButton* radio(int id, QButtonGroup* group, int value, QLayout* layout) {
    auto* button = new QRadioButton(text(id));
    button->setObjectName(QString::number(id));
    // The model's constant serves as the button's id in the group, so checkedId() yields the
    // model's value directly and button(value) finds the button again.
    group->addButton(button, value);
    layout->addWidget(button);
    return button;
}

// "Text|pattern|Text|pattern||" as a Qt filter list.
QString qtFilter(const std::string& filter) {
    // Dropping the empty parts removes the closing "||". It also means that no text or pattern
    // inside the list may be empty, or the later pairs would shift by one.
    const QStringList parts = qs(filter).split('|', Qt::SkipEmptyParts);
    QStringList filters;
    // "CSV|*.csv;*.txt|All|*.*||" gives four parts and becomes "CSV (*.csv *.txt);;All (*.*)". A
    // last text without a pattern is dropped by the i + 1 test.
    for (int i = 0; i + 1 < parts.size(); i += 2) filters << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    return filters.join(";;");
}

}  // namespace

// The lookup for callers outside this file; the local text() goes through it too, so both get the
// same wording.
std::string deviceFormText(int id) {
    return kFormTable.text(static_cast<uint32_t>(id));
}

// Builds and connects the widgets but shows none of the model's values; DoModal does that through
// loadControls after the model has initialised. The model is held by reference and must outlive
// the form.
DeviceBackupForm::DeviceBackupForm(CDeviceBackupDlg& model, QWidget* parent) : QDialog(parent), m_model(model) {
    setObjectName(QString::number(IDD_DEVICE_BACKUP));
    setWindowTitle(text(IDD_DEVICE_BACKUP));
    auto* grid = new QGridLayout;
    int row = 0;
    // `row` is captured by reference and advanced on each call, so the order of the calls is the
    // order of the rows on screen.
    auto addRow = [&](int labelId, QWidget* field, QWidget* extra = nullptr) {
        grid->addWidget(new QLabel(text(labelId)), row, 0);
        grid->addWidget(field, row, 1);
        if (extra != nullptr) grid->addWidget(extra, row, 2);
        ++row;
    };
    m_node = nodeList(IDC_BACKUP_NODE);
    addRow(IDC_BACKUP_NODE, m_node);
    m_folder = lineEdit(IDC_BACKUP_FOLDER);
    m_folder->setMinimumWidth(300);
    QPushButton* browse = button(IDC_BACKUP_BROWSE, text(IDC_BACKUP_BROWSE));
    addRow(IDC_BACKUP_FOLDER, m_folder, browse);
    m_file = lineEdit(IDC_BACKUP_FILE);
    addRow(IDC_BACKUP_FILE, m_file);
    m_device = lineEdit(IDC_BACKUP_DEVICE);
    keepUpperCase(m_device);
    QPushButton* input = deviceInputButton(IDC_BACKUP_DEVICE_INPUT, QString(), style());
    addRow(IDC_BACKUP_DEVICE, m_device, input);
    m_count = new UpDownEdit(IDC_BACKUP_COUNT, IDC_BACKUP_SPIN);
    m_count->setMaximumWidth(120);
    addRow(IDC_BACKUP_COUNT, m_count);

    auto* modeBox = new QGroupBox(text(kTextModeBox));
    auto* modeRows = new QVBoxLayout(modeBox);
    m_mode = new QButtonGroup(this);
    radio(IDC_BACKUP_BIN, m_mode, kModeBin, modeRows);
    radio(IDC_BACKUP_CSV, m_mode, kModeCsv, modeRows);
    modeRows->addStretch();

    auto* formatBox = new QGroupBox(text(kTextFormatBox));
    auto* formatColumns = new QHBoxLayout(formatBox);
    auto* numberRows = new QVBoxLayout;
    auto* typeRows = new QVBoxLayout;
    formatColumns->addLayout(numberRows);
    formatColumns->addLayout(typeRows);
    // The number form and the data type share one box but need separate groups; in a single group,
    // choosing 32 bits would clear the choice of Hex.
    m_number = new QButtonGroup(this);
    radio(IDC_BACKUP_UNSIGNED, m_number, kNumberUnsigned, numberRows);
    radio(IDC_BACKUP_SIGNED, m_number, kNumberSigned, numberRows);
    radio(IDC_BACKUP_HEX, m_number, kNumberHex, numberRows);
    m_dataType = new QButtonGroup(this);
    radio(IDC_BACKUP_16BIT, m_dataType, kDataType16, typeRows);
    radio(IDC_BACKUP_32BIT, m_dataType, kDataType32, typeRows);
    radio(IDC_BACKUP_BIT, m_dataType, kDataTypeBit, typeRows);

    auto* boxes = new QHBoxLayout;
    boxes->addWidget(modeBox);
    boxes->addWidget(formatBox, 1);

    auto* buttons = new QDialogButtonBox;
    // The roles only place the buttons. The box's accepted signal is not connected, so pressing
    // Backup does not close the dialog by itself; onBackup decides that.
    QPushButton* backup = buttons->addButton(text(IDC_BACKUP_OK), QDialogButtonBox::AcceptRole);
    backup->setObjectName(QString::number(IDC_BACKUP_OK));
    backup->setDefault(true);
    QPushButton* cancel = buttons->addButton(text(kTextCancel), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QString::number(IDC_BACKUP_CANCEL));
    addHelpButton(buttons, IDD_DEVICE_BACKUP);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(boxes);
    layout->addWidget(buttons);

    // A picker already set on the model is kept. This one captures the form, as window.show does
    // below, so the model must not call either once the form is gone.
    if (!m_model.browseFolder) {
        m_model.browseFolder = [this](const std::string& title, const std::string& start) {
            FolderChoice choice;
            const QUrl url = QFileDialog::getExistingDirectoryUrl(this, qs(title), QUrl::fromLocalFile(qs(start)));
            // An empty URL means the user cancelled, and the choice goes back with `chosen` not
            // set here.
            if (url.isEmpty()) return choice;
            choice.chosen = true;
            // A folder that is no local one is still reported as chosen, but without a path, so
            // the model can tell it from a cancelled dialog.
            choice.fileSystem = url.isLocalFile();
            if (choice.fileSystem) choice.path = ss(url.toLocalFile());
            return choice;
        };
    }
    m_model.window.show = [this](bool visible) { setVisible(visible); };

    connect(backup, &QPushButton::clicked, this, [this] { onBackup(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(browse, &QPushButton::clicked, this, [this] { run(&CDeviceBackupDlg::OnBrowseFolder); });
    connect(input, &QPushButton::clicked, this, [this] { run(&CDeviceBackupDlg::OnDeviceInput); });
    // idClicked comes from user clicks and not from setChecked, so loading the controls does not
    // start a handler. The number form group has no handler; its choice is read at the next
    // saveControls.
    connect(m_mode, &QButtonGroup::idClicked, this, [this] { run(&CDeviceBackupDlg::OnModeRadio); });
    connect(m_dataType, &QButtonGroup::idClicked, this, [this] { run(&CDeviceBackupDlg::OnDataTypeRadio); });
}

// Copies the model into the widgets. m_loading is set throughout, so a signal raised by a widget
// being filled cannot make run() save half-loaded controls back into the model.
void DeviceBackupForm::loadControls() {
    m_loading = true;
    fillNodes(m_node, m_model.nodes, m_model.nodeIndex);
    m_folder->setText(qs(m_model.folder));
    m_file->setText(qs(m_model.fileName));
    m_device->setText(qs(m_model.device));
    m_count->setRange(m_model.spinLow, m_model.spinHigh);
    m_count->setText(qs(m_model.countText));
    // button() returns null for a value without a button, and the group then keeps the choice it
    // had.
    if (QAbstractButton* b = m_mode->button(m_model.mode)) b->setChecked(true);
    if (QAbstractButton* b = m_number->button(m_model.numberForm)) b->setChecked(true);
    if (QAbstractButton* b = m_dataType->button(m_model.dataType)) b->setChecked(true);
    // Only the buttons' enabled state changes; the chosen number form stays checked and is still
    // saved while they are disabled.
    for (QAbstractButton* b : m_number->buttons()) b->setEnabled(m_model.numberFormsEnabled);
    m_loading = false;
}

// Copies the widgets into the model without checking them: the count goes over as text, the node
// index is -1 when nothing is selected, and checkedId() is -1 when a group has no choice.
void DeviceBackupForm::saveControls() {
    m_model.nodeIndex = m_node->currentIndex();
    m_model.folder = ss(m_folder->text());
    m_model.fileName = ss(m_file->text());
    m_model.device = ss(m_device->text());
    m_model.countText = ss(m_count->text());
    m_model.mode = m_mode->checkedId();
    m_model.numberForm = m_number->checkedId();
    m_model.dataType = m_dataType->checkedId();
}

// Wraps a model handler so that it sees what the user has entered and its changes appear
// afterwards. Without the save first, the load at the end would overwrite what was typed since the
// last handler.
void DeviceBackupForm::run(void (CDeviceBackupDlg::*handler)()) {
    if (m_loading) return;
    saveControls();
    (m_model.*handler)();
    loadControls();
}

void DeviceBackupForm::onBackup() {
    saveControls();
    // On failure the form stays open with the user's entries; the model's values are not loaded
    // back as they are in run().
    if (m_model.OnBackup()) accept();
}

// The model must initialise first, because loadControls shows the node list, ranges and texts it
// holds. If OnInitDialog fails, the form is never shown and the caller gets IDCANCEL.
int DeviceBackupForm::DoModal() {
    if (!m_model.OnInitDialog()) return platform::IDCANCEL;
    loadControls();
    return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

// Built like the backup form, with values loaded only in DoModal. The Restore button, the type
// label and the device input button are kept as members because loadControls changes them later.
DeviceRestoreForm::DeviceRestoreForm(CDeviceRestoreDlg& model, QWidget* parent) : QDialog(parent), m_model(model) {
    setObjectName(QString::number(IDD_DEVICE_RESTORE));
    setWindowTitle(text(IDD_DEVICE_RESTORE));
    auto* grid = new QGridLayout;
    int row = 0;
    auto addRow = [&](int labelId, QWidget* field, QWidget* extra = nullptr) {
        grid->addWidget(new QLabel(text(labelId)), row, 0);
        grid->addWidget(field, row, 1);
        if (extra != nullptr) grid->addWidget(extra, row, 2);
        ++row;
    };
    m_file = lineEdit(IDC_RESTORE_FILE);
    m_file->setMinimumWidth(300);
    QPushButton* browse = button(IDC_RESTORE_BROWSE, "...");
    addRow(kTextRestoreFile, m_file, browse);
    m_type = new QLabel;
    m_type->setObjectName(QString::number(IDC_RESTORE_TYPE));
    m_type->setMinimumWidth(160);
    addRow(kTextRestoreFormatLabel, m_type);
    m_node = nodeList(IDC_RESTORE_NODE);
    addRow(kTextRestoreNode, m_node);
    m_device = lineEdit(IDC_RESTORE_DEVICE);
    keepUpperCase(m_device);
    m_deviceInput = deviceInputButton(IDC_RESTORE_DEVICE_INPUT, text(kTextRestoreDeviceInput), style());
    addRow(kTextRestoreDevice, m_device, m_deviceInput);
    m_count = new UpDownEdit(IDC_RESTORE_COUNT, IDC_RESTORE_SPIN);
    m_count->setMaximumWidth(120);
    addRow(kTextRestoreCount, m_count);

    auto* buttons = new QDialogButtonBox;
    m_restore = buttons->addButton(text(kTextRestoreButton), QDialogButtonBox::AcceptRole);
    m_restore->setObjectName(QString::number(IDC_RESTORE_OK));
    m_restore->setDefault(true);
    QPushButton* cancel = buttons->addButton(text(kTextCancel), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QString::number(IDC_RESTORE_CANCEL));
    addHelpButton(buttons, IDD_DEVICE_RESTORE);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    // The model's own picker wins if it has one. `chosen` is written only when a file was picked,
    // so cancelling leaves the caller's value alone.
    if (!m_model.browseFile) {
        m_model.browseFile = [this](const std::string& filter, std::string& chosen) {
            QFileDialog dialog(this, QString(), QString(), qtFilter(filter));
            dialog.setFileMode(QFileDialog::ExistingFile);
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
            chosen = ss(dialog.selectedFiles().first());
            return true;
        };
    }
    m_model.window.show = [this](bool visible) { setVisible(visible); };

    connect(m_restore, &QPushButton::clicked, this, [this] { onRestore(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(browse, &QPushButton::clicked, this, [this] { run(&CDeviceRestoreDlg::OnBrowseFile); });
    connect(m_deviceInput, &QPushButton::clicked, this, [this] { run(&CDeviceRestoreDlg::OnDeviceInput); });
    // textChanged reports each change to the name, typed or set by code, so what the model derives
    // from the name follows at once. It also fires from the setText in loadControls, where
    // m_loading stops it.
    connect(m_file, &QLineEdit::textChanged, this, [this] { run(&CDeviceRestoreDlg::OnFileNameChange); });
}

void DeviceRestoreForm::loadControls() {
    // Needed here because the first setText below can emit textChanged. Without the flag, run()
    // would save the old device and count from the widgets over the new values in the model before
    // they were shown.
    m_loading = true;
    m_file->setText(qs(m_model.fileName));
    m_type->setText(qs(m_model.typeLabel));
    fillNodes(m_node, m_model.nodes, m_model.nodeIndex);
    m_device->setText(qs(m_model.device));
    m_count->setRange(m_model.spinLow, m_model.spinHigh);
    m_count->setText(qs(m_model.countText));
    const bool enabled = m_model.controlsEnabled;
    // The file name and its browse button are left out, so the user can still choose another file
    // while the rest is disabled.
    for (QWidget* widget : std::initializer_list<QWidget*>{m_node, m_device, m_deviceInput, m_count, m_restore, m_type})
        widget->setEnabled(enabled);
    m_loading = false;
}

// The type label is not read back, since the user cannot change it; the model alone sets it.
void DeviceRestoreForm::saveControls() {
    m_model.fileName = ss(m_file->text());
    m_model.nodeIndex = m_node->currentIndex();
    m_model.device = ss(m_device->text());
    m_model.countText = ss(m_count->text());
}

// Same sequence as in the backup form, but the early return does real work here: it ends the
// nested call that setting the file name causes.
void DeviceRestoreForm::run(void (CDeviceRestoreDlg::*handler)()) {
    if (m_loading) return;
    saveControls();
    (m_model.*handler)();
    loadControls();
}

void DeviceRestoreForm::onRestore() {
    saveControls();
    // The form closes only when OnRestore returns true; otherwise the entries stay for another
    // try.
    if (m_model.OnRestore()) accept();
}

int DeviceRestoreForm::DoModal() {
    // A model that fails to initialise ends the call with IDCANCEL before any window appears.
    if (!m_model.OnInitDialog()) return platform::IDCANCEL;
    loadControls();
    return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

}  // namespace quillon_qt
