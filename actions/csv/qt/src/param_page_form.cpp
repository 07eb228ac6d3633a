// The first settings page's Qt form (see param_page_form.h).
#include "actions_csv_qt/param_page_form.h"

#include "actions/csv/csv_texts.h"
#include "actions_qt/help_viewer.h"

#include "actions/common/action_helpers.h"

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

#include <algorithm>
#include <filesystem>

namespace actions::csv::qt {

namespace {

// Builds the first settings dialog over a ParamPage and keeps the two in step. Handlers for
// drives, folders, template options and save forms take the plain fields from the widgets, pass
// the click to the model and then refresh the whole form from it. Folder lists are read from disk
// during that refresh, while drives and template files come from the model. Next closes the dialog
// only if the model agrees; Cancel closes it without taking the widgets' values.
QString text(uint32_t id) {
    return QString::fromStdString(csvTexts().text(id));
}

// ".." (unless at the top) and the subfolders of `folder`, in name order.
QStringList folderEntries(const std::string& folder) {
    QStringList entries;
    if (folder != "/") entries << "..";
    std::vector<std::string> children;
    // The error_code overloads keep a missing or unreadable folder from throwing: the loop ends
    // and the list holds what was read so far, perhaps just "..", which still lets the user climb
    // out.
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        // A separate error per entry, so that one broken link is skipped without ending the loop.
        // is_directory follows links, so a link to a folder is listed too.
        std::error_code kind;
        if (it->is_directory(kind)) children.push_back(it->path().filename().string());
    }
    // Directory order is unspecified, hence the sort. It compares bytes, which puts "Zeta" before
    // "alpha".
    std::sort(children.begin(), children.end());
    for (const auto& child : children) entries << QString::fromStdString(child);
    return entries;
}

// Turns a clicked list entry into a full path by path arithmetic alone, without looking at the
// disk. From "/data/logs", ".." gives "/data" and "old" gives "/data/logs/old"; from "/data", ".."
// gives "/".
std::string entryPath(const std::string& folder, const QString& entry) {
    const std::filesystem::path base(folder);
    return entry == ".." ? base.parent_path().string() : (base / entry.toStdString()).string();
}

// The parent matters beyond ownership: radio buttons with the same parent exclude each other, so
// the two options of a choice must share one box and differ from the next choice's box.
QRadioButton* radio(uint32_t id, const char* name, QWidget* parent) {
    auto* button = new QRadioButton(text(id), parent);
    button->setObjectName(name);
    return button;
}

}  // namespace

ParamPageForm::ParamPageForm(ParamPage& model, QWidget* parent) : QDialog(parent), m_model(model) {
    setWindowTitle(text(kTextSettingParameters));
    auto* layout = new QGridLayout(this);

    auto* source = new QGroupBox(this);
    auto* sourceRow = new QHBoxLayout(source);
    sourceRow->addWidget(new QLabel(text(kTextReadLocation), source));
    m_sram = radio(kTextFromSram, "Option_SRAM", source);
    m_card = radio(kTextFromCard, "Option_CF", source);
    sourceRow->addWidget(m_sram);
    sourceRow->addWidget(m_card);
    layout->addWidget(source, 0, 0, 1, 2);

    auto* kindBox = new QGroupBox(this);
    auto* kindRow = new QHBoxLayout(kindBox);
    kindRow->addWidget(new QLabel(text(kTextDataType), kindBox));
    // Left empty here; refresh fills it from the model. The position in the list is the value the
    // model stores, so the order of dataKinds must not be changed on the way.
    m_kind = new QComboBox(kindBox);
    m_kind->setObjectName("Combo_DataChoice");
    kindRow->addWidget(m_kind, 1);
    layout->addWidget(kindBox, 1, 0, 1, 2);

    auto* save = new QGroupBox(this);
    save->setObjectName("Frame1");
    auto* saveLayout = new QVBoxLayout(save);
    saveLayout->addWidget(new QLabel(text(kTextSaveTo), save));
    m_drive = new QComboBox(save);
    m_drive->setObjectName("Drive1");
    saveLayout->addWidget(m_drive);
    m_folderLabel = new QLabel(save);
    saveLayout->addWidget(m_folderLabel);
    m_folders = new QListWidget(save);
    m_folders->setObjectName("Dir1");
    m_folders->setMinimumHeight(110);
    saveLayout->addWidget(m_folders);
    saveLayout->addWidget(new QLabel(text(kTextFileName), save));
    m_fileName = new QComboBox(save);
    m_fileName->setObjectName("combo_FileName");
    // Editable, so a name can be typed as well as chosen; takeValues reads the edit text, not the
    // selected index.
    m_fileName->setEditable(true);
    saveLayout->addWidget(m_fileName);
    m_newBook = radio(kTextNewBook, "sinki", save);
    m_append = radio(kTextAppendBook, "tuika", save);
    saveLayout->addWidget(m_newBook);
    saveLayout->addWidget(m_append);
    layout->addWidget(save, 2, 0);

    auto* templ = new QGroupBox(this);
    templ->setObjectName("Frame2");
    auto* templLayout = new QVBoxLayout(templ);
    templLayout->addWidget(new QLabel(text(actions::kTextTemplateLocation), templ));
    m_noTemplate = radio(kTextNoTemplate, "TempNasi", templ);
    m_useTemplate = radio(kTextUseTemplate, "TempAri", templ);
    templLayout->addWidget(m_noTemplate);
    templLayout->addWidget(m_useTemplate);
    // A nested box groups the template controls. refresh enables the three of them together, apart
    // from the two options above, which must stay reachable.
    auto* pick = new QGroupBox(templ);
    pick->setObjectName("Frame3");
    auto* pickLayout = new QVBoxLayout(pick);
    m_templateDrive = new QComboBox(pick);
    m_templateDrive->setObjectName("TempDrive");
    m_templateFolders = new QListWidget(pick);
    m_templateFolders->setObjectName("TempDir");
    m_templateFiles = new QListWidget(pick);
    m_templateFiles->setObjectName("TempFile");
    pickLayout->addWidget(m_templateDrive);
    pickLayout->addWidget(m_templateFolders);
    pickLayout->addWidget(m_templateFiles);
    templLayout->addWidget(pick);
    layout->addWidget(templ, 2, 1);

    auto* open = new QGroupBox(text(kTextBookIsOpen), this);
    open->setObjectName("Frame_ReadOnly");
    auto* openRow = new QHBoxLayout(open);
    m_skip = radio(kTextDoNotSave, "AppEnd", open);
    m_temporary = radio(kTextTemporaryBook, "Temporary", open);
    openRow->addWidget(m_skip);
    openRow->addWidget(m_temporary);
    layout->addWidget(open, 3, 0);

    auto* forms = new QGroupBox(text(kTextSaveForm), this);
    forms->setObjectName("Frame_FileStyle");
    auto* formsRow = new QHBoxLayout(forms);
    m_xls = new QCheckBox(text(kTextXlsForm), forms);
    m_xls->setObjectName("Xls_Style");
    m_csv = new QCheckBox(text(kTextCsvForm), forms);
    m_csv->setObjectName("Csv_Style");
    formsRow->addWidget(m_xls);
    formsRow->addWidget(m_csv);
    layout->addWidget(forms, 3, 1);

    auto* bottom = new QHBoxLayout;
    m_zero = new QCheckBox(text(kTextZeroSupress), this);
    m_zero->setObjectName("Zero");
    bottom->addWidget(m_zero);
    bottom->addWidget(new QLabel("Version 4.12", this));
    bottom->addStretch(1);
    auto* next = new QPushButton(text(kTextNext), this);
    next->setObjectName("Next");
    auto* cancel = new QPushButton(text(actions::kTextCancel), this);
    cancel->setObjectName("Cancel");
    auto* help = new QPushButton(text(kTextHelp), this);
    help->setObjectName("HELPfp");
    bottom->addWidget(next);
    bottom->addWidget(cancel);
    bottom->addWidget(help);
    layout->addLayout(bottom, 4, 0, 1, 2);

    // activated reports only the user's choice, so the refill in refresh does not call this
    // handler again. takeValues leaves the combo alone, which keeps `index` valid for the lookup.
    connect(m_drive, &QComboBox::activated, this, [this](int index) {
        takeValues();
        m_model.chooseSaveDrive(m_drive->itemText(index).toStdString());
        refresh();
    });
    connect(m_folders, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        takeValues();
        // The path is built before refresh, because refresh clears the list and deletes `item`.
        m_model.openSaveFolder(entryPath(m_model.saveFolder, item->text()));
        refresh();
    });
    connect(m_templateDrive, &QComboBox::activated, this, [this](int index) {
        takeValues();
        m_model.chooseTemplateDrive(m_templateDrive->itemText(index).toStdString());
        refresh();
    });
    // A single click opens a template folder.
    connect(m_templateFolders, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        takeValues();
        m_model.openTemplateFolder(entryPath(m_model.templateFolder, item->text()));
        refresh();
    });
    connect(m_noTemplate, &QRadioButton::clicked, this, [this] {
        takeValues();
        // The model is told at the click, since takeValues does not read the template options.
        m_model.clickNoTemplate();
        refresh();
    });
    connect(m_useTemplate, &QRadioButton::clicked, this, [this] {
        takeValues();
        m_model.clickUseTemplate();
        refresh();
    });
    connect(m_xls, &QCheckBox::clicked, this, [this](bool checked) {
        takeValues();
        // The box has already toggled itself by now. refresh then sets both form boxes from the
        // model, so the screen shows the model's answer and not merely the click.
        m_model.setXls(checked);
        refresh();
    });
    connect(m_csv, &QCheckBox::clicked, this, [this](bool checked) {
        takeValues();
        m_model.setCsv(checked);
        refresh();
    });
    connect(help, &QPushButton::clicked, this,
            [this] { actions::qt::showHelp(GetHelpPath("TolCsv"), kParamHelpContext, this); });
    connect(next, &QPushButton::clicked, this, [this] {
        takeValues();
        // When the model refuses, the dialog stays open and is not refreshed, so the user's
        // entries remain. The cursor goes to the file name only if the model marked that field.
        if (m_model.next()) {
            accept();
        } else if (m_model.fileNameFocused) {
            m_fileName->setFocus();
        }
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        // No takeValues here: entries that are still only in the widgets are dropped.
        m_model.cancel();
        reject();
    });
    // Has to run before any takeValues, which would otherwise overwrite the loaded model with the
    // blank state of new widgets.
    refresh();
}

// Covers only the fields without a handler that informs the model. Drives, folders, the use of a
// template and the XLS and CSV boxes are left out because their handlers pass them on directly.
void ParamPageForm::takeValues() {
    m_model.fromSram = m_sram->isChecked();
    m_model.dataKind = m_kind->currentIndex();
    m_model.fileNames.text = m_fileName->currentText().toStdString();
    m_model.newBook = m_newBook->isChecked();
    m_model.skipWhenOpen = m_skip->isChecked();
    m_model.zero = m_zero->isChecked();
    // -1 when no file is current, which refresh can hand back to setCurrentRow to select nothing.
    m_model.templateFile = m_templateFiles->currentRow();
}

void ParamPageForm::refresh() {
    const auto q = [](const std::string& s) { return QString::fromStdString(s); };
    (m_model.fromSram ? m_sram : m_card)->setChecked(true);
    {
        // Clearing and refilling would emit index changes for half-built contents; the blocker
        // holds them back until the end of this scope. The index is set last because adding to an
        // empty combo selects the first entry by itself.
        const QSignalBlocker block(m_kind);
        m_kind->clear();
        for (const auto& kind : m_model.dataKinds) m_kind->addItem(q(kind));
        m_kind->setCurrentIndex(m_model.dataKind);
    }
    {
        const QSignalBlocker block(m_drive);
        m_drive->clear();
        const QSignalBlocker blockTemplate(m_templateDrive);
        m_templateDrive->clear();
        for (const auto& drive : m_model.drives()) {
            m_drive->addItem(q(drive));
            m_templateDrive->addItem(q(drive));
        }
        // Selects by text, so a drive name missing from the list leaves the first entry showing.
        m_drive->setCurrentText(q(m_model.saveDrive));
        m_templateDrive->setCurrentText(q(m_model.templateDrive));
    }
    m_folderLabel->setText(q(m_model.saveFolder));
    m_folders->clear();
    m_folders->addItems(folderEntries(m_model.saveFolder));
    {
        const QSignalBlocker block(m_fileName);
        m_fileName->clear();
        for (const auto& item : m_model.fileNames.items) m_fileName->addItem(q(item));
        // Must follow the items: clear empties the edit field and the first addItem puts its own
        // text there, so text set earlier would be lost.
        m_fileName->setEditText(q(m_model.fileNames.text));
    }
    (m_model.newBook ? m_newBook : m_append)->setChecked(true);
    (m_model.useTemplate ? m_useTemplate : m_noTemplate)->setChecked(true);
    m_useTemplate->setEnabled(m_model.useTemplateEnabled);
    m_templateFolders->clear();
    m_templateFolders->addItems(folderEntries(m_model.templateFolder));
    m_templateFiles->clear();
    for (const auto& file : m_model.templateFiles) m_templateFiles->addItem(q(file));
    // Set after the fill, since a row can be made current only once it exists.
    m_templateFiles->setCurrentRow(m_model.templateFile);
    const bool pick = m_model.templatePickEnabled();
    m_templateDrive->setEnabled(pick);
    m_templateFolders->setEnabled(pick);
    m_templateFiles->setEnabled(pick);
    (m_model.skipWhenOpen ? m_skip : m_temporary)->setChecked(true);
    m_xls->setChecked(m_model.xls);
    m_csv->setChecked(m_model.csv);
    m_zero->setChecked(m_model.zero);
}

}  // namespace actions::csv::qt
