// "Use Excel sheet" with the real spreadsheet program: the write pattern page opens the template
// in an office of its own, the user's selection is played while text 117 is up (one area, then
// two), and the page's boxes name the picked range; the template is never written and the office
// is gone afterwards.
#include "actions/csv/csv_texts.h"
#include "actions/csv/design_page.h"
#include "actions/csv/range_pick.h"

#include "shared_office.h"
#include "tol_easy_double.h"

#include "automation/dispatch.h"
#include "platform/message_box.h"
#include "spreadsheet/range.h"
#include "spreadsheet/workbook.h"
#include "spreadsheet/worksheet.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <string>

namespace actions::csv {
namespace {

namespace fs = std::filesystem;
using automation::DispatchPtr;
using automation::Variant;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Office processes of this system home other than the checking office.
int otherOfficesOfThisHome() {
    const std::string profiles = "file://" + (g_shared->home->path() / "run").string();
    const int checker = g_shared->checker.officePidForTest();
    int found = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string line = readAll(entry.path() / "cmdline");
        for (char& c : line) c = c ? c : ' ';
        if (line.find("soffice.bin") == std::string::npos) continue;
        if (line.find(profiles) == std::string::npos || std::stoi(name) == checker) continue;
        ++found;
    }
    return found;
}

class RangePickOfficeTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("CORVANE_LANGUAGE", "en", 1);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = g_shared->home->path() / "pick" / info->name();
        fs::create_directories(m_dir);
        auto& p = state.Parameter;
        p.TemplateFolder = m_dir.string();
        p.TemplateFile = "form.xls";
        // A template of two sheets, the first one where the pick starts.
        auto book = g_shared->checker.addWorkbook().value();
        ASSERT_TRUE(book.worksheet(1).value().setName("Form").ok());
        ASSERT_TRUE(book.worksheet(1).value().range("A1").value()
                        .setValue(spreadsheet::CellValue::fromText("kept")).ok());
        ASSERT_TRUE(book.addWorksheetAfter(book.worksheet(1).value()).ok());
        ASSERT_TRUE(book.saveAs((m_dir / "form.xls").string()).ok());
        book.close(false);
        m_template = readAll(m_dir / "form.xls");
    }
    void TearDown() override {
        platform::setMessageBoxPresenter(m_previous);
        unsetenv("CORVANE_LANGUAGE");
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // The page's pick; while text 117 is up the "user" selects `address` on the active sheet and
    // types over A1. Returns the boxes' texts.
    std::pair<std::string, std::string> pick(const std::string& address) {
        DispatchPtr app;
        std::vector<std::string> shown;
        m_previous = platform::setMessageBoxPresenter([&](const platform::MessageBoxRequest& r) {
            shown.push_back(r.text);
            if (r.text == csvTexts().text(kTextPickRange) && app) {
                Variant sheet, range, cell;
                EXPECT_EQ(automation::getProperty(app.get(), "ActiveSheet", &sheet), automation::S_OK);
                automation::callMethod(sheet.asObject().get(), "Range", {Variant("A1")}, &cell);
                automation::putProperty(cell.asObject().get(), "Value", Variant("typed"));
                EXPECT_EQ(automation::callMethod(sheet.asObject().get(), "Range",
                                                 {Variant(address)}, &range),
                          automation::S_OK);
                EXPECT_EQ(automation::callMethod(range.asObject().get(), "Select", {}),
                          automation::S_OK);
            }
            return platform::IDOK;
        });
        DesignPage page(state);
        page.load();
        page.clickDesignatedRange();
        page.pickRange(officeRangePicker([&] {
            app = createSpreadsheetApplication();
            return app;
        }));
        EXPECT_EQ(shown, std::vector<std::string>{csvTexts().text(kTextPickRange)});
        // Counted while the test still holds the application: only a quit has ended its office.
        m_officesAfterPick = otherOfficesOfThisHome();
        app.reset();
        return {page.cellStart, page.cellEnd};
    }

    actions::testing::TolEasyDouble easy;
    CsvActionState state{easy};
    fs::path m_dir;
    std::string m_template;
    platform::MessageBoxPresenter m_previous;
    int m_officesAfterPick = -1;
};

TEST_F(RangePickOfficeTest, OneAreaGivesItsCornersAndTheTemplateStaysUnwritten) {
    EXPECT_EQ(pick("C3:E10"), std::pair(std::string("C3"), std::string("E10")));
    const auto& p = state.Parameter;
    EXPECT_EQ(std::tuple(p.StartRow, p.StartColumn, p.EndRow, p.EndColumn), std::tuple(3, 3, 10, 5));
    EXPECT_TRUE(readAll(m_dir / "form.xls") == m_template) << "the pick saved the template";
    EXPECT_EQ(m_officesAfterPick, 0) << "the pick's office is still running";
}

TEST_F(RangePickOfficeTest, TwoAreasGiveTheStartExtendedByTheLastAreasSize) {
    // C3:D4 and then F8:F9: C3 extended by one column and two rows.
    EXPECT_EQ(pick("C3:D4,F8:F9"), std::pair(std::string("C3"), std::string("C4")));
    EXPECT_TRUE(readAll(m_dir / "form.xls") == m_template);
    EXPECT_EQ(m_officesAfterPick, 0);
}

TEST_F(RangePickOfficeTest, WithoutATemplateABlankBookIsPicked) {
    state.Parameter.TemplateFile.clear();
    EXPECT_EQ(pick("B2:B2"), std::pair(std::string("B2"), std::string("B2")));
    EXPECT_EQ(m_officesAfterPick, 0);
}

}  // namespace
}  // namespace actions::csv
