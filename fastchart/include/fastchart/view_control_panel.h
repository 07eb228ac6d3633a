// CViewControlPanel, the floating control panel "Display Control" (dialog 25141) of a
// panel-screen view: screen number, sync mode, string table and refresh of the screen data.
// The layout, texts and choices are plain functions tests call with fixed metrics; the panel
// itself is a thin Qt dialog over them that calls back into its host.
#pragma once

#include "fastchart/export.h"
#include "fastchart/strings.h"

#include "chartkit/graph_display.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QLabel;

namespace fastchart {

class CFastChart;
class CSnapFrameHost;

constexpr int kPanelUnitChars = 14;
constexpr int kPanelLeft = 24;
constexpr int kPanelTop = 12;
constexpr int kPanelBoxInset = 12;
constexpr int kPanelGapFromViewer = 4;
constexpr int kStringTableEntries = 17;

struct SPanelMetrics {
    int widestChar = 0;
    int charHeight = 0;
};

struct SPanelControl {
    UINT id;
    chartkit::RECT rect;
};

struct SPanelLayout {
    std::vector<SPanelControl> controls;  // group boxes and their controls
    int width = 0;
    int height = 0;
    // The rectangle of `id`; an empty one when the layout has no such control.
    chartkit::RECT Find(UINT id) const;
};

// The panel's layout: U = 14 x the widest character, rows of the character height + 2; the
// groups stacked from the top, the string-table group only when `stringTable`, the record
// group never.
CORVANE_FASTCHART_EXPORT SPanelLayout LayoutViewControlPanel(const SPanelMetrics& metrics,
                                                             bool stringTable);

// The mode text of a sync mode (0 asynchronous, 1 synchronous, 2 viewer-synchronous, 3 fully
// synchronous); empty for another value.
CORVANE_FASTCHART_EXPORT std::string SyncModeText(int32_t mode);
// "( n )".
CORVANE_FASTCHART_EXPORT std::string TableNumberText(int32_t table);
// The entry the string-table list selects: 0 when the table follows the viewer, else the table
// number (1 to 16; anything else gives 0).
CORVANE_FASTCHART_EXPORT int TableListEntry(DWORD tableSyncMode, DWORD tableNo);
// The "Set" button reads at most this many characters of the screen-number edit.
inline constexpr size_t kScreenEditMaxChars = 15;
// The screen number of the "Set" button's edit text: none for an empty text; else the text, cut
// to 15 characters, read as a decimal number (leading blanks and sign, then leading digits; 0
// when there are none). None when the number does not fit in 32 bits.
CORVANE_FASTCHART_EXPORT std::optional<int32_t> ScreenNumberOfEdit(const std::string& text);
// Where the panel goes: (x, y) when it was placed before, else 4 pixels right of the viewer
// window's outer rectangle at its top; then moved inside `desktop`.
CORVANE_FASTCHART_EXPORT chartkit::RECT PlacePanel(int32_t x, int32_t y, int width, int height,
                                                   const chartkit::RECT& viewer,
                                                   const chartkit::RECT& desktop);

// The state the panel shows.
struct SPanelState {
    int32_t screenNo = 0;
    int32_t syncMode = 0;
    int32_t tableNo = 1;
    bool tableSync = true;
};

class CORVANE_FASTCHART_EXPORT CViewControlPanel : public QDialog {
public:
    CViewControlPanel(CSnapFrameHost& host, CFastChart& display, bool stringTable, QWidget* parent);
    ~CViewControlPanel() override;

    // Lays the panel out with its font's metrics and moves it where PlacePanel says.
    void LayoutAndPlace(const chartkit::RECT& viewer);
    // Shows the viewer's state (the host's timer), keeping the display's values in step.
    void UpdateState(const SPanelState& state);
    void SelectTableEntry(int entry);
    bool HasStringTable() const { return m_stringTable; }
    QWidget* Control(UINT id) const;

protected:
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void onSet();
    void onTableChosen(int entry);

    CSnapFrameHost& m_host;
    CFastChart& m_display;
    bool m_stringTable;
    bool m_placing = false;
    QLineEdit* m_screenEdit = nullptr;
    QLabel* m_modeText = nullptr;
    QLabel* m_tableText = nullptr;
    QComboBox* m_tableList = nullptr;
};

}  // namespace fastchart
