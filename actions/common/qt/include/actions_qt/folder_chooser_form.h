// The Qt form of the folder chooser: widgets bound to a FolderChooser, which holds the lists, the
// checks and MakeNewFolder. Object names: "ListBox_Drive", "ListBox_Dir", "NewFolderPath",
// "Label_New", "Label_SavePlace", "BtnOK", "Btn_CANCEL". Main thread only.
#pragma once

#include "actions/common/folder_chooser.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace actions::qt {

class FolderChooserForm : public QDialog {
public:
    // Loads the model (its captions by mode and target) and fills the widgets. The model
    // outlives the form.
    explicit FolderChooserForm(FolderChooser& model, QWidget* parent = nullptr);

    // The model's lists into the widgets.
    void refresh();

private:
    void onOk();

    FolderChooser& m_model;
    QComboBox* m_drives = nullptr;
    QListWidget* m_folders = nullptr;
    QLineEdit* m_path = nullptr;
    QLabel* m_newLabel = nullptr;
    QLabel* m_placeLabel = nullptr;
    QLabel* m_folderLabel = nullptr;
};

}  // namespace actions::qt
