// The Qt form of the Search Active Node dialog (2071) over its model in
// quillon/search_nodes_dialog.h: the model's posts to itself become queued calls, the answers of
// its pitcher arrive through the thread's message queue, and a one-second timer counts. Main
// thread only.
#pragma once

#include "quillon_qt/export.h"

#include "quillon/search_nodes_dialog.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace quillon_qt {

class CORVANE_QUILLON_QT_EXPORT SearchNodesForm : public QDialog {
public:
    explicit SearchNodesForm(quillon::CSearchNodesDlg& model, QWidget* parent = nullptr);
    // Initialises the model (which sends the search) and runs the form: IDOK or IDCANCEL.
    int DoModal();
    // The model's status, progress, count, rows and buttons into the widgets.
    void refresh();

protected:
    void reject() override;

private:
    void entry();

    quillon::CSearchNodesDlg& m_model;
    QTreeWidget* m_list;
    QLabel* m_status;
    QProgressBar* m_progress;
    QLabel* m_seconds;
    QPushButton* m_icon;
    QPushButton* m_entry;
    QPushButton* m_cancel;
    QTimer* m_timer;
    size_t m_shownRows = 0;
};

// Installs the dialog's presenter over `parent`.
CORVANE_QUILLON_QT_EXPORT void installSearchNodesForm(QWidget* parent);

}  // namespace quillon_qt
