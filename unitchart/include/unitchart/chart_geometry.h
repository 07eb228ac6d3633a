// The arithmetic of a device table window, apart from any window: character-cell columns,
// rows of the table font's height, lines per page, the window's size and tracking limits, the
// paging buttons, the rule lines, the size grip and the bar of a row. The window measures its
// font and buttons and hands the numbers in, so tests run every case on fixed metrics.
#pragma once

#include "unitchart/draw_setting_params.h"
#include "unitchart/export.h"

#include "chartkit/graph_display.h"

#include <functional>
#include <string>
#include <vector>

namespace unitchart {

using chartkit::RECT;

// The display's page, whatever the window's size.
constexpr int kPageWidth = 900;
constexpr int kPageHeight = 636;
// A data type whose fields are texts: their bar cell stays empty.
constexpr chartkit::WORD kDataTypeText = 12;
constexpr int kBarInset = 4;
constexpr int kButtonMargin = 5;
constexpr int kSizeCorner = 15;
constexpr int kMaxTrackRows = 101;
constexpr int kMinTrackRows = 2;
constexpr int kMaximisedScale = 3;

struct SChartSize {
    int cx = 0;
    int cy = 0;
    bool operator==(const SChartSize&) const = default;
};

// The numbers the window measures: w and h from the settings (fields 7, 8), s the row spacing
// (field 10), the rule-line width (field 2) and the Back button's size.
struct SChartMetrics {
    int charWidth = 1;
    int rowHeight = 1;
    int rowSpacing = 0;
    int ruleWidth = 1;
    int buttonWidth = 0;
    int buttonHeight = 0;
};
CORVANE_UNITCHART_EXPORT SChartMetrics MetricsOf(const SDrawSettingParams& settings,
                                                 int buttonWidth, int buttonHeight);
// Stores the measured "M" (width, height) as the character width and the row height.
CORVANE_UNITCHART_EXPORT void StoreTextSize(SDrawSettingParams& settings, int mWidth, int mHeight);

// The cells a text takes: one per ASCII character, two per wider (multi-byte) character.
CORVANE_UNITCHART_EXPORT int TextCells(const std::string& text);

// ---- lines per page
// t: -1.3 x the Back button's height, cut toward zero.
CORVANE_UNITCHART_EXPORT int ButtonCut(int buttonHeight);
// (floor(2 x 636 / 3) + t) / h - 1 for a new table; at least 1.
CORVANE_UNITCHART_EXPORT int DefaultLinesPerPage(const SChartMetrics& m);
// (client height + t) / h - 1 after a resize; at least 1 (a client lower than 1.3 buttons
// would give none or a negative count).
CORVANE_UNITCHART_EXPORT int LinesPerPageForClient(const SChartMetrics& m, int clientHeight);
// The update's limits: lines per page at most the row count, the first shown row inside it.
CORVANE_UNITCHART_EXPORT void LimitToRows(int rowCount, int& linesPerPage, int& firstRow);
// Data rows drawn on the page: min(row count - first, lines per page), at least 0.
CORVANE_UNITCHART_EXPORT int RowsOnPage(int rowCount, int firstRow, int linesPerPage);

// ---- columns
struct SColumnSource {
    int count = 0;                                 // GetPropertyCount
    std::function<DWORD(int)> propertyId;          // GetPropertyID
    std::function<std::string(int)> alias;         // GetAbsFieldPropertyAilas ("" for none)
    std::string graphTitle;                        // string 101
};
// n + 1 columns: " " + alias for each property, then the bar-graph column; widths title + 1;
// the graph, status and four limits hidden; starts computed.
CORVANE_UNITCHART_EXPORT void DefaultColumns(CUnitScopeData& data, const SColumnSource& source);
// First start 0; each visible column starts where the previous visible one ends; hidden ones
// keep their start.
CORVANE_UNITCHART_EXPORT void ComputeStarts(CUnitScopeData& data);
// Widens each column to its longest text + 1 (never beyond floor(900 / w)), after resetting it to
// title + 1 when `recompute`; then the starts. `text` gives a row's text for a property id.
CORVANE_UNITCHART_EXPORT void UpdateWidths(CUnitScopeData& data, int rowCount,
                                           const std::function<std::string(int, DWORD)>& text,
                                           bool recompute, int charWidth);
// The last visible column, or -1.
CORVANE_UNITCHART_EXPORT int LastVisibleColumn(const CUnitScopeData& data);

// ---- sizes
// The table for `rows` rows below the title: width w x (S + W) + (c - 1) x rule width, at least
// 2 x button width + 10; height h + rows x h + button height - s.
CORVANE_UNITCHART_EXPORT SChartSize TableSize(const SChartMetrics& m, const CUnitScopeData& data,
                                              int rows);
// The window's own size: the table for lines per page + 1 rows.
CORVANE_UNITCHART_EXPORT SChartSize WindowSize(const SChartMetrics& m, const CUnitScopeData& data,
                                               int linesPerPage);
struct STrackLimits {
    SChartSize minimum;
    SChartSize maximum;
    SChartSize maximised;
};
CORVANE_UNITCHART_EXPORT STrackLimits TrackLimits(const SChartMetrics& m,
                                                  const CUnitScopeData& data);

// ---- paging
struct SPaging {
    bool backShown = false;
    bool nextShown = false;
};
CORVANE_UNITCHART_EXPORT SPaging PagingOf(int firstRow, int linesPerPage, int rowCount);
CORVANE_UNITCHART_EXPORT int PageBack(int firstRow, int linesPerPage);
CORVANE_UNITCHART_EXPORT int PageNext(int firstRow, int linesPerPage);
// Both buttons get the wider width and the taller height; Back bottom-left, Next bottom-right.
struct SButtonPlaces {
    RECT back{};
    RECT next{};
};
CORVANE_UNITCHART_EXPORT SButtonPlaces PlaceButtons(int clientWidth, int clientHeight,
                                                    SChartSize back, SChartSize next);

enum class EHit { Caption, BottomRight };
// A client point drags the window, except the corner within 15 pixels of both right and bottom.
CORVANE_UNITCHART_EXPORT EHit HitTest(int x, int y, int windowWidth, int windowHeight);

// ---- cells and lines
// The cell of a column in the title row (pageRow -1) or in data row pageRow of the page.
CORVANE_UNITCHART_EXPORT RECT CellRect(const SChartMetrics& m, const SUnitScopeColumn& column,
                                       int pageRow);
struct SLine {
    int x1, y1, x2, y2;
    COLORREF color = 0;
    bool operator==(const SLine&) const = default;
};
// Vertical lines at each visible column's right end, horizontal lines under the title and each
// shown row, then the left and the top border.
CORVANE_UNITCHART_EXPORT std::vector<SLine> RuleLines(const SChartMetrics& m,
                                                      const CUnitScopeData& data, int rowCount,
                                                      int firstRow, int linesPerPage);
// The size grip's eight diagonal lines in the client's bottom-right corner.
CORVANE_UNITCHART_EXPORT std::vector<SLine> SizeGripLines(int clientWidth, int clientHeight);

// ---- the bar of a row
struct SBarInput {
    chartkit::WORD dataType = 0;
    double upper = 0;       // U (0x0B00)
    double alarmUpper = 0;  // AU (0x0C00)
    double alarmLower = 0;  // AL (0x0D00)
    double lower = 0;       // L (0x0E00)
    double value = 0;       // V (0x0800)
    DWORD error = 0;        // 0x0F00
};
enum class EBarShape { None, Rect, Line };
struct SBarDrawing {
    bool background = false;  // the cell filled with the data background
    EBarShape shape = EBarShape::None;
    RECT rect{};              // the bar, or the line's column (left) from top to bottom
    COLORREF color = 0;
    int percent = 0;
};
CORVANE_UNITCHART_EXPORT SBarDrawing BarOf(const SBarInput& in, const RECT& cell,
                                           const SDrawSettingParams& settings);

// The text of a data cell: " ####" for a value with an error, else " " + the text.
CORVANE_UNITCHART_EXPORT std::string CellText(DWORD propertyId, DWORD error,
                                              const std::string& text);

}  // namespace unitchart
