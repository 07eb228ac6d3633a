// An edit with an up-down control beside it, as the Windows up-down control with a buddy edit:
// the edit holds any text the user types (the dialog's model decides whether it is a number); the
// arrows and the arrow keys step the number within a range and wrap at its ends. No thousands
// separator.
#pragma once

#include "quillon_qt/export.h"

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace quillon_qt {

class CORVANE_QUILLON_QT_EXPORT UpDownEdit : public QWidget {
public:
    // The edit's object name is `editId`, the arrows' container's `spinId`.
    UpDownEdit(int editId, int spinId, QWidget* parent = nullptr);

    void setRange(int low, int high);
    QString text() const;
    void setText(const QString& text);
    // One step up (+1) or down (-1) from the edit's number; a text that is no number starts at
    // the range's low end.
    void step(int delta);

    QLineEdit* edit() const { return m_edit; }
    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_edit;
    QToolButton* m_up;
    QToolButton* m_down;
    int m_low = 0;
    int m_high = 100;
};

}  // namespace quillon_qt
