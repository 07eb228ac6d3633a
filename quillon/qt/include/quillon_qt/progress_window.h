// The progress window on screen: a modeless window showing a CProgressDlg (message line, bar,
// count line, Cancel). The model owns it and destroys it with itself. Changes of the model reach
// the window at most every 50 ms (the last one when that time is over).
#pragma once

#include "quillon/device_backup_file.h"
#include "quillon/progress_dialog.h"
#include "quillon_qt/export.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quillon_qt {

class CORVANE_QUILLON_QT_EXPORT ProgressWindowForm : public QWidget, public quillon::ProgressView {
public:
    ProgressWindowForm();

    void showProgress(quillon::CProgressDlg& model) override;
    void hideProgress() override;
    void refresh(quillon::CProgressDlg& model) override;
    void pumpEvents() override;

    QLabel* messageLine() const { return m_message; }
    QLabel* countLine() const { return m_count; }
    QProgressBar* bar() const { return m_bar; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cancel();
    // The model's texts, range and position into the widgets.
    void apply(quillon::CProgressDlg& model);

    quillon::CProgressDlg* m_model = nullptr;
    QElapsedTimer m_lastShown;  // since the widgets last took the model's state
    QTimer m_pending;           // a change to show when the interval is over
    QLabel* m_message;
    QProgressBar* m_bar;
    QLabel* m_count;
    QPushButton* m_cancel;
};

// Makes a progress window for each backup or restore.
CORVANE_QUILLON_QT_EXPORT quillon::ProgressViewFactory progressWindows();

}  // namespace quillon_qt
