// The office tests' system home, office watch and small book helpers.
#include "report_office_fixture.h"

#include "report/easy_functions.h"
#include "report/error_model.h"

#include "spreadsheet/excel_application.h"
#include "tolapi/system_log.h"

#include "automation/class_registry.h"
#include "platform/system_home.h"
#include "testing/system_home.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include <sys/resource.h>

namespace report_office_test {
namespace {

// Sets up one system home for the whole test program and gives each test its own folder, an
// emptied log and the means to find and kill offices. The environment's SetUp runs before the
// first test, and the fixture then reaches the home through g_home. An office is recognised by the
// home's path in its command line, so offices must be killed while the home still exists. The free
// functions at the end read and write cells and files, and the process scan uses readFile too.
struct OfficeHome : ::testing::Environment {
    void SetUp() override {
        // Inherited by the offices started from here.
        rlimit limit{256ull << 20, 256ull << 20};
        // 256ull << 20 is 268435456 bytes, 256 MiB per file. It is the hard limit as well, so an
        // unprivileged process cannot raise it again.
        setrlimit(RLIMIT_FSIZE, &limit);
        home = std::make_unique<testing_support::ScopedSystemHome>();
        ::setenv("CORVANE_LANGUAGE", "en", 1);
        // A failed ASSERT leaves SetUp at once and gtest then runs no tests, but TearDown still
        // follows; the home already exists for it.
        ASSERT_EQ(automation::registerServerLibrary(spreadsheet::spreadsheetLibraryPath()),
                  automation::S_OK);
        ASSERT_EQ(automation::registerServerLibrary(REPORT_RANGESELECT_MODULE), automation::S_OK);
        std::filesystem::create_directories(platform::installDir());
        std::filesystem::create_symlink(REPORT_TOLEASY_LIBRARY,
                                        platform::installDir() / report::kEasyLibraryFile);
        report::resetEasyLibraryForTest();
    }
    void TearDown() override {
        // Needs the home's path to find the offices, so it comes before home.reset().
        ReportOfficeTest::killOffices();
        report::resetEasyLibraryForTest();
        tolapi::LogSystemTem();
        ::unsetenv("CORVANE_LANGUAGE");
        home.reset();
    }
    std::unique_ptr<testing_support::ScopedSystemHome> home;
};

// Registered during static initialisation, before the tests run. gtest owns and deletes the
// object; this pointer only borrows it.
OfficeHome* g_home = static_cast<OfficeHome*>(::testing::AddGlobalTestEnvironment(new OfficeHome));

}  // namespace

void ReportOfficeTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_dir = g_home->home->path() / "tests" / (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::create_directories(m_dir);
    report::ResetThreadStateForTest();
    tolapi::OutputLogClear();
    tolapi::GetLogSystemCtrl()->SetLogLevel(0xFF);
}

void ReportOfficeTest::TearDown() {
    // Nothing of a test's offices outlives it.
    EXPECT_TRUE(officePids().empty()) << "an office of the test still runs";
    // The EXPECT above does not stop the function, so a leftover office is reported and still
    // killed before its folder is removed.
    killOffices();
    report::ResetThreadStateForTest();
    // With an error code, a folder that cannot be removed does not throw out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

std::vector<int> ReportOfficeTest::officePids() {
    std::vector<int> pids;
    const std::string home = g_home->home->path().string();
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Only names made of digits are processes; this also keeps std::stoi below from throwing
        // on names such as "self".
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process that ended since the listing reads as an empty string and does not match; nor
        // does a killed one not yet reaped, whose command line is empty.
        std::string cmdline = readFile(entry.path().string() + "/cmdline");
        for (char& c : cmdline)
            if (c == '\0') c = ' ';
        // Both parts are required, so an office running outside this home is neither counted nor
        // killed.
        if (cmdline.find("soffice") != std::string::npos && cmdline.find(home) != std::string::npos)
            pids.push_back(std::stoi(name));
    }
    return pids;
}

void ReportOfficeTest::killOffices() {
    for (int pid : officePids()) ::kill(pid, SIGKILL);
    // Waits for at most 200 pauses of 20 ms, about 4 seconds, and returns without an error even if
    // an office remains.
    for (int i = 0; i < 200 && !officePids().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

std::vector<int> ReportOfficeTest::logLevelsWith(const std::string& part) {
    std::vector<int> levels;
    tolapi::CLog* log = tolapi::GetLogSystemCtrl();
    if (log == nullptr) return levels;
    log->Lock();
    const int count = log->GetHaveCount();
    for (int i = 1; i <= count; ++i) {
        const tolapi::CLogRecord* record = log->GetOldLog(i);
        // Looks only at the first record of each line, so a part that stands in a continuation is
        // not found here, unlike in logWith.
        if (record != nullptr && record->continuation == 0 &&
            std::string(record->Text()).find(part) != std::string::npos)
            levels.push_back(record->kind);
    }
    log->Unlock();
    return levels;
}

std::vector<std::string> ReportOfficeTest::logWith(const std::string& part) {
    std::vector<std::string> lines;
    tolapi::CLog* log = tolapi::GetLogSystemCtrl();
    if (log == nullptr) return lines;
    log->Lock();
    std::string text;
    const int count = log->GetHaveCount();
    for (int i = 1; i <= count; ++i) {
        const tolapi::CLogRecord* record = log->GetOldLog(i);
        if (record == nullptr) continue;
        // Joins a line split over several records, so a part that crosses the split is found and
        // counted once. A continuation with no line before it starts its own, as back() on an
        // empty vector is undefined.
        if (record->continuation != 0 && !lines.empty())
            lines.back() += record->Text();
        else
            lines.push_back(record->Text());
    }
    log->Unlock();
    // The lines are copies, so the search can run after the log is unlocked.
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) found.push_back(line);
    return found;
}

void ReportOfficeTest::makeTemplate(CExcelApp& excel, const std::string& path,
                                    const std::vector<std::string>& sheets) {
    excel.ForkExcel();
    const DispatchPtr book = report::xl::objectOf(report::xl::call(excel.workbooks(), "Add"));
    const DispatchPtr worksheets = report::xl::getObject(book, "Worksheets");
    // Starts at 1 because the new book brings a sheet of its own: three names need two adds.
    for (size_t i = 1; i < sheets.size(); ++i) report::xl::call(worksheets, "Add");
    // Naming by position after all the adds gives the order of the names wherever Add puts a new
    // sheet.
    for (size_t i = 0; i < sheets.size(); ++i) {
        const DispatchPtr sheet =
            report::xl::getObject(worksheets, "Item", {Variant(int32_t(i + 1))});
        report::xl::put(sheet, "Name", Variant(sheets[i]));
        setCell(sheet, "A1", sheets[i]);
    }
    report::xl::call(book, "SaveAs", {Variant(path)});
    report::xl::callNamed(book, "Close", {{"SaveChanges", Variant(false)}});
}

std::string cellText(const DispatchPtr& sheet, const std::string& cell) {
    std::string text;
    report::xl::get(report::xl::getObject(sheet, "Range", {Variant(cell)}), "Value")
        .deref()
        .toText(&text);
    return text;
}

void setCell(const DispatchPtr& sheet, const std::string& cell, const std::string& text) {
    report::xl::put(report::xl::getObject(sheet, "Range", {Variant(cell)}), "Value", Variant(text));
}

std::vector<std::string> sheetNames(const DispatchPtr& book) {
    std::vector<std::string> names;
    const DispatchPtr sheets = report::xl::getObject(book, "Worksheets");
    // Stays 0 if the count cannot be converted, which gives an empty list.
    int32_t count = 0;
    report::xl::get(sheets, "Count").deref().toI4(&count);
    for (int32_t i = 1; i <= count; ++i)
        names.push_back(
            report::xl::get(report::xl::getObject(sheets, "Item", {Variant(i)}), "Name").asText());
    return names;
}

// Binary mode keeps "\r\n" and zero bytes as they are. Reading to the end needs no file size,
// which /proc reports as 0. A file that cannot be opened gives an empty string, just like an empty
// file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace report_office_test
