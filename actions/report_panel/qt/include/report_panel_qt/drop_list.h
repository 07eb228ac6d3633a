// The drop-down list picker: a list of texts under a point of the screen, closed by picking a
// text (a single click or a selection change), by Enter or Escape, or by a click elsewhere. Its
// run waits in a local event loop on the calling thread.
#pragma once

#include "report_panel/command_lines.h"

#include <QWidget>

class QEventLoop;
class QListWidget;

namespace report_panel::qt {

inline constexpr int kDropPicked = 1;
inline constexpr int kDropCancelled = 2;

class CDialogDropList : public QWidget {
public:
    explicit CDialogDropList(const CTextArray& texts);

    void setMaxVisibleRows(int rows) { m_maxRows = rows; }
    // The list's width; negative keeps the list's own width.
    void SetWidth(int width);

    // Shows the list with its top-left corner at screen point (x, y), kept inside the work area,
    // and waits until it closes: kDropPicked when a text was picked, else kDropCancelled.
    int Run(int x, int y);
    int pickedIndex() const { return m_picked; }

    // Ends a running list as Cancel would.
    void cancel();

    QListWidget* list() const { return m_list; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void finish(int result);

    QListWidget* m_list;
    int m_maxRows = 10;
    int m_width = -1;
    int m_result = kDropCancelled;
    int m_picked = -1;
    bool m_running = false;
    QEventLoop* m_loop = nullptr;
};

}  // namespace report_panel::qt
