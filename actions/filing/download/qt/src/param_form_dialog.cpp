// The download settings dialog's Qt form (see param_form_dialog.h).
#include "actions_filing_download_qt/param_form_dialog.h"

#include "actions/filing_download/download_texts.h"
#include "actions/filing/folders.h"
#include "actions_qt/folder_chooser_form.h"
#include "actions_qt/help_viewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace actions::filing_download::qt {
namespace {

// Looks a dialog text up by its id when it is called; the widgets keep the resulting string, so a
// form already built doesn't change its language.
QString text(uint32_t id) {
    return QString::fromStdString(downloadTexts().text(id));
}

}  // namespace

// Builds the widgets, connects them to the model and ends with refresh(), so the form opens on the
// model's values. The connected signals, clicked and activated, come from the user or from
// click(), not from setChecked() or setCurrentText(); that is why refresh() can fill the widgets
// without calling back into the model.
FormParamDialog::FormParamDialog(FormParamModel& model, QWidget* parent)
    : QDialog(parent), m_model(model) {
    setObjectName("FormParam");
    setWindowTitle(text(kTextSettingParameters));
    auto* layout = new QVBoxLayout(this);

    auto* frame = new QGroupBox(text(kTextWriteTo), this);
    frame->setObjectName("Fram1");
    auto* targets = new QVBoxLayout(frame);
    // The order matters: array index i stands for target i + 1, both in the object names and in
    // clickOption(), so entry 0 is Option1 and target 1.
    const uint32_t optionTexts[3] = {kTextToSram, kTextToCard, kTextToFlash};
    for (int i = 0; i < 3; ++i) {
        m_options[i] = new QRadioButton(text(optionTexts[i]), frame);
        m_options[i]->setObjectName(QString("Option%1").arg(i + 1));
        targets->addWidget(m_options[i]);
    }
    m_online = new QCheckBox(text(kTextOnlineTransfer), frame);
    m_online->setObjectName("CheckOnline");
    targets->addWidget(m_online);
    layout->addWidget(frame);

    // Created without a parent; addLayout() below hands it to the dialog's layout, which then owns
    // it.
    auto* place = new QGridLayout;
    place->addWidget(new QLabel(text(kTextFolder), this), 0, 0);
    m_drive = new QComboBox(this);
    m_drive->setObjectName("Drive1");
    // The drives are listed once, here; refresh() only selects among them.
    for (const std::string& d : m_model.drives()) m_drive->addItem(QString::fromStdString(d));
    place->addWidget(m_drive, 0, 1);
    m_folderLabel = new QLabel(this);
    m_folderLabel->setObjectName("Dir1Path");
    place->addWidget(m_folderLabel, 1, 1);
    m_folders = new QListWidget(this);
    m_folders->setObjectName("Dir1");
    m_folders->setMinimumHeight(100);
    place->addWidget(m_folders, 2, 1);
    m_files = new QListWidget(this);
    m_files->setObjectName("FileName");
    m_files->setMinimumHeight(100);
    place->addWidget(m_files, 3, 1);
    place->addWidget(new QLabel(text(kTextFileName), this), 4, 0);
    m_fileLabel = new QLabel(this);
    m_fileLabel->setObjectName("FileLabel");
    place->addWidget(m_fileLabel, 4, 1);
    layout->addLayout(place);

    auto* buttons = new QHBoxLayout;
    auto* help = new QPushButton(text(kTextHelp), this);
    help->setObjectName("HELPfp");
    buttons->addWidget(help);
    buttons->addStretch(1);
    auto* ok = new QPushButton(text(actions::kTextOk), this);
    ok->setObjectName("OK");
    ok->setDefault(true);
    auto* cancel = new QPushButton(text(kTextCancel), this);
    cancel->setObjectName("Cancel");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    for (int i = 0; i < 3; ++i) {
        connect(m_options[i], &QRadioButton::clicked, this, [this, i] {
            // A new target can change whether the online box is enabled, so the whole form is read
            // back from the model.
            m_model.clickOption(i + 1);
            refresh();
        });
    }
    connect(m_online, &QCheckBox::clicked, this, [this](bool on) { m_model.clickOnline(on); });
    connect(m_drive, &QComboBox::activated, this, [this](int index) {
        m_model.chooseDrive(m_drive->itemText(index).toStdString());
        refresh();
    });
    connect(m_folders, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // The text is copied out before refresh() runs, because refresh() clears the list and
        // deletes this item; item must not be used after it.
        m_model.openFolder(item->text().toStdString());
        refresh();
    });
    connect(m_files, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        m_model.clickFile(item->text().toStdString());
        // Only the label is updated: a full refresh() would rebuild the list and delete the item
        // just clicked.
        m_fileLabel->setText(QString::fromStdString(m_model.fileLabel));
    });
    connect(help, &QPushButton::clicked, this, [this] {
        actions::qt::showHelp(m_model.helpFile(), kHelpContext, this);
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        // When ok() refuses, the dialog stays open with its contents, so the user can choose
        // again.
        if (m_model.ok()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_model.cancel();
        reject();
    });
    refresh();
}

void FormParamDialog::refresh() {
    // A target outside 1 to 3 is shown as the first option, for example 0 or 4 gives index 0. Only
    // the display falls back; the model's value is left as it is.
    const int target = m_model.target >= 1 && m_model.target <= 3 ? m_model.target : 1;
    m_options[target - 1]->setChecked(true);
    m_online->setChecked(m_model.online);
    m_online->setEnabled(m_model.onlineEnabled());
    {
        // Setting the model's own drive must not look like a choice to a listener on the combo's
        // change signals. A drive that isn't in the list leaves the selection as it was.
        const QSignalBlocker block(m_drive);
        m_drive->setCurrentText(QString::fromStdString(m_model.drive));
    }
    m_folderLabel->setText(QString::fromStdString(m_model.folder));
    m_folders->clear();
    for (const std::string& entry : m_model.folderEntries())
        m_folders->addItem(QString::fromStdString(entry));
    m_files->clear();
    for (const std::string& name : m_model.fileEntries()) {
        m_files->addItem(QString::fromStdString(name));
        // The entry just added is the last row, hence count() - 1. The comparison is exact,
        // including case, and without a match no row is selected.
        if (name == m_model.selectedFile) m_files->setCurrentRow(m_files->count() - 1);
    }
    m_fileLabel->setText(QString::fromStdString(m_model.fileLabel));
}

// The outcome isn't returned from here: the model is built on the action, and exec()'s result is
// not used. The model is declared before the form so that it is destroyed after the form, which
// holds a reference to it.
void QtParameterForm::ShowParameterForm(FilingDownloadAction& action) {
    FormParamModel model(
        action,
        [drives = m_drives](FolderChoice& choice) {
            // This runs inside prepare(), before the settings dialog exists, so the chooser form
            // is modal on its own and has no parent.
            FolderChooser chooser(choice, downloadTexts(), drives);
            chooser.setNewFolderTexts(filing::kFilingNewFolderTexts);
            actions::qt::FolderChooserForm form(chooser);
            form.exec();
        },
        m_drives);
    // A false result ends the call without showing the dialog.
    if (!model.prepare()) return;
    FormParamDialog form(model);
    form.exec();
}

}  // namespace actions::filing_download::qt
