// The folder chooser's Qt form (see folder_chooser_form.h).
#include "actions_qt/folder_chooser_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace actions::qt {

namespace {
// Lays out the chooser dialog and passes the user's actions on to the FolderChooser, which alone
// decides what is shown. The constructor loads the model first, builds the widgets from its
// captions and ends with refresh(). Choosing a drive or opening a folder changes the model and
// then calls refresh(), so a refused choice falls back to the model's state. Typed text goes
// straight into the model, and onOk() closes the dialog only when the model agrees.
QString q(const std::string& text) {
    return QString::fromStdString(text);
}
}  // namespace

FolderChooserForm::FolderChooserForm(FolderChooser& model, QWidget* parent)
    : QDialog(parent), m_model(model) {
    m_model.load();
    setWindowTitle(q(m_model.title()));
    setMinimumWidth(480);
    auto* layout = new QVBoxLayout(this);
    m_placeLabel = new QLabel(q(m_model.placeLabel()), this);
    m_placeLabel->setObjectName("Label_SavePlace");
    layout->addWidget(m_placeLabel);
    m_drives = new QComboBox(this);
    m_drives->setObjectName("ListBox_Drive");
    layout->addWidget(m_drives);
    m_folderLabel = new QLabel(this);
    layout->addWidget(m_folderLabel);
    m_folders = new QListWidget(this);
    m_folders->setObjectName("ListBox_Dir");
    m_folders->setMinimumSize(320, 200);
    layout->addWidget(m_folders);
    auto* pathRow = new QHBoxLayout;
    m_newLabel = new QLabel(q(m_model.newLabel()), this);
    m_newLabel->setObjectName("Label_New");
    m_path = new QLineEdit(this);
    m_path->setObjectName("NewFolderPath");
    if (!m_model.createMode()) {
        // Select mode: the box only shows the folder, drawn flat.
        m_path->setFrame(false);
        m_path->setStyleSheet("background: palette(window);");
    }
    pathRow->addWidget(m_newLabel);
    pathRow->addWidget(m_path, 1);
    layout->addLayout(pathRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(q(m_model.okText()), this);
    ok->setObjectName("BtnOK");
    ok->setDefault(true);
    auto* cancel = new QPushButton(q(m_model.cancelText()), this);
    cancel->setObjectName("Btn_CANCEL");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(m_drives, &QComboBox::activated, this, [this](int index) {
        m_model.chooseDrive(m_drives->itemText(index).toStdString());
        refresh();
    });
    // The item's text is copied out before refresh(), which clears the list and so deletes the
    // item; `item` must not be used after that call.
    connect(m_folders, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        m_model.openFolder(item->text().toStdString());
        refresh();
    });
    // textEdited reports typing only, not setText(), so refresh() does not write back into the
    // model through this handler.
    connect(m_path, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_model.text = text.toStdString(); });
    connect(ok, &QPushButton::clicked, this, &FolderChooserForm::onOk);
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_model.cancel();
        reject();
    });
    refresh();
}

// Rebuilds both lists from the model, so any selection or scroll position in them is lost.
void FolderChooserForm::refresh() {
    // Keeps the drive box silent until the function returns, while its entries are cleared, added
    // and selected again.
    const QSignalBlocker blockDrives(m_drives);
    m_drives->clear();
    for (const std::string& drive : m_model.drives()) m_drives->addItem(q(drive));
    m_drives->setCurrentText(q(m_model.drive()));
    m_folderLabel->setText(q(m_model.folder()));
    m_folders->clear();
    for (const std::string& entry : m_model.folderEntries()) m_folders->addItem(q(entry));
    m_path->setText(q(m_model.text));
}

// A failed ok() leaves the dialog open with the model's text still in the box, so the user can
// correct it.
void FolderChooserForm::onOk() {
    m_model.text = m_path->text().toStdString();
    if (m_model.ok()) {
        accept();
        return;
    }
    refresh();
}

}  // namespace actions::qt
