// FormConfig: the Qt form of the report action's settings (report/form_config.h holds its model).
// A modal dialog; its buttons run the model's clicks and it closes when the model is hidden.
#pragma once

#include "report/form_config.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace report::qt {

// Picks a file: (parent, title, filter, start folder, start name) → the chosen path, none when the
// user cancelled. The default is a Qt file dialog.
using TemplateFileChooser = std::function<std::optional<std::string>(
    QWidget*, const std::string&, const std::string&, const std::string&, const std::string&)>;
// Picks a folder: (parent, title, start folder) → the chosen folder, none when cancelled.
using OutputFolderChooser =
    std::function<std::optional<std::string>(QWidget*, const std::string&, const std::string&)>;

// Installs this form as the settings form of ParameterSheet2 (the module does when it is loaded);
// without a QApplication the form cannot be shown and counts as cancelled.
void installSettingsForm();

// Help topics open in the HTML help pane (a QTextBrowser at the context's anchor).
void installHelpPane();

class FormConfig : public QDialog {
public:
    explicit FormConfig(FormConfigModel& model, QWidget* parent = nullptr);

    // Shows the form modally and returns the model's result (1 OK, 2 cancelled, 3 Edit Template).
    int32_t ShowForm();

    void setTemplateFileChooser(TemplateFileChooser chooser) { m_fileChooser = std::move(chooser); }
    void setOutputFolderChooser(OutputFolderChooser chooser) { m_folderChooser = std::move(chooser); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void buildControls();
    void fromModel();
    void toModel();
    void updateButtons();
    void afterClick();
    QWidget* fieldWidget(FormField field) const;
    // The help context of the focused control (the form's own when none has one).
    uint32_t focusedHelpContext() const;

    FormConfigModel& m_model;
    QLineEdit* m_template = nullptr;
    QLineEdit* m_folder = nullptr;
    QLineEdit* m_output = nullptr;
    QCheckBox* m_startVisible = nullptr;
    QPushButton* m_editTemplate = nullptr;
    QPushButton* m_ok = nullptr;
    TemplateFileChooser m_fileChooser;
    OutputFolderChooser m_folderChooser;
};

}  // namespace report::qt
