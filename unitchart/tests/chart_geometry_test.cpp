// The device table's arithmetic on fixed metrics: bars, lines per page, paging, widths, sizes,
// rule lines, the size grip and the hit test.
#include "unitchart/chart_geometry.h"

#include "chartkit/field_property.h"

#include <gtest/gtest.h>

#include <map>

namespace unitchart {
namespace {

// w 8, h 20 (M 14 high + 2 x 3), button 60 x 24.
SChartMetrics fixedMetrics() {
    // No font is measured here, so the expected numbers do not depend on the fonts or the screen
    // of the machine.
    SDrawSettingParams s(false);
    StoreTextSize(s, 8, 14);
    return MetricsOf(s, 60, 24);
}

// ---- bars

struct BarCase {
    const char* name;
    SBarInput in;
    bool background;
    EBarShape shape;
    // The rectangle and the colour count only when a bar or line is expected; cases with
    // EBarShape::None leave them empty.
    RECT rect;
    COLORREF color;
};

// Cell 100 x 20 at (40, 20): shrunk by 4 it is 92 wide, from x 44, y 24 to 36.
constexpr RECT kCell{40, 20, 140, 40};
// A COLORREF holds blue in its high byte and red in its low one, so the normal colour is blue and
// the alarm colour red.
constexpr COLORREF kNormal = 0xFF0000;
constexpr COLORREF kAlarm = 0x0000FF;

class BarTest : public ::testing::TestWithParam<BarCase> {};

TEST_P(BarTest, DrawsAsTheCaseSays) {
    const BarCase& c = GetParam();
    const SBarDrawing d = BarOf(c.in, kCell, SDrawSettingParams(false));
    EXPECT_EQ(d.background, c.background);
    EXPECT_EQ(d.shape, c.shape);
    // Without a bar the rectangle and colour have no agreed value, so they are compared only for a
    // drawn shape.
    if (c.shape != EBarShape::None) {
        EXPECT_EQ(d.rect.left, c.rect.left);
        EXPECT_EQ(d.rect.top, c.rect.top);
        EXPECT_EQ(d.rect.right, c.rect.right);
        EXPECT_EQ(d.rect.bottom, c.rect.bottom);
        EXPECT_EQ(d.color, c.color);
    }
}

// U 100, AU 80, AL 20, L 0 unless the case says otherwise.
SBarInput bar(double value, double upper = 100, double au = 80, double al = 20, double lower = 0,
              chartkit::WORD type = 2, DWORD error = 0) {
    // The values are assigned by position in the order of SBarInput, which differs from the order
    // of the parameters: value comes first there so that most cases need to give nothing else.
    return {type, upper, au, al, lower, value, error};
}

// The bar is the percentage of 92 pixels, cut to whole pixels, from x 44: 50 gives 46 and ends at
// 90, 20 gives 18.4 and ends at 62. The value 20.5 is raised to 21 percent, 19 pixels, and ends at
// 63. When less than one pixel is left, as for 0 or 0.01, a line one pixel wide starting one pixel
// higher takes its place. Limits must satisfy lower <= alarm lower <= alarm upper <= upper, and a
// value on an alarm limit already counts as an alarm.
INSTANTIATE_TEST_SUITE_P(
    Cases, BarTest,
    ::testing::Values(
        BarCase{"HalfInNormalColour", bar(50), true, EBarShape::Rect, {44, 24, 90, 36}, kNormal},
        BarCase{"LowerEqualsUpperDrawsNoBar", bar(5, 10, 10, 10, 10), true, EBarShape::None, {}, 0},
        BarCase{"ValueAtLowerIsAOnePixelLine", bar(0), true, EBarShape::Line, {44, 23, 45, 36}, kAlarm},
        BarCase{"ValueBelowLowerOnlyFillsTheCell", bar(-5), true, EBarShape::None, {}, 0},
        BarCase{"ValueAboveUpperIsFull", bar(250), true, EBarShape::Rect, {44, 24, 136, 36}, kAlarm},
        BarCase{"ValueAtAlarmLowerIsAnAlarm", bar(20), true, EBarShape::Rect, {44, 24, 62, 36}, kAlarm},
        BarCase{"ValueAtAlarmUpperIsAnAlarm", bar(80), true, EBarShape::Rect, {44, 24, 117, 36}, kAlarm},
        BarCase{"JustInsideTheAlarmLimitsIsNormal", bar(20.5), true, EBarShape::Rect, {44, 24, 63, 36}, kNormal},
        BarCase{"AnErrorDrawsNoBar", bar(50, 100, 80, 20, 0, 2, 5), true, EBarShape::None, {}, 0},
        BarCase{"TextTypeLeavesTheCellUnfilled", bar(50, 100, 80, 20, 0, 12), false, EBarShape::None, {}, 0},
        BarCase{"LowerAboveAlarmLowerIsInconsistent", bar(50, 100, 80, 20, 30), true, EBarShape::None, {}, 0},
        BarCase{"AlarmLowerAboveAlarmUpperIsInconsistent", bar(50, 100, 10, 20, 0), true, EBarShape::None, {}, 0},
        BarCase{"AlarmUpperAboveUpperIsInconsistent", bar(50, 100, 120, 20, 0), true, EBarShape::None, {}, 0},
        BarCase{"ATinyShareRoundsUpToOnePercent", bar(0.01), true, EBarShape::Line, {44, 23, 45, 36}, kAlarm}),
    [](const ::testing::TestParamInfo<BarCase>& info) { return std::string(info.param.name); });

TEST(BarTest, PercentIsCeilingLimitedTo100) {
    const SDrawSettingParams s(false);
    // With limits 0 and 100 the share is the value itself: 33.2 goes up to 34, while 1000 and -3
    // are held at 100 and 0.
    EXPECT_EQ(BarOf(bar(33.2), kCell, s).percent, 34);
    EXPECT_EQ(BarOf(bar(1000), kCell, s).percent, 100);
    EXPECT_EQ(BarOf(bar(-3), kCell, s).percent, 0);
}

TEST(CellTextTest, AValueWithAnErrorShowsHashesOthersABlankBeforeTheirText) {
    // The error replaces the text of the value column alone; the node name in the last check keeps
    // its text with the same error code.
    EXPECT_EQ(CellText(chartkit::kPropValue, 3, "12"), " ####");
    EXPECT_EQ(CellText(chartkit::kPropValue, 0, "12"), " 12");
    EXPECT_EQ(CellText(chartkit::kPropNodeName, 3, "Line1"), " Line1");
}

// ---- lines per page

TEST(LinesPerPageTest, DefaultAndAfterSizingFollowTheButtonCut) {
    const SChartMetrics m = fixedMetrics();
    ASSERT_EQ(m.rowHeight, 20);
    EXPECT_EQ(ButtonCut(24), -31);               // -1.3 x 24 = -31.2, cut toward zero
    EXPECT_EQ(DefaultLinesPerPage(m), 18);       // (424 - 31) / 20 - 1
    EXPECT_EQ(LinesPerPageForClient(m, 271), 11);  // (271 - 31) / 20 - 1
    // One pixel less leaves 239, which is 11 whole rows, and one of them goes to the title.
    EXPECT_EQ(LinesPerPageForClient(m, 270), 10);
}

TEST(LinesPerPageTest, AClientLowerThanTheButtonCutStillShowsOneLine) {
    const SChartMetrics m = fixedMetrics();
    // At 31 nothing is left after the cut, and at 60 the 29 pixels left hold just the title row.
    // The plain formula would give -1 and 0, so the result has to be raised to 1.
    for (int height : {0, 10, 30, 31, 50, 60}) {
        SCOPED_TRACE(height);
        EXPECT_EQ(LinesPerPageForClient(m, height), 1);
    }
    SChartMetrics huge = m;
    // A row higher than the whole default area must also give one line: 393 / 500 - 1 would be -1.
    huge.rowHeight = 500;
    EXPECT_EQ(DefaultLinesPerPage(huge), 1);
}

TEST(LinesPerPageTest, TheUpdateLimitsLinesAndFirstRowToTheRows) {
    int lines = 30, first = 40;
    // Both numbers are too large for 25 rows: the lines drop to 25 and the first row to 24, the
    // last index counted from 0.
    LimitToRows(25, lines, first);
    EXPECT_EQ(lines, 25);
    EXPECT_EQ(first, 24);
    lines = 10;
    first = 20;
    // Values that already fit are left alone, even though a page of 10 from row 20 is only half
    // full.
    LimitToRows(25, lines, first);
    EXPECT_EQ(lines, 10);
    EXPECT_EQ(first, 20);
    // Five rows remain from row 20 to row 24, fewer than the ten lines of the page.
    EXPECT_EQ(RowsOnPage(25, 20, 10), 5);
    EXPECT_EQ(RowsOnPage(25, 0, 10), 10);
}

// ---- paging

TEST(PagingTest, TwentyFiveRowsPageByTen) {
    struct Page {
        int first;
        bool back;
        bool next;
    };
    // Next is shown while first + lines is below the row count: 10 + 10 = 20 is below 25, but 20 +
    // 10 = 30 is not. Back is shown for a first row above 0.
    for (Page p : {Page{0, false, true}, Page{10, true, true}, Page{20, true, false}}) {
        SCOPED_TRACE(p.first);
        const SPaging paging = PagingOf(p.first, 10, 25);
        EXPECT_EQ(paging.backShown, p.back);
        EXPECT_EQ(paging.nextShown, p.next);
    }
    EXPECT_EQ(PageNext(0, 10), 10);
    EXPECT_EQ(PageNext(10, 10), 20);
    EXPECT_EQ(PageBack(20, 10), 10);
    // A step back from a row that is not on a page boundary stops at 0 instead of going to -5.
    EXPECT_EQ(PageBack(5, 10), 0);
}

TEST(PagingTest, MoreLinesThanRowsShowsNoNext) {
    int lines = 18, first = 0;
    // The lines come down from 18 to 7, so 0 + 7 reaches the row count and there is no further
    // page.
    LimitToRows(7, lines, first);
    EXPECT_FALSE(PagingOf(first, lines, 7).nextShown);
    EXPECT_FALSE(PagingOf(first, lines, 7).backShown);
    EXPECT_EQ(RowsOnPage(7, first, lines), 7);
}

TEST(PagingTest, ButtonsShareTheLargerSizeAtTheBottomCorners) {
    // The width is larger in the second size and the height in the first, so the shared size of 64
    // x 22 belongs to neither button.
    const SButtonPlaces p = PlaceButtons(400, 300, {50, 22}, {64, 20});
    EXPECT_EQ(p.back.left, 5);
    EXPECT_EQ(p.back.top, 300 - 22 - 5);
    EXPECT_EQ(p.back.right - p.back.left, 64);
    EXPECT_EQ(p.back.bottom - p.back.top, 22);
    EXPECT_EQ(p.next.left, 400 - 64 - 5);
    EXPECT_EQ(p.next.top, p.back.top);
}

// ---- columns and widths

SColumnSource unitScopeLikeSource() {
    // The arrays are static because the callbacks read them after this function has returned. Ids
    // and aliases belong together by index, so both lists must keep the same order and length.
    static const DWORD ids[] = {0x0200, 0x0300, 0x0400, 0x0800, 0x0500, 0x0700,
                                0x0F00, 0x0A00, 0x0B00, 0x0C00, 0x0D00, 0x0E00};
    static const char* aliases[] = {"Item", "Node", "Device", "Value", "Type", "Status",
                                    "Error", "Count", "Upper", "AlarmUp", "AlarmLow", "Lower"};
    SColumnSource s;
    s.count = 12;
    s.propertyId = [](int i) { return ids[i]; };
    s.alias = [](int i) { return std::string(aliases[i]); };
    s.graphTitle = "   Graph   ";
    return s;
}

TEST(ColumnsTest, DefaultColumnsHideTheGraphStatusAndLimits) {
    CUnitScopeData data;
    DefaultColumns(data, unitScopeLikeSource());
    // The twelve properties are followed by the graph column, which has id 0 and stands at index
    // 12.
    ASSERT_EQ(data.GetSize(), 13);
    std::map<DWORD, char> visible;
    for (const SUnitScopeColumn& c : data.columns) visible[c.propertyId] = c.visible;
    for (DWORD id : {0x0200u, 0x0300u, 0x0400u, 0x0800u, 0x0500u, 0x0F00u, 0x0A00u}) EXPECT_EQ(visible[id], 1) << id;
    for (DWORD id : {0u, 0x0700u, 0x0B00u, 0x0C00u, 0x0D00u, 0x0E00u}) EXPECT_EQ(visible[id], 0) << id;
    EXPECT_EQ(data.columns[0].title, " Item");
    EXPECT_EQ(data.columns[0].width, 6);
    EXPECT_EQ(data.columns[12].title, "   Graph   ");
    // The title with its blanks is 11 characters long, plus 1.
    EXPECT_EQ(data.columns[12].width, 12);
    // Starts: visible columns side by side; Status (hidden) keeps 0.
    EXPECT_EQ(data.columns[1].start, 6);    // after " Item" + 1
    EXPECT_EQ(data.columns[2].start, 12);   // " Node" 6
    EXPECT_EQ(data.columns[3].start, 20);   // " Device" 8
    EXPECT_EQ(data.columns[5].start, 0);
    // Status at index 5 is hidden and takes no room, so the next column starts right where Type at
    // index 4 ends.
    EXPECT_EQ(data.columns[6].start, data.columns[4].start + data.columns[4].width);
}

TEST(ColumnsTest, WidthsGrowToTheLongestTextAndNeverShrinkUntilRecomputed) {
    CUnitScopeData data;
    data.columns = {{0x0200, 0, 6, 1, " Item"}, {0x0800, 6, 7, 1, " Value"}};
    std::map<DWORD, std::string> texts{{0x0200, "Temperature"}, {0x0800, "1"}};
    // The callback ignores the row, so all three rows show the same text. It holds texts by
    // reference, so the change made further down is seen by the next update.
    auto text = [&](int, DWORD id) { return texts[id]; };
    UpdateWidths(data, 3, text, false, 8);
    EXPECT_EQ(data.columns[0].width, 12);  // 11 + 1
    EXPECT_EQ(data.columns[1].width, 7);   // title width stays
    EXPECT_EQ(data.columns[1].start, 12);
    texts[0x0200] = "T";
    UpdateWidths(data, 3, text, false, 8);
    EXPECT_EQ(data.columns[0].width, 12);  // never narrows
    // The true flag drops the old width first, so the column can shrink to its longest present
    // text, here the title with 5 + 1 cells.
    UpdateWidths(data, 3, text, true, 8);
    EXPECT_EQ(data.columns[0].width, 6);   // back to the title + 1
}

TEST(ColumnsTest, AWidthNeverExceedsThePageInCharacters) {
    CUnitScopeData data;
    data.columns = {{0x0200, 0, 6, 1, " Item"}};
    const std::string longText(500, 'x');
    UpdateWidths(data, 1, [&](int, DWORD) { return longText; }, false, 8);
    // The text would need 501 cells, but a page 900 pixels wide holds 112 characters of 8 pixels,
    // as 112.5 is cut.
    EXPECT_EQ(data.columns[0].width, 900 / 8);
}

TEST(ColumnsTest, WideCharactersTakeTwoCells) {
    EXPECT_EQ(TextCells("abc"), 3);
    // Two characters take six bytes in UTF-8 but four cells, so neither bytes nor characters may
    // be counted alone.
    EXPECT_EQ(TextCells("日本"), 4);
    // Blank 1, two full-width letters 4, blank 1 and a 1 make 7.
    EXPECT_EQ(TextCells(" ＭＳ a"), 7);
}

// ---- sizes

TEST(SizeTest, WindowAndTrackingSizesFollowTheTable) {
    const SChartMetrics m = fixedMetrics();
    CUnitScopeData data;
    // The hidden middle column adds nothing to the 40 cells, but it is counted in c = 3 and so in
    // the two pixels for rules.
    data.columns = {{0x0200, 0, 10, 1, "a"}, {0x0700, 0, 4, 0, "b"}, {0x0800, 10, 30, 1, "c"}};
    // w (S + W) + (c - 1) x rule = 8 x 40 + 2 x 1.
    EXPECT_EQ(TableSize(m, data, 10), (SChartSize{322, 20 + 200 + 24 - 3}));
    // The window is one row higher than the table size for the same ten lines: 220 pixels instead
    // of 200.
    EXPECT_EQ(WindowSize(m, data, 10), (SChartSize{322, 20 + 220 + 24 - 3}));
    // The limits are window heights for 1 and for 100 lines: 2 x 20 = 40 and 101 x 20 = 2020 take
    // the place of the 220 above.
    const STrackLimits limits = TrackLimits(m, data);
    EXPECT_EQ(limits.minimum, (SChartSize{322, 20 + 40 + 24 - 3}));
    EXPECT_EQ(limits.maximum, (SChartSize{2700, 20 + 2020 + 24 - 3}));
    EXPECT_EQ(limits.maximised, (SChartSize{2700, 1908}));
    // A narrow table is at least two buttons wide.
    CUnitScopeData narrow;
    narrow.columns = {{0x0200, 0, 2, 1, "a"}};
    // The column itself needs only 2 x 8 = 16 pixels, so the two buttons of 60 and the 10 pixels
    // of margin decide the width.
    EXPECT_EQ(TableSize(m, narrow, 2).cx, 2 * 60 + 10);
}

TEST(SizeTest, TheCornerSizesEverythingElseDrags) {
    EXPECT_EQ(HitTest(290, 190, 300, 200), EHit::BottomRight);
    // The corner is 15 pixels in both directions: 300 - 15 = 285 and 200 - 15 = 185 are its first
    // pixels. The next two checks leave it by one pixel in one direction, which is enough to make
    // the point a drag.
    EXPECT_EQ(HitTest(285, 185, 300, 200), EHit::BottomRight);
    EXPECT_EQ(HitTest(284, 190, 300, 200), EHit::Caption);
    EXPECT_EQ(HitTest(290, 184, 300, 200), EHit::Caption);
    EXPECT_EQ(HitTest(10, 10, 300, 200), EHit::Caption);
}

// ---- rule lines

TEST(RuleLinesTest, VerticalLinesStopAtTheLastRowAndOneHorizontalPerRow) {
    const SChartMetrics m = fixedMetrics();
    CUnitScopeData data;
    // The visible columns end at cells 10 and 15, so their lines stand at x 80 and 120; the hidden
    // one draws none.
    data.columns = {{0x0200, 0, 10, 1, "a"}, {0x0700, 0, 4, 0, "b"}, {0x0800, 10, 5, 1, "c"}};
    // 25 rows from row 20 with 10 lines: 5 rows shown.
    const std::vector<SLine> lines = RuleLines(m, data, 25, 20, 10);
    const int bottom = 20 * 6;  // min(20 x 11, 20 x 6)
    // The vectors are compared element by element, so the order counts as well: column lines, row
    // lines, then the left and top edges.
    const std::vector<SLine> expected = {
        {80, 0, 80, bottom},   {120, 0, 120, bottom},  // two visible columns
        {0, 20, 120, 20},      {0, 40, 120, 40},  {0, 60, 120, 60},
        {0, 80, 120, 80},      {0, 100, 120, 100}, {0, 120, 120, 120},
        {0, 0, 0, bottom},     {0, 0, 120, 0}};
    EXPECT_EQ(lines, expected);
    // A full page: the lines stop at lines per page + 1 rows.
    EXPECT_EQ(RuleLines(m, data, 25, 0, 10).front().y2, 20 * 11);
}

TEST(RuleLinesTest, TheSizeGripHasFourGreyAndFourLightGreyLines) {
    const std::vector<SLine> grip = SizeGripLines(300, 200);
    ASSERT_EQ(grip.size(), 8u);
    // The last pixel of a 300 x 200 window is (299, 199). The grey lines cut the corner at
    // distances from 15 down to 3, and the light ones lie one pixel nearer to it, from 14 down to
    // 2.
    EXPECT_EQ(grip[0], (SLine{299 - 15, 199, 299, 199 - 15, 0x808080}));
    EXPECT_EQ(grip[3], (SLine{299 - 3, 199, 299, 199 - 3, 0x808080}));
    EXPECT_EQ(grip[4], (SLine{299 - 14, 199, 299, 199 - 14, 0xC0C0C0}));
    EXPECT_EQ(grip[7], (SLine{299 - 2, 199, 299, 199 - 2, 0xC0C0C0}));
}

TEST(CellRectTest, TitleRowAndDataRowsAreRowHeightHigh) {
    const SChartMetrics m = fixedMetrics();
    const SUnitScopeColumn c{0x0800, 10, 5, 1, "c"};
    // Row -1 is the title. The top is (row + 1) x 20, so -1 gives 0 and row 2 gives 60; the sides
    // are 10 x 8 = 80 and (10 + 5) x 8 = 120.
    const RECT title = CellRect(m, c, -1);
    EXPECT_EQ(title.left, 80);
    EXPECT_EQ(title.top, 0);
    EXPECT_EQ(title.right, 120);
    EXPECT_EQ(title.bottom, 20);
    const RECT third = CellRect(m, c, 2);
    EXPECT_EQ(third.top, 60);
    EXPECT_EQ(third.bottom, 80);
}

}  // namespace
}  // namespace unitchart
