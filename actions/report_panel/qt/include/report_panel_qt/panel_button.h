// The push buttons of the command panel and of the Command List window: a label drawn in the
// buttons' own point font (never wrapped into a mnemonic, top-aligned from 19 bytes), a hint
// text shown while the mouse moves over it, and mouse events handed to the owning panel.
#pragma once

#include <QListWidget>
#include <QPushButton>

#include <string>

class QLabel;

namespace report_panel::qt {

// What a panel does with its buttons' mouse events, by cell.
class PanelButtonOwner {
public:
    virtual ~PanelButtonOwner() = default;
    // True when the press must not reach the button (no press, no click).
    virtual bool leftButtonDown(int column, int row) = 0;
    // The release of a left press that began on the button at (column, row); `globalPos` is where.
    virtual void leftButtonUp(int column, int row, const QPoint& globalPos) = 0;
    virtual void middleButtonDown(int column, int row) = 0;
    virtual void rightButtonDown(int column, int row) = 0;
};

class CPanelButton : public QPushButton {
public:
    // `id` is the control id (a panel's cell follows from it); `owner` may be null.
    CPanelButton(int id, PanelButtonOwner* owner, QWidget* parent);

    int column() const { return m_column; }
    int row() const { return m_row; }

    // The escaped label; top-aligned from 19 bytes.
    void SetButtonLabel(const std::string& escaped);
    const std::string& escapedLabel() const { return m_escaped; }
    bool topAligned() const { return m_topAligned; }

    // The hint string shown in `window` while the mouse moves over the button.
    void SetHint(int stringId, QLabel* window);
    int hintSetsForTest() const { return m_hintSets; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    PanelButtonOwner* m_owner;
    int m_column;
    int m_row;
    std::string m_escaped;
    bool m_topAligned = false;
    int m_hintId = 0;
    QLabel* m_hintWindow = nullptr;
    int m_hintSets = 0;
};

// A list box that shows a hint string while the mouse moves over it.
class CHintListBox : public QListWidget {
public:
    explicit CHintListBox(QWidget* parent);
    void SetHint(int stringId, QLabel* window);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int m_hintId = 0;
    QLabel* m_hintWindow = nullptr;
};

// Sets the hint window's text to string `id` unless it shows that text already; true when set.
bool ShowHint(QLabel* window, int id);

}  // namespace report_panel::qt
