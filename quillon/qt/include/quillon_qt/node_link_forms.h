// The Qt forms of Remote Connection (2092), KX View (2110), Ethernet Card (2101) and Read
// Performance (2122), bound to their models in quillon/node_settings_dialogs.h and
// quillon/read_performance_dialog.h. Widgets carry their control id as object name; texts come in
// the user's language. Main thread only.
#pragma once

#include "quillon_qt/export.h"

#include "quillon/node_settings_dialogs.h"
#include "quillon/read_performance_dialog.h"

#include <QDialog>

#include <string>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace quillon {
class CQuillonApp;
}

namespace quillon_qt {

class UpDownEdit;

// The labels of the four forms, EN and JA, by control id (captions by dialog id).
CORVANE_QUILLON_QT_EXPORT std::string nodeLinkFormText(int id);

class CORVANE_QUILLON_QT_EXPORT RemoteConnectionForm : public QDialog {
public:
    explicit RemoteConnectionForm(quillon::CRemoteConnectionDlg& model, QWidget* parent = nullptr);

private:
    quillon::CRemoteConnectionDlg& m_model;
    QLineEdit* m_code;
};

class CORVANE_QUILLON_QT_EXPORT KXViewForm : public QDialog {
public:
    // Initialises the model and shows its radios.
    explicit KXViewForm(quillon::CKXViewDlg& model, QWidget* parent = nullptr);

private:
    quillon::CKXViewDlg& m_model;
    QButtonGroup* m_sound;
    QButtonGroup* m_warning;
};

class CORVANE_QUILLON_QT_EXPORT EthernetCardForm : public QDialog {
public:
    explicit EthernetCardForm(quillon::CEthernetCardDlg& model, QWidget* parent = nullptr);

private:
    quillon::CEthernetCardDlg& m_model;
    QListWidget* m_list;
};

class CORVANE_QUILLON_QT_EXPORT ReadPerformanceForm : public QDialog {
public:
    explicit ReadPerformanceForm(quillon::CReadPerformanceDlg& model, QWidget* parent = nullptr);

    void loadControls();
    void saveControls();
    // Initialises the model and shows the form modally: IDOK or IDCANCEL.
    int DoModal();

protected:
    void reject() override;

private:
    void run(void (quillon::CReadPerformanceDlg::*handler)());

    quillon::CReadPerformanceDlg& m_model;
    QComboBox* m_node;
    QLineEdit* m_device;
    UpDownEdit* m_count;
    QLineEdit* m_time;
    QButtonGroup* m_readType;
    QButtonGroup* m_access;
    QPushButton* m_begin;
    QPushButton* m_close;
};

// Installs the Read Performance presenter (node slot 26) and the Network Configuration dialog's
// Ethernet Card over `parent`, with TolEasy and the application's server control.
CORVANE_QUILLON_QT_EXPORT void installNodeLinkForms(QWidget* parent, quillon::CQuillonApp& app);

}  // namespace quillon_qt
