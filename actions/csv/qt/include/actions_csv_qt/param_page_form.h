// The Qt form of the first settings page: widgets bound to a ParamPage. Object names follow the
// page's controls ("Option_SRAM", "Option_CF", "Combo_DataChoice", "Drive1", "Dir1",
// "combo_FileName", "sinki", "tuika", "TempNasi", "TempAri", "TempDrive", "TempDir", "TempFile",
// "AppEnd", "Temporary", "Xls_Style", "Csv_Style", "Zero", "Next", "Cancel", "HELPfp").
// Main thread only.
#pragma once

#include "actions/csv/param_page.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QRadioButton;

namespace actions::csv::qt {

class ParamPageForm : public QDialog {
public:
    // The model outlives the form and has been loaded.
    explicit ParamPageForm(ParamPage& model, QWidget* parent = nullptr);

    // The model's values into the widgets.
    void refresh();

private:
    void takeValues();

    ParamPage& m_model;
    QRadioButton* m_sram = nullptr;
    QRadioButton* m_card = nullptr;
    QComboBox* m_kind = nullptr;
    QComboBox* m_drive = nullptr;
    QLabel* m_folderLabel = nullptr;
    QListWidget* m_folders = nullptr;
    QComboBox* m_fileName = nullptr;
    QRadioButton* m_newBook = nullptr;
    QRadioButton* m_append = nullptr;
    QRadioButton* m_noTemplate = nullptr;
    QRadioButton* m_useTemplate = nullptr;
    QComboBox* m_templateDrive = nullptr;
    QListWidget* m_templateFolders = nullptr;
    QListWidget* m_templateFiles = nullptr;
    QRadioButton* m_skip = nullptr;
    QRadioButton* m_temporary = nullptr;
    QCheckBox* m_xls = nullptr;
    QCheckBox* m_csv = nullptr;
    QCheckBox* m_zero = nullptr;
};

}  // namespace actions::csv::qt
