// The Qt form of Screen Capture & Save (2121) over CScreenCaptureDlg; "Open" of a saved file is
// xdg-open. Main thread only.
#pragma once

#include "quillon_qt/export.h"

#include "quillon/screen_capture_dialog.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace quillon {
class CQuillonApp;
}

namespace quillon_qt {

class CORVANE_QUILLON_QT_EXPORT ScreenCaptureForm : public QDialog {
public:
    explicit ScreenCaptureForm(quillon::CScreenCaptureDlg& model, QWidget* parent = nullptr);
    void loadControls();
    void saveControls();
    int DoModal();

protected:
    void reject() override;

private:
    void run(void (quillon::CScreenCaptureDlg::*handler)());

    quillon::CScreenCaptureDlg& m_model;
    QComboBox* m_node;
    QLineEdit* m_folder;
    QLineEdit* m_pattern;
    QCheckBox* m_show;
    QLabel* m_status;
};

// Installs the presenter of the node slot 25 over `parent`.
CORVANE_QUILLON_QT_EXPORT void installScreenCaptureForm(QWidget* parent, quillon::CQuillonApp& app);

}  // namespace quillon_qt
