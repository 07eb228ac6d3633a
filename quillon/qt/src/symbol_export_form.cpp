// The Symbol Export form and the symbol files' file dialogs.
#include "quillon_qt/symbol_export_form.h"

#include "quillon_qt/editor_help.h"

#include "platform/message_box.h"
#include "platform/string_table.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <iterator>

namespace quillon_qt {

using namespace quillon;

namespace {

// Asks where and how to export symbols, and supplies the file dialog that both export and import
// use. The export form edits a model owned by the caller: the controls start from its values and
// are written back before the model acts on them or the form is accepted. One chooser function
// serves both directions, with a flag for saving or opening. Installing registers two callbacks,
// one that runs the export form and one that opens the import file dialog directly.
constexpr int kTextFileName = 20991;
constexpr int kTextFormat = 20992;
constexpr int kTextExport = 1;
constexpr int kTextCancel = 2;

// English and Japanese captions, looked up by control id or by the local text ids above, so the
// ids have to stay distinct within this table.
constexpr platform::StringEntry kFormTexts[] = {
    {IDD_SYMBOL_EXPORT, "Symbol Export", "シンボルのエクスポート"},
    {kTextFileName, "Export file name", "エクスポートファイル名"},
    {IDC_EXPORT_REFERENCE, "Reference", "参照"},
    {kTextFormat, "Export Format", "エクスポート形式"},
    {IDC_EXPORT_LQS, "Linquo Format", "Linquo 形式"},
    {IDC_EXPORT_LBE, "Draftwell Format", "Draftwell 形式"},
    {IDC_EXPORT_GLOBALS, "Export Global Symbols", "グローバルシンボルをエクスポートする"},
    {IDC_EXPORT_NOTE,
     "This feature exports only symbol names and device addresses.\n After this feature is used,the Data Type and "
     "Polling Time will revert to their default values.",
     "この機能はシンボル名とデバイスアドレスだけをエクスポートします。\nこの機能を使うと、データ型とポーリング時間は"
     "既定値に戻ります。"},
    {kTextExport, "Export", "エクスポート"},
    {kTextCancel, "Cancel", "キャンセル"},
};
constexpr platform::StringTable kFormTable(kFormTexts, std::size(kFormTexts));

QString text(int id) {
    return QString::fromStdString(kFormTable.text(static_cast<uint32_t>(id)));
}

// "Text(*.a)|*.a|All(*.*)|*.*||" as Qt name filters: "Text(*.a)", "All(*.*)".
QStringList nameFilters(const std::string& filter) {
    // Skipping empty parts drops what the closing "||" would add, leaving description and pattern
    // in turn.
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList filters;
    // Each pair becomes the description, a space and the pattern in brackets: "Text(*.a)" and
    // "*.a" give "Text(*.a) (*.a)". A last description without a pattern is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) filters << parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
    return filters;
}

}  // namespace

SymbolExportForm::SymbolExportForm(CSymbolExportDlg& model, QWidget* parent) : QDialog(parent), m_model(model) {
    setObjectName(QString::number(IDD_SYMBOL_EXPORT));
    setWindowTitle(text(IDD_SYMBOL_EXPORT));
    auto* layout = new QVBoxLayout(this);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(text(kTextFileName)));
    m_file = new QLineEdit(QString::fromStdString(model.fileName));
    m_file->setObjectName(QString::number(IDC_EXPORT_FILE));
    m_file->setMinimumWidth(300);
    fileRow->addWidget(m_file);
    auto* reference = new QPushButton(text(IDC_EXPORT_REFERENCE));
    reference->setObjectName(QString::number(IDC_EXPORT_REFERENCE));
    fileRow->addWidget(reference);
    layout->addLayout(fileRow);

    auto* formatBox = new QGroupBox(text(kTextFormat));
    auto* formats = new QVBoxLayout(formatBox);
    m_format = new QButtonGroup(this);
    for (int id : {IDC_EXPORT_LQS, IDC_EXPORT_LBE}) {
        auto* radio = new QRadioButton(text(id));
        radio->setObjectName(QString::number(id));
        // The group ids are the model's own format values, so checkedId() can be stored in
        // model.format without translation.
        m_format->addButton(radio, id == IDC_EXPORT_LBE ? CSymbolExportDlg::kLbe : CSymbolExportDlg::kLqs);
        formats->addWidget(radio);
    }
    // The format must be one of the two values registered above, since button() returns null for
    // an unknown id.
    m_format->button(model.format)->setChecked(true);
    // When the model does not offer this format its radio stays visible but cannot be clicked, and
    // the note below is greyed by the same test.
    m_format->button(CSymbolExportDlg::kLbe)->setEnabled(model.LbeOffered());
    auto* note = new QLabel(text(IDC_EXPORT_NOTE));
    note->setObjectName(QString::number(IDC_EXPORT_NOTE));
    note->setWordWrap(true);
    note->setEnabled(model.LbeOffered());
    formats->addWidget(note);
    layout->addWidget(formatBox);
    m_globals = new QCheckBox(text(IDC_EXPORT_GLOBALS));
    m_globals->setObjectName(QString::number(IDC_EXPORT_GLOBALS));
    m_globals->setChecked(model.exportGlobals);
    layout->addWidget(m_globals);

    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(text(kTextExport), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QString::number(platform::IDOK));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(text(kTextCancel), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QString::number(platform::IDCANCEL));
    addHelpButton(buttons, IDD_SYMBOL_EXPORT);
    layout->addWidget(buttons);
    // The controls are saved before accept(), because the caller reads the choices from the model
    // once exec() has returned. Cancel copies nothing, though an earlier click on Reference has
    // already stored the controls.
    connect(ok, &QPushButton::clicked, this, [this] {
        saveControls();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(reference, &QPushButton::clicked, this, [this] {
        // All the controls are stored first, so OnReference() sees the current name and format.
        // Only the file name is read back afterwards.
        saveControls();
        m_model.OnReference();
        m_file->setText(QString::fromStdString(m_model.fileName));
    });
    // Fills in the save dialog only if the caller has set no chooser. It uses this form as parent,
    // so it must not be called after the form is gone.
    if (!m_model.chooseFile) {
        m_model.chooseFile = [this](const std::string& filter, const std::string& folder, const std::string& extension,
                                    std::string& path) { return chooseSymbolFile(this, true, filter, folder, extension, path); };
    }
}

void SymbolExportForm::saveControls() {
    m_model.fileName = m_file->text().toStdString();
    m_model.format = m_format->checkedId();
    m_model.exportGlobals = m_globals->isChecked();
}

// Runs the dialog modally and returns true with path set, or false with path untouched when the
// user cancels or nothing is selected.
bool chooseSymbolFile(QWidget* parent, bool save, const std::string& filter, const std::string& folder,
                      const std::string& extension, std::string& path) {
    QFileDialog dialog(parent, QString(), QString::fromStdString(folder));
    dialog.setObjectName(QStringLiteral("symbolFileDialog"));
    // Qt wants this option settled before the dialog's other properties are set.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts a name that does not exist yet; opening insists on an existing file.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // In Qt's own dialog this turns off renaming, deleting and creating folders while a file is
    // picked for opening.
    if (!save) dialog.setOption(QFileDialog::ReadOnly);
    dialog.setNameFilters(nameFilters(filter));
    // Added to a name typed without a suffix: with extension "CSV", "plant" comes back as
    // "plant.csv".
    dialog.setDefaultSuffix(QString::fromStdString(extension).toLower());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    path = dialog.selectedFiles().first().toStdString();
    return true;
}

// Both callbacks keep the parent pointer, so the parent must live as long as they can be called.
void installSymbolFileForms(QWidget* parent) {
    SetSymbolExportPresenter([parent](CSymbolExportDlg& model) {
        // The form lasts for this one call and works on the caller's model by reference, so the
        // choices are still there after it is destroyed.
        SymbolExportForm form(model, parent);
        return form.exec() == QDialog::Accepted;
    });
    SetImportSymbolChooser([parent](const std::string& filter, const std::string& folder, const std::string& extension,
                                    std::string& path) { return chooseSymbolFile(parent, false, filter, folder, extension, path); });
}

}  // namespace quillon_qt
