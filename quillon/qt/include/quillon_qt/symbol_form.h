// The Qt form of the Symbol dialog (2035): TolApi's device-input form bound to CSymbolDlg, with the
// symbol name, "Global Symbol", "Create from Address", Previous, Next and the mode text above the
// address part. Widgets carry their control id as object name. Main thread only.
#pragma once

#include "quillon_qt/export.h"

#include "quillon/symbol_dialog.h"

#include "tolapi_qt/dev_input_form.h"

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace quillon_qt {

class CORVANE_QUILLON_QT_EXPORT SymbolDialogForm : public tolapi::qt::DevInputForm {
public:
    explicit SymbolDialogForm(quillon::CSymbolDlg& model, QWidget* parent = nullptr);

    // The model's name, flag, mode, caption and locked controls into the widgets.
    void loadSymbolControls();

private:
    void step(void (quillon::CSymbolDlg::*handler)());

    quillon::CSymbolDlg& m_model;
    QLineEdit* m_name = nullptr;
    QCheckBox* m_global = nullptr;
    QPushButton* m_create = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QLabel* m_mode = nullptr;
    bool m_loading = false;
};

// The form's text of control `id` in the user's language (empty for an unknown id).
CORVANE_QUILLON_QT_EXPORT std::string symbolFormText(int id);

// Installs the presenter that shows the form over `parent` (the main window).
CORVANE_QUILLON_QT_EXPORT void installSymbolDialogForm(QWidget* parent);

}  // namespace quillon_qt
