// Dialog 2086, the editor's action windows and the action menu commands.
// The editor's headers come before Qt's: Qt's "slots" keyword would meet the master image's field.
#include "quillon/action_dialog.h"
#include "quillon/action_items.h"
#include "quillon/message_boxes.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"
#include "quillon/strings.h"

#include "quillon_qt/action_dialog_form.h"
#include "quillon_qt/provider_forms.h"
#include "quillon_qt/main_window.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QFileSystemModel>
#include <QVBoxLayout>

namespace quillon_qt {

namespace {

// Connects the project's action list to Qt: it shows the dialog for one action, lets the user pick
// a module file and carries out the action menu commands. ConnectActionWindows gives the list its
// UI object and installs a handler on the main window; the handler calls RunActionCommand, which
// passes commands it does not know to RunProviderCommand. The dialog's values stay in the widgets
// until Parameter or Registration is pressed, and are copied into the model before the model is
// called. The handler holds references to the window and the document, so both must outlive it, or
// a null UI must be connected first.
QString text(uint32_t id) {
    return QString::fromStdString(quillon::quillonStrings().text(id));
}

constexpr int kNameLimit = static_cast<int>(quillon::kMaxActionNameBytes);
constexpr int kConfirmNames = 3;

// The first filter of the module file dialog: folders, ".so" libraries and programs without an
// extension; the second shows every file.
class ModuleFileFilter : public QSortFilterProxyModel {
public:
    // Keeps a reference to the dialog because the rule depends on the name filter selected at the
    // moment a row is tested.
    explicit ModuleFileFilter(QFileDialog& dialog) : m_dialog(dialog) {}

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        // Filters are compared by their text, so the order given to setNameFilters decides which
        // one is the strict filter.
        if (m_dialog.selectedNameFilter() != m_dialog.nameFilters().value(0)) return true;
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (files == nullptr) return true;
        const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
        // Folders must pass, or the user could not open them to reach the modules inside.
        if (info.isDir()) return true;
        // Only the last extension counts: "libx.SO" passes, while "libx.so.1" has the suffix "1"
        // and is then refused below because its name contains a dot.
        if (info.suffix().compare(QStringLiteral("so"), Qt::CaseInsensitive) == 0) return true;
        // A dot anywhere refuses the file, so "tool" with execute permission is shown, but
        // "tool-1.2" and ".tool" are not.
        return !info.fileName().contains(QLatin1Char('.')) && info.isExecutable();
    }

private:
    QFileDialog& m_dialog;
};

}  // namespace

ActionDialogForm::ActionDialogForm(quillon::CActionDialog& model, QWidget* parent) : QDialog(parent), m_model(model) {
    setObjectName(QStringLiteral("2086"));
    setWindowTitle(QString::fromStdString(model.Caption()));
    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(text(quillon::kStringActionDialogPrompt), this);
    prompt->setWordWrap(true);
    layout->addWidget(prompt);

    auto* fields = new QGridLayout();
    fields->addWidget(new QLabel(text(quillon::kStringActionNameField), this), 0, 0);
    m_name = new QLineEdit(QString::fromStdString(model.m_strName), this);
    m_name->setObjectName(QString::number(quillon::kControlActionName));
    // QLineEdit counts UTF-16 units while the limit is in bytes, so a name with non-ASCII letters
    // can fit the field and still be longer as UTF-8.
    m_name->setMaxLength(kNameLimit);
    fields->addWidget(m_name, 0, 1);
    m_modules = new QComboBox(this);
    m_modules->setObjectName(QString::number(quillon::kControlModuleList));
    for (const std::string& entry : model.ModuleTexts()) m_modules->addItem(QString::fromStdString(entry));
    // The entries have to be in the box before this, since an index into an empty box selects
    // nothing.
    m_modules->setCurrentIndex(model.InitialSelection());
    m_modules->setMinimumContentsLength(28);
    fields->addWidget(m_modules, 1, 0, 1, 2);
    fields->setColumnStretch(1, 1);
    layout->addLayout(fields);

    auto* note = new QLabel(text(quillon::kStringActionDialogNote), this);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* buttons = new QHBoxLayout();
    m_registration = new QPushButton(text(quillon::kStringActionRegistrationButton), this);
    m_registration->setObjectName(QString::number(quillon::kControlActionRegistration));
    // A push button in a dialog is auto-default unless told otherwise; with this off here and on
    // Cancel, Enter goes to the Parameter button even when one of them has the focus.
    m_registration->setAutoDefault(false);
    m_parameter = new QPushButton(text(quillon::kStringParameterButton), this);
    m_parameter->setObjectName(QStringLiteral("1"));
    m_parameter->setDefault(true);
    auto* cancel = new QPushButton(text(quillon::kStringCancelButton), this);
    cancel->setObjectName(QStringLiteral("2"));
    cancel->setAutoDefault(false);
    buttons->addWidget(m_registration);
    buttons->addStretch(1);
    buttons->addWidget(m_parameter);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(m_parameter, &QPushButton::clicked, this, [this] { onParameter(); });
    // The model gets the typed values first, because OnActionRegistration takes no arguments and
    // sees only the model's fields.
    connect(m_registration, &QPushButton::clicked, this, [this] {
        takeValues();
        m_model.OnActionRegistration();
    });
    connect(cancel, &QPushButton::clicked, this, [this] { done(quillon::kDialogCancel); });
    setMinimumWidth(460);
}

// The module is handed over as the text of the chosen entry, not as its index.
void ActionDialogForm::takeValues() {
    m_model.m_strName = m_name->text().toStdString();
    m_model.m_strModuleText = m_modules->currentText().toStdString();
}

void ActionDialogForm::onParameter() {
    takeValues();
    const bool closes = m_model.OnOK();
    // The model upper-cases and cuts the name; the field shows what it took.
    m_name->setText(QString::fromStdString(m_model.m_strName));
    // When OnOK returns false the dialog stays open, so the user can correct the values and try
    // again.
    if (closes) done(quillon::kDialogOk);
}

int QtActionUi::RunActionDialog(quillon::CActionDialog& dialog) {
    ActionDialogForm form(dialog, m_parent);
    // Escape ends the form through QDialog's own reject, so every result but kDialogOk is folded
    // into kDialogCancel.
    return form.exec() == quillon::kDialogOk ? quillon::kDialogOk : quillon::kDialogCancel;
}

// Returns false and leaves `path` untouched when the user cancels.
bool QtActionUi::ChooseModuleFile(const std::string& folder, std::string& path) {
    QFileDialog dialog(m_parent, QString(), QString::fromStdString(folder));
    dialog.setObjectName(QStringLiteral("moduleFileDialog"));
    // The proxy model below works only in Qt's own dialog; a native one would ignore it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ReadOnly);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters({text(quillon::kStringModuleFileFilter), text(quillon::kStringAllFilesFilter)});
    // Created without a parent: setProxyModel makes the dialog its parent, so it is deleted with
    // the dialog.
    auto* filter = new ModuleFileFilter(dialog);
    dialog.setProxyModel(filter);
    // The proxy cannot know that its rule depends on the selected filter, so the rows must be
    // tested again after each change.
    QObject::connect(&dialog, &QFileDialog::filterSelected, filter, [filter] { filter->invalidate(); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    path = dialog.selectedFiles().first().toStdString();
    return true;
}

void ConnectActionWindows(MainWindow& window, quillon::CQuillonDoc& doc, quillon::CActionUi* ui) {
    auto* list = dynamic_cast<quillon::CActionListItem*>(&doc.Piece(quillon::ProjectPieceKind::ActionList));
    if (list != nullptr) list->SetUi(ui);
    // Connecting a null UI is how the windows are detached: the list has lost its UI above, and
    // the window now loses its handler.
    if (ui == nullptr) {
        window.setCommandHandler(nullptr);
        return;
    }
    window.setCommandHandler([&window, &doc](uint32_t command) { return RunActionCommand(window, doc, command); });
}

// True means the command was dealt with, not that it succeeded: a refused or cancelled delete also
// returns true. False comes back when the document's piece is no action list, or from
// RunProviderCommand.
bool RunActionCommand(MainWindow& window, quillon::CQuillonDoc& doc, uint32_t command) {
    auto* list = dynamic_cast<quillon::CActionListItem*>(&doc.Piece(quillon::ProjectPieceKind::ActionList));
    if (list == nullptr) return false;
    quillon::CQuillonApp& app = list->App();
    quillon::CNpjListModel& rows = window.list().model();
    switch (command) {
        case quillon::kCommandRegisterAction: {
            // The scope object lives until the return, so it spans both the registration and the
            // update of the views.
            quillon::CommandScope scope(app.m_pServerControl);
            if (list->OnRegister() & quillon::kItemChanged) window.UpdateAllViews();
            return true;
        }
        case quillon::kCommandEditAction: {
            quillon::CNpjTreeItem* item = nullptr;
            // Collects the result bits of all edited actions, so the views are updated once after
            // the loop and only if something changed.
            uint32_t bits = 0;
            for (int row = rows.NextSelectedRow(-1, &item); row >= 0; row = rows.NextSelectedRow(row, &item))
                if (auto* action = dynamic_cast<quillon::CActionItem*>(item)) bits |= action->OnEdit();
            if (bits & quillon::kItemChanged) window.UpdateAllViews();
            return true;
        }
        case quillon::kCommandDeleteAction: {
            if (!rows.IsOwner(list) || rows.SelectedCount() == 0) return true;
            // A missing server control counts as a missing right; the null test must come first
            // because the next operand uses the pointer.
            if (app.m_pServerControl == nullptr ||
                app.m_pServerControl->CheckAccessRight(quillon::kAdministratorRight) == 0) {
                quillon::ErrorBox(quillon::kStringNotAdministrator);
                return true;
            }
            // Checked before the question, so the user is not asked to confirm a delete that
            // cannot start.
            if (app.ReportBusyState()) return true;
            if (!quillon::YesNoBox(quillon::kStringConfirmDelete, rows.SelectedNamesText(kConfirmNames))) return true;
            // The targets are gathered before anything is deleted, because deleting while walking
            // the selected rows could disturb the walk. Selected rows that are no actions, or
            // whose CanDelete refuses, are left out.
            std::vector<quillon::CActionItem*> targets;
            quillon::CNpjTreeItem* item = nullptr;
            for (int row = rows.NextSelectedRow(-1, &item); row >= 0; row = rows.NextSelectedRow(row, &item))
                if (auto* action = dynamic_cast<quillon::CActionItem*>(item); action != nullptr && action->CanDelete())
                    targets.push_back(action);
            for (quillon::CActionItem* action : targets) {
                doc.SetModifiedFlag(true);
                list->OnDelete(action);
            }
            window.UpdateAllViews();
            return true;
        }
        default:
            return RunProviderCommand(doc, rows, window.SelectedTreeItem(), command, [&window] { window.UpdateAllViews(); });
    }
}

}  // namespace quillon_qt
