// The Qt form of the write pattern page: widgets bound to a DesignPage. Object names follow the
// page's controls ("Image1" .. "Image4", "type1" .. "type4", "A1", "sitei", "CellStart",
// "CellEnd", "templ", "View", "NotView", "TimeStamp", "NotTimeStamp", "Item", "NotItem", "OK",
// "Back", "HELPfd"). Main thread only.
#pragma once

#include "actions/csv/design_page.h"

#include <QDialog>
#include <QImage>

#include <array>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace actions::csv::qt {

// The picture of write pattern 1 to 4, 74 x 94 pixels, black strokes on white.
QImage patternPicture(int pattern);

class DesignPageForm : public QDialog {
public:
    // The model outlives the form; `picker` plays the range pick ("Use Excel sheet").
    DesignPageForm(DesignPage& model, DesignPage::RangePicker picker, QWidget* parent = nullptr);

    // The model's values into the widgets.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void takeValues();

    DesignPage& m_model;
    DesignPage::RangePicker m_picker;
    std::array<QRadioButton*, 4> m_patterns{};
    QRadioButton* m_all = nullptr;
    QRadioButton* m_range = nullptr;
    QLineEdit* m_start = nullptr;
    QLineEdit* m_end = nullptr;
    QPushButton* m_pick = nullptr;
    QRadioButton* m_view = nullptr;
    QRadioButton* m_notView = nullptr;
    QRadioButton* m_stamp = nullptr;
    QRadioButton* m_notStamp = nullptr;
    QRadioButton* m_item = nullptr;
    QRadioButton* m_notItem = nullptr;
};

}  // namespace actions::csv::qt
