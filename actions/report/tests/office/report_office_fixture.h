// The report action against a real office: one system home for the program (the office's model
// profile is made once per home), "Excel.Application" registered from the spreadsheet library,
// TolEasy installed for the log, and a folder of each test's own. Every CExcelApp starts an office
// of its own, as in the server; the tests keep them few.
#pragma once

#include "report/excel_app.h"
#include "report/excel_calls.h"
#include "report/out_book.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace report_office_test {

using automation::DispatchPtr;
using automation::Variant;
using report::CExcelApp;

class ReportOfficeTest : public ::testing::Test {
public:
    // The offices running for this program's system home.
    static std::vector<int> officePids();
    // Kills them (as a program that crashed or was ended leaves things) and waits until they are
    // gone.
    static void killOffices();

protected:
    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& dir() const { return m_dir; }
    std::string file(const std::string& name) const { return (m_dir / name).string(); }

    // Log lines of the shared log holding `part`.
    static std::vector<std::string> logWith(const std::string& part);
    // The levels of the log lines whose first record holds `part`.
    static std::vector<int> logLevelsWith(const std::string& part);

    // Makes a template book of the given sheets at `path` in `excel`'s application and closes it.
    static void makeTemplate(CExcelApp& excel, const std::string& path,
                             const std::vector<std::string>& sheets);

private:
    std::filesystem::path m_dir;
};

// Text of a cell ("A1") of a sheet.
std::string cellText(const DispatchPtr& sheet, const std::string& cell);
void setCell(const DispatchPtr& sheet, const std::string& cell, const std::string& text);
std::vector<std::string> sheetNames(const DispatchPtr& book);
std::string readFile(const std::string& path);

}  // namespace report_office_test
