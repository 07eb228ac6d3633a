// The Qt forms of the Node dialog (2007) and the Network Configuration dialog (2006): widgets bound
// to CNodeDlg and CNetworkConfigDlg, which hold the data, the checks and the handlers. Widgets carry
// their control id as object name ("2024", "3081", "1" OK, "2" Cancel); texts come in the user's
// language at construction. The models must outlive the forms. Main thread only.
#pragma once

#include "quillon_qt/export.h"

#include "quillon/network_dialog.h"
#include "quillon/node_dialog.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

namespace quillon_qt {

// The texts of the two dialogs' labels, EN and JA, by control id.
CORVANE_QUILLON_QT_EXPORT std::string nodeFormText(int id);

class CORVANE_QUILLON_QT_EXPORT NodeDialogForm : public QDialog {
public:
    // Without a file chooser in the model, Browse uses a file-open dialog.
    explicit NodeDialogForm(quillon::CNodeDlg& model, QWidget* parent = nullptr);

    // The model's state (texts, combo box, enabled and shown controls, caption) into the widgets,
    // and the typed values back.
    void loadControls();
    void saveControls();

    // Shows the form modally (the model is initialised by the caller): IDOK or IDCANCEL.
    int DoModal();

private:
    void onOk();
    void run(void (quillon::CNodeDlg::*handler)());

    quillon::CNodeDlg& m_model;
    QLineEdit* m_name = nullptr;
    QComboBox* m_type = nullptr;
    QLineEdit* m_projectFile = nullptr;
    QLineEdit* m_ip = nullptr;
    QLineEdit* m_mask = nullptr;
    QLineEdit* m_gateway = nullptr;
    QLabel* m_separateLabel = nullptr;
    QLineEdit* m_separateLimit = nullptr;
    QLineEdit* m_stringMode = nullptr;
    QLineEdit* m_s100Date = nullptr;
    QPushButton* m_previous = nullptr;
    QLabel* m_mode = nullptr;
    bool m_loading = false;
};

class CORVANE_QUILLON_QT_EXPORT NetworkConfigForm : public QDialog {
public:
    explicit NetworkConfigForm(quillon::CNetworkConfigDlg& model, QWidget* parent = nullptr);

    void loadControls();
    void saveControls();
    int DoModal();

private:
    void onOk();

    quillon::CNetworkConfigDlg& m_model;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_projectId = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_confirm = nullptr;
    QButtonGroup* m_radios = nullptr;
};

// Installs the presenters that show the two forms over `parent` (the main window).
CORVANE_QUILLON_QT_EXPORT void installNodeDialogForms(QWidget* parent);

}  // namespace quillon_qt
