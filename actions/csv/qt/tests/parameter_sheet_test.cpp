// ParameterSheet with the real pages: a new action clicked through both pages (Next, OK) gives a
// parameter text that parses back to what was chosen; Return goes back to the first page with its
// entries kept, and Cancel there hands back the text given in; a later sheet of the same object
// reuses the pages.
#include "actions_csv_qt/settings_pages.h"

#include "actions/csv/csv_texts.h"

#include "tol_easy_double.h"

#include "platform/dynamic_library.h"
#include "platform/message_box.h"

#include "automation/class_registry.h"
#include "automation/dispatch.h"
#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace actions::csv {
namespace {

class ParameterSheetTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        setenv("CORVANE_LANGUAGE", "en", 1);
        testing_support::offscreenApplication();
        m_previous = platform::setMessageBoxPresenter([this](const platform::MessageBoxRequest& r) {
            shown.push_back(r.text);
            return platform::IDOK;
        });
    }
    void TearDown() override {
        platform::setMessageBoxPresenter(m_previous);
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    static void click(QWidget* page, const char* name) {
        QTest::mouseClick(page->findChild<QPushButton*>(name), Qt::LeftButton);
    }
    std::vector<std::string> shown;
    platform::MessageBoxPresenter m_previous;
};

TEST_F(ParameterSheetTest, BothPagesClickedThroughMakeANewParameterText) {
    testing::TolEasyDouble easy;
    CsvAction action(easy);
    qt::QtSettingsPages pages({}, [] { return std::vector<std::string>{"/"}; });
    // First page: a kind, Next; second page: the second pattern, Return; first page again:
    // the kind kept, Next; second page: OK. Each handler names the next page's before it leaves
    // (a page closed by its button is hidden at once, so the next handler never takes it).
    testing_support::onNextModal([](QWidget* first) {
        first->findChild<QComboBox*>("Combo_DataChoice")->setCurrentIndex(4);
        testing_support::onNextModal([](QWidget* second) {
            second->findChild<QRadioButton*>("type2")->click();
            testing_support::onNextModal([](QWidget* firstAgain) {
                EXPECT_EQ(firstAgain->findChild<QComboBox*>("Combo_DataChoice")->currentIndex(), 4);
                testing_support::onNextModal([](QWidget* secondAgain) { click(secondAgain, "OK"); });
                click(firstAgain, "Next");
            });
            click(second, "Back");
        });
        click(first, "Next");
    });
    std::string out;
    // The chained handlers run from the event loop of each modal page in turn.
    const int32_t result = action.ParameterSheet("", out, pages);
    EXPECT_EQ(result, kSheetAccepted);
    CsvActionParameter parsed;
    ParseParameter(easy, out, parsed);
    EXPECT_EQ(parsed.DataKindText, "Alarm log data");
    EXPECT_EQ(parsed.DataWritePattern, 2);
    EXPECT_EQ(parsed.StartCell, "A1");
    EXPECT_EQ(parsed.EndCell, "IV65536");
    EXPECT_EQ(parsed.XlsForm, kCheckOn);

    // A later sheet of the same object refills the kept pages from the text; Cancel gives it back.
    testing_support::onNextModal([](QWidget* page) {
        EXPECT_EQ(page->findChild<QComboBox*>("Combo_DataChoice")->currentIndex(), 4);
        click(page, "Cancel");
    });
    std::string again;
    EXPECT_EQ(action.ParameterSheet(out, again, pages), kSheetCancelled);
    EXPECT_EQ(again, out);
}

}  // namespace
}  // namespace actions::csv

namespace actions::csv {
namespace {

// The editor's way in: the module created by ProgID, ParameterSheet called by name, the first
// page cancelled: result 2 and the text handed in comes back.
TEST_F(ParameterSheetTest, TheModulesParameterSheetShowsThePagesByName) {
    ASSERT_NE(platform::LoadLibrary(TOLCSV_QT_TOLEASY_PATH), nullptr);
    ASSERT_EQ(automation::registerServerLibrary(TOLCSV_QT_MODULE_PATH), automation::S_OK);
    automation::DispatchPtr object;
    ASSERT_EQ(automation::createObject("TolCsv.ActionContent", &object), automation::S_OK);
    bool shownPage = false;
    testing_support::onNextModal([&](QWidget* page) {
        shownPage = page->findChild<QComboBox*>("Combo_DataChoice") != nullptr;
        click(page, "Cancel");
    });
    automation::Variant out;
    automation::Variant result;
    ASSERT_EQ(automation::callMethod(object.get(), "ParameterSheet",
                                     {automation::Variant(""), automation::Variant::byRef(out)}, &result),
              automation::S_OK);
    EXPECT_TRUE(shownPage);
    EXPECT_EQ(result, automation::Variant(int32_t{kSheetCancelled}));
    EXPECT_EQ(out, automation::Variant(""));
}

}  // namespace
}  // namespace actions::csv
