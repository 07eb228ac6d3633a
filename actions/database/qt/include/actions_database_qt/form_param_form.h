// The Qt form of the database settings page: widgets bound to a FormParam. Object names follow the
// page's controls ("LoginName", "PassWord", "ServerName", "Combo1", "CheckContinuousConnection",
// "CheckDisconnectTime", "TextDisconnectTime", "LabelMinute", "Option1", "Option2", "Drive1",
// "Dir1", "File1", "List1", "OK", "Cancel", "HELPfp", "Next"). Main thread only.
#pragma once

#include "actions/database/form_param.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace actions::database::qt {

class FormParamForm : public QDialog {
public:
    // The model (loaded), the record and the flag outlive the form.
    FormParamForm(FormParam& model, DbActionParameter& record, int16_t& settingsAccepted,
                  QWidget* parent = nullptr);

    // The model's values into the widgets.
    void refresh();

private:
    void takeValues();

    FormParam& m_model;
    DbActionParameter& m_record;
    int16_t& m_settingsAccepted;
    QLineEdit* m_login = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_server = nullptr;
    QComboBox* m_driver = nullptr;
    QCheckBox* m_continuous = nullptr;
    QCheckBox* m_useDisconnect = nullptr;
    QLineEdit* m_disconnect = nullptr;
    QLabel* m_minutes = nullptr;
    QRadioButton* m_direct = nullptr;
    QRadioButton* m_indirect = nullptr;
    QComboBox* m_drive = nullptr;
    QLabel* m_folderLabel = nullptr;
    QListWidget* m_folders = nullptr;
    QListWidget* m_files = nullptr;
    QListWidget* m_tables = nullptr;
};

}  // namespace actions::database::qt
