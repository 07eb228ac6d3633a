// The settings dialog's Qt form (see param_form_dialog.h).
#include "actions_filing_qt/param_form_dialog.h"

#include "actions/filing/filing_texts.h"
#include "actions/filing/folders.h"
#include "actions_qt/folder_chooser_form.h"
#include "actions_qt/help_viewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace actions::filing::qt {

namespace {

// Conversion is from UTF-8, which is what fromStdString expects of the stored text.
QString text(uint32_t id) {
    return QString::fromStdString(filingTexts().text(id));
}

// "&H" of a caption is its access key; "(&H)" in the text shows as "(H)".
QString caption(uint32_t id) {
    // Qt buttons read "&" as the access key mark too, so the text goes through unchanged.
    return text(id);
}

}  // namespace

// Builds the widget tree, connects it to the model and fills it by refresh() as the last step. The
// model is held by reference, and the slots use it for as long as the dialog lives.
FormParamDialog::FormParamDialog(FormParamModel& model, QWidget* parent)
    : QDialog(parent), m_model(model) {
    setObjectName("FormParam");
    setWindowTitle(text(kTextSettingParameters));
    auto* layout = new QVBoxLayout(this);

    auto* source = new QGroupBox(text(kTextReadFrom), this);
    auto* sourceColumn = new QVBoxLayout(source);
    // The order is the model's source number less one: button i stands for source i + 1, so
    // "Option2" gives source 2. Sharing the group box as parent makes the three buttons exclude
    // each other.
    const uint32_t optionTexts[3] = {kTextFromSram, kTextFromCard, kTextFromFlash};
    for (int i = 0; i < 3; ++i) {
        m_options[i] = new QRadioButton(text(optionTexts[i]), source);
        m_options[i]->setObjectName(QString("Option%1").arg(i + 1));
        sourceColumn->addWidget(m_options[i]);
    }
    layout->addWidget(source);

    // Created without a parent; the addLayout calls below hand this grid and the name row to the
    // dialog's layout, which then owns them.
    auto* place = new QGridLayout;
    place->addWidget(new QLabel(text(kTextSaveFolder), this), 0, 0);
    m_drive = new QComboBox(this);
    m_drive->setObjectName("Drive1");
    for (const std::string& d : m_model.drives()) m_drive->addItem(QString::fromStdString(d));
    place->addWidget(m_drive, 0, 1);
    m_folderLabel = new QLabel(this);
    m_folderLabel->setObjectName("Dir1Path");
    place->addWidget(m_folderLabel, 1, 1);
    m_folders = new QListWidget(this);
    m_folders->setObjectName("Dir1");
    m_folders->setMinimumHeight(110);
    place->addWidget(m_folders, 2, 1);
    place->addWidget(new QLabel(text(kTextSaveName), this), 3, 0);
    auto* nameRow = new QHBoxLayout;
    m_fileName = new QLineEdit(this);
    m_fileName->setObjectName("FileName");
    nameRow->addWidget(m_fileName, 1);
    auto* reset = new QPushButton(text(kTextReset), this);
    reset->setObjectName("FileNameReSet");
    nameRow->addWidget(reset);
    place->addLayout(nameRow, 3, 1);
    layout->addLayout(place);

    auto* forms = new QGroupBox(text(kTextSaveFormat), this);
    auto* formColumn = new QVBoxLayout(forms);
    m_excel = new QCheckBox(text(kTextExcelFile), forms);
    m_excel->setObjectName("Check1");
    m_binary = new QCheckBox(text(kTextBinaryFile), forms);
    m_binary->setObjectName("Check2");
    m_csv = new QCheckBox(text(kTextCsvFile), forms);
    m_csv->setObjectName("CheckCSV");
    formColumn->addWidget(m_excel);
    formColumn->addWidget(m_binary);
    formColumn->addWidget(m_csv);
    layout->addWidget(forms);
    m_zero = new QCheckBox(text(kTextZeroSupress), this);
    m_zero->setObjectName("Zero");
    layout->addWidget(m_zero);

    auto* buttons = new QHBoxLayout;
    auto* help = new QPushButton(caption(kTextHelp), this);
    help->setObjectName("HELPfp");
    buttons->addWidget(help);
    buttons->addStretch(1);
    auto* ok = new QPushButton(QString::fromStdString(filingTexts().text(actions::kTextOk)), this);
    ok->setObjectName("OK");
    ok->setDefault(true);
    auto* cancel = new QPushButton(text(kTextCancel), this);
    cancel->setObjectName("Cancel");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // clicked comes only from the user, not from setChecked, so refresh() can set the boxes
    // without calling back into the model.
    connect(m_excel, &QCheckBox::clicked, this, [this](bool on) { m_model.clickExcel(on); });
    connect(m_binary, &QCheckBox::clicked, this, [this](bool on) { m_model.clickBinary(on); });
    connect(m_drive, &QComboBox::activated, this, [this](int index) {
        m_model.chooseDrive(m_drive->itemText(index).toStdString());
        refresh();
    });
    connect(m_folders, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // Taken first because refresh() overwrites the widgets from the model, and a name typed
        // but not yet taken would be lost.
        takeValues();
        // The item's text is copied out before refresh(), which clears the list and deletes the
        // item.
        m_model.openFolder(item->text().toStdString());
        refresh();
    });
    connect(reset, &QPushButton::clicked, this, [this] {
        m_model.resetFileName();
        // Only the name field is set; a full refresh() would also put back the other widgets'
        // untaken edits.
        m_fileName->setText(QString::fromStdString(m_model.fileName));
    });
    connect(help, &QPushButton::clicked, this, [this] {
        actions::qt::showHelp(m_model.helpFile(), kHelpContext, this);
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        // ok() judges the model, so the widgets' values must be in it first. When it returns false
        // the dialog stays open, with the cursor in the name field if the model asks for that.
        takeValues();
        if (m_model.ok()) {
            accept();
        } else if (m_model.fileNameFocused) {
            m_fileName->setFocus();
        }
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        // No takeValues() here: a name typed since the last one stays out of the model.
        m_model.cancel();
        reject();
    });
    // Must follow the creation of all widgets, since refresh() uses them without null checks.
    refresh();
}

// The reverse of refresh() for the source, name and check boxes. Drive and folder are not read
// here, as their own slots pass them to the model at once.
void FormParamDialog::takeValues() {
    for (int i = 0; i < 3; ++i)
        if (m_options[i]->isChecked()) m_model.source = i + 1;
    m_model.fileName = m_fileName->text().toStdString();
    m_model.excel = m_excel->isChecked();
    m_model.binary = m_binary->isChecked();
    m_model.csv = m_csv->isChecked();
    m_model.zero = m_zero->isChecked();
}

void FormParamDialog::refresh() {
    // A source outside 1 to 3 shows as the first option: 0 checks m_options[0], 3 checks
    // m_options[2]. The model keeps its value until takeValues() stores the checked button's
    // number.
    const int source = m_model.source >= 1 && m_model.source <= 3 ? m_model.source : 1;
    m_options[source - 1]->setChecked(true);
    {
        const QSignalBlocker block(m_drive);
        // The box is not editable, so this selects the matching entry and leaves the selection as
        // it was when the list has no such drive.
        m_drive->setCurrentText(QString::fromStdString(m_model.drive));
    }
    m_folderLabel->setText(QString::fromStdString(m_model.folder));
    m_folders->clear();
    for (const std::string& entry : m_model.folderEntries())
        m_folders->addItem(QString::fromStdString(entry));
    m_fileName->setText(QString::fromStdString(m_model.fileName));
    m_excel->setChecked(m_model.excel);
    m_binary->setChecked(m_model.binary);
    m_csv->setChecked(m_model.csv);
    m_zero->setChecked(m_model.zero);
}

// Runs two modal stages on one model: prepare(), which may call the chooser below, then the
// settings dialog. The model is declared before the form and so outlives it, as the form's
// reference requires.
void QtParameterForm::ShowParameterForm(FilingAction& action) {
    FormParamModel model(
        action,
        [drives = m_drives](FolderChoice& choice) {
            // The chooser is declared before its form, so it is destroyed after it. exec() blocks,
            // so the lambda returns only once the form is closed.
            FolderChooser chooser(choice, filingTexts(), drives);
            chooser.setNewFolderTexts(kFilingNewFolderTexts);
            actions::qt::FolderChooserForm form(chooser);
            form.exec();
        },
        m_drives);
    // On false the settings dialog is not shown at all.
    if (!model.prepare()) return;
    FormParamDialog form(model);
    // The result of exec() is not used; the OK and Cancel slots have already told the model.
    form.exec();
}

}  // namespace actions::filing::qt
