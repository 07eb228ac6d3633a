// The command line dialog over its model.
#include "report_panel_qt/process_form.h"

#include "qt_text.h"

#include "report_panel_qt/bitmap_button.h"
#include "report_panel_qt/command_list_form.h"
#include "report_panel_qt/panel_help_window.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

namespace report_panel::qt {

namespace {

// The dialog's fixed size and its controls' places, in pixels.
constexpr QSize kDialogSize(420, 236);

// The parent owns the returned button, so callers do not delete it. The id in decimal becomes the
// object name, by which the control can be found.
QPushButton* plainButton(const QString& text, int id, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::number(id));
    // Enter confirms nothing in this dialog.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

}  // namespace

// Copies the model's values into the controls once. They go back only in OnOk, so Cancel leaves
// those fields unchanged. The model is held by reference and must outlive the dialog.
CDialogProcess::CDialogProcess(CProcessDialogModel& model, QWidget* parent)
    : QDialog(parent),
      m_model(model),
      m_name(new QLineEdit(this)),
      m_command(new QLineEdit(this)),
      m_comment(new QPlainTextEdit(this)),
      m_listButton(plainButton(QString(), kProcessListButtonId, this)),
      m_ok(plainButton(qText(kLabelOk), kProcessOkId, this)),
      m_cancel(plainButton(qText(kLabelCancel), kProcessCancelId, this)),
      m_help(plainButton(qText(kLabelHelpButton), kProcessHelpId, this)),
      m_providerName(plainButton(QString(), kProcessProviderNameId, this)),
      m_panelFlag(new QCheckBox(QStringLiteral("Use panel above PC."), this)) {
    setObjectName("2002");
    setWindowTitle(qText(kCaptionProcess));
    // The controls are placed by fixed coordinates instead of a layout, so the window must not
    // change its size.
    setFixedSize(kDialogSize);
    auto* nameLabel = new QLabel(qText(kLabelCommandLineName), this);
    auto* commandLabel = new QLabel(qText(kLabelCommand), this);
    auto* commentLabel = new QLabel(qText(kLabelComment), this);
    nameLabel->setGeometry(12, 12, 396, 18);
    m_name->setGeometry(12, 32, 396, 24);
    commandLabel->setGeometry(12, 64, 396, 18);
    // Leaves room for the list button: the edit ends at 12 + 358 = 370, and the button runs from
    // 376 to 376 + 32 = 408, level with the right edge of the name edit.
    m_command->setGeometry(12, 84, 358, 24);
    m_listButton->setGeometry(376, 80, 32, 32);
    m_listButton->setIcon(PanelBitmap(kIconCommandList));
    m_listButton->setIconSize(QSize(24, 24));
    m_listButton->setToolTip(QStringLiteral("?"));
    commentLabel->setGeometry(12, 116, 396, 18);
    m_comment->setGeometry(12, 136, 396, 56);
    m_ok->setGeometry(164, 202, 76, 26);
    m_cancel->setGeometry(248, 202, 76, 26);
    // Ends at 332 + 76 = 408, which leaves 420 - 408 = 12 pixels, the same margin as on the left.
    m_help->setGeometry(332, 202, 76, 26);
    m_name->setObjectName(QString::number(kProcessNameEditId));
    m_command->setObjectName(QString::number(kProcessCommandEditId));
    m_comment->setObjectName(QString::number(kProcessCommentEditId));
    m_panelFlag->setObjectName(QString::number(kProcessPanelFlagId));
    // Hidden, and never shown: they carry the provider information name and the panel flag.
    m_providerName->hide();
    m_panelFlag->hide();

    m_name->setText(QString::fromStdString(m_model.name));
    m_command->setText(QString::fromStdString(m_model.command));
    m_comment->setPlainText(QString::fromStdString(m_model.comment));
    // These two values cannot be edited here; OnOk reads them back from the hidden controls so
    // that they pass through the dialog unchanged.
    m_providerName->setText(QString::fromStdString(m_model.providerName));
    m_panelFlag->setChecked(m_model.panelFlag);

    connect(m_listButton, &QPushButton::clicked, this, [this] { ShowCommandList(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The returned window is not kept, since it deletes itself on closing and nothing here needs
    // it again.
    connect(m_help, &QPushButton::clicked, this, [] { ShowPanelHelp(kProcessDialogId); });
    m_name->setFocus();
}

// The Command List window is a child: it goes with the dialog.
CDialogProcess::~CDialogProcess() = default;

// The window is created and placed on first use and then reused, so later calls keep its text and
// the place the user gave it.
void CDialogProcess::ShowCommandList() {
    if (m_commandList == nullptr) {
        // Passing m_command lets the window write an accepted text straight into this dialog's
        // edit. The model gets it only when OnOk runs.
        m_commandList = new CDialogCommandList(m_command, m_model.args().groups,
                                               m_model.args().worksheets, this);
        // The size has to be settled before the placing below, which works from it.
        m_commandList->adjustSize();
        const QPoint button = m_listButton->mapToGlobal(QPoint(0, 0));
        QScreen* screen = m_listButton->screen() != nullptr ? m_listButton->screen()
                                                            : QGuiApplication::primaryScreen();
        // Stays empty if no screen is found, and PlaceCommandList is then called without bounds.
        std::optional<PanelRect> workArea;
        if (screen != nullptr) {
            // Falls back to the whole screen when the platform reports no valid available area.
            const QRect area = screen->availableGeometry().isValid() ? screen->availableGeometry()
                                                                      : screen->geometry();
            workArea = PanelRect{area.x(), area.y(), area.width(), area.height()};
        }
        const QSize size = m_commandList->frameGeometry().size();
        const PanelPoint at =
            PlaceCommandList({button.x(), button.y()}, size.width(), size.height(), workArea);
        m_commandList->move(at.x, at.y);
    }
    m_commandList->show();
    // If the window is already open, show changes nothing and raise brings it to the front.
    m_commandList->raise();
}

// All five values are stored before the model checks them, so the model holds the new texts even
// when it refuses and the dialog stays open.
void CDialogProcess::OnOk() {
    m_model.name = m_name->text().toStdString();
    m_model.command = m_command->text().toStdString();
    m_model.comment = m_comment->toPlainText().toStdString();
    m_model.providerName = m_providerName->text().toStdString();
    m_model.panelFlag = m_panelFlag->isChecked();
    switch (m_model.Ok()) {
    case CProcessDialogModel::OkResult::Accepted:
        accept();
        return;
    case CProcessDialogModel::OkResult::BadName:
        m_name->setFocus();
        // The whole name is selected, so typing replaces it at once.
        m_name->selectAll();
        return;
    case CProcessDialogModel::OkResult::BadCommand:
        // The command is left unselected, so the user can correct it instead of typing it anew.
        m_command->setFocus();
        return;
    case CProcessDialogModel::OkResult::EditorFailed:
        // The dialog stays open with its texts, and the user can press OK again or cancel.
        return;
    }
}

// Return and Enter are consumed here before QDialog can act on them. The comment box is not
// affected, because it handles them itself as new lines. Other keys go on to QDialog, where Escape
// rejects the dialog.
void CDialogProcess::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace report_panel::qt
