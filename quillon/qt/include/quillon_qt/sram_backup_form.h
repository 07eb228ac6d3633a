// The Qt form of Save SRAM Backup Data (2063) over CSramBackupDlg. Main thread only.
#pragma once

#include "quillon_qt/export.h"

#include "quillon/sram_backup_dialog.h"

#include <QDialog>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;

namespace quillon {
class CQuillonApp;
}

namespace quillon_qt {

class CORVANE_QUILLON_QT_EXPORT SramBackupForm : public QDialog {
public:
    // Initialises the model and shows its rows and radios.
    explicit SramBackupForm(quillon::CSramBackupDlg& model, QWidget* parent = nullptr);

private:
    void onSave();

    quillon::CSramBackupDlg& m_model;
    QListWidget* m_list;
    QButtonGroup* m_kinds;
    QButtonGroup* m_mode;
    QLineEdit* m_file;
    QLabel* m_seconds;
};

// Installs the presenter of the node slot 11 over `parent`, for the application's document.
CORVANE_QUILLON_QT_EXPORT void installSramBackupForm(QWidget* parent, quillon::CQuillonApp& app);

}  // namespace quillon_qt
