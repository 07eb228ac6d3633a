// CUnitChartWnd, the window that draws one device table (dialog 23001): the title row, one row
// per device field of the page, the visible columns and the bar-graph column, the paging buttons
// "Back" and "Next". The user drags it by its client area and sizes it by its bottom-right
// corner; paging, moving and sizing land in the display's settings and mark the view modified.
#pragma once

#include "unitchart/chart_geometry.h"
#include "unitchart/draw_setting_params.h"
#include "unitchart/export.h"

#include "chartkit/data_source.h"

#include <QFont>
#include <QWidget>

#include <string>

class QPainter;
class QPushButton;

namespace unitchart {

class CUnitChart;

constexpr platform::UINT kDlgUnitChartWnd = 23001;
constexpr platform::UINT kCtlBack = 23025;
constexpr platform::UINT kCtlNext = 23026;

class CORVANE_UNITCHART_EXPORT CUnitChartWnd : public QWidget {
public:
    // Fills the pointers from the view (none in tests without a view); a column set of at most
    // one column gets the default columns.
    CUnitChartWnd(CUnitChart* display, int mode, chartkit::STallyScope* view, QWidget* parent,
                  CUnitScopeData* columns, SDrawSettingParams* settings);
    ~CUnitChartWnd() override;

    // The dialog's initialisation: font and sizes, default lines per page, first update.
    void Create();
    // The display's refresh: recompute from the calculator, buttons, size, paint.
    void UpdateTable();
    // After the settings sheet's OK or Apply: starts, size, back into the parent, paint.
    void Apply();
    // Paints the table into `painter` at the window's own origin.
    void Paint(QPainter& painter);
    void OnBack();
    void OnNext();
    // The right double click in the host.
    void SetRecomputeWidths() { m_recomputeWidths = true; }

    int GetMode() const { return m_mode; }
    int GetRowCount() const { return m_rowCount; }
    int GetLinesPerPage() const { return m_linesPerPage; }
    void SetLinesPerPage(int lines) { m_linesPerPage = lines; }
    bool IsInitialised() const { return m_initialised; }
    CUnitScopeData& GetColumns() { return *m_columns; }
    SDrawSettingParams& GetSettings() { return *m_settings; }
    CUnitChart* GetDisplay() const { return m_display; }
    QPushButton* GetBackButton() const { return m_back; }
    QPushButton* GetNextButton() const { return m_next; }
    // The table font built from the settings.
    QFont TableFont() const;
    // The face was written with a leading "@": the texts run top to bottom.
    bool IsVerticalFace() const;
    SChartMetrics Metrics() const;
    // The field of a data row (0 .. row count - 1) of the last result, or null.
    chartkit::CGDBField* RowField(int row) const;
    // The text of a row's cell for a property id, as drawn.
    std::string RowText(int row, DWORD propertyId) const;
    // Sets the source of rows directly (tests without a calculator use it before UpdateTable).
    const chartkit::CQuickDBPtr& GetPointers() const { return m_pointers; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void recompute();
    void placeButtons();
    void sizeToTable();
    void showButtons();
    void measure();
    void modified();
    SChartSize buttonSize(QPushButton* button) const;

    CUnitChart* m_display;
    chartkit::CQuickDBPtr m_pointers;
    bool m_initialised = false;
    bool m_recomputeWidths = false;
    int m_mode;
    int m_rowCount = 0;
    int m_linesPerPage = 0;
    CUnitScopeData* m_columns;
    chartkit::SSimpleTypeResult* m_result = nullptr;
    SDrawSettingParams* m_settings;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    // Dragging by the client area or sizing by the corner.
    enum class Drag { None, Move, Size } m_drag = Drag::None;
    QPoint m_dragStart;
    QSize m_ownSize;  // the size sizeToTable gave, until its resize event came
    QRect m_dragGeometry;
};

}  // namespace unitchart
