// The Qt forms of the settings dialogs: TallyScope Option (2125), Advanced Configuration (2041),
// Password (4000) and System Configuration (2042), bound to their models (quillon/option_dialog.h,
// advanced_dialog.h, password_dialog.h, system_dialog.h). Widgets carry their control id as object
// name; texts come in the user's language. Main thread only.
#pragma once

#include "quillon_qt/export.h"

#include "quillon/advanced_dialog.h"
#include "quillon/option_dialog.h"
#include "quillon/password_dialog.h"
#include "quillon/system_dialog.h"

#include <QDialog>

#include <array>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quillon_qt {

class CORVANE_QUILLON_QT_EXPORT OptionForm : public QDialog {
public:
    explicit OptionForm(quillon::COptionDlg& model, QWidget* parent = nullptr);

private:
    quillon::COptionDlg& m_model;
    QCheckBox* m_menu;
    QCheckBox* m_button;
};

class CORVANE_QUILLON_QT_EXPORT AdvancedForm : public QDialog {
public:
    explicit AdvancedForm(quillon::CAdvancedDlg& model, QWidget* parent = nullptr);

    void loadControls();
    void saveControls();

private:
    void onOk();

    quillon::CAdvancedDlg& m_model;
    std::array<QLineEdit*, quillon::kAdvancedFieldCount> m_edits{};
};

class CORVANE_QUILLON_QT_EXPORT PasswordForm : public QDialog {
public:
    // Shows the model's codes and mode (the model is initialised by its command).
    explicit PasswordForm(quillon::CPasswordDlg& model, QWidget* parent = nullptr);

    void loadControls();
    void saveControls();

private:
    void onOk();
    void enableEdits();

    quillon::CPasswordDlg& m_model;
    std::array<QLineEdit*, quillon::kPasswordLevelCount> m_codes{};
    std::array<QLineEdit*, quillon::kPasswordLevelCount> m_confirms{};
    std::array<QGroupBox*, quillon::kPasswordLevelCount> m_groups{};
    QButtonGroup* m_mode;
};

class CORVANE_QUILLON_QT_EXPORT SystemForm : public QDialog {
public:
    // Shows the model's fields (the model is initialised by its command).
    explicit SystemForm(quillon::CSystemDlg& model, QWidget* parent = nullptr);

    void loadControls();
    void saveControls();

private:
    void onOk();
    void enableControls();

    quillon::CSystemDlg& m_model;
    QLineEdit* m_corvaneDir;
    QLineEdit* m_draftwellDir;
    QLineEdit* m_ddePolling;
    QLineEdit* m_statusPolling;
    QCheckBox* m_autoLoad;
    QLineEdit* m_projectName;
    QPushButton* m_browse;
    QLabel* m_projectLabel;
    QCheckBox* m_displayMessage;
    QLineEdit* m_popupInterval;
    QLabel* m_periodLabel;
    QLabel* m_periodUnit;
    QCheckBox* m_autoLogon;
    QButtonGroup* m_levels;
};

// Installs the presenters of the four dialogs over `parent` (the dialog in front, when one is
// modal, as parent of Advanced). "Browse ..." of System Configuration uses a Qt file dialog.
CORVANE_QUILLON_QT_EXPORT void installSettingsForms(QWidget* parent);

}  // namespace quillon_qt
