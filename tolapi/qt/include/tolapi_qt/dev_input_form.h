// The Qt form of the device address input dialogs 9800 and 9801: widgets bound to a
// CDevInputDlg (or CDevIWithKind) that holds the data, the checks and the accept logic.
#pragma once

#include "tolapi_qt/export.h"

#include "tolapi/dev_input_model.h"

#include <QDialog>

#include <array>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace tolapi::qt {

// Widgets carry their control id as object name ("9840", "9844", ..., "1" OK, "2" Cancel), and
// the texts come from tolapiDialogTexts() in the user's language at construction. The model
// must outlive the form. Main thread only.
class CORVANE_TOLAPI_QT_EXPORT DevInputForm : public QDialog {
public:
    explicit DevInputForm(CDevInputDlg& model, QWidget* parent = nullptr);

    // Shows the dialog modally after the model's OnInitDialog; IDOK once OK took the values,
    // IDCANCEL when cancelled (the model's data then stay as they were).
    int DoModal();

    // The model's OnInitDialog and the controls loaded from it (DoModal calls it; a test that
    // shows the form without exec() calls it first).
    void initDialog();

    // The model's control state into the widgets, and the widgets' values back.
    void loadControls();
    void saveControls();

    // The model's SetDevType while shown.
    void setDevType(bool freeText, platform::DWORD plcType, platform::WORD kind);

private:
    void onOk();
    void onKindClicked();

    CDevInputDlg& m_model;
    CDevIWithKind* m_kindModel = nullptr;  // set for dialog 9801
    QLabel* m_machineLabel = nullptr;
    QLineEdit* m_machine = nullptr;
    QLabel* m_deviceLabel = nullptr;
    QComboBox* m_deviceNames = nullptr;
    QLabel* m_addressLabel = nullptr;
    QLineEdit* m_address = nullptr;
    QLabel* m_freeTextLabel = nullptr;
    QLineEdit* m_freeText = nullptr;
    QGroupBox* m_formatGroup = nullptr;
    QButtonGroup* m_sizeButtons = nullptr;
    QButtonGroup* m_formatButtons = nullptr;
    QLineEdit* m_polling = nullptr;
};

}  // namespace tolapi::qt
