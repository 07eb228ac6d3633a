// The Settings dialog (2000) over CSettingsDialogModel: a resizable dialog that lays out its
// controls with the graph framework's CAutoWindowPostion (its initial size is the minimum), a
// report-style list of the command lines, owner-drawn buttons with our own 32 x 32 images, and
// the view the model runs its child windows through. Enter is OK, Escape and the close box
// Cancel. In action mode the dialog is never on screen: its first timer tick runs the command
// panel in RuntimeMode, sending over a server handle of its own, and then ends the dialog.
#pragma once

#include "report_panel/settings_dialog_model.h"

#include "chartkit/auto_window_position.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QEventLoop;
class QPushButton;
class QTreeWidget;

namespace report_panel::qt {

class CBitmapButton;

class CDialogSettings : public QDialog, public chartkit::CAutoWindowPostion, public ISettingsDialogView {
public:
    explicit CDialogSettings(CSettingsDialogModel& model, QWidget* parent = nullptr);
    ~CDialogSettings() override;

    CSettingsDialogModel& model() { return m_model; }
    QTreeWidget* list() const { return m_list; }
    CBitmapButton* addButton() const { return m_add; }
    CBitmapButton* editButton() const { return m_edit; }
    CBitmapButton* deleteButton() const { return m_delete; }
    CBitmapButton* wizardButton() const { return m_wizard; }
    CBitmapButton* panelLayoutButton() const { return m_panelLayout; }
    QCheckBox* usePanelBox() const { return m_usePanel; }
    QCheckBox* autoRegisterBox() const { return m_autoRegister; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    // False after a file error at start: the dialog then ends with IDCANCEL as soon as it runs.
    bool initialised() const { return m_initialised; }

    // Tests answer the child windows here: called with each child dialog once it is shown.
    using ChildHook = std::function<void(QDialog* child)>;
    void setChildHook(ChildHook hook) { m_childHook = std::move(hook); }
    // The child dialog open now (command line dialog or command panel), else null.
    QDialog* openChild() const { return m_openChild; }
    // In action mode, ends the open command panel with Cancel.
    void EndChildDialog();

    // The rows as the model holds them, the selection and the buttons' states.
    void RefreshFromModel();

    // ISettingsDialogView
    void HideDialog() override;
    void ShowDialog() override;
    bool RunProcessDialog(CProcessDialogModel& dialog) override;
    void RunPanel(CPanelLayoutModel& panel) override;

    // Runs the dialog modally in a loop of its own, so hiding it for a child window does not
    // end it; a dialog whose file could not be read ends at once with Rejected.
    int exec() override;
    void accept() override;
    void reject() override;
    void done(int result) override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    int runChild(QDialog& child);
    void rowSelected();

    CSettingsDialogModel& m_model;
    QTreeWidget* m_list;
    CBitmapButton* m_add;
    CBitmapButton* m_edit;
    CBitmapButton* m_delete;
    CBitmapButton* m_wizard;
    CBitmapButton* m_panelLayout;
    QCheckBox* m_usePanel;
    QCheckBox* m_autoRegister;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_help;
    QDialog* m_openChild = nullptr;
    QEventLoop* m_loop = nullptr;
    ChildHook m_childHook;
    int m_actionTimer = 0;
    bool m_initialised = false;
    bool m_refreshing = false;
};

}  // namespace report_panel::qt
