// The Command List window (a tool window made once per command line dialog and hidden, not
// destroyed, when closed) and the worksheet chooser it opens for "#Copy Sheet" and
// "#Print Sheet". The logic is report_panel's CommandComposer and SelectSheetModel.
#pragma once

#include "report_panel/command_list.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace report_panel::qt {

class CHintListBox;

class CDialogSelectSheet : public QDialog {
public:
    CDialogSelectSheet(const CTextArray& texts, SheetChoice mode, QWidget* parent = nullptr);
    int picked() const { return m_model.picked(); }
    QListWidget* list() const { return m_list; }
    QPushButton* okButton() const { return m_ok; }

private:
    SelectSheetModel m_model;
    QListWidget* m_list;
    QPushButton* m_ok;
};

class CDialogCommandList : public QDialog {
public:
    // `commandEdit` is the command line dialog's command edit: the window starts from its text
    // and hands the composed command back into it.
    CDialogCommandList(QLineEdit* commandEdit, const CNameList* groups, const CNameList* sheets,
                       QWidget* parent = nullptr);

    const CommandComposer& composer() const { return m_composer; }
    QLineEdit* edit() const { return m_edit; }
    QLabel* hintWindow() const { return m_hint; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void initialise();
    void append(const CommandButton& button);
    void showCommand();
    void accept() override;

    QLineEdit* m_commandEdit;
    const CNameList* m_groups;
    const CNameList* m_sheets;
    CTextArray m_sheetTexts;
    CommandComposer m_composer;
    QLineEdit* m_edit;
    CHintListBox* m_groupList;
    QLabel* m_hint;
    bool m_initialised = false;
};

}  // namespace report_panel::qt
