// The command panel window.
#include "report_panel_qt/panel_layout_form.h"

#include "report_panel/panel_texts.h"
#include "report_panel_qt/drop_list.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>

namespace report_panel::qt {

namespace {

// Shows a grid of command buttons and keeps it in step with a CPanelLayoutModel, whose mode
// decides how the mouse is used. A click asks the model for the cell's command, which m_sender
// passes on. In arrange mode the buttons report presses and releases to the form, which drags one
// cell onto another or opens the drop list for a right press. refreshCell brings a button's label,
// visibility and enabled state back in line after such changes.
QString qText(uint32_t id) {
    return QString::fromStdString(panelText(id));
}

}  // namespace

// The model is held by reference and must outlive the form. Its mode is read here to fix the title
// and the size limits, so it should be settled before construction.
CDialogPanelLayout::CDialogPanelLayout(CPanelLayoutModel& model, QWidget* parent)
    : QDialog(parent), m_model(model) {
    setObjectName("2006");
    const bool runtime = model.mode() == PanelMode::RuntimeMode;
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(runtime ? QString::fromStdString(model.actionName())
                           : qText(kCaptionPanelLayout));
    setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    const PanelGeometry& geometry = model.geometry();
    for (int r = 0; r < CPanelGrid::kMaxRows; ++r) {
        for (int c = 0; c < CPanelGrid::kMaxColumns; ++c) {
            // A cell without a button leaves a null entry in m_buttons, which refreshCell skips.
            if (!model.HasButton(c, r)) continue;
            // Numbers the cells row by row; CPanelButton divides the id again to find its column
            // and row, so both must use the same formula.
            const int id = kFirstButtonId + r * CPanelGrid::kMaxColumns + c;
            auto* button = new CPanelButton(id, this, this);
            const PanelRect cell = geometry.cellRect(c, r);
            button->setGeometry(cell.left, cell.top, cell.width, cell.height);
            connect(button, &QPushButton::clicked, this, [this, c, r] { cellClicked(c, r); });
            m_buttons[static_cast<size_t>(r * CPanelGrid::kMaxColumns + c)] = button;
        }
    }
    const QSize size(model.clientWidth(), model.clientHeight());
    resize(size);
    if (runtime) {
        setFixedSize(size);
    } else {
        // The user can resize the window from a single cell up to the full grid.
        setMinimumSize(geometry.clientWidthFor(1), geometry.clientHeightFor(1));
        setMaximumSize(geometry.clientWidthFor(CPanelGrid::kMaxColumns),
                       geometry.clientHeightFor(CPanelGrid::kMaxRows));
    }
    // m_initialised is still false here, so refreshCell takes the visibility from the model alone.
    // Later resize events add the test against the window's size.
    for (int r = 0; r < CPanelGrid::kMaxRows; ++r)
        for (int c = 0; c < CPanelGrid::kMaxColumns; ++c) refreshCell(c, r);
    m_menu = new QMenu(this);
    m_menu->setObjectName("2116");
    for (uint32_t id : {kMenuShowPanel, kMenuHidePanel, kMenuShowBook, kMenuHideBook,
                        kMenuQuitExcel, kMenuCancel}) {
        QAction* action = m_menu->addAction(qText(id));
        action->setObjectName(QString::number(id));
        connect(action, &QAction::triggered, this, [this, id] { menuChosen(id); });
    }
    m_initialised = true;
}

CDialogPanelLayout::~CDialogPanelLayout() = default;

// Returns null both for a cell outside the grid and for one that has no button.
CPanelButton* CDialogPanelLayout::button(int column, int row) const {
    if (!CPanelGrid::IsCell(column, row)) return nullptr;
    return m_buttons[static_cast<size_t>(row * CPanelGrid::kMaxColumns + column)];
}

void CDialogPanelLayout::refreshCell(int column, int row) {
    CPanelButton* b = button(column, row);
    if (b == nullptr) return;
    b->SetButtonLabel(m_model.Label(column, row));
    const ButtonState state = m_model.RefreshButtonState(column, row);
    const bool fits = m_model.geometry().cellShown(column, row, width(), height());
    // Outside runtime mode, a cell that does not fit the current window is hidden even if the
    // model shows it. A runtime panel has a fixed size and skips that test.
    b->setVisible(state.shown && (!m_initialised || fits || m_model.mode() == PanelMode::RuntimeMode));
    b->setEnabled(state.enabled);
}

// The model may give no command, and then nothing is sent. The cell is refreshed in either case,
// after the sending, so the button shows the state the click has left.
void CDialogPanelLayout::cellClicked(int column, int row) {
    const std::optional<std::string> command = m_model.PanelCellClicked(column, row);
    if (command && m_sender) m_sender(*command);
    refreshCell(column, row);
}

void CDialogPanelLayout::showMenu(const QPoint& globalPos) {
    // popup takes the top left corner, so the menu's right edge ends up at the given point: a menu
    // 120 pixels wide asked for at x = 500 starts at 380.
    m_menu->popup(globalPos - QPoint(m_menu->sizeHint().width(), 0));
}

// The two panel entries act on this form directly. The others are sent as a command if the model
// has a text for them; an empty text sends nothing.
void CDialogPanelLayout::menuChosen(uint32_t menuId) {
    if (menuId == kMenuShowPanel) {
        show();
    } else if (menuId == kMenuHidePanel) {
        hide();
    } else if (const std::string text = CPanelLayoutModel::MenuCommand(menuId); !text.empty()) {
        if (m_sender) m_sender(text);
    }
}

bool CDialogPanelLayout::leftButtonDown(int column, int row) {
    if (m_model.mode() != PanelMode::ArrangeMode) return false;
    m_model.LeftButtonDown(column, row);
    // Tells the button to swallow the press, so that starting a drag does not also click the cell.
    return true;
}

void CDialogPanelLayout::leftButtonUp(int column, int row, const QPoint& globalPos) {
    if (m_model.mode() != PanelMode::ArrangeMode) return;
    // The release goes to the pressed button; the drop target is the button under the mouse.
    int targetColumn = -1, targetRow = -1;
    // The cast gives null over bare space or outside the form, and the target then stays at -1, -1
    // for the model to judge.
    if (auto* target = dynamic_cast<CPanelButton*>(childAt(mapFromGlobal(globalPos)))) {
        targetColumn = target->column();
        targetRow = target->row();
    }
    // Read before LeftButtonUp, since that call may end the drag and the flag would be lost.
    const bool dragging = m_model.dragging();
    if (m_model.LeftButtonUp(targetColumn, targetRow) && dragging) {
        // A drop can change both ends, so the source and the target are refreshed.
        refreshCell(column, row);
        refreshCell(targetColumn, targetRow);
    }
}

void CDialogPanelLayout::middleButtonDown(int, int) {
    // The cell does not matter: a middle press gives up the drag wherever it happens.
    if (m_model.mode() == PanelMode::ArrangeMode) m_model.CancelDrag();
}

void CDialogPanelLayout::rightButtonDown(int column, int row) {
    if (m_model.mode() != PanelMode::ArrangeMode) return;
    // The drag is dropped first, so it does not stay pending while the picker runs its own event
    // loop.
    m_model.CancelDrag();
    ChooseCellCommand(column, row);
}

void CDialogPanelLayout::ChooseCellCommand(int column, int row) {
    if (m_model.PickerNames().empty()) return;
    // Run's event loop still delivers events to this form, so a second call can arrive while a
    // picker is open. It only cancels that picker; the first call then returns from Run and clears
    // m_picker.
    if (m_picker != nullptr) {
        m_picker->cancel();
        return;
    }
    CTextArray texts;
    // The order is kept, so the picked index can go straight to ApplyPick.
    for (const std::string& name : m_model.PickerNames()) texts.Add(name);
    CDialogDropList picker(texts);
    picker.setMaxVisibleRows(kPickerVisibleRows);
    const CPanelButton* b = button(column, row);
    // The list opens over the top left corner of the button, or of the form if the cell has none.
    const QPoint at = b != nullptr ? b->mapToGlobal(QPoint(0, 0)) : mapToGlobal(QPoint(0, 0));
    m_picker = &picker;
    const int result = picker.Run(at.x(), at.y());
    // The picker is a local object, so the pointer must be cleared before it goes out of scope.
    m_picker = nullptr;
    if (result == kDropPicked && picker.pickedIndex() >= 0) {
        m_model.ApplyPick(column, row, picker.pickedIndex());
        refreshCell(column, row);
    }
    setWindowTitle(windowTitle());
}

// Gives no value when no screen is known, which the clamping accepts as a missing area.
std::optional<PanelRect> CDialogPanelLayout::workArea() const {
    const QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (s == nullptr) return std::nullopt;
    const QRect r = s->availableGeometry();
    return PanelRect{r.left(), r.top(), r.width(), r.height()};
}

void CDialogPanelLayout::placeInWorkArea(PanelPoint at) {
    // Measures the frame rather than the client area, so a title bar and borders count when the
    // window is kept on the screen.
    const QSize frame = frameGeometry().size();
    const PanelPoint clamped = ClampToWorkArea(at, frame.width(), frame.height(), workArea());
    move(clamped.x, clamped.y);
}

// A runtime panel is clamped from where it stands, as the host has already moved it; in other
// modes the position kept in the model is used.
void CDialogPanelLayout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_model.mode() == PanelMode::RuntimeMode) {
        placeInWorkArea({x(), y()});
    } else {
        const PanelPoint kept = m_model.GetPanelPosition();
        placeInWorkArea(kept);
    }
}

void CDialogPanelLayout::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Skips events from the time of construction, and runtime panels, whose cells do not depend on
    // the window's size.
    if (!m_initialised || m_model.mode() == PanelMode::RuntimeMode) return;
    for (int r = 0; r < CPanelGrid::kMaxRows; ++r)
        for (int c = 0; c < CPanelGrid::kMaxColumns; ++c) refreshCell(c, r);
}

void CDialogPanelLayout::closeEvent(QCloseEvent* event) {
    // ending is set by the host before it quits; from then on the close is let through.
    if (m_model.mode() == PanelMode::RuntimeMode && !m_model.ending()) {
        // The user cannot close a runtime panel: it only hides.
        event->ignore();
        hide();
        return;
    }
    QDialog::closeEvent(event);
}

void CDialogPanelLayout::mousePressEvent(QMouseEvent* event) {
    // A press that reaches the form itself, such as one between the buttons, gives up a drag in
    // progress.
    m_model.CancelDrag();
    QDialog::mousePressEvent(event);
}

// Accepting and rejecting both pass through here, so the size and position are written back even
// on Cancel. A runtime panel leaves the model as it was given.
void CDialogPanelLayout::done(int result) {
    if (m_model.mode() != PanelMode::RuntimeMode)
        m_model.WriteBack(width(), height(), {x(), y()});
    QDialog::done(result);
}

}  // namespace report_panel::qt
