// The Qt form of a database action's details page: widgets bound to a DetailPage over the record
// the settings pages edit. Object names follow the page's controls ("Check1", "Text1", "Check2",
// "Text2", "Text3", "Text4", "TextDisconnectTime", "OK", "Cancel"); the read kind has no
// node-name or time controls. Main thread only.
#pragma once

#include "actions/database/detail_page.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace actions::database::qt {

class DetailPageForm : public QDialog {
public:
    // The model and the record outlive the form; `text` is the module's string table.
    DetailPageForm(DetailPage& model, DbActionParameter& record, std::function<std::string(uint32_t)> text,
                   QWidget* parent = nullptr);

    // The model's values into the widgets.
    void refresh();

private:
    void takeValues();

    DetailPage& m_model;
    DbActionParameter& m_record;
    QCheckBox* m_check1 = nullptr;
    QLineEdit* m_text1 = nullptr;
    QCheckBox* m_check2 = nullptr;
    QLineEdit* m_text2 = nullptr;
    QLineEdit* m_text3 = nullptr;
    QLineEdit* m_text4 = nullptr;
    QLineEdit* m_disconnect = nullptr;
};

}  // namespace actions::database::qt
