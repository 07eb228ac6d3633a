// The forms of the installer. Texts are the program's one set (setup/setup_texts.h).
#include "setup_qt/setup_forms.h"

#include "setup/setup_texts.h"

#include "platform_qt_widgets/qt_message_box_presenter.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace setup::qt {
namespace {

// Reads the bytes as UTF-8; a text in another encoding would show garbled Japanese.
QString text(const std::string& s) { return QString::fromStdString(s); }
// The id in decimal, 1007 becoming "1007"; the CSetupDlg constructor finds its OK button again by
// such a name.
QString id(int value) { return QString::number(value); }

// Asks the application's style, so a QApplication has to exist before the first call.
QIcon programIcon() { return QApplication::style()->standardIcon(QStyle::SP_ComputerIcon); }

// OK and Cancel (or OK alone) at the bottom right, named by their ids.
QHBoxLayout* buttonRow(QDialog* dialog, bool withCancel) {
    // The layout has no parent yet; it gets its owner when the caller adds it to the dialog's
    // layout. The buttons belong to the dialog from the start.
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = new QPushButton("OK", dialog);
    ok->setObjectName(id(kIdOk));
    ok->setDefault(true);
    // Accept and reject end exec() with the result that messageText and diskPrompt turn into true
    // or false.
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    row->addWidget(ok);
    if (withCancel) {
        auto* cancel = new QPushButton("Cancel", dialog);
        cancel->setObjectName(id(kIdCancel));
        QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
        row->addWidget(cancel);
    }
    return row;
}

QLabel* textLabel(QDialog* dialog, const std::string& shown, int controlId) {
    auto* label = new QLabel(text(shown), dialog);
    label->setObjectName(id(controlId));
    label->setWordWrap(true);
    label->setMinimumWidth(320);
    return label;
}

}  // namespace

CSetupDlg::CSetupDlg(SetupDlgModel& model, QWidget* parent) : QDialog(parent), m_model(model) {
    setWindowTitle(text(model.title()));
    setWindowIcon(programIcon());
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const int captions[2] = {kIdCaption1, kIdCaption2};
    const int edits[2] = {kIdFolderEdit1, kIdFolderEdit2};
    const int buttons[2] = {kIdBrowse1, kIdBrowse2};
    for (int row = 0; row < 2; ++row) {
        auto* caption = new QLabel(text(model.caption(row)), this);
        caption->setObjectName(id(captions[row]));
        m_edit[row] = new QLineEdit(text(model.folder[row]), this);
        m_edit[row]->setObjectName(id(edits[row]));
        m_edit[row]->setMinimumWidth(360);
        auto* browse = new QPushButton(kBrowseButton, this);
        browse->setObjectName(id(buttons[row]));
        // The local button hides the method of the same name, hence this->; row is captured by
        // value because the loop variable is gone when the click comes.
        connect(browse, &QPushButton::clicked, this, [this, row] { this->browse(row); });
        // Each folder row fills two grid rows: for row 1 the caption spans grid row 2, and the
        // edit and button share grid row 3.
        grid->addWidget(caption, row * 2, 0, 1, 2);
        grid->addWidget(m_edit[row], row * 2 + 1, 0);
        grid->addWidget(browse, row * 2 + 1, 1);
        // The second row is hidden, not left out, so takeEdits and refreshEdits can use both edits
        // without a check.
        if (row == 1 && !model.secondRowShown()) {
            caption->hide();
            m_edit[row]->hide();
            browse->hide();
        }
    }
    layout->addLayout(grid);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(id(kIdProgress));
    // Shows an empty bar until the engine sets its own range; 0 to 0 would give Qt's busy
    // indicator instead.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    layout->addWidget(m_progress);
    auto* row = buttonRow(this, true);
    layout->addLayout(row);
    // OK runs the script before the dialog closes.
    auto* ok = findChild<QPushButton*>(id(kIdOk));
    // Drops the accept connection made by buttonRow. Left in place, it would run first and close
    // the dialog before onOk starts the script.
    ok->disconnect(this);
    connect(ok, &QPushButton::clicked, this, &CSetupDlg::onOk);
}

void CSetupDlg::takeEdits() {
    for (int row = 0; row < 2; ++row) m_model.folder[row] = m_edit[row]->text().toStdString();
}

void CSetupDlg::refreshEdits() {
    for (int row = 0; row < 2; ++row) m_edit[row]->setText(text(m_model.folder[row]));
}

void CSetupDlg::browse(int row) {
    // Both edits go into the model first, because refreshEdits rewrites both from it; otherwise
    // text typed in the other row would be lost.
    takeEdits();
    // An empty outer optional means cancelled and changes nothing; a filled outer one with an
    // empty inner one is a choice without a path, which the model answers with a message.
    std::optional<std::optional<std::string>> choice;
    if (m_chooser) {
        choice = m_chooser(m_model.caption(row), m_model.folder[row]);
    } else {
        const QString chosen = QFileDialog::getExistingDirectory(
            this, text(m_model.caption(row)), text(m_model.folder[row]), QFileDialog::ShowDirsOnly);
        if (!chosen.isNull()) choice = std::optional<std::string>(chosen.toStdString());
    }
    if (!choice) return;
    if (const auto error = m_model.browsed(row, *choice)) {
        QMessageBox box(QMessageBox::NoIcon, windowTitle(), text(*error), QMessageBox::Ok, this);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
        return;
    }
    refreshEdits();
}

void CSetupDlg::onOk() {
    takeEdits();
    // The whole script runs inside this click, and the bar moves meanwhile because setProgress
    // processes events. The result is kept for runWithDialogs, which reads it after exec().
    m_runResult = m_model.accept(userLanguageFlag());
    accept();
}

void CSetupDlg::systemCommand(int commandId) {
    // Both ends count: 16 and 31 open the dialog, 15 and 32 do nothing.
    if (commandId >= kVersionCommand && commandId <= kLastVersionCommand) {
        CVersionDlg version(this);
        version.exec();
    }
}

void CSetupDlg::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* version = menu.addAction(text(kVersionMenuEntry));
    // exec() gives null when the menu is dismissed, which does not match the entry.
    if (menu.exec(event->globalPos()) == version) systemCommand(kVersionCommand);
}

CMessageTextDlg::CMessageTextDlg(const std::string& shown, QWidget* parent) : QDialog(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(textLabel(this, messageTextForDisplay(shown), kIdMessageText));
    layout->addLayout(buttonRow(this, true));
}

CDiskPromptDlg::CDiskPromptDlg(const std::string& shown, const std::string& title, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(text(title));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(textLabel(this, shown, kIdDiskPromptText));
    layout->addLayout(buttonRow(this, true));
}

CCompletionDlg::CCompletionDlg(const std::string& title, QWidget* parent) : QDialog(parent) {
    setWindowTitle(text(title));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(textLabel(this, kMsgSetupCompleted, 0));
    layout->addLayout(buttonRow(this, false));
}

CVersionDlg::CVersionDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(kVersionCaption);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(programIcon().pixmap(32, 32));
    row->addWidget(icon);
    auto* label = new QLabel(kVersionText, this);
    label->setMinimumWidth(200);
    row->addWidget(label, 1);
    layout->addLayout(row);
    layout->addLayout(buttonRow(this, false));
}

void QtSetupUi::messageBox(const std::string& shown, BoxKind kind) {
    // Until setDialog is called, as when start() reports an unreadable script, the box has no
    // parent and an empty title.
    QMessageBox box(QMessageBox::NoIcon, m_dialog ? m_dialog->windowTitle() : QString(), text(shown),
                    QMessageBox::Ok, m_dialog);
    if (kind != BoxKind::Error) box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

bool QtSetupUi::messageText(const std::string& shown) {
    CMessageTextDlg dialog(shown, m_dialog);
    return dialog.exec() == QDialog::Accepted;
}

bool QtSetupUi::diskPrompt(const std::string& shown, const std::string& title) {
    CDiskPromptDlg dialog(shown, title, m_dialog);
    return dialog.exec() == QDialog::Accepted;
}

void QtSetupUi::completion(const std::string& title) {
    CCompletionDlg dialog(title, m_dialog);
    dialog.exec();
}

void QtSetupUi::setProgressRange(int maximum) {
    if (m_dialog) m_dialog->progressBar()->setRange(0, maximum);
}

void QtSetupUi::setProgress(int position) {
    // Without a dialog the position is dropped, but events are still processed.
    if (m_dialog) m_dialog->progressBar()->setValue(position);
    pump();
}

void QtSetupUi::pump() { QCoreApplication::processEvents(); }

int runWithDialogs(const std::string& programFolder, int& argc, char** argv) {
    QApplication application(argc, argv);
    platform::qt::installQtMessageBoxPresenter();
    QtSetupUi ui;
    CSetupApp app(ui);
    // Has to come before the dialog is built, whose constructor copies the title, captions and
    // folders that the pre-pass found.
    if (!app.start(programFolder)) return kRunStopped;
    SetupDlgModel model(app);
    CSetupDlg dialog(model);
    ui.setDialog(&dialog);
    dialog.exec();
    // runResult() stays -1 until OK has run the script, so a cancelled dialog gives 1, just as a
    // stopped script does.
    return dialog.runResult() == kRunFinished ? kRunFinished : kRunStopped;
}

}  // namespace setup::qt
