// The Qt binding of CAutoWindowPostion: a dialog's children named by control id are moved on its
// resizes; a control is repainted only when it moved.
#include "chartkit/auto_window_position.h"

#include <QEvent>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace chartkit {
namespace {

// The dialog owns this object as its QObject parent, while the layout only points to it. Either
// side may go first: the destructor unhooks the layout, and LayoutGone clears m_layout so that
// neither a later resize nor the destructor touches a dead layout.
class AutoLayoutBinding : public QObject, public ILayoutWindows {
public:
    AutoLayoutBinding(QWidget* dialog, CAutoWindowPostion& layout)
        : QObject(dialog), m_dialog(dialog), m_layout(&layout) {
        layout.SetLayoutWindows(this);
        dialog->installEventFilter(this);
    }
    ~AutoLayoutBinding() override {
        if (m_layout != nullptr) m_layout->SetLayoutWindows(nullptr);
    }

    bool GetControlRect(platform::UINT id, RECT& rect) override {
        QWidget* w = control(id);
        if (w == nullptr) return false;
        QRect g = w->geometry();
        if (w->parentWidget() != m_dialog) {
            // geometry() is relative to the direct parent, so a control inside a nested widget is
            // mapped to the dialog's coordinates; MoveControl maps back the other way.
            g.moveTopLeft(w->parentWidget()->mapTo(m_dialog.data(), g.topLeft()));
        }
        // RECT edges are exclusive, QRect::right() is not: left 7 with width 300 must give 307,
        // while right() would give 306.
        rect = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
        return true;
    }
    void MoveControl(platform::UINT id, const RECT& r, bool invalidate) override {
        QWidget* w = control(id);
        if (w == nullptr) return;
        QRect g(r.left, r.top, r.right - r.left, r.bottom - r.top);
        if (w->parentWidget() != m_dialog) {
            g.moveTopLeft(w->parentWidget()->mapFrom(m_dialog.data(), g.topLeft()));
        }
        if (w->geometry() != g) w->setGeometry(g);
        if (invalidate) w->update();
    }
    RECT GetClientRect() override {
        return RECT{0, 0, m_dialog->width(), m_dialog->height()};
    }
    RECT GetOwnRect() override {
        QRect frame = m_dialog->frameGeometry();
        QPoint client = m_dialog->geometry().topLeft();
        // Both rectangles share one origin, so the difference is the frame in client coordinates;
        // left and top become negative where there is a border or caption.
        return RECT{frame.left() - client.x(), frame.top() - client.y(),
                    frame.right() + 1 - client.x(), frame.bottom() + 1 - client.y()};
    }
    void SetMinimumTrackSize(int cx, int cy) override {
        // The bound widget may be a child, such as the host's client area, so the limit goes to
        // the top-level window.
        m_dialog->window()->setMinimumSize(cx, cy);
    }
    void LayoutGone() override { m_layout = nullptr; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_dialog && event->type() == QEvent::Resize && m_layout != nullptr) {
            m_layout->OnSize(m_dialog->width(), m_dialog->height());
        }
        // False passes the event on, so the dialog still handles its own resize.
        return false;
    }

private:
    QWidget* control(platform::UINT id) {
        return m_dialog->findChild<QWidget*>(QString::number(id));
    }

    QPointer<QWidget> m_dialog;
    CAutoWindowPostion* m_layout;
};

}  // namespace

void BindAutoLayout(QWidget* dialog, CAutoWindowPostion& layout) {
    if (dialog != nullptr) new AutoLayoutBinding(dialog, layout);
}

}  // namespace chartkit
