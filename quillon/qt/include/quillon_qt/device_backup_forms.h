// The Qt forms of the Device Backup (9000) and Device Restore (9002) dialogs, bound to
// CDeviceBackupDlg and CDeviceRestoreDlg, which hold the data, the checks and the handlers.
// Widgets carry their control id as object name; texts come in the user's language. The form is
// hidden while its model writes or reads the file. Main thread only.
#pragma once

#include "quillon_qt/export.h"

#include "quillon/device_backup_dialog.h"
#include "quillon/device_restore_dialog.h"

#include <QDialog>

#include <array>
#include <string>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quillon {
class CQuillonApp;
}

namespace quillon_qt {

class UpDownEdit;

// The labels of both forms, EN and JA, by control id (and the captions by dialog id).
CORVANE_QUILLON_QT_EXPORT std::string deviceFormText(int id);

class CORVANE_QUILLON_QT_EXPORT DeviceBackupForm : public QDialog {
public:
    // Without a folder browser in the model, "..." opens a folder dialog.
    explicit DeviceBackupForm(quillon::CDeviceBackupDlg& model, QWidget* parent = nullptr);

    void loadControls();
    void saveControls();
    // Initialises the model and shows the form modally: IDOK or IDCANCEL.
    int DoModal();

private:
    void run(void (quillon::CDeviceBackupDlg::*handler)());
    void onBackup();

    quillon::CDeviceBackupDlg& m_model;
    QComboBox* m_node = nullptr;
    QLineEdit* m_folder = nullptr;
    QLineEdit* m_file = nullptr;
    QLineEdit* m_device = nullptr;
    UpDownEdit* m_count = nullptr;
    QButtonGroup* m_mode = nullptr;
    QButtonGroup* m_number = nullptr;
    QButtonGroup* m_dataType = nullptr;
    bool m_loading = false;
};

class CORVANE_QUILLON_QT_EXPORT DeviceRestoreForm : public QDialog {
public:
    // Without a file chooser in the model, "..." opens a file-open dialog.
    explicit DeviceRestoreForm(quillon::CDeviceRestoreDlg& model, QWidget* parent = nullptr);

    void loadControls();
    void saveControls();
    int DoModal();

private:
    void run(void (quillon::CDeviceRestoreDlg::*handler)());
    void onRestore();

    quillon::CDeviceRestoreDlg& m_model;
    QLineEdit* m_file = nullptr;
    QLabel* m_type = nullptr;
    QComboBox* m_node = nullptr;
    QLineEdit* m_device = nullptr;
    QPushButton* m_deviceInput = nullptr;
    UpDownEdit* m_count = nullptr;
    QPushButton* m_restore = nullptr;
    bool m_loading = false;
};

// Installs the presenters that open the two dialogs over `parent` (the main window), with
// TolEasy's device access and the node table of the application's server control (both outlive
// the presenters).
CORVANE_QUILLON_QT_EXPORT void installDeviceBackupForms(QWidget* parent, quillon::CQuillonApp& app);

}  // namespace quillon_qt
