// The edit with its up-down arrows.
#include "quillon_qt/up_down_edit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillon_qt {

// The arrows and the Up and Down keys all end in step(); the keys get there through the event
// filter set on the edit. The arrows sit in a widget of their own so that spinId names the pair.
UpDownEdit::UpDownEdit(int editId, int spinId, QWidget* parent) : QWidget(parent) {
    m_edit = new QLineEdit;
    m_edit->setObjectName(QString::number(editId));
    m_edit->setAlignment(Qt::AlignRight);
    m_edit->installEventFilter(this);
    auto* arrows = new QWidget;
    arrows->setObjectName(QString::number(spinId));
    auto* column = new QVBoxLayout(arrows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_up = new QToolButton;
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton;
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* arrow : {m_up, m_down}) {
        arrow->setFixedSize(18, 12);
        column->addWidget(arrow);
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    row->addWidget(m_edit);
    row->addWidget(arrows);
    connect(m_up, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(-1); });
}

// Only stores the limits. Text already in the edit is not checked until the next step.
void UpDownEdit::setRange(int low, int high) {
    m_low = low;
    m_high = high;
}

QString UpDownEdit::text() const {
    return m_edit->text();
}

void UpDownEdit::setText(const QString& text) {
    m_edit->setText(text);
}

// Wraps at both ends: with 0 to 5, up from 5 gives 6 and so 0, and down from 0 gives -1 and so 5.
// Text that is no number becomes the low limit in either direction.
void UpDownEdit::step(int delta) {
    bool number = false;
    const long long value = m_edit->text().trimmed().toLongLong(&number);
    long long next = number ? value + delta : m_low;
    if (next > m_high) next = m_low;
    if (next < m_low) next = m_high;
    m_edit->setText(QString::number(next));
}

bool UpDownEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            step(key == Qt::Key_Up ? 1 : -1);
            // Returning true keeps the key from the line edit; other events go on as usual.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace quillon_qt
