// The Qt form of the action-area control's property dialog, bound to a PropertyDialogModel.
// Widgets carry the property name as object name ("GroupName", "DeviceType", ...; "OK",
// "Cancel"); texts come from the control's string table in the user's language.
#pragma once

#include "rangeselect_qt/export.h"

#include "rangeselect/control.h"
#include "rangeselect/property_dialog_model.h"

#include <QDialog>

#include <map>
#include <string>

class QWidget;

namespace outside::rangeselect::qt {

class CORVANE_RANGESELECT_QT_EXPORT PropertyDialogForm : public QDialog {
public:
    explicit PropertyDialogForm(PropertyDialogModel& model, QWidget* parent = nullptr);

    // The widgets' values into the model; on OK the model's check decides (a refused value shows
    // its message and keeps the dialog open).
    void saveControls();

private:
    void onOk();

    PropertyDialogModel& m_model;
    std::map<std::string, QWidget*> m_fields;
};

// Makes the control's ShowPropertyDlg open this form modally. Returns the presenter it replaced.
CORVANE_RANGESELECT_QT_EXPORT PropertyDialogPresenter installQtPropertyDialog();

}  // namespace outside::rangeselect::qt
