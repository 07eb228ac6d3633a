// The device table's arithmetic: every number the window draws and places by.
#include "unitchart/chart_geometry.h"

#include "chartkit/field_property.h"

#include <algorithm>
#include <cmath>

namespace unitchart {

// Row spacing is copied but not added to the row height, because StoreTextSize has already put it
// into textSizeY.
SChartMetrics MetricsOf(const SDrawSettingParams& settings, int buttonWidth, int buttonHeight) {
    SChartMetrics m;
    // A zero size (never measured) would divide by zero below; one pixel keeps it defined.
    m.charWidth = std::max(1, settings.textSizeX);
    m.rowHeight = std::max(1, settings.textSizeY);
    m.rowSpacing = settings.lineFeedSize;
    m.ruleWidth = settings.lineWidth;
    m.buttonWidth = buttonWidth;
    m.buttonHeight = buttonHeight;
    return m;
}

// Adds the spacing above and below the letter: an "M" 16 pixels high with lineFeedSize 3 gives a
// textSizeY of 22. After a change of lineFeedSize this has to run again, or MetricsOf keeps
// returning the old row height.
void StoreTextSize(SDrawSettingParams& settings, int mWidth, int mHeight) {
    settings.textSizeX = mWidth;
    settings.textSizeY = mHeight + 2 * settings.lineFeedSize;
}

// Estimates width from UTF-8 lead bytes: a one-byte character takes one cell, a longer one two, so
// "aあ" is 3. A stray continuation byte counts as one cell, and a sequence cut off at the end just
// ends the loop, since only lead bytes are read.
int TextCells(const std::string& text) {
    int cells = 0;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        cells += length == 1 ? 1 : 2;
        i += length;
    }
    return cells;
}

// The result is negative, so callers add it to a height. The cast truncates towards zero: 25 gives
// -32.5 and then -32.
int ButtonCut(int buttonHeight) {
    return static_cast<int>(-1.3 * buttonHeight);
}

int DefaultLinesPerPage(const SChartMetrics& m) {
    return LinesPerPageForClient(m, 2 * kPageHeight / 3);
}

int LinesPerPageForClient(const SChartMetrics& m, int clientHeight) {
    // The final -1 is the title row. With client height 400, button height 25 and row height 20,
    // (400 - 32) / 20 is 18, which leaves 17 data rows.
    const int lines = (clientHeight + ButtonCut(m.buttonHeight)) / m.rowHeight - 1;
    return std::max(kMinLinesPerPage, lines);
}

void LimitToRows(int rowCount, int& linesPerPage, int& firstRow) {
    linesPerPage = std::min(linesPerPage, rowCount);
    // The order matters for an empty table: rowCount 0 first makes firstRow -1, and the next line
    // brings it back to 0.
    if (firstRow >= rowCount) firstRow = rowCount - 1;
    if (firstRow < 0) firstRow = 0;
}

int RowsOnPage(int rowCount, int firstRow, int linesPerPage) {
    return std::max(0, std::min(rowCount - firstRow, linesPerPage));
}

// ---- columns

void DefaultColumns(CUnitScopeData& data, const SColumnSource& source) {
    // Replaces whatever columns were there; the extra entry at the end is the graph column.
    data.columns.assign(static_cast<size_t>(source.count) + 1, SUnitScopeColumn{});
    for (int i = 0; i < source.count; ++i) {
        SUnitScopeColumn& c = data.columns[static_cast<size_t>(i)];
        c.title = " " + (source.alias ? source.alias(i) : std::string());
        c.propertyId = source.propertyId ? source.propertyId(i) : 0;
    }
    data.columns.back().title = source.graphTitle;
    data.columns.back().propertyId = 0;
    for (SUnitScopeColumn& c : data.columns) {
        c.width = TextCells(c.title) + 1;
        const DWORD id = c.propertyId;
        // The graph column has id 0, so it starts hidden like the status and limit columns.
        const bool hidden = id == 0 || id == chartkit::kPropStatus || id == chartkit::kPropUpperLimit ||
                            id == chartkit::kPropAlarmUpperLimit ||
                            id == chartkit::kPropAlarmLowerLimit || id == chartkit::kPropLowerLimit;
        c.visible = hidden ? 0 : 1;
    }
    data.count = static_cast<DWORD>(data.columns.size());
    ComputeStarts(data);
}

// Packs the visible columns side by side, in cells. Hidden ones are skipped and take no room:
// widths 6, 4 (hidden) and 5 put the third column at 6. Needed after every change of width or
// visibility.
void ComputeStarts(CUnitScopeData& data) {
    if (data.columns.empty()) return;
    data.columns[0].start = 0;
    int end = -1;
    for (SUnitScopeColumn& c : data.columns) {
        if (c.visible == 0) continue;
        if (end >= 0) c.start = end;
        end = c.start + c.width;
    }
}

void UpdateWidths(CUnitScopeData& data, int rowCount,
                  const std::function<std::string(int, DWORD)>& text, bool recompute,
                  int charWidth) {
    const int widest = kPageWidth / std::max(1, charWidth);
    for (SUnitScopeColumn& c : data.columns) {
        // Without this reset to the title's width, a column widened for a long text would not
        // shrink when the texts get shorter.
        if (recompute) c.width = TextCells(c.title) + 1;
        int longest = 0;
        for (int row = 0; row < rowCount; ++row) {
            longest = std::max(longest, TextCells(text(row, c.propertyId)));
        }
        const int needed = longest + 1;
        // The cap keeps a single long text from making its column wider than the page.
        if (c.width < needed) c.width = std::min(needed, widest);
    }
    ComputeStarts(data);
}

int LastVisibleColumn(const CUnitScopeData& data) {
    for (int i = data.GetSize() - 1; i >= 0; --i) {
        if (data.columns[static_cast<size_t>(i)].visible != 0) return i;
    }
    return -1;
}

// ---- sizes

SChartSize TableSize(const SChartMetrics& m, const CUnitScopeData& data, int rows) {
    SChartSize size;
    // Starts are cumulative, so the right edge of the last visible column is the width of them
    // all; ComputeStarts must have run before.
    const int last = LastVisibleColumn(data);
    int right = 0;
    if (last >= 0) {
        const SUnitScopeColumn& c = data.columns[static_cast<size_t>(last)];
        right = m.charWidth * (c.start + c.width);
    }
    const int columns = std::max(0, data.GetSize() - 1);
    // However few columns are visible, both paging buttons must fit side by side.
    size.cx = std::max(right + columns * m.ruleWidth, 2 * m.buttonWidth + 10);
    size.cy = m.rowHeight + rows * m.rowHeight + m.buttonHeight - m.rowSpacing;
    return size;
}

SChartSize WindowSize(const SChartMetrics& m, const CUnitScopeData& data, int linesPerPage) {
    // TableSize adds the title row itself, so the +1 is a spare row. Ten lines with row height 20,
    // button height 25 and spacing 3 give 20 + 220 + 25 - 3 = 262.
    return TableSize(m, data, linesPerPage + 1);
}

STrackLimits TrackLimits(const SChartMetrics& m, const CUnitScopeData& data) {
    STrackLimits limits;
    limits.minimum = TableSize(m, data, kMinTrackRows);
    limits.maximum = {kMaximisedScale * kPageWidth, TableSize(m, data, kMaxTrackRows).cy};
    limits.maximised = {kMaximisedScale * kPageWidth, kMaximisedScale * kPageHeight};
    return limits;
}

// ---- paging

SPaging PagingOf(int firstRow, int linesPerPage, int rowCount) {
    // With 25 rows and 10 per page, first row 10 allows both directions, while first row 20 allows
    // only going back, as 30 is past the end.
    return {firstRow != 0, firstRow + linesPerPage < rowCount};
}

int PageBack(int firstRow, int linesPerPage) {
    return std::max(0, firstRow - linesPerPage);
}

// Has no upper bound of its own; PagingOf tells whether a next page exists, and LimitToRows pulls
// an excessive first row back.
int PageNext(int firstRow, int linesPerPage) {
    return firstRow + linesPerPage;
}

SButtonPlaces PlaceButtons(int clientWidth, int clientHeight, SChartSize back, SChartSize next) {
    // Both buttons get the larger width and height, so they match even when their captions differ
    // in length.
    const int w = std::max(back.cx, next.cx);
    const int h = std::max(back.cy, next.cy);
    const int y = clientHeight - h - kButtonMargin;
    SButtonPlaces places;
    places.back = {kButtonMargin, y, kButtonMargin + w, y + h};
    const int x = clientWidth - w - kButtonMargin;
    places.next = {x, y, x + w, y + h};
    return places;
}

EHit HitTest(int x, int y, int windowWidth, int windowHeight) {
    if (x >= windowWidth - kSizeCorner && y >= windowHeight - kSizeCorner) return EHit::BottomRight;
    return EHit::Caption;
}

// ---- cells and lines

RECT CellRect(const SChartMetrics& m, const SUnitScopeColumn& column, int pageRow) {
    // The +1 skips the title row, so pageRow 0 is the first data row of the page, not of the
    // table.
    const int top = m.rowHeight * (pageRow + 1);
    return {column.start * m.charWidth, top, (column.start + column.width) * m.charWidth,
            top + m.rowHeight};
}

std::vector<SLine> RuleLines(const SChartMetrics& m, const CUnitScopeData& data, int rowCount,
                             int firstRow, int linesPerPage) {
    std::vector<SLine> lines;
    const int h = m.rowHeight;
    // On a short last page the vertical lines stop at the last row: 25 rows from row 20 with 10
    // per page and height 20 end at 120 instead of 220.
    const int bottom = std::min(h * (linesPerPage + 1), h * (rowCount - firstRow + 1));
    int right = 0;
    for (const SUnitScopeColumn& c : data.columns) {
        if (c.visible == 0) continue;
        const int x = (c.start + c.width) * m.charWidth;
        lines.push_back({x, 0, x, bottom});
        right = x;
    }
    const int left = data.columns.empty() ? 0 : data.columns[0].start * m.charWidth;
    // One more than the data rows, for the line under the title.
    const int rows = RowsOnPage(rowCount, firstRow, linesPerPage) + 1;
    for (int k = 1; k <= rows; ++k) lines.push_back({left, h * k, right, h * k});
    lines.push_back({0, 0, 0, bottom});
    lines.push_back({0, 0, right, 0});
    return lines;
}

std::vector<SLine> SizeGripLines(int clientWidth, int clientHeight) {
    std::vector<SLine> lines;
    const int r = clientWidth - 1;
    const int b = clientHeight - 1;
    // Each value draws a diagonal across the corner; the lighter set lies one pixel closer to the
    // corner than the darker one.
    for (int d : {15, 11, 7, 3}) lines.push_back({r - d, b, r, b - d, 0x808080});
    for (int d : {14, 10, 6, 2}) lines.push_back({r - d, b, r, b - d, 0xC0C0C0});
    return lines;
}

// ---- bars

SBarDrawing BarOf(const SBarInput& in, const RECT& cell, const SDrawSettingParams& settings) {
    SBarDrawing bar;
    if (in.dataType == kDataTypeText) return bar;
    bar.background = true;
    const double U = in.upper, AU = in.alarmUpper, AL = in.alarmLower, L = in.lower, V = in.value;
    // Limits out of order leave only the background. The L >= U test also keeps the division below
    // from a zero range.
    if (L > AL || AL > AU || AU > U || L >= U) return bar;
    // Both comparisons are strict, so a value equal to an alarm limit already takes the alarm
    // colour.
    bar.color = AL < V && V < AU ? settings.normalColor : settings.alarmColor;
    const double ratio = (V - L) / (U - L) * 100.0;
    // Rounds up: 41 in a range of 0 to 200 is 20.5 and becomes 21. Values above the upper limit
    // stay at 100.
    bar.percent = static_cast<int>(std::clamp(std::ceil(ratio), 0.0, 100.0));
    if (in.error != 0) return bar;
    const RECT r{cell.left + kBarInset, cell.top + kBarInset, cell.right - kBarInset,
                 cell.bottom - kBarInset};
    // Tests the unrounded ratio, since percent is 0 both below the lower limit, where no bar is
    // drawn, and exactly on it, where the thin line is.
    if (ratio < 0) return bar;
    const int width = (r.right - r.left) * bar.percent / 100;
    if (width > 0) {
        bar.shape = EBarShape::Rect;
        bar.rect = {r.left, r.top, r.left + width, r.bottom};
    } else {
        // A share too small for one pixel still shows: 1 percent of 50 pixels is 0 in whole
        // numbers.
        bar.shape = EBarShape::Line;
        bar.rect = {r.left, r.top - 1, r.left + 1, r.bottom};
    }
    return bar;
}

// An error replaces only the value's text; other properties of the row are shown as usual.
std::string CellText(DWORD propertyId, DWORD error, const std::string& text) {
    if (propertyId == chartkit::kPropValue && error != 0) return " ####";
    return " " + text;
}

}  // namespace unitchart
