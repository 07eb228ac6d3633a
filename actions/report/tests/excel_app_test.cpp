// The spreadsheet wrapper without an office: nothing starts before it is needed, and a class that
// cannot be created is 9841 with nothing left half made.
#include "report_fixture.h"

#include "report/command_executor.h"
#include "report/excel_app.h"

#include "automation/class_registry.h"

namespace {

using report_test::ReportTest;
using namespace report;

TEST_F(ReportTest, NoSpreadsheetClassIsExcelNotStarted) {
    int created = 0;
    CExcelApp excel([&](automation::DispatchPtr* out) {
        ++created;
        // The ProgID is not registered in this test's system home.
        return automation::createObject(kExcelProgId, out);
    });
    // Nothing is asked for before a command needs the program.
    excel.Hide();
    excel.ReVisible();
    excel.LockedExcel2();
    EXPECT_EQ(created, 0);
    EXPECT_FALSE(excel.IsLocked());

    for (auto step : {&CExcelApp::ForkExcel, &CExcelApp::LockedExcel, &CExcelApp::Show}) {
        try {
            (excel.*step)();
            ADD_FAILURE() << "no failure";
        } catch (const ReportError& e) {
            EXPECT_EQ(e.number(), kExcelNotStarted);
        }
        EXPECT_FALSE(excel.ExcelApp());
        EXPECT_FALSE(excel.IsLocked());
        EXPECT_FALSE(excel.IsVisible());
    }
    EXPECT_EQ(created, 3);
}

}  // namespace
