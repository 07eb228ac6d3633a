// The road as scripts/run shows it: corvane-demo --report --sampling in a home its installer just
// made. The press's live words, the clock and its name land in the workbook the demo names; the
// sampling road prints the samples its database stored, a CSV export holding them and a picture
// of the device view; no office, server or node program of the home is left once the demo ended.
#include "testing/child_process.h"
#include "testing/system_home.h"

#include "spreadsheet/application.h"

#include "platform/system_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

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
    auto [code, output] = testing_support::runChild("demo_program", {"--seconds", "1", "--report", "--sampling"}, 240s);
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

    // The sampling road: at least three samples printed (file, index, time, three words), each a
    // row of the CSV export; the picture exists.
    const std::regex sampleRow(R"(\n  (\d+) +(\d+) +(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d) +(\d+) +(\d+) +(\d+))");
    std::vector<std::string> printed;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), sampleRow); it != std::sregex_iterator(); ++it)
        printed.push_back((*it)[3].str() + "," + (*it)[4].str() + "," + (*it)[5].str() + "," + (*it)[6].str());
    EXPECT_GE(printed.size(), 3u) << output;
    ASSERT_TRUE(std::regex_search(output, named, std::regex(R"(CSV export: (\S+\.csv))"))) << output;
    std::ifstream csv(named[1].str(), std::ios::binary);
    std::vector<std::string> rows;
    for (std::string line; std::getline(csv, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        rows.push_back(line);
    }
    ASSERT_EQ(rows.size(), 7 + printed.size());
    for (size_t i = 0; i < printed.size(); ++i) EXPECT_EQ(rows[7 + i], printed[i]) << i;
    ASSERT_TRUE(std::regex_search(output, named, std::regex(R"(Device view: (\S+\.png))"))) << output;
    EXPECT_GT(fs::file_size(named[1].str()), 0u);
    EXPECT_EQ(fs::path(named[1].str()).parent_path(), home() / "demo-sampling");
    EXPECT_EQ(testing_support::stopProcessesOfHome(home()), 0) << "the demo left a process of its home";
}

}  // namespace
}  // namespace e2e
