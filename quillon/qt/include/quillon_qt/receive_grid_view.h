// The receive page's grid (list view 3120) over its model, quillon::CReceiveGrid: a scroll or a
// mouse button anywhere in it closes the in-place combo (3122) before the table handles it.
#pragma once

#include "quillon_qt/export.h"

#include "quillon/provider_info_dialog.h"

#include <QTableWidget>

namespace quillon_qt {

class CORVANE_QUILLON_QT_EXPORT ReceiveGridView : public QTableWidget {
public:
    ReceiveGridView(quillon::CReceiveGrid& grid, QWidget* parent = nullptr);

    quillon::CReceiveGrid& grid() const { return m_grid; }
    // Tells the page and takes the in-place combo out of the grid.
    void closeEditor();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void dropEditor();

    quillon::CReceiveGrid& m_grid;
};

}  // namespace quillon_qt
