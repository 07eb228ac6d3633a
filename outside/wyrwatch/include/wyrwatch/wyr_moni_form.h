// The status monitor's Qt window: node, address, state and request count, a Close button. The
// window polls through its model on a timer and deletes itself (and its model) when closed.
#pragma once

#include "wyrwatch/export.h"

#include <QTimer>
#include <QWidget>

class QLabel;

namespace wyrwatch {

class CWyrMoni;

class CORVANE_WYRWATCH_EXPORT WyrMoniForm : public QWidget {
public:
    // Takes `model`: it is deleted with the window.
    explicit WyrMoniForm(CWyrMoni* model, QWidget* parent = nullptr);
    ~WyrMoniForm() override;

    // Shows the model's state again.
    void Refresh();
    QTimer& timer() { return m_timer; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CWyrMoni* m_model;
    QLabel* m_node = nullptr;
    QLabel* m_address = nullptr;
    QLabel* m_state = nullptr;
    QLabel* m_requests = nullptr;
    QTimer m_timer;
    bool m_closed = false;
};

}  // namespace wyrwatch
