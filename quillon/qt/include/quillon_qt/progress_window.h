// The progress window on screen: a modeless window showing a CProgressDlg (message line, bar,
// count line, Cancel). The model owns it and destroys it with itself.
#pragma once

#include "quillon/device_backup_file.h"
#include "quillon/progress_dialog.h"
#include "quillon_qt/export.h"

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

    quillon::CProgressDlg* m_model = nullptr;
    QLabel* m_message;
    QProgressBar* m_bar;
    QLabel* m_count;
    QPushButton* m_cancel;
};

// Makes a progress window for each backup or restore.
CORVANE_QUILLON_QT_EXPORT quillon::ProgressViewFactory progressWindows();

}  // namespace quillon_qt
