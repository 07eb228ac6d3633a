// The Qt form of the settings dialog FormParam: widgets bound to a FormParamModel. Object names
// follow the dialog's controls ("Option1", "Option2", "Option3", "Drive1", "Dir1", "FileName",
// "FileNameReSet", "Check1", "Check2", "CheckCSV", "Zero", "OK", "Cancel", "HELPfp").
// Main thread only.
#pragma once

#include "actions/filing/param_form.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace actions::filing::qt {

class FormParamDialog : public QDialog {
public:
    // The model outlives the form and has been prepared.
    explicit FormParamDialog(FormParamModel& model, QWidget* parent = nullptr);

    // The model's values into the widgets.
    void refresh();

private:
    void takeValues();

    FormParamModel& m_model;
    QRadioButton* m_options[3] = {};
    QComboBox* m_drive = nullptr;
    QLabel* m_folderLabel = nullptr;
    QListWidget* m_folders = nullptr;
    QLineEdit* m_fileName = nullptr;
    QCheckBox* m_excel = nullptr;
    QCheckBox* m_binary = nullptr;
    QCheckBox* m_csv = nullptr;
    QCheckBox* m_zero = nullptr;
};

// ParameterSheet's form: the model prepared (the folder question and the chooser as Qt forms with
// this module's texts), then the dialog modally. Needs the caller's QApplication.
class QtParameterForm : public ParameterForm {
public:
    explicit QtParameterForm(DriveLister drives = mountedDrives) : m_drives(std::move(drives)) {}
    void ShowParameterForm(FilingAction& action) override;

private:
    DriveLister m_drives;
};

}  // namespace actions::filing::qt
