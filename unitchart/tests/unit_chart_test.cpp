// The device-table display on a view without a launcher, offscreen: default columns, paging by
// the buttons, painting (bars, " ####"), comparison layout and its archive, moving and sizing
// into the settings, printing into a device context, and screenshots in both languages.
#include "unit_chart_fixture.h"

#include "unitchart/strings.h"

#include "chartkit/device_context.h"
#include "chartkit/permancence_stream.h"
#include "chartkit/text_permancence.h"

#include "testing_qt/offscreen_widgets.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace unitchart {
namespace {

using unitchart_test::ViewFixture;

// Drives the display through its public calls and through Qt events, then checks settings,
// geometry, pixels and archive text. Each test builds its own ViewFixture, adds fields, attaches,
// and acts on the main window. Settings or an archive that should shape the first layout go in
// before attach(); column changes made afterwards need Apply(). SetUp provides the offscreen
// application that the widgets depend on. The language tests also change an environment variable
// shared by the whole process, and remove it at the end.
class UnitChartTest : public ::testing::Test {
protected:
    void SetUp() override { testing_support::offscreenApplication(); }
};

QColor pixel(QWidget& w, int x, int y) {
    return w.grab().toImage().pixelColor(x, y);
}

std::string saveDisplay(CUnitChart& display) {
    chartkit::CPermancenceMemory stream(true);
    {
        // The inner scope destroys the archive before the buffer is read, so anything it writes on
        // destruction is included. The returned string is a copy, as the buffer belongs to the
        // stream.
        chartkit::CTextPermancence archive(&stream);
        EXPECT_EQ(display.OnPermancence(&archive), 0u);
    }
    DWORD size = 0;
    chartkit::BYTE* data = nullptr;
    stream.GetData(&size, &data);
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Reads an archive text back through the same OnPermancence call that saves; the stream's false
// flag selects reading. The result code goes to the caller, with 0 for success.
DWORD loadDisplay(CUnitChart& display, const std::string& text) {
    chartkit::CPermancenceMemory stream(false, static_cast<DWORD>(text.size()),
                                        reinterpret_cast<const chartkit::BYTE*>(text.data()));
    chartkit::CTextPermancence archive(&stream);
    return display.OnPermancence(&archive);
}

TEST_F(UnitChartTest, ANewTableShowsTheDefaultColumnsAndFillsThePage) {
    ViewFixture v;
    v.addItems(5);
    v.attach();
    CUnitChartWnd& w = v.main();
    // Twelve property columns plus the bar column, which has propertyId 0 and stands last.
    ASSERT_EQ(v.display->GetColumns(0).GetSize(), 13);
    EXPECT_EQ(v.display->GetColumns(0).columns[0].title, std::string(" ") + v.source->GetAbsFieldPropertyAilas(0));
    EXPECT_EQ(w.GetRowCount(), 5);
    EXPECT_EQ(w.GetLinesPerPage(), 5);  // the computed page held to the rows
    // The settings keep the page size computed from the window, while the window's own figure is
    // capped at the five rows present.
    EXPECT_GT(v.display->GetSettings(0).linePerPage, 5);
    EXPECT_GT(v.display->GetSettings(0).textSizeX, 0);
    EXPECT_EQ(v.display->GetSettings(0).textSizeY,
              QFontMetrics(w.TableFont()).height() + 2 * v.display->GetSettings(0).lineFeedSize);
    // isVisibleTo tells whether the button would show if the window were shown, so the check works
    // although nothing is on screen. Five rows fit one page, which leaves nothing to page to.
    EXPECT_FALSE(w.GetNextButton()->isVisibleTo(&w));
    EXPECT_FALSE(w.GetBackButton()->isVisibleTo(&w));
    EXPECT_EQ(w.pos(), QPoint(5, 5));
    // The item column widened to its longest text.
    EXPECT_GE(v.display->GetColumns(0).columns[0].width, TextCells(v.display->GetColumns(0).columns[0].title) + 1);
}

TEST_F(UnitChartTest, ANewTableTakesTheTitlesAndFontOfTheLanguageInForce) {
    // The language switched back and forth within one process: each new table follows it.
    struct Case {
        const char* language;
        const char* item;
        const char* value;
        const char* face;
    };
    const Case cases[] = {{"en", " Item name", " Value", "MS Sans Serif"},
                          {"ja", " 項目名", " 値", "ＭＳ ゴシック"},
                          {"en", " Item name", " Value", "MS Sans Serif"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Set before the fixture is built, so that both construction and attach() run under this
        // language.
        setenv("CORVANE_LANGUAGE", c.language, 1);
        ViewFixture v;
        v.addItems(2);
        v.attach();
        // Keyed by property, so the check does not depend on column order. A property without a
        // column yields an empty title and fails the comparison.
        std::map<DWORD, std::string> titles;
        for (const SUnitScopeColumn& column : v.display->GetColumns(0).columns)
            titles[column.propertyId] = column.title;
        EXPECT_EQ(titles[chartkit::kPropItemName], c.item);
        EXPECT_EQ(titles[chartkit::kPropValue], c.value);
        EXPECT_EQ(v.display->GetSettings(0).faceName, c.face);
    }
    // The loop uses only non-fatal checks, so this line is reached even after a failure and later
    // tests do not inherit the language.
    unsetenv("CORVANE_LANGUAGE");
}

TEST_F(UnitChartTest, TwentyFiveFieldsPageByTenWithBackAndNext) {
    ViewFixture v;
    v.addItems(25);
    // Set before attach() so that the first layout already uses it. With 25 rows the pages start
    // at 0, 10 and 20, and the last one holds rows 20 to 24.
    v.display->GetSettings(0).linePerPage = 10;
    v.attach();
    CUnitChartWnd& w = v.main();
    ASSERT_EQ(w.GetRowCount(), 25);
    ASSERT_EQ(w.GetLinesPerPage(), 10);
    struct Step {
        QPushButton* press;
        int first;
        bool back;
        bool next;
    };
    v.framework->ClearModify();
    // The first step presses nothing and checks the opening state. The others build on the step
    // before: two presses of Next reach 20, where Next disappears, and two of Back return to 0,
    // where Back disappears.
    const Step steps[] = {{nullptr, 0, false, true},
                          {w.GetNextButton(), 10, true, true},
                          {w.GetNextButton(), 20, true, false},
                          {w.GetBackButton(), 10, true, true},
                          {w.GetBackButton(), 0, false, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.first);
        if (s.press != nullptr) {
            v.framework->ClearModify();
            QTest::mouseClick(s.press, Qt::LeftButton);
            EXPECT_TRUE(v.framework->IsModified());
        }
        EXPECT_EQ(v.display->GetSettings(0).nowDispLineNo, s.first);
        EXPECT_EQ(w.GetBackButton()->isVisibleTo(&w), s.back);
        EXPECT_EQ(w.GetNextButton()->isVisibleTo(&w), s.next);
    }
    // A press that does nothing still marks the view modified.
    v.framework->ClearModify();
    w.OnBack();
    EXPECT_EQ(v.display->GetSettings(0).nowDispLineNo, 0);
    EXPECT_TRUE(v.framework->IsModified());
}

TEST_F(UnitChartTest, BarsAndErrorsAreDrawnInTheirCells) {
    ViewFixture v;
    // The fixture's alarm limits are 20 and 80, so 50 is normal and 90 is an alarm. The third item
    // has a good value but error code 7, and the fourth has data type 12, for which no bar is
    // expected.
    v.source->addItem("Normal", 50);
    v.source->addItem("Alarm", 90);
    v.source->addItem("Broken", 50, 2, 7);
    v.source->addItem("Text", 50, 12);
    v.attach();
    CUnitChartWnd& w = v.main();
    for (SUnitScopeColumn& c : v.display->GetColumns(0).columns) {
        if (c.propertyId == 0) c.visible = 1;
    }
    // The window takes up the changed column visibility here; the metrics and cell positions below
    // are read only afterwards.
    w.Apply();
    EXPECT_EQ(w.RowText(0, chartkit::kPropItemName), "Normal");
    // RowText gives the row's own text; CellText turns it into what is painted, and a nonzero
    // error code replaces the value.
    EXPECT_EQ(CellText(chartkit::kPropValue, w.RowField(2)->GetErrorCode(), w.RowText(2, chartkit::kPropValue)),
              " ####");
    const SChartMetrics m = w.Metrics();
    const SUnitScopeColumn& graph = v.display->GetColumns(0).columns.back();
    // Probes one pixel inside the bar's left end at half the cell's height. A bar starts at the
    // left, so even a short one would colour this spot.
    auto barPixel = [&](int row) {
        const RECT cell = CellRect(m, graph, row);
        return pixel(w, cell.left + kBarInset + 1, (cell.top + cell.bottom) / 2);
    };
    EXPECT_EQ(barPixel(0), QColor(0, 0, 255));   // normal 0xFF0000 is blue
    EXPECT_EQ(barPixel(1), QColor(255, 0, 0));   // alarm 0x0000FF is red
    EXPECT_EQ(barPixel(2), QColor(255, 255, 255));  // an error: background only
    EXPECT_EQ(barPixel(3), QColor(255, 255, 255));
}

TEST_F(UnitChartTest, AComparisonLaysOutBothWindowsAndReopensFromItsGroups) {
    ViewFixture v;
    v.addItems(3);
    v.attach();
    // Nothing of a comparison is saved without one.
    EXPECT_EQ(saveDisplay(*v.display).find("CompCUnitScopeData"), std::string::npos);
    // The height of 636 is split in two, which is where the 318 in the checks below comes from.
    v.display->GetHost()->resize(900, 636);
    v.display->OnComparison();
    ASSERT_TRUE(v.display->OnIsComparison());
    CUnitChartWnd* comparison = v.display->GetComparisonWindow();
    EXPECT_EQ(comparison->GetMode(), kScreenComparison);
    EXPECT_EQ(v.main().geometry(), QRect(0, 0, 900, 318));
    EXPECT_EQ(comparison->geometry(), QRect(0, 318, 900, 636));
    // Moves and sizes land in each table's settings.
    EXPECT_EQ(v.display->GetSettings(1).dlgPointY, 318);
    const std::string saved = saveDisplay(*v.display);
    EXPECT_NE(saved.find("<CompCUnitScopeData>"), std::string::npos);
    EXPECT_NE(saved.find("<CompSDrawSettingParams>"), std::string::npos);

    ViewFixture again;
    again.addItems(3);
    // Loading comes before attach(), so the attach finds the saved comparison and opens both
    // windows without a call to OnComparison.
    ASSERT_EQ(loadDisplay(*again.display, saved), 0u);
    again.attach();
    ASSERT_TRUE(again.display->OnIsComparison());
    EXPECT_LT(again.main().y(), again.display->GetComparisonWindow()->y());
    EXPECT_EQ(again.display->GetColumns(1).columns, v.display->GetColumns(1).columns);
    again.display->OnCancelComparison();
    EXPECT_FALSE(again.display->OnIsComparison());
    // With the comparison cancelled there is no second window, and the settings dialog for index 1
    // answers 1.
    EXPECT_EQ(again.display->OnSetteingDialog(1), 1u);
}

TEST_F(UnitChartTest, MovingAndSizingLandInTheSettingsAndALowWindowKeepsOneLine) {
    ViewFixture v;
    v.addItems(25);
    v.attach();
    CUnitChartWnd& w = v.main();
    v.framework->ClearModify();
    w.move(40, 60);
    EXPECT_EQ(v.display->GetSettings(0).dlgPointX, 40);
    EXPECT_EQ(v.display->GetSettings(0).dlgPointY, 60);
    EXPECT_TRUE(v.framework->IsModified());
    // Taken before the resize, so the expected line count comes from the same row height that sets
    // the new window height.
    const SChartMetrics m = w.Metrics();
    w.resize(w.width(), m.rowHeight * 8);
    EXPECT_EQ(w.GetLinesPerPage(), LinesPerPageForClient(m, m.rowHeight * 8));
    EXPECT_EQ(v.display->GetSettings(0).linePerPage, w.GetLinesPerPage());
    w.resize(w.width(), 4);  // lower than the buttons
    // The page never drops to zero lines, and the setting follows the window down to 1.
    EXPECT_EQ(w.GetLinesPerPage(), 1);
    EXPECT_EQ(v.display->GetSettings(0).linePerPage, 1);
}

TEST_F(UnitChartTest, DraggingTheClientMovesAndTheCornerSizes) {
    ViewFixture v;
    v.addItems(25);
    v.attach();
    CUnitChartWnd& w = v.main();
    v.display->GetHost()->show();
    const QPoint start = w.pos();
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(20, 5));
    // Built by hand so that the event carries the left button as held during the move. The pointer
    // goes from (20, 5) to (50, 35), which moves the window by (30, 30).
    QMouseEvent moveBy(QEvent::MouseMove, QPointF(50, 35), w.mapToGlobal(QPointF(50, 35)),
                       Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&w, &moveBy);
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(50, 35));
    EXPECT_EQ(w.pos(), start + QPoint(30, 30));
    const int height = w.height();
    // Three pixels inside the bottom right corner, a press sizes the window instead of moving it.
    // Dragging 60 down adds exactly 60 to the height.
    const QPoint corner(w.width() - 3, w.height() - 3);
    QTest::mousePress(&w, Qt::LeftButton, {}, corner);
    QMouseEvent grow(QEvent::MouseMove, QPointF(corner + QPoint(0, 60)),
                     w.mapToGlobal(QPointF(corner + QPoint(0, 60))), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&w, &grow);
    QTest::mouseRelease(&w, Qt::LeftButton, {}, corner);
    EXPECT_EQ(w.height(), height + 60);
}

TEST_F(UnitChartTest, TheRightDoubleClickInTheHostRecomputesWidths) {
    ViewFixture v;
    chartkit::CGDBField* field = v.source->addItem("A very long item name indeed", 1);
    v.attach();
    const int wide = v.display->GetColumns(0).columns[0].width;
    // The text has 28 characters and one spare cell is added, giving 29.
    EXPECT_EQ(wide, static_cast<int>(std::string("A very long item name indeed").size()) + 1);
    chartkit::DWORD at = 0;
    field->FindFieldProperty(chartkit::kPropItemName, at)->SetValue("A");
    v.calculator->UpdateDatas();
    v.display->Refresh();  // the framework's display is not set in this fixture
    // A shorter text alone does not narrow the column: the width stays at 29 until a recompute is
    // asked for.
    EXPECT_EQ(v.display->GetColumns(0).columns[0].width, wide);
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(880, 600), QPointF(880, 600),
                      Qt::RightButton, Qt::RightButton, {});
    // Sent straight to the host, so no child window can receive it first. The new width is checked
    // after another update and refresh, when the title is the longest text left; the English "
    // Item name" would give 10 + 1 = 11.
    QApplication::sendEvent(v.display->GetHost(), &twice);
    v.calculator->UpdateDatas();
    v.display->Refresh();  // the framework's display is not set in this fixture
    EXPECT_EQ(v.display->GetColumns(0).columns[0].width, TextCells(v.display->GetColumns(0).columns[0].title) + 1);
}

TEST_F(UnitChartTest, FixedAnswersOfTheDisplay) {
    ViewFixture v;
    int w = 0, h = 0;
    v.display->OnGetPageSize(w, h);
    EXPECT_EQ(w, 900);
    EXPECT_EQ(h, 636);
    EXPECT_STREQ(v.display->GetHelpURL(0), "./TallyScope/UnitScope/IDD_GraphFrame_2.htm");
    EXPECT_STREQ(v.display->GetHelpURL(1), "./TallyScope/UnitScope/IDD_GraphFrame_2_1.htm");
    EXPECT_EQ(v.display->GetHelpURL(2), nullptr);
    EXPECT_EQ(v.display->GetHelpURL(-1), nullptr);
    EXPECT_TRUE(v.display->OnIsDestroyTallyScope());
    EXPECT_TRUE(v.display->IsScrollBarNecessary());
    EXPECT_EQ(v.display->OnSetteingDialog(0), 1u);  // no window yet
    EXPECT_EQ(v.display->OnSetteingDialog(7), 1u);
    v.attach();
    // The offset (30, 40) shifts the host to (-30, -40), and the size grows by the same amount:
    // 500 + 30 = 530 and 300 + 40 = 340. Its right and bottom edges therefore still reach the end
    // of the 500 by 300 area.
    v.display->OnMove(30, 40, 500, 300);
    EXPECT_EQ(v.display->GetHost()->geometry(), QRect(-30, -40, 530, 340));
}

TEST_F(UnitChartTest, PrintingDrawsEachWindowAtItsPlace) {
    ViewFixture v;
    v.addItems(4);
    v.attach();
    v.main().move(100, 200);
    chartkit::CDC dc;
    chartkit::CBitmap bitmap;
    // The bitmap has the display's page size, so window positions and image pixels agree.
    ASSERT_TRUE(chartkit::CreateDeviceBitmap(&bitmap, &dc, 900, 636));
    dc.SelectBitmap(bitmap);
    v.display->OnDCPaint(&dc);
    const QImage& image = *dc.GetImage();
    // The top rule line of the table lies at the window's top edge.
    EXPECT_EQ(image.pixelColor(110, 200), QColor(0, 0, 0));
    // A point left of and above the window at (100, 200) must keep the background.
    EXPECT_EQ(image.pixelColor(50, 100), QColor(255, 255, 255));
}

TEST_F(UnitChartTest, ScreenshotsInBothLanguages) {
    for (const char* language : {"en", "ja"}) {
        setenv("CORVANE_LANGUAGE", language, 1);
        ViewFixture v;
        v.addItems(25);
        v.source->addItem("Broken", 50, 2, 7);
        v.display->GetSettings(0).linePerPage = 10;
        v.attach();
        for (SUnitScopeColumn& c : v.display->GetColumns(0).columns) {
            if (c.propertyId == 0 || c.propertyId == chartkit::kPropUpperLimit) c.visible = 1;
        }
        v.main().Apply();
        // There are 26 rows, so two steps forward lead to the last page, rows 20 to 25. It holds
        // values from 100 to 120 and, at the end, the row with the error.
        v.main().OnNext();
        v.main().OnNext();
        CUnitChartHost* host = v.display->GetHost();
        host->resize(1000, 420);
        EXPECT_FALSE(testing_support::saveScreenshot(*host, std::string("unitchart-table-") + language).empty());
    }
    unsetenv("CORVANE_LANGUAGE");
}

}  // namespace
}  // namespace unitchart
