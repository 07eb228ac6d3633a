// The editor's help viewer and Help buttons (see editor_help.h).
#include "quillon_qt/editor_help.h"

#include "quillon/help.h"

#include "actions_qt/help_viewer.h"

#include "platform/language.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>

namespace quillon_qt {

void installHelpViewer(QWidget* parent) {
    // The presenter can outlive the parent; the QPointer then yields null and help opens without
    // an owner.
    QPointer<QWidget> fallback(parent);
    quillon::SetHelpPresenter([fallback](const std::string& helpFile, uint32_t context) {
        // An open modal dialog must own the help window, since it would block a window that is not
        // its child.
        QWidget* owner = QApplication::activeModalWidget();
        if (owner == nullptr) owner = fallback.data();
        actions::qt::showHelp(helpFile, context, owner);
    });
}

QPushButton* addHelpButton(QDialogButtonBox* buttons, uint32_t dialogId) {
    const bool japanese = platform::currentLanguage() == platform::Language::Japanese;
    QPushButton* help = buttons->addButton(japanese ? QString::fromUtf8("ヘルプ(&H)") : QStringLiteral("&Help"),
                                           QDialogButtonBox::HelpRole);
    help->setObjectName(QString::number(quillon::IDHELP));
    // Buttons in a dialog are auto-default unless told otherwise, so Enter could press Help.
    help->setAutoDefault(false);
    // The button is also the context object, so the connection ends with it.
    QObject::connect(help, &QPushButton::clicked, help, [dialogId] { quillon::ShowDialogHelp(dialogId); });
    return help;
}

}  // namespace quillon_qt
