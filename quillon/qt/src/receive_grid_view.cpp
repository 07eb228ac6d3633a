/*
 * A table view over a receive grid whose in-place combo sits as a cell widget in one column: a
 * mouse press or a scroll is first reported to the grid, then the combo is removed, and only then
 * does Qt handle the event.
 */
#include "quillon_qt/receive_grid_view.h"

namespace quillon_qt {

namespace {
constexpr int kReceiveGridColumns = 4;
constexpr int kAlertColumn = 3;  // the only column the in-place combo edits
}  // namespace

ReceiveGridView::ReceiveGridView(quillon::CReceiveGrid& grid, QWidget* parent)
    : QTableWidget(0, kReceiveGridColumns, parent), m_grid(grid) {}

void ReceiveGridView::closeEditor() {
    m_grid.Page().CloseEditor();
    dropEditor();
}

void ReceiveGridView::dropEditor() {
    for (int r = 0; r < rowCount(); ++r)
        if (cellWidget(r, kAlertColumn) != nullptr) removeCellWidget(r, kAlertColumn);
}

void ReceiveGridView::mousePressEvent(QMouseEvent* event) {
    m_grid.OnMouseButton();
    dropEditor();
    QTableWidget::mousePressEvent(event);
}

void ReceiveGridView::scrollContentsBy(int dx, int dy) {
    m_grid.OnScroll();
    dropEditor();
    QTableWidget::scrollContentsBy(dx, dy);
}

}  // namespace quillon_qt
