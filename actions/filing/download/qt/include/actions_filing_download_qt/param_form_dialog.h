// The Qt form of the download settings dialog FormParam: widgets bound to a FormParamModel. Object
// names follow the dialog's controls ("Fram1", "Option1", "Option2", "Option3", "CheckOnline",
// "Drive1", "Dir1", "FileName", "FileLabel", "OK", "Cancel", "HELPfp"). Main thread only.
#pragma once

#include "actions/filing_download/param_form.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QRadioButton;

namespace actions::filing_download::qt {

class FormParamDialog : public QDialog {
public:
    // The model outlives the form and has been prepared.
    explicit FormParamDialog(FormParamModel& model, QWidget* parent = nullptr);

    // The model's values into the widgets.
    void refresh();

private:
    FormParamModel& m_model;
    QRadioButton* m_options[3] = {};
    QCheckBox* m_online = nullptr;
    QComboBox* m_drive = nullptr;
    QLabel* m_folderLabel = nullptr;
    QListWidget* m_folders = nullptr;
    QListWidget* m_files = nullptr;
    QLabel* m_fileLabel = nullptr;
};

// ParameterSheet's form: the model prepared (the folder question and the chooser as Qt forms),
// then the dialog modally. Needs the caller's QApplication.
class QtParameterForm : public ParameterForm {
public:
    explicit QtParameterForm(DriveLister drives = mountedDrives) : m_drives(std::move(drives)) {}
    void ShowParameterForm(FilingDownloadAction& action) override;

private:
    DriveLister m_drives;
};

}  // namespace actions::filing_download::qt
