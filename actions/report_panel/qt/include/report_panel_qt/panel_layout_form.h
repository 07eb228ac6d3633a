// The command panel window over its model: a button per cell, sized and placed by the model's
// geometry. RuntimeMode: a fixed window captioned with the action's name whose buttons send
// their command texts; a close by the user only hides it. ArrangeMode: drag a button onto
// another to swap them, right-click one to pick its command line, resize to choose the columns
// and rows. AssignMode: a click puts the command line being edited into a cell or takes it out.
#pragma once

#include "report_panel/panel_layout.h"
#include "report_panel_qt/panel_button.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>

class QMenu;

namespace report_panel::qt {

class CDialogDropList;

class CDialogPanelLayout : public QDialog, public PanelButtonOwner {
public:
    // Called with a runtime button's or menu entry's command text.
    using CommandSender = std::function<void(const std::string& text)>;

    explicit CDialogPanelLayout(CPanelLayoutModel& model, QWidget* parent = nullptr);
    ~CDialogPanelLayout() override;

    void setCommandSender(CommandSender sender) { m_sender = std::move(sender); }

    // The button of a cell, null when the window has none there.
    CPanelButton* button(int column, int row) const;

    // The popup menu (menu 2116) at `globalPos`; its entries act through menuChosen.
    void showMenu(const QPoint& globalPos);
    QMenu* menu() const { return m_menu; }
    void menuChosen(uint32_t menuId);

    // The open picker while ChooseCellCommand waits, else null.
    CDialogDropList* openPicker() const { return m_picker; }

    // PanelButtonOwner
    bool leftButtonDown(int column, int row) override;
    void leftButtonUp(int column, int row, const QPoint& globalPos) override;
    void middleButtonDown(int column, int row) override;
    void rightButtonDown(int column, int row) override;

    // The work area the window is kept in (the screen's available area).
    std::optional<PanelRect> workArea() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void done(int result) override;

private:
    void cellClicked(int column, int row);
    void refreshCell(int column, int row);
    void ChooseCellCommand(int column, int row);
    void placeInWorkArea(PanelPoint at);

    CPanelLayoutModel& m_model;
    std::array<CPanelButton*, CPanelGrid::kCells> m_buttons{};
    QMenu* m_menu = nullptr;
    CDialogDropList* m_picker = nullptr;
    CommandSender m_sender;
    bool m_initialised = false;
};

}  // namespace report_panel::qt
