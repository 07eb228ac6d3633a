// Dialog 2086 "New Action Registration" over CActionDialog, and the editor's CActionUi that runs
// it modally and offers the file dialog of a module registration. The action commands of the
// menus (Register, Edit, Delete Action) reach the action list through ActionCommands.
#pragma once

#include "quillon_qt/export.h"

#include "quillon/action_ui.h"

#include <QDialog>

#include <cstdint>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace quillon {
class CActionDialog;
class CActionListItem;
class CQuillonDoc;
}  // namespace quillon

namespace quillon_qt {

class MainWindow;

class CORVANE_QUILLON_QT_EXPORT ActionDialogForm : public QDialog {
public:
    // The model must outlive the form. exec() gives kDialogOk or kDialogCancel.
    explicit ActionDialogForm(quillon::CActionDialog& model, QWidget* parent = nullptr);

    QLineEdit* nameEdit() const { return m_name; }
    QComboBox* moduleList() const { return m_modules; }
    QPushButton* parameterButton() const { return m_parameter; }
    QPushButton* registrationButton() const { return m_registration; }

private:
    void takeValues();
    void onParameter();

    quillon::CActionDialog& m_model;
    QLineEdit* m_name;
    QComboBox* m_modules;
    QPushButton* m_parameter;
    QPushButton* m_registration;
};

// The windows of registering and editing actions: the dialog above, modal, and a file dialog in
// the installation's "Content" folder whose first filter offers ".so" libraries and programs
// without an extension.
class CORVANE_QUILLON_QT_EXPORT QtActionUi : public quillon::CActionUi {
public:
    explicit QtActionUi(QWidget* parent) : m_parent(parent) {}
    int RunActionDialog(quillon::CActionDialog& dialog) override;
    bool ChooseModuleFile(const std::string& folder, std::string& path) override;

private:
    QWidget* m_parent;
};

// The commands of the action menus: 33100 registers on the action list, 33101 edits the selected
// action row, 33102 deletes the selected action rows. True when `command` was one of them.
CORVANE_QUILLON_QT_EXPORT bool RunActionCommand(MainWindow& window, quillon::CQuillonDoc& doc, uint32_t command);

// Gives the document's action list `ui` and the window's command handler the action commands;
// null takes both back (before the window or `ui` goes).
CORVANE_QUILLON_QT_EXPORT void ConnectActionWindows(MainWindow& window, quillon::CQuillonDoc& doc, quillon::CActionUi* ui);

}  // namespace quillon_qt
