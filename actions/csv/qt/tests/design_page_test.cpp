// The write pattern page: a new action's defaults, the OK table of typed ranges, the range pick
// with the selection played by the test, text 98 when the CSV form is on; then its Qt form driven
// offscreen (a picture clicked, a range typed, OK) and pictured in English and Japanese.
#include "actions/csv/design_page.h"

#include "actions_csv_qt/design_page_form.h"

#include "tol_easy_double.h"

#include "platform/message_box.h"
#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace actions::csv {
namespace {

// Drives DesignPage directly and then through its Qt form, with message boxes replaced by a
// recorder so that nothing waits for a user. Tests change the page, then read the outcome from
// three places: the return value, the shared state's Parameter and SheetStep, and the texts in
// `shown`. Cases that reuse the fixture's state reset Parameter first, because the page writes
// into it.
class DesignPageTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        // Set before any page runs, because the expected messages below are the English ones.
        setenv("CORVANE_LANGUAGE", "en", 1);
        m_previous = platform::setMessageBoxPresenter([this](const platform::MessageBoxRequest& r) {
            shown.push_back(r.text);
            return platform::IDOK;
        });
    }
    void TearDown() override {
        // The presenter captures this fixture, so it must be replaced before the fixture is
        // destroyed.
        platform::setMessageBoxPresenter(m_previous);
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }

    // Declared before `state`, which is constructed from it; members are initialised in
    // declaration order.
    testing::TolEasyDouble easy;
    CsvActionState state{easy};
    std::vector<std::string> shown;
    platform::MessageBoxPresenter m_previous;
};

TEST_F(DesignPageTest, ANewActionComesUpWithTheWholeSheetAndOkStoresIt) {
    DesignPage page(state);
    page.load();
    EXPECT_EQ(page.pattern(), 1);
    EXPECT_TRUE(page.useAllCells());
    EXPECT_EQ(std::pair(page.cellStart, page.cellEnd), std::pair(std::string("A1"), std::string("IV65536")));
    EXPECT_FALSE(page.cellBoxesEnabled());
    EXPECT_FALSE(page.templEnabled());
    EXPECT_TRUE(page.view && page.timeStamp && page.item);
    ASSERT_TRUE(page.ok());
    const auto& p = state.Parameter;
    EXPECT_EQ(std::pair(p.StartCell, p.EndCell), std::pair(std::string("A1"), std::string("IV65536")));
    // IV is column 9 * 26 + 22 = 256, so IV65536 is the last cell of a sheet with 65536 rows and
    // 256 columns.
    EXPECT_EQ(std::tuple(p.StartRow, p.StartColumn, p.EndRow, p.EndColumn), std::tuple(1, 1, 65536, 256));
    EXPECT_EQ(p.DataWritePattern, 1);
    EXPECT_EQ(std::tuple(p.UseAllCells, p.TimeStampUsed, p.ShowExcel, p.ItemNamesUsed),
              std::tuple(kOptionOn, kOptionOn, kOptionOn, kOptionOn));
    EXPECT_EQ(state.SheetStep, kStepAccepted);
    EXPECT_TRUE(shown.empty());
}

TEST_F(DesignPageTest, OkChecksTheTypedRangeInReadingOrder) {
    struct Case {
        const char* start;
        const char* end;
        bool stamp;
        const char* message;  // nullptr: accepted
    };
    // Rows are compared before columns. D2:B5 passes although its end lies further left, because
    // row 2 comes before row 5, while D5:B2 fails on its rows. A single cell such as C3:C3 passes
    // only without the stamp. On one row with the stamp, B1:A1 gets the two-cell message and
    // C1:A1, one column further back, the general error. 1A fails because the digit precedes the
    // letter.
    const Case cases[] = {
        {"B2", "D5", true, nullptr},
        {"D5", "B2", true, "The cell specification contains an error."},
        {"D2", "B5", true, nullptr},
        {"C3", "C3", true, "When a time stamp is present, specify at least two cells."},
        {"C3", "C3", false, nullptr},
        {"B1", "A1", true, "When a time stamp is present, specify at least two cells."},
        {"C1", "A1", true, "The cell specification contains an error."},
        {"1A", "C5", false, "The cell specification contains an error."},
        {"B2", "C2", true, nullptr},  // stamp and one data cell
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + ":" + c.end + (c.stamp ? " stamp" : ""));
        shown.clear();
        // An accepted case stores its range here, so each case starts from fresh defaults and its
        // own page.
        state.Parameter = CsvActionParameter{};
        DesignPage page(state);
        page.load();
        page.clickDesignatedRange();
        page.cellStart = c.start;
        page.cellEnd = c.end;
        page.timeStamp = c.stamp;
        const bool accepted = page.ok();
        if (c.message == nullptr) {
            EXPECT_TRUE(accepted);
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(state.Parameter.StartCell, c.start) << "kept as typed";
        } else {
            EXPECT_FALSE(accepted);
            EXPECT_EQ(shown, std::vector<std::string>{c.message});
            // A refused OK must leave the page up for correction.
            EXPECT_FALSE(page.hidden());
        }
    }
    // B2:D5: rows 2 to 5, columns 2 to 4.
    state.Parameter = CsvActionParameter{};
    DesignPage page(state);
    page.load();
    page.clickDesignatedRange();
    page.cellStart = "B2";
    page.cellEnd = "D5";
    page.timeStamp = false;
    ASSERT_TRUE(page.ok());
    const auto& p = state.Parameter;
    EXPECT_EQ(std::tuple(p.StartRow, p.StartColumn, p.EndRow, p.EndColumn), std::tuple(2, 2, 5, 4));
    EXPECT_EQ(p.UseDesignatedRange, kOptionOn);
}

TEST_F(DesignPageTest, APickedSelectionFillsTheBoxesAndTheCsvFormShowsText98) {
    DesignPage page(state);
    page.load();
    page.clickDesignatedRange();
    // C3:E10 as the spreadsheet program reports it.
    page.pickRange([](CsvActionState& s, const std::function<void()>& waitForUser) {
        waitForUser();
        s.Parameter.StartColumn = 3;
        s.Parameter.StartRow = 3;
        s.Parameter.EndColumn = 5;
        s.Parameter.EndRow = 10;
    });
    EXPECT_EQ(std::pair(page.cellStart, page.cellEnd), std::pair(std::string("C3"), std::string("E10")));
    EXPECT_EQ(shown.size(), 1u);
    // rfind with position 0 can match only at the start, so this checks the message's beginning
    // and ignores the rest.
    EXPECT_EQ(shown[0].rfind("After selecting Excel data's range", 0), 0u);
    // A failed pick keeps the numbers and still names them.
    page.pickRange([](CsvActionState&, const std::function<void()>& waitForUser) { waitForUser(); });
    EXPECT_EQ(page.cellEnd, "E10");

    // Both picks above have left their prompts here; without the clear, the exact comparison below
    // would fail.
    shown.clear();
    state.Parameter.CsvForm = kCheckOn;
    page.activate();
    EXPECT_EQ(shown, std::vector<std::string>{"It is effective only when you've checked \"XLS form\"."});
    // Return keeps the pattern the click wrote.
    page.clickPattern(2);
    page.back();
    EXPECT_EQ(state.SheetStep, kStepFirstPage);
    EXPECT_EQ(state.Parameter.DataWritePattern, 2);
}

TEST_F(DesignPageTest, TheFormLaysOutThePageAndTakesWhatIsClickedAndTyped) {
    // Qt needs an application object before the first widget is created.
    testing_support::offscreenApplication();
    for (const char* language : {"en", "ja"}) {
        // The language is switched before the form is built, since the constructor reads the
        // captions once.
        setenv("CORVANE_LANGUAGE", language, 1);
        state.Parameter = CsvActionParameter{};
        DesignPage page(state);
        page.load();
        qt::DesignPageForm form(page, {});
        form.show();
        // Lets the show event and the zero timer behind activate run before the first click.
        QApplication::processEvents();
        // Looked up as a plain QWidget because the picture's class is local to the form's source.
        // The press reaches the model, and refresh then checks "type3".
        QTest::mouseClick(form.findChild<QWidget*>("Image3"), Qt::LeftButton);
        EXPECT_TRUE(form.findChild<QRadioButton*>("type3")->isChecked());
        EXPECT_EQ(state.Parameter.DataWritePattern, 3);
        EXPECT_FALSE(form.findChild<QLineEdit*>("CellStart")->isEnabled());
        form.findChild<QRadioButton*>("sitei")->click();
        auto* start = form.findChild<QLineEdit*>("CellStart");
        auto* end = form.findChild<QLineEdit*>("CellEnd");
        ASSERT_TRUE(start->isEnabled());
        EXPECT_TRUE(form.findChild<QPushButton*>("templ")->isEnabled());
        // keyClicks inserts at the cursor, so whatever text the box already holds has to go first.
        start->clear();
        QTest::keyClicks(start, "B2");
        end->clear();
        QTest::keyClicks(end, "D5");
        // Taken before OK, because accepting hides the dialog.
        EXPECT_FALSE(testing_support::saveScreenshot(form, std::string("csv_design_page_") + language).empty());
        QTest::mouseClick(form.findChild<QPushButton*>("OK"), Qt::LeftButton);
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(std::pair(state.Parameter.StartCell, state.Parameter.EndCell),
                  std::pair(std::string("B2"), std::string("D5")));
    }
    // The pictures: 74 x 94, black strokes on white.
    for (int pattern = 1; pattern <= 4; ++pattern) {
        const QImage image = qt::patternPicture(pattern);
        EXPECT_EQ(image.size(), QSize(74, 94));
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
        // Counts nearly black pixels and leaves out the grey edges of antialiasing. Pattern 2 has
        // the shortest stroke, 46 by 3 pixels or 138 in area before its arrow head, so a limit of
        // 60 tolerates those edges yet catches a blank picture.
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) dark += image.pixelColor(x, y).lightness() < 64;
        EXPECT_GT(dark, 60) << pattern;
    }
}

}  // namespace
}  // namespace actions::csv
