// The Qt forms of the monitor's two modal dialogs, bound to their models.
#pragma once

#include "watchpane/input_data_dlg.h"
#include "watchpane/polling_time_dlg.h"

#include <QDialog>
#include <QPoint>

class QCheckBox;
class QLineEdit;

namespace watchpane {

// Dialog 135: edits 1016, 1018, 1021, buttons OK (1), Cancel (2) and the second OK (1020), which
// has no handler of its own.
class PollingTimeForm : public QDialog {
public:
    PollingTimeForm(CPollingTimeDlg& model, QWidget* parent);
    int DoModal();

private:
    void onOk();

    CPollingTimeDlg& m_model;
    QLineEdit* m_polling = nullptr;
    QLineEdit* m_integer = nullptr;
    QLineEdit* m_decimal = nullptr;
};

// Dialog 137: edit 1021, buttons "1" (1022), "0" (1023), OK, Cancel, check box 1025. Opens with
// its edit box over `cellTopLeft` (global), or at the model's kept place while holding.
class InputDataForm : public QDialog {
public:
    InputDataForm(CInputDataDlg& model, QWidget* parent, QPoint cellTopLeft);
    int DoModal();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void finish(CInputDataDlg::End end);
    void place();

    CInputDataDlg& m_model;
    QPoint m_cellTopLeft;
    QLineEdit* m_value = nullptr;
    QCheckBox* m_hold = nullptr;
    bool m_ending = false;
};

}  // namespace watchpane
