// The command line dialog (2002, "Process") over CProcessDialogModel: name, command with the "?"
// button that opens the Command List window beside it, comment; OK (2017) runs the model's checks
// and keeps the dialog open on a failure; Enter does nothing. The hidden 2033 and 2003 carry the
// provider information name and the panel flag.
#pragma once

#include "report_panel/process_dialog_model.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace report_panel::qt {

class CDialogCommandList;

class CDialogProcess : public QDialog {
public:
    explicit CDialogProcess(CProcessDialogModel& model, QWidget* parent = nullptr);
    ~CDialogProcess() override;

    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* commandEdit() const { return m_command; }
    QPlainTextEdit* commentEdit() const { return m_comment; }
    QPushButton* listButton() const { return m_listButton; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* providerNameButton() const { return m_providerName; }
    QCheckBox* panelFlagBox() const { return m_panelFlag; }
    // The Command List window once "?" made it, else null.
    CDialogCommandList* commandList() const { return m_commandList; }

    // "?" (2013): makes the Command List window the first time, placed at the button inside the
    // work area, and shows it; later it shows where it was left.
    void ShowCommandList();
    // OK (2017).
    void OnOk();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CProcessDialogModel& m_model;
    QLineEdit* m_name;
    QLineEdit* m_command;
    QPlainTextEdit* m_comment;
    QPushButton* m_listButton;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_help;
    QPushButton* m_providerName;
    QCheckBox* m_panelFlag;
    CDialogCommandList* m_commandList = nullptr;
};

}  // namespace report_panel::qt
