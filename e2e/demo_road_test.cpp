// The road as scripts/run shows it: corvane-demo --report in a home its installer just made. The
// press's live words, the clock and its name land in the workbook the demo names; no office, server
// or node program of the home is left once the demo ended.
#include "testing/child_process.h"
#include "testing/system_home.h"

#include "spreadsheet/application.h"

#include "platform/system_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

CORVANE_TEST_CHILD(demo_program) {
    return testing_support::execProgram(E2E_BIN_DIR "/corvane-demo", args);
}
CORVANE_TEST_CHILD(setup_program) {
    return testing_support::execProgram(E2E_IMAGE_DIR "/setup", args);
}

class DemoRoadTest : public testing_support::SystemHomeTest {};

TEST_F(DemoRoadTest, TheDemosReportRoadFillsTheWorkbookItNamesFromThePressesWords) {
    ASSERT_EQ(testing_support::runChild("setup_program", {"--unattended"}, 120s).first, 0);
    const fs::path pdf = home() / "pdf";
    fs::create_directories(pdf);
    setenv("CORVANE_PRINT_TO_PDF", pdf.c_str(), 1);
    auto [code, output] = testing_support::runChild("demo_program", {"--seconds", "1", "--report"}, 240s);
    unsetenv("CORVANE_PRINT_TO_PDF");
    ASSERT_EQ(code, 0) << output;

    std::smatch named;
    ASSERT_TRUE(std::regex_search(output, named, std::regex(R"(the workbook is (\S+\.xls))"))) << output;
    const fs::path book = named[1].str();
    EXPECT_EQ(book.parent_path().parent_path(), home() / "demo-report");
    EXPECT_NE(output.find("Report road: printed " + (pdf / "DemoReport_Values.pdf").string()), std::string::npos)
        << output;
    EXPECT_GT(fs::file_size(pdf / "DemoReport_Values.pdf"), 0u);

    spreadsheet::Application reader = spreadsheet::Application::create();
    spreadsheet::Workbook opened = reader.openWorkbook(book.string()).value();
    const spreadsheet::CellBlock row =
        opened.worksheet("Values").value().range("B3:H3").value().value().value();
    opened.close(false);
    reader.quit();
    // The counter and the random walk of the press (the sine may pass 0), the clock and the name.
    EXPECT_EQ(row.at(0, 0).kind, spreadsheet::CellValue::Kind::Number);
    EXPECT_EQ(row.at(0, 2).kind, spreadsheet::CellValue::Kind::Number);
    EXPECT_GT(row.at(0, 4).number, 40000.0) << "a date of this century";
    EXPECT_EQ(row.at(0, 6).text, "PRESS1");
    EXPECT_EQ(testing_support::stopProcessesOfHome(home()), 0) << "the demo left a process of its home";
}

}  // namespace
}  // namespace e2e
