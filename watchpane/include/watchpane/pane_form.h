// PaneForm: the Qt form of the monitor (dialog 114, modeless). It paints the grid, the status
// line and the frame, places the controls by the monitor's layout rules, and hands clicks,
// Enter, scrolling and double-clicks to the CWatchPane. Widgets are named by control id
// ("1003", "1004", "1", "2", "57670", "9844" ...). Main thread; a platform_qt message pump must
// run on it, since the monitor's pitcher and timers are platform windows.
#pragma once

#include "watchpane/export.h"
#include "watchpane/pane_window.h"

#include <QDialog>
#include <QFont>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace watchpane {

class CORVANE_WATCHPANE_EXPORT PaneForm : public QDialog, public CPaneWindow {
public:
    PaneForm(CWatchPane& pane, QWidget* parent);
    ~PaneForm() override;

    // WatchPaneSite.
    void Invalidate() override;
    void UpdateNow() override;
    void ControlsChanged() override;
    void DestroySite() override;
    int RunPollingTime(CPollingTimeDlg& dialog) override;
    int RunInputData(CInputDataDlg& dialog) override;

    // Measures and layout, for tests: the metrics, and the centre of the cell of a device offset
    // in form coordinates (false when it is not shown).
    const PaneMetrics& Metrics() const { return m_metrics; }
    bool CellCentre(int offset, QPoint& out);
    // The texts painted last, one per line (header, lines, status), for tests.
    const QStringList& PaintedLines() const { return m_painted; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void placeControls();
    void loadScrollBar();
    void onScrollAction(int action);
    void onKindClicked();
    RadioChoice checkedRadios() const;
    // The grid for the current size: label width (pixels) and the picture.
    GridPicture buildGrid(int& labelWidth);
    int labelColumnWidth(const GridPicture& picture) const;

    PaneMetrics m_metrics;
    QFont m_displayFont;
    QLineEdit* m_edit = nullptr;
    QScrollBar* m_scrollBar = nullptr;
    QPushButton* m_buttons[3] = {};
    QRadioButton* m_sizeRadios[6] = {};
    QRadioButton* m_formatRadios[4] = {};
    QButtonGroup* m_sizeGroup = nullptr;
    QButtonGroup* m_formatGroup = nullptr;
    int m_labelWidth = 0;
    bool m_loading = false;
    QStringList m_painted;
};

}  // namespace watchpane
