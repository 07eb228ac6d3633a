// The Qt forms of the Transfer Network Project File dialog (2072) and its password question
// (2096): the transfer starts from a queued call after the first paint, lets events through
// between its steps, and counts seconds with a one-second timer. Main thread only.
#pragma once

#include "quillon_qt/export.h"

#include "quillon/transfer_dialog.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace quillon_qt {

class CORVANE_QUILLON_QT_EXPORT ProjectPasswordForm : public QDialog {
public:
    explicit ProjectPasswordForm(const std::string& text, QWidget* parent = nullptr);
    std::string password() const;
    QLineEdit* edit() const { return m_edit; }

private:
    QLineEdit* m_edit;
};

class CORVANE_QUILLON_QT_EXPORT TransferForm : public QDialog {
public:
    // Supplies the model's pumping, its post to itself and its password dialog.
    explicit TransferForm(quillon::CTransferDlg& model, QWidget* parent = nullptr);
    // Initialises the model and runs the form: IDOK or IDCANCEL.
    int DoModal();
    // The model's count, progress and cancel line into the widgets.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void reject() override;

private:
    quillon::CTransferDlg& m_model;
    QProgressBar* m_nodes;
    QProgressBar* m_steps;
    QLabel* m_seconds;
    QPushButton* m_icon;
    QLabel* m_cancelling;
    QTimer* m_timer;
};

// Installs the Transfer dialog's presenter over `parent`.
CORVANE_QUILLON_QT_EXPORT void installTransferForm(QWidget* parent);

}  // namespace quillon_qt
