// The panel's push button and the hint list box.
#include "report_panel_qt/panel_button.h"

#include "report_panel/panel_button_label.h"
#include "report_panel/panel_layout.h"
#include "report_panel/panel_texts.h"

#include <QLabel>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace report_panel::qt {

// Draws the panel's buttons, reports their mouse events to an optional owner and shows hints while
// the mouse moves. ShowHint is the step shared by the button and the list box, which pass it the
// string id and label stored by their SetHint. It returns true only when the label's text changes,
// so repeated moves over one control do not set the same text again. An owner can take a left
// press for itself, which keeps it from becoming a click.
bool ShowHint(QLabel* window, int id) {
    if (window == nullptr) return false;
    const QString text = QString::fromStdString(panelText(static_cast<uint32_t>(id)));
    if (window->text() == text) return false;
    window->setText(text);
    return true;
}

// The cell is worked out from the id, counted row by row from kFirstButtonId: if kMaxColumns were
// 8, an id 10 above the first would be column 2, row 1. Without an owner the mouse handlers do not
// use the cell.
CPanelButton::CPanelButton(int id, PanelButtonOwner* owner, QWidget* parent)
    : QPushButton(parent),
      m_owner(owner),
      m_column((id - kFirstButtonId) % CPanelGrid::kMaxColumns),
      m_row((id - kFirstButtonId) / CPanelGrid::kMaxColumns) {
    setObjectName(QString::number(id));
    const ButtonFont buttonFont = CreateButtonFont();
    QFont font(QString::fromStdString(buttonFont.face));
    font.setPointSizeF(buttonFont.pointSize);
    setFont(font);
    // Without tracking, Qt sends move events only while a mouse button is held, and hovering would
    // show no hint.
    setMouseTracking(true);
    // Keeps Enter in a dialog from clicking the button.
    setAutoDefault(false);
}

void CPanelButton::SetButtonLabel(const std::string& escaped) {
    m_escaped = escaped;
    m_topAligned = IsTopAlignedLabel(escaped);
    // The accessible text; the label itself is painted, so "&" never becomes a mnemonic.
    setAccessibleName(QString::fromStdString(DisplayedButtonLabel(escaped)));
    // The label is not the QPushButton's own text, so nothing else would ask for a repaint.
    update();
}

void CPanelButton::SetHint(int stringId, QLabel* window) {
    m_hintId = stringId;
    m_hintWindow = window;
}

void CPanelButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style draws just the button's frame and background; the label follows below, with
    // wrapping and top alignment that depend on its text.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QString label = QString::fromStdString(DisplayedButtonLabel(m_escaped));
    if (label.isEmpty()) return;
    const QRect area = rect().adjusted(4, 3, -4, -3);
    const int flags = Qt::AlignHCenter | Qt::TextWordWrap |
                      (m_topAligned ? Qt::AlignTop : Qt::AlignVCenter);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                   QPalette::ButtonText));
    painter.drawText(area, flags, label);
}

// Only a left press can be swallowed. The base class then never sees it, so the button does not go
// down and the release gives no clicked signal. Middle and right presses are reported and still
// passed on.
void CPanelButton::mousePressEvent(QMouseEvent* event) {
    if (m_owner != nullptr) {
        bool swallow = false;
        switch (event->button()) {
        case Qt::LeftButton: swallow = m_owner->leftButtonDown(m_column, m_row); break;
        case Qt::MiddleButton: m_owner->middleButtonDown(m_column, m_row); break;
        case Qt::RightButton: m_owner->rightButtonDown(m_column, m_row); break;
        default: break;
        }
        if (swallow) {
            event->accept();
            return;
        }
    }
    QPushButton::mousePressEvent(event);
}

// The owner hears of the release before the base class, whose handling may emit clicked.
void CPanelButton::mouseReleaseEvent(QMouseEvent* event) {
    if (m_owner != nullptr && event->button() == Qt::LeftButton)
        m_owner->leftButtonUp(m_column, m_row, event->globalPosition().toPoint());
    QPushButton::mouseReleaseEvent(event);
}

void CPanelButton::mouseMoveEvent(QMouseEvent* event) {
    // Counts the times this button really changed the hint, not the mouse moves.
    if (ShowHint(m_hintWindow, m_hintId)) ++m_hintSets;
    QPushButton::mouseMoveEvent(event);
}

CHintListBox::CHintListBox(QWidget* parent) : QListWidget(parent) {
    // Needed for the same reason as in CPanelButton: hints should appear without a button held
    // down.
    setMouseTracking(true);
}

void CHintListBox::SetHint(int stringId, QLabel* window) {
    m_hintId = stringId;
    m_hintWindow = window;
}

void CHintListBox::mouseMoveEvent(QMouseEvent* event) {
    ShowHint(m_hintWindow, m_hintId);
    QListWidget::mouseMoveEvent(event);
}

}  // namespace report_panel::qt
