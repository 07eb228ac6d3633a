// Builds the widgets of dialogs 2092, 2110, 2101 and 2122 and copies values to and from their models.
#include "quillon_qt/node_link_forms.h"

#include "quillon_qt/editor_help.h"

#include "quillon_qt/up_down_edit.h"

#include "platform/message_box.h"
#include "platform/string_table.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <iterator>

namespace quillon_qt {

using namespace quillon;

namespace {

// Keys for texts that have no dialog or control id to be found under. They share the table with
// the IDD and IDC values below, so a new key must not collide with either.
constexpr int kTextRemoteLabel = 20921;
constexpr int kTextSoundBox = 21101;
constexpr int kTextWarningBox = 21102;
constexpr int kTextEnable = 21103;
constexpr int kTextDisable = 21104;
constexpr int kTextIpAddress = 21011;
constexpr int kTextUseDefaults = 21012;
constexpr int kTextNumber = 21221;
constexpr int kTextReadTypeBox = 21222;
constexpr int kTextAccessBox = 21223;
constexpr int kTextBegin = 21224;
constexpr int kTextClose = 21225;
constexpr int kTextNodeName = 21226;
constexpr int kTextDeviceAddress = 21227;
constexpr int kTextTime = 21228;
constexpr int kTextMsec = 21229;
// These two only look up labels. The buttons themselves are named after platform::IDOK and
// platform::IDCANCEL in okCancel().
constexpr int kTextOk = 1;
constexpr int kTextCancel = 2;

// Each row holds a key, the English text and the Japanese text. A dialog id doubles as the key of
// its window title, and the radios of the measurement dialog use their control ids.
constexpr platform::StringEntry kFormTexts[] = {
    {kTextOk, "OK", "OK"},
    {kTextCancel, "Cancel", "キャンセル"},
    {IDD_REMOTE_CONNECTION, "Remote Connection", "リモート接続"},
    {kTextRemoteLabel, "Remote Connection", "リモート接続コード"},
    {IDD_KX_VIEW, "KX View", "KX 表示"},
    {kTextSoundBox, "Error Sound", "エラー音"},
    {kTextWarningBox, "Warning Indication", "警告表示"},
    {kTextEnable, "Enable", "有効"},
    {kTextDisable, "Disable", "無効"},
    {IDD_ETHERNET_CARD, "Ethernet Card", "イーサネットカード"},
    {kTextIpAddress, "IP Address", "IP アドレス"},
    {kTextUseDefaults, "Use Defaults", "既定値に戻す"},
    {IDD_READ_PERFORMANCE, "Data Read Performance Measurement", "データ読込み性能の計測"},
    {kTextNodeName, "Node Name", "局名"},
    {kTextDeviceAddress, "Device Address", "デバイスアドレス"},
    {kTextNumber, "Number", "個数"},
    {kTextTime, "Time", "時間"},
    {kTextMsec, "msec", "ミリ秒"},
    {kTextReadTypeBox, "ReadType", "読込み方法"},
    {IDC_MEASURE_DIRECT, "Direct", "直接"},
    {IDC_MEASURE_CACHE, "Cache", "キャッシュ"},
    {kTextAccessBox, "Access Type", "アクセスタイプ"},
    {IDC_MEASURE_16BIT, "16Bit", "16ビット"},
    {IDC_MEASURE_32BIT, "32Bit", "32ビット"},
    {IDC_MEASURE_DOUBLE, "Double", "倍精度"},
    {IDC_MEASURE_BIT, "Bit", "ビット"},
    {kTextBegin, "Begin", "開始"},
    {kTextClose, "Close", "閉じる"},
};
constexpr platform::StringTable kFormTable(kFormTexts, std::size(kFormTexts));

// Uses the public lookup, so form labels and texts fetched from outside always agree.
QString text(int id) {
    return QString::fromStdString(nodeLinkFormText(id));
}

QString qs(const std::string& value) {
    return QString::fromStdString(value);
}

// OK, Cancel and Help (the dialog's topic).
QDialogButtonBox* okCancel(QDialog* dialog, uint32_t dialogId) {
    // Returned without a parent; the caller must add it to the dialog's layout, which then owns
    // it.
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(text(kTextOk), QDialogButtonBox::AcceptRole);
    // The forms find the OK button by this name in order to connect their own handler. Without the
    // name, findChild() would return null and OK would do nothing.
    ok->setObjectName(QString::number(platform::IDOK));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(text(kTextCancel), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QString::number(platform::IDCANCEL));
    // Cancel acts the same in the forms that use this row, so it is connected here: the dialog
    // closes and nothing is copied to the model. OK is left to the caller because each form saves
    // different values.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    addHelpButton(buttons, dialogId);
    return buttons;
}

// A group box with an Enable and a Disable radio (ids as given).
QGroupBox* enableBox(int titleId, int enableId, int disableId, QButtonGroup* group) {
    auto* box = new QGroupBox(text(titleId));
    auto* rows = new QHBoxLayout(box);
    // The group ids are the values themselves, 1 for Enable and 0 for Disable, so the callers can
    // test checkedId() == 1 without knowing the control ids. The group stays owned by the caller.
    for (auto [id, value, label] : {std::tuple{enableId, 1, kTextEnable}, std::tuple{disableId, 0, kTextDisable}}) {
        auto* radio = new QRadioButton(text(label));
        radio->setObjectName(QString::number(id));
        group->addButton(radio, value);
        rows->addWidget(radio);
    }
    return box;
}

}  // namespace

std::string nodeLinkFormText(int id) {
    return kFormTable.text(static_cast<uint32_t>(id));
}

// Shows the node name and asks for the code. The form has no load step: the controls take the
// model's values once, when it is built.
RemoteConnectionForm::RemoteConnectionForm(CRemoteConnectionDlg& model, QWidget* parent)
    : QDialog(parent), m_model(model) {
    setObjectName(QString::number(IDD_REMOTE_CONNECTION));
    setWindowTitle(text(IDD_REMOTE_CONNECTION));
    auto* node = new QLabel(qs(model.m_strNode));
    node->setObjectName(QString::number(IDC_REMOTE_NODE));
    m_code = new QLineEdit(qs(model.m_strCode));
    m_code->setObjectName(QString::number(IDC_REMOTE_CODE));
    // The code is masked on screen; text() still returns the characters that were typed.
    m_code->setEchoMode(QLineEdit::Password);
    m_code->setMaxLength(static_cast<int>(kRemoteCodeMax));
    m_code->setMinimumWidth(160);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(text(kTextRemoteLabel)));
    row->addWidget(m_code);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(node);
    layout->addLayout(row);
    QDialogButtonBox* buttons = okCancel(this, IDD_REMOTE_CONNECTION);
    layout->addWidget(buttons);
    connect(buttons->findChild<QPushButton*>(QString::number(platform::IDOK)), &QPushButton::clicked, this, [this] {
        // The model must have the code before OnOK() runs. OnOK() gives no verdict that is checked
        // here, so the dialog then closes in every case. After Cancel, m_strCode keeps its old
        // value.
        m_model.m_strCode = m_code->text().toStdString();
        m_model.OnOK();
        accept();
    });
}

KXViewForm::KXViewForm(CKXViewDlg& model, QWidget* parent) : QDialog(parent), m_model(model) {
    setObjectName(QString::number(IDD_KX_VIEW));
    setWindowTitle(text(IDD_KX_VIEW));
    // Runs before the radios are set, so that they show the flags as the model has them after its
    // initialisation.
    m_model.OnInitDialog();
    m_sound = new QButtonGroup(this);
    m_warning = new QButtonGroup(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(enableBox(kTextSoundBox, IDC_SOUND_ENABLE, IDC_SOUND_DISABLE, m_sound));
    layout->addWidget(enableBox(kTextWarningBox, IDC_WARNING_ENABLE, IDC_WARNING_DISABLE, m_warning));
    // enableBox() has added both ids 0 and 1 to each group, so button() finds a radio for either
    // value of the flag.
    m_sound->button(m_model.errorSound ? 1 : 0)->setChecked(true);
    m_warning->button(m_model.warning ? 1 : 0)->setChecked(true);
    QDialogButtonBox* buttons = okCancel(this, IDD_KX_VIEW);
    layout->addWidget(buttons);
    connect(buttons->findChild<QPushButton*>(QString::number(platform::IDOK)), &QPushButton::clicked, this, [this] {
        // Both flags are written before OnOK(), which may return false; the dialog then stays open
        // with the flags already changed in the model.
        m_model.errorSound = m_sound->checkedId() == 1;
        m_model.warning = m_warning->checkedId() == 1;
        if (m_model.OnOK()) accept();
    });
}

EthernetCardForm::EthernetCardForm(CEthernetCardDlg& model, QWidget* parent) : QDialog(parent), m_model(model) {
    setObjectName(QString::number(IDD_ETHERNET_CARD));
    setWindowTitle(text(IDD_ETHERNET_CARD));
    // Has to come before the list is filled, as rows and selection are read from the model just
    // below.
    m_model.OnInitDialog();
    m_list = new QListWidget;
    m_list->setObjectName(QString::number(IDC_ETHERNET_LIST));
    // A fixed-width font lets columns that are padded with spaces line up from row to row.
    m_list->setFont(QFont("Monospace"));
    for (const std::string& row : m_model.rows) m_list->addItem(qs(row));
    // Set after the rows are added, since a row that does not exist yet cannot be made current.
    m_list->setCurrentRow(m_model.selection);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(text(kTextIpAddress)));
    layout->addWidget(m_list);
    QDialogButtonBox* buttons = okCancel(this, IDD_ETHERNET_CARD);
    QPushButton* defaults = buttons->addButton(text(kTextUseDefaults), QDialogButtonBox::ResetRole);
    defaults->setObjectName(QString::number(IDC_ETHERNET_DEFAULTS));
    layout->addWidget(buttons);
    connect(buttons->findChild<QPushButton*>(QString::number(platform::IDOK)), &QPushButton::clicked, this, [this] {
        // currentRow() is -1 when no row is selected, and that value is handed to the model as it
        // is.
        m_model.selection = m_list->currentRow();
        m_model.OnOK();
        accept();
    });
    // The selected row is not copied, because the defaults do not depend on it. The dialog closes
    // as accepted, so to whoever runs it the result looks the same as after OK.
    connect(defaults, &QPushButton::clicked, this, [this] {
        m_model.OnUseDefaults();
        accept();
    });
}

// Only builds and connects the widgets. Unlike the other forms here it leaves the values to
// DoModal(), which loads them once OnInitDialog() has succeeded.
ReadPerformanceForm::ReadPerformanceForm(CReadPerformanceDlg& model, QWidget* parent)
    : QDialog(parent), m_model(model) {
    setObjectName(QString::number(IDD_READ_PERFORMANCE));
    setWindowTitle(text(IDD_READ_PERFORMANCE));
    auto* grid = new QGridLayout;
    m_node = new QComboBox;
    m_node->setObjectName(QString::number(IDC_MEASURE_NODE));
    // Widens only the drop-down list, so long node names can be read while the closed box stays
    // narrow.
    m_node->view()->setMinimumWidth(350);
    grid->addWidget(new QLabel(text(kTextNodeName)), 0, 0);
    grid->addWidget(m_node, 0, 1);
    m_device = new QLineEdit;
    m_device->setObjectName(QString::number(IDC_MEASURE_DEVICE));
    auto* input = new QPushButton;
    input->setObjectName(QString::number(IDC_MEASURE_DEVICE_INPUT));
    input->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    grid->addWidget(new QLabel(text(kTextDeviceAddress)), 1, 0);
    grid->addWidget(m_device, 1, 1);
    grid->addWidget(input, 1, 2);
    m_count = new UpDownEdit(IDC_MEASURE_COUNT, IDC_MEASURE_SPIN);
    // The lower bound is 1, so the control does not offer a measurement of zero items.
    m_count->setRange(1, kBackupCountMax);
    grid->addWidget(new QLabel(text(kTextNumber)), 2, 0);
    grid->addWidget(m_count, 2, 1);
    m_time = new QLineEdit;
    m_time->setObjectName(QString::number(IDC_MEASURE_TIME));
    // Output only: the time comes from the model after a run and saveControls() does not read it.
    m_time->setReadOnly(true);
    m_time->setAlignment(Qt::AlignRight);
    grid->addWidget(new QLabel(text(kTextTime)), 3, 0);
    grid->addWidget(m_time, 3, 1);
    grid->addWidget(new QLabel(text(kTextMsec)), 3, 2);

    auto* readBox = new QGroupBox(text(kTextReadTypeBox));
    auto* readRows = new QVBoxLayout(readBox);
    m_readType = new QButtonGroup(this);
    auto* accessBox = new QGroupBox(text(kTextAccessBox));
    auto* accessRows = new QVBoxLayout(accessBox);
    m_access = new QButtonGroup(this);
    // The model's own constant becomes the group id. Loading can therefore look up a radio by the
    // model value, and saving can store checkedId() without a translation. The separate groups
    // keep read type and access type independent of each other.
    auto addRadio = [](int id, QButtonGroup* group, int value, QLayout* rows) {
        auto* radio = new QRadioButton(text(id));
        radio->setObjectName(QString::number(id));
        group->addButton(radio, value);
        rows->addWidget(radio);
    };
    addRadio(IDC_MEASURE_DIRECT, m_readType, kReadDirect, readRows);
    addRadio(IDC_MEASURE_CACHE, m_readType, kReadCache, readRows);
    readRows->addStretch();
    addRadio(IDC_MEASURE_16BIT, m_access, kAccess16, accessRows);
    addRadio(IDC_MEASURE_32BIT, m_access, kAccess32, accessRows);
    addRadio(IDC_MEASURE_DOUBLE, m_access, kAccessDouble, accessRows);
    addRadio(IDC_MEASURE_BIT, m_access, kAccessBit, accessRows);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(readBox);
    boxes->addWidget(accessBox);

    auto* buttons = new QDialogButtonBox;
    m_begin = buttons->addButton(text(kTextBegin), QDialogButtonBox::AcceptRole);
    m_begin->setObjectName(QString::number(platform::IDOK));
    m_begin->setDefault(true);
    m_close = buttons->addButton(text(kTextClose), QDialogButtonBox::RejectRole);
    m_close->setObjectName(QString::number(platform::IDCANCEL));
    addHelpButton(buttons, IDD_READ_PERFORMANCE);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(boxes);
    layout->addWidget(buttons);

    // Begin has the accept role but does not close the dialog, because the row's accepted signal
    // is not connected. Measurements can be repeated with other settings.
    connect(m_begin, &QPushButton::clicked, this, [this] { run(&CReadPerformanceDlg::OnBegin); });
    connect(m_close, &QPushButton::clicked, this, [this] { reject(); });
    connect(input, &QPushButton::clicked, this, [this] { run(&CReadPerformanceDlg::OnChooseDevice); });
}

// Copies the model into the controls, at the start and after every handler.
void ReadPerformanceForm::loadControls() {
    // The nodes are added when the counts differ, normally on the first load only, and must be
    // there before the index is set.
    if (m_node->count() != static_cast<int>(m_model.nodes.size())) {
        m_node->clear();
        for (const std::string& node : m_model.nodes) m_node->addItem(qs(node));
    }
    m_node->setCurrentIndex(m_model.nodeIndex);
    m_device->setText(qs(m_model.device));
    m_count->setText(qs(m_model.countText));
    m_time->setText(qs(m_model.timeText));
    // button() returns null for an unknown id, so readType and accessType must hold one of the
    // constants registered in the constructor.
    m_readType->button(m_model.readType)->setChecked(true);
    m_access->button(m_model.accessType)->setChecked(true);
    // Also undoes the disabling in run(), provided the model allows the buttons again.
    m_begin->setEnabled(m_model.buttonsEnabled);
    m_close->setEnabled(m_model.buttonsEnabled);
}

// Takes over the five values the user can set. The count is passed as text, so turning it into a
// number is left to the model.
void ReadPerformanceForm::saveControls() {
    m_model.nodeIndex = m_node->currentIndex();
    m_model.device = m_device->text().toStdString();
    m_model.countText = m_count->text().toStdString();
    m_model.readType = m_readType->checkedId();
    m_model.accessType = m_access->checkedId();
}

// Used by Begin and by the device button: save, call the handler, load. The handler works on the
// model alone and its results reach the screen through the final load.
void ReadPerformanceForm::run(void (CReadPerformanceDlg::*handler)()) {
    saveControls();
    // Shown disabled while the measurement runs (the handler returns when it has ended).
    m_begin->setEnabled(false);
    m_close->setEnabled(false);
    (m_model.*handler)();
    loadControls();
}

// The Close button, Escape and the window's close box all end up here, so the model can refuse in
// each case by returning false from OnCancel(). The qualified call to the base class closes the
// dialog without entering this override again.
void ReadPerformanceForm::reject() {
    if (m_model.OnCancel()) QDialog::reject();
}

int ReadPerformanceForm::DoModal() {
    // If initialisation fails, the dialog is never shown and the caller gets the same result as
    // after a cancel.
    if (!m_model.OnInitDialog()) return platform::IDCANCEL;
    loadControls();
    return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

}  // namespace quillon_qt
