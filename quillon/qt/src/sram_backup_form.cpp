// The Save SRAM Backup Data form. The server control's headers come first: a field of theirs has a
// name Qt defines as a macro.
#include "quillon/node_list_item.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"

#include "quillon_qt/sram_backup_form.h"

#include "toleasy/toleasy.h"

#include "quillon_qt/editor_help.h"

#include "platform/message_box.h"
#include "platform/string_table.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <iterator>

namespace quillon_qt {

using namespace quillon;

namespace {

// Lets the user pick a node, a kind of data, a save mode and a file, then runs the backup through
// a model. The installed presenter builds a fresh model and a modal form over it for each request,
// and turns the form's result into IDOK or IDCANCEL. The constructor initialises the model before
// filling the controls from it. On Save the controls are copied back into the model, and its
// OnSave() decides whether the form closes or stays open for another try.
constexpr int kTextData = 3053;
constexpr int kTextSave = 3051;
constexpr int kTextFileName = 3052;
// Kept apart from kTextSave: both read "Save" in English, but the Japanese texts for the group
// title and the button differ.
constexpr int kTextSaveButton = 1;
constexpr int kTextCancel = 2;

// Captions in English and Japanese, keyed by control id or by the text ids above. A kind radio
// finds its caption by its id from kSramKindRadios, so a kind added there needs a row here too.
constexpr platform::StringEntry kFormTexts[] = {
    {IDD_SRAM_BACKUP, "Save SRAM Backup Data", "SRAM バックアップデータの保存"},
    {kTextData, "Data", "データ"},
    {3046, "Logging Data", "ロギングデータ"},
    {3047, "Trend Data", "トレンドデータ"},
    {3048, "Sampling Data", "サンプリングデータ"},
    {3049, "Alarm Log Data", "アラームログデータ"},
    {3050, "Alarm History Data", "アラーム履歴データ"},
    {3054, "Alarm Block 1", "アラームブロック 1"},
    {3055, "Alarm Block 2", "アラームブロック 2"},
    {3056, "Alarm Block 3", "アラームブロック 3"},
    {kTextSave, "Save", "保存方法"},
    {IDC_SRAM_REWRITE, "Rewrite", "上書き"},
    {IDC_SRAM_APPEND, "Append", "追加"},
    {kTextFileName, "File Name", "ファイル名"},
    {IDC_SRAM_BROWSE, "Browse ...", "参照..."},
    {kTextSaveButton, "Save", "保存"},
    {kTextCancel, "Cancel", "キャンセル"},
};
constexpr platform::StringTable kFormTable(kFormTexts, std::size(kFormTexts));

QString text(int id) {
    return QString::fromStdString(kFormTable.text(static_cast<uint32_t>(id)));
}

}  // namespace

SramBackupForm::SramBackupForm(CSramBackupDlg& model, QWidget* parent) : QDialog(parent), m_model(model) {
    setObjectName(QString::number(IDD_SRAM_BACKUP));
    setWindowTitle(text(IDD_SRAM_BACKUP));
    // Must run before the controls are built: the rows, the selection and the kind radio are read
    // from the model further down.
    m_model.OnInitDialog();
    m_list = new QListWidget;
    m_list->setObjectName(QString::number(IDC_SRAM_NODES));
    for (const std::string& row : m_model.rows) m_list->addItem(QString::fromStdString(row));
    m_list->setCurrentRow(m_model.selection);
    m_list->setMinimumWidth(360);

    auto* data = new QGroupBox(text(kTextData));
    auto* dataGrid = new QGridLayout(data);
    m_kinds = new QButtonGroup(this);
    for (size_t i = 0; i < kSramKindRadios.size(); ++i) {
        auto* radio = new QRadioButton(text(kSramKindRadios[i]));
        radio->setObjectName(QString::number(kSramKindRadios[i]));
        // The button id is the index in kSramKindRadios, not the control id, and that index is
        // what OnKindRadio() receives. The grid fills downwards in columns of four: index 5 lands
        // in row 1, column 1.
        m_kinds->addButton(radio, static_cast<int>(i));
        dataGrid->addWidget(radio, static_cast<int>(i % 4), static_cast<int>(i / 4));
    }
    // m_nKindRadio has to be an index given above, as button() returns null for an unknown id.
    // Checking from code does not emit idClicked, so OnKindRadio() is not called here.
    m_kinds->button(m_model.m_nKindRadio)->setChecked(true);

    auto* save = new QGroupBox(text(kTextSave));
    auto* saveRow = new QHBoxLayout(save);
    m_mode = new QButtonGroup(this);
    for (int id : {IDC_SRAM_REWRITE, IDC_SRAM_APPEND}) {
        auto* radio = new QRadioButton(text(id));
        radio->setObjectName(QString::number(id));
        // Unlike the kinds, these buttons use their control ids as group ids, which lets onSave()
        // compare checkedId() with IDC_SRAM_REWRITE.
        m_mode->addButton(radio, id);
        saveRow->addWidget(radio);
    }
    m_mode->button(IDC_SRAM_REWRITE)->setChecked(true);

    auto* file = new QGroupBox(text(kTextFileName));
    auto* fileRow = new QHBoxLayout(file);
    m_file = new QLineEdit;
    m_file->setObjectName(QString::number(IDC_SRAM_FILE));
    auto* browse = new QPushButton(text(IDC_SRAM_BROWSE));
    browse->setObjectName(QString::number(IDC_SRAM_BROWSE));
    fileRow->addWidget(m_file);
    fileRow->addWidget(browse);

    m_seconds = new QLabel;
    m_seconds->setObjectName(QString::number(IDC_COMM_SECONDS));
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(text(kTextSaveButton), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QString::number(platform::IDOK));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(text(kTextCancel), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QString::number(platform::IDCANCEL));
    addHelpButton(buttons, IDD_SRAM_BACKUP);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(data);
    layout->addWidget(save);
    layout->addWidget(file);
    layout->addWidget(m_seconds);
    layout->addWidget(buttons);

    // A chooser already set by the caller is kept. The default one holds this form as its parent,
    // so it may be called only while the form lives.
    if (!m_model.chooseFile) {
        m_model.chooseFile = [this](const std::string&, const std::string& current, std::string& chosen) {
            const QString path = QFileDialog::getSaveFileName(this, QString(), QString::fromStdString(current),
                                                              "Backup File (*.csv)");
            // An empty path means the user cancelled; chosen is then left as it was.
            if (path.isEmpty()) return false;
            chosen = path.toStdString();
            return true;
        };
    }
    connect(m_kinds, &QButtonGroup::idClicked, this, [this](int id) { m_model.OnKindRadio(id); });
    connect(browse, &QPushButton::clicked, this, [this] {
        // The typed name goes into the model first, so that OnBrowse() works from what the user
        // sees. The field is then refreshed from the model whether or not a file was chosen.
        m_model.m_strFile = m_file->text().toStdString();
        m_model.OnBrowse();
        m_file->setText(QString::fromStdString(m_model.m_strFile));
    });
    // The click goes to onSave() rather than straight to accept(), because a save that returns
    // false has to keep the form open.
    connect(ok, &QPushButton::clicked, this, [this] { onSave(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void SramBackupForm::onSave() {
    // currentRow() is -1 when no row is current, and that value is passed on to the model as it
    // is.
    m_model.selection = m_list->currentRow();
    m_model.rewrite = m_mode->checkedId() == IDC_SRAM_REWRITE;
    m_model.m_strFile = m_file->text().toStdString();
    // Every control is disabled while the transfer runs; the count shows its seconds and blocks.
    for (QWidget* widget : findChildren<QWidget*>()) widget->setEnabled(false);
    // Runs with Save and Cancel disabled too, so neither can be clicked until it returns. True
    // closes the form with the controls still disabled; false enables them again with the entries
    // kept.
    const bool ended = m_model.OnSave();
    m_seconds->setText(QString::fromStdString(m_model.secondsText));
    if (ended) {
        accept();
        return;
    }
    for (QWidget* widget : findChildren<QWidget*>()) widget->setEnabled(true);
}

void installSramBackupForm(QWidget* parent, CQuillonApp& app) {
    // The presenter keeps the parent pointer and a reference to the app, so both must outlive its
    // use. Without a document it answers IDCANCEL and shows nothing.
    SetSramBackupPresenter([parent, &app](const std::string& node) {
        if (app.m_pDocument == nullptr) return platform::IDCANCEL;
        // The cast is to a reference, so a piece of another type throws std::bad_cast instead of
        // giving null.
        auto& nodes = dynamic_cast<CNodeListItem&>(app.m_pDocument->Piece(ProjectPieceKind::NodeList));
        CSramBackupDlg model(nodes, node);
        model.errorText = [](uint32_t code) {
            // The buffer starts zeroed, so if the call writes nothing the result is an empty
            // string.
            char text[256] = {};
            EasyLoadErrorMessage(static_cast<int32_t>(code), text, sizeof text);
            return std::string(text);
        };
        // Declared after the model it refers to, so it is destroyed before it.
        SramBackupForm form(model, parent);
        return form.exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
    });
}

}  // namespace quillon_qt
