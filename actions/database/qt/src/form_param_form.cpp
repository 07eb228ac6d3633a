// The database settings page's Qt form (see form_param_form.h).
#include "actions_database_qt/form_param_form.h"

#include "actions/database/db_texts.h"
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

namespace actions::database::qt {

namespace {

// Qt reads the string as UTF-8 and toStdString writes UTF-8 back, so names outside ASCII survive
// the way to the widgets and back.
QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Replaces the rows and selects `current`, where -1 selects none. The list's signals are blocked
// meanwhile. clear() deletes the old items, so an item pointer taken from a signal is no longer
// valid after this.
void fillList(QListWidget* list, const std::vector<std::string>& entries, int current) {
    const QSignalBlocker block(list);
    list->clear();
    for (const auto& entry : entries) list->addItem(q(entry));
    list->setCurrentRow(current);
}

}  // namespace

FormParamForm::FormParamForm(FormParam& model, DbActionParameter& record, int16_t& settingsAccepted,
                             QWidget* parent)
    : QDialog(parent), m_model(model), m_record(record), m_settingsAccepted(settingsAccepted) {
    // `t`, and `button` below, capture locals by reference and so serve only inside the
    // constructor. The connected handlers outlive it and reach the texts through m_model instead.
    const PageModule& module = m_model.module();
    const auto t = [&module](uint32_t id) { return q(module.text(id)); };
    setWindowTitle(t(kTextPageCaption));
    auto* layout = new QVBoxLayout(this);

    auto* connection = new QGroupBox(t(kTextDatabaseInformation), this);
    connection->setObjectName("Frame1");
    auto* grid = new QGridLayout(connection);
    const auto box = [connection](const char* name) {
        auto* edit = new QLineEdit(connection);
        edit->setObjectName(name);
        return edit;
    };
    m_login = box("LoginName");
    m_password = box("PassWord");
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet("lineedit-password-character: 42");  // every character shows as "*"
    m_server = box("ServerName");
    m_driver = new QComboBox(connection);
    m_driver->setObjectName("Combo1");
    grid->addWidget(new QLabel(t(kTextLoginName), connection), 0, 0);
    grid->addWidget(m_login, 0, 1);
    grid->addWidget(new QLabel(t(kTextPassword), connection), 1, 0);
    grid->addWidget(m_password, 1, 1);
    grid->addWidget(new QLabel(t(kTextServerName), connection), 2, 0);
    grid->addWidget(m_server, 2, 1);
    grid->addWidget(new QLabel(t(kTextDriverName), connection), 3, 0);
    grid->addWidget(m_driver, 3, 1);
    m_continuous = new QCheckBox(t(kTextContinuousConnection), connection);
    m_continuous->setObjectName("CheckContinuousConnection");
    grid->addWidget(m_continuous, 4, 0, 1, 2);
    auto* idleRow = new QHBoxLayout;
    m_useDisconnect = new QCheckBox(connection);
    m_useDisconnect->setObjectName("CheckDisconnectTime");
    // The long caption wraps in a label beside the box.
    auto* useDisconnectText = new QLabel(t(kTextUseDisconnectTime), connection);
    useDisconnectText->setWordWrap(true);
    // The buddy ties a mnemonic in the caption, if the text has one, to the check box, which has
    // no text of its own.
    useDisconnectText->setBuddy(m_useDisconnect);
    m_disconnect = new QLineEdit(connection);
    m_disconnect->setObjectName("TextDisconnectTime");
    // This value is edited on the details page. refresh() shows it here and takeValues() leaves it
    // out, so this form does not write it back to the model.
    m_disconnect->setReadOnly(true);
    m_disconnect->setFocusPolicy(Qt::NoFocus);
    m_disconnect->setMaximumWidth(60);
    m_disconnect->setStyleSheet("background: palette(window);");  // a display, not a box to type in
    m_minutes = new QLabel(t(kTextMinutes), connection);
    m_minutes->setObjectName("LabelMinute");
    idleRow->addSpacing(20);
    idleRow->addWidget(m_useDisconnect);
    idleRow->addWidget(useDisconnectText, 1);
    idleRow->addWidget(m_disconnect);
    idleRow->addWidget(m_minutes);
    grid->addLayout(idleRow, 5, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    layout->addWidget(connection);

    auto* files = new QGroupBox(t(kTextFileDesignation), this);
    files->setObjectName("Frame4");
    auto* fileGrid = new QGridLayout(files);
    // Both radio buttons have the same parent, so Qt keeps them exclusive. That is why refresh()
    // checks just one of them and the other clears itself.
    m_direct = new QRadioButton(t(kTextDirectAccess), files);
    m_direct->setObjectName("Option1");
    m_indirect = new QRadioButton(t(kTextIndirectAccess), files);
    m_indirect->setObjectName("Option2");
    fileGrid->addWidget(m_direct, 0, 0, 1, 2);
    fileGrid->addWidget(m_indirect, 1, 0, 1, 2);
    m_drive = new QComboBox(files);
    m_drive->setObjectName("Drive1");
    m_folderLabel = new QLabel(files);
    m_folders = new QListWidget(files);
    m_folders->setObjectName("Dir1");
    m_files = new QListWidget(files);
    m_files->setObjectName("File1");
    m_tables = new QListWidget(files);
    m_tables->setObjectName("List1");
    for (QListWidget* list : {m_folders, m_files, m_tables}) list->setMinimumSize(180, 130);
    fileGrid->addWidget(m_drive, 2, 0);
    fileGrid->addWidget(m_folderLabel, 3, 0, 1, 2);
    fileGrid->addWidget(m_folders, 4, 0);
    fileGrid->addWidget(m_files, 4, 1);
    // The table list spans grid rows 2 to 4 in the third column, beside the drive box, the folder
    // label and the two lists.
    fileGrid->addWidget(m_tables, 2, 2, 3, 1);
    layout->addWidget(files);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(kPageVersion, this));
    bottom->addStretch(1);
    const auto button = [this, &t](uint32_t id, const char* name) {
        auto* b = new QPushButton(t(id), this);
        b->setObjectName(name);
        return b;
    };
    auto* ok = button(kTextParamOk, "OK");
    auto* cancel = button(kTextParamCancel, "Cancel");
    auto* help = button(kTextHelp, "HELPfp");
    auto* next = button(kTextDetails, "Next");
    for (QPushButton* b : {ok, cancel, help, next}) bottom->addWidget(b);
    layout->addLayout(bottom);

    // Each event: the typed values into the model, the model's handler, the model back.
    const auto event = [this](auto handler) {
        // Without takeValues() first, refresh() would overwrite text typed since the last event
        // with the model's older values: a login name typed before a driver is picked would
        // vanish. The wrapper accepts every argument the signal carries, so handlers with no use
        // for clicked's bool still declare it. Item pointers are good inside the handler, because
        // the lists are rebuilt only afterwards.
        return [this, handler](auto&&... args) {
            takeValues();
            handler(args...);
            refresh();
        };
    };
    // The activated and clicked signals do not follow from setCurrentIndex or setChecked, so the
    // refresh() that ends an event cannot start another one.
    connect(m_driver, &QComboBox::activated, this, event([this](int index) { m_model.Combo1_Click(index); }));
    connect(m_continuous, &QCheckBox::clicked, this,
            event([this](bool checked) { m_model.CheckContinuousConnection_Click(checked); }));
    connect(m_direct, &QRadioButton::clicked, this, event([this](bool) { m_model.chooseDirect(true); }));
    connect(m_indirect, &QRadioButton::clicked, this, event([this](bool) { m_model.chooseDirect(false); }));
    connect(m_drive, &QComboBox::activated, this,
            event([this](int index) { m_model.Drive1_Change(m_drive->itemText(index).toStdString()); }));
    // A folder opens on activation, which is a double click or Enter depending on the platform's
    // style, while a single click is enough for a file. The folder is passed by its text.
    connect(m_folders, &QListWidget::itemActivated, this,
            event([this](QListWidgetItem* item) { m_model.openFolder(item->text().toStdString()); }));
    // The row serves as index into the model's `files`, because fillList() adds them in the same
    // order.
    connect(m_files, &QListWidget::itemClicked, this,
            event([this](QListWidgetItem* item) { m_model.File1_Click(m_files->row(item)); }));
    // Help changes nothing in the model, so it goes without the event wrapper and typed text
    // simply stays in the widgets.
    connect(help, &QPushButton::clicked, this, [this] {
        actions::qt::showHelp(GetHelpPath(m_model.module().helpName), kParamHelpContext, this);
    });
    // The model opens the details page modally from here and writes to the record at once, without
    // waiting for this page's OK. The refresh() after it shows a changed disconnect time.
    connect(next, &QPushButton::clicked, this, event([this](bool) { m_model.Next_Click(m_record); }));
    // Not wrapped as an event because success closes the form. OK_Click returns false when a check
    // refuses the page, for example SQL Server without a server name or no table selected. The
    // form then stays open with the typed values, which the model already holds.
    connect(ok, &QPushButton::clicked, this, [this] {
        takeValues();
        if (m_model.OK_Click(m_record, m_settingsAccepted)) {
            accept();
        } else {
            refresh();
        }
    });
    // The typed values are not taken over. The model only gets the flag through which the caller
    // learns the outcome.
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_model.Cancel_Click(m_settingsAccepted);
        reject();
    });
    refresh();
}

// Takes only what no handler passes on: the three texts, the disconnect check box and the table
// row. Driver, mode, drive, folder and file reach the model through their own events, so changing
// one of those widgets from code alone goes unnoticed.
void FormParamForm::takeValues() {
    m_model.LoginName = m_login->text().toStdString();
    m_model.PassWord = m_password->text().toStdString();
    m_model.ServerName = m_server->text().toStdString();
    m_model.CheckDisconnectTime = m_useDisconnect->isChecked();
    // The row is -1 when no table is selected. As this runs before the handler, a handler that
    // empties or reloads the table list has the last word on the selection.
    m_model.table = m_tables->currentRow();
}

// Rewrites the widgets from the model. Call takeValues() first wherever the user may have typed,
// or that text is lost.
void FormParamForm::refresh() {
    m_login->setText(q(m_model.LoginName));
    m_password->setText(q(m_model.PassWord));
    m_server->setText(q(m_model.ServerName));
    m_server->setEnabled(m_model.serverNameEnabled);
    {
        // Emptying and refilling the box moves its current index several times; the blocker keeps
        // those changes from being signalled.
        const QSignalBlocker block(m_driver);
        m_driver->clear();
        for (const auto& driver : m_model.drivers) m_driver->addItem(q(driver));
        m_driver->setCurrentIndex(m_model.driver);
    }
    m_continuous->setChecked(m_model.CheckContinuousConnection);
    m_useDisconnect->setChecked(m_model.CheckDisconnectTime);
    m_useDisconnect->setEnabled(m_model.disconnectTimeEnabled);
    m_minutes->setEnabled(m_model.disconnectTimeEnabled);
    m_disconnect->setText(q(m_model.TextDisconnectTime));
    (m_model.Option1 ? m_direct : m_indirect)->setChecked(true);
    {
        const QSignalBlocker block(m_drive);
        m_drive->clear();
        for (const auto& drive : m_model.drives()) m_drive->addItem(q(drive));
        // In a box that is not editable this selects the entry with the same text. After a drive
        // was refused, the model still names the old one and the box returns to it.
        m_drive->setCurrentText(q(m_model.drive));
    }
    m_folderLabel->setText(q(m_model.folder));
    // The folder list is shown without a selection, while files and tables get the row the model
    // remembers.
    fillList(m_folders, m_model.folderEntries(), -1);
    fillList(m_files, m_model.files, m_model.file);
    fillList(m_tables, m_model.tables, m_model.table);
}

}  // namespace actions::database::qt
