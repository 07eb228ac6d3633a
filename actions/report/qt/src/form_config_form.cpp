// The settings form's widgets over FormConfigModel.
#include "report_qt/form_config_form.h"

#include "report/error_model.h"
#include "report/routines.h"

#include "actions_qt/help_viewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace report::qt {
namespace {

// Shows the report action's settings in a modal dialog whose rules live in FormConfigModel; the
// widgets hold just the text being edited. The installed runner builds a form around the caller's
// model, and the constructor creates the controls, loads the model into them and sets the button
// states. A click first copies the widgets into the model, then runs the model's action, then
// either reloads the widgets or lets the model's focus and hidden state decide what happens next.
// The dialog closes with the model's result, which ShowForm also returns.
QString text(uint32_t id) { return QString::fromStdString(ReportText(id)); }

constexpr const char* kHelpProperty = "helpContext";

// Gives a widget its object name and, when help is not 0, the context id that focusedHelpContext
// looks up. With 0 the property stays unset, so the lookup goes on to the widget's parent.
template <typename W>
W* named(W* widget, const char* name, uint32_t help = 0) {
    widget->setObjectName(name);
    if (help != 0) widget->setProperty(kHelpProperty, help);
    return widget;
}

std::optional<std::string> qtFileDialog(QWidget* parent, const std::string& title,
                                        const std::string& filter, const std::string& folder,
                                        const std::string& name) {
    // "Description|*.a; *.b" as the dialog's "Description (*.a *.b)".
    QString qtFilter = QString::fromStdString(filter);
    const int bar = qtFilter.indexOf('|');
    // A filter without "|" goes to the dialog unchanged. Otherwise the part after the bar becomes
    // the bracketed pattern list: "*.a; *.b" first turns into "*.a  *.b" with two blanks, which
    // simplified() reduces to one.
    if (bar >= 0) {
        QString patterns = qtFilter.mid(bar + 1);
        patterns.replace(';', ' ');
        qtFilter = qtFilter.left(bar) + " (" + patterns.simplified() + ")";
    }
    QString start = QString::fromStdString(folder);
    // JoinPath returns an empty text when either part is empty, so "." stands in for an empty
    // folder; without it the start name would be lost.
    if (!name.empty()) start = QString::fromStdString(JoinPath(folder.empty() ? "." : folder, name));
    const QString chosen =
        QFileDialog::getOpenFileName(parent, QString::fromStdString(title), start, qtFilter);
    // Qt reports a cancelled dialog as an empty path; callers get no value instead.
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.toStdString();
}

std::optional<std::string> qtFolderDialog(QWidget* parent, const std::string& title,
                                          const std::string& start) {
    const QString chosen = QFileDialog::getExistingDirectory(parent, QString::fromStdString(title),
                                                             QString::fromStdString(start));
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.toStdString();
}

}  // namespace

void installHelpPane() {
    setHelpOpener([](const std::string& file, uint32_t context) {
        return actions::qt::showHelp(file, context, QApplication::activeWindow()) != nullptr;
    });
}

void installSettingsForm() {
    installHelpPane();
    setSettingsFormRunner([](FormConfigModel& model, const OutputFolderPicker& pickFolder) {
        // Widgets cannot be created without an application object, so this test has to come before
        // the form is constructed.
        if (QApplication::instance() == nullptr) return kFormCancelled;
        FormConfig form(model);
        if (pickFolder) {
            // A picker given by the caller replaces the Qt folder dialog. It takes no parent
            // widget, so the adapter drops that argument, and it holds its own copy of the picker.
            form.setOutputFolderChooser(
                [pickFolder](QWidget*, const std::string& title, const std::string& start) {
                    return pickFolder(title, start);
                });
        }
        return form.ShowForm();
    });
}

// The form keeps a reference to the model, so the model must outlive it. Both choosers start as
// the Qt dialogs and can be replaced before the form is shown.
FormConfig::FormConfig(FormConfigModel& model, QWidget* parent)
    : QDialog(parent), m_model(model), m_fileChooser(qtFileDialog), m_folderChooser(qtFolderDialog) {
    setObjectName("FormConfig");
    setWindowTitle(text(300));
    setProperty(kHelpProperty, kHelpForm);
    buildControls();
    fromModel();
    // Needed although textChanged also leads here: setting an empty text on an empty field emits
    // no signal, so a model with empty texts would leave the buttons in their initial state.
    updateButtons();
}

void FormConfig::buildControls() {
    auto* layout = new QVBoxLayout(this);

    auto* templateFrame = named(new QGroupBox(text(301), this), "FrameTamplate");
    auto* templateGrid = new QGridLayout(templateFrame);
    templateGrid->addWidget(named(new QLabel(text(302), templateFrame), "LabelTemplate"), 0, 0);
    m_template = named(new QLineEdit(templateFrame), "TextTemplate", kHelpTemplate);
    m_template->setMinimumWidth(300);
    templateGrid->addWidget(m_template, 0, 1);
    auto* referenceTemplate = named(new QPushButton(text(303), templateFrame),
                                    "CommandReferenceTemplate", kHelpReferenceTemplate);
    templateGrid->addWidget(referenceTemplate, 0, 2);
    m_editTemplate = named(new QPushButton(text(400), templateFrame), "CommandEditTemplate",
                           kHelpEditTemplate);
    templateGrid->addWidget(m_editTemplate, 1, 1, Qt::AlignHCenter);
    layout->addWidget(templateFrame);

    auto* outputFrame = named(new QGroupBox(text(304), this), "FrameOutput");
    auto* outputGrid = new QGridLayout(outputFrame);
    outputGrid->addWidget(named(new QLabel(text(307), outputFrame), "LabelFolderName"), 0, 0);
    m_folder = named(new QLineEdit(outputFrame), "TextFolder", kHelpFolder);
    outputGrid->addWidget(m_folder, 0, 1);
    auto* referenceOutput = named(new QPushButton(text(303), outputFrame),
                                  "CommandReferenceOutput", kHelpReferenceOutput);
    outputGrid->addWidget(referenceOutput, 0, 2);
    outputGrid->addWidget(named(new QLabel(text(308), outputFrame), "LabelFileName"), 1, 0);
    m_output = named(new QLineEdit(outputFrame), "TextOutput", kHelpOutput);
    outputGrid->addWidget(m_output, 1, 1);
    auto* defaults =
        named(new QPushButton(text(305), outputFrame), "CommandDefault", kHelpDefault);
    outputGrid->addWidget(defaults, 1, 2);
    m_startVisible = named(new QCheckBox(text(306), outputFrame), "CheckStartVisible",
                           kHelpStartVisible);
    outputGrid->addWidget(m_startVisible, 2, 0, 1, 3);
    layout->addWidget(outputFrame);

    auto* buttons = new QHBoxLayout;
    m_ok = named(new QPushButton("OK", this), "CommandOK", kHelpOk);
    m_ok->setDefault(true);
    auto* cancel = named(new QPushButton(text(405), this), "CommandCancel", kHelpCancel);
    auto* help = named(new QPushButton(text(407), this), "CommandHelp", kHelpForm);
    buttons->addStretch();
    for (QPushButton* b : {m_ok, cancel, help}) buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);
    auto* version = named(new QLabel("Version 4.12", this), "LabelVersion");
    version->setAlignment(Qt::AlignRight);
    layout->addWidget(version);

    // Connected after the edit fields and both dependent buttons exist, because updateButtons uses
    // all of them. Texts set by fromModel fire this too, not just typing.
    for (QLineEdit* edit : {m_template, m_folder, m_output})
        connect(edit, &QLineEdit::textChanged, this, [this] { updateButtons(); });
    connect(m_ok, &QPushButton::clicked, this, [this] {
        toModel();
        m_model.ClickOk();
        afterClick();
    });
    connect(m_editTemplate, &QPushButton::clicked, this, [this] {
        toModel();
        m_model.ClickEditTemplate();
        afterClick();
    });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    // The typed values go in first so that what ClickDefault leaves alone survives the reload.
    // afterClick is not called, so this button never closes the form.
    connect(defaults, &QPushButton::clicked, this, [this] {
        toModel();
        m_model.ClickDefault();
        fromModel();
    });
    connect(referenceTemplate, &QPushButton::clicked, this, [this] {
        ClearLatchedError();
        toModel();
        std::string folder, name;
        m_model.ReferenceTemplateStart(&folder, &name);
        // Cleared a second time so that an error latched while working out the start folder and
        // name is not shown as if the choice had failed.
        ClearLatchedError();
        // The model is called on cancel as well, with no value; an empty chooser function counts
        // as a cancel.
        m_model.ReferenceTemplateChosen(
            m_fileChooser ? m_fileChooser(this, ReportText(103), ReportText(102), folder, name)
                          : std::nullopt);
        fromModel();
        ShowPendingError();
    });
    connect(referenceOutput, &QPushButton::clicked, this, [this] {
        ClearLatchedError();
        toModel();
        m_model.ReferenceOutputChosen(
            m_folderChooser ? m_folderChooser(this, ReportText(107), m_model.TextFolder)
                            : std::nullopt);
        fromModel();
        ShowPendingError();
    });
    connect(help, &QPushButton::clicked, this, [] { ShowHelpTopic(kHelpForm); });
}

void FormConfig::fromModel() {
    m_template->setText(QString::fromStdString(m_model.TextTemplate));
    m_folder->setText(QString::fromStdString(m_model.TextFolder));
    m_output->setText(QString::fromStdString(m_model.TextOutput));
    m_startVisible->setChecked(m_model.CheckStartVisible != 0);
}

void FormConfig::toModel() {
    m_model.TextTemplate = m_template->text().toStdString();
    m_model.TextFolder = m_folder->text().toStdString();
    m_model.TextOutput = m_output->text().toStdString();
    m_model.CheckStartVisible = m_startVisible->isChecked() ? 1 : 0;
}

// Works on a temporary model filled from the widgets, so typing changes the button states without
// touching m_model, which receives the texts on a click.
void FormConfig::updateButtons() {
    // The model's rule on the texts as typed.
    FormConfigModel typed(m_folder->text().toStdString());
    typed.TextTemplate = m_template->text().toStdString();
    typed.TextOutput = m_output->text().toStdString();
    m_editTemplate->setEnabled(typed.EditTemplateEnabled());
    m_ok->setEnabled(typed.OkEnabled());
}

QWidget* FormConfig::fieldWidget(FormField field) const {
    switch (field) {
    case FormField::Template: return m_template;
    case FormField::Folder: return m_folder;
    case FormField::Output: return m_output;
    case FormField::None: break;
    }
    return nullptr;
}

// Moves the focus to the field the model names, or leaves it where it is for FormField::None, then
// closes the dialog if the model has hidden itself. A click the model does not accept thus keeps
// the form open.
void FormConfig::afterClick() {
    if (QWidget* focus = fieldWidget(m_model.Focus())) focus->setFocus();
    if (m_model.Hidden()) done(m_model.FormResult());
}

void FormConfig::reject() {
    // Cancel and the close box.
    toModel();
    // The result comes from the model, so ClickCancel must run before FormResult is read. Escape
    // arrives here too, through QDialog's key handling.
    m_model.ClickCancel();
    QDialog::done(m_model.FormResult());
}

// Walks from the focused widget up through its parents and returns the first non-zero context. The
// walk stops at the form itself, whose context is the fallback, also when nothing has the focus.
uint32_t FormConfig::focusedHelpContext() const {
    for (QWidget* w = focusWidget(); w != nullptr && w != this; w = w->parentWidget()) {
        bool ok = false;
        const uint32_t context = w->property(kHelpProperty).toUInt(&ok);
        if (ok && context != 0) return context;
    }
    return kHelpForm;
}

void FormConfig::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(focusedHelpContext());
        return;
    }
    // Other keys must reach QDialog, which handles Enter for the default button and Escape for
    // cancelling.
    QDialog::keyPressEvent(event);
}

// Ignores exec()'s return value, since the model holds the result whichever way the dialog was
// closed.
int32_t FormConfig::ShowForm() {
    exec();
    return m_model.FormResult();
}

}  // namespace report::qt
