// What a program that edits a template in a user's office needs of the layer: selecting a shape
// while the cells selected before stay the cell selection, raising the office's window, and a call
// limit per application that lets a call wait while the office is busy with the user.
#include "office_fixture.h"

#include "spreadsheet/area_carrier.h"

#include <chrono>
#include <csignal>
#include <thread>

namespace spreadsheet_test {
namespace {

using spreadsheet::Application;
using spreadsheet::ErrorCode;
using spreadsheet::Range;
using spreadsheet::Shape;
using spreadsheet::Workbook;
using spreadsheet::Worksheet;

class EditorCalls : public OfficeTest {};

TEST_F(EditorCalls, CellSelectionStaysWhileAShapeIsSelected) {
    Workbook book = newBook();
    Worksheet first = VALUE(book.worksheet(1));
    Worksheet second = VALUE(book.addWorksheetAfter(first));
    Shape area = VALUE(spreadsheet::addActionArea(second, VALUE(second.range("F2:G4")), "Area1", ""));
    ASSERT_OK(VALUE(first.range("B2:D9")).select());

    ASSERT_OK(area.select());
    // The shape's sheet became the active one; the cells are still the ones selected before.
    EXPECT_EQ(VALUE(VALUE(app().activeSheet()).name()), VALUE(second.name()));
    Range cells = VALUE(app().selection());
    EXPECT_EQ(VALUE(cells.address()), "B2:D9");
    EXPECT_EQ(VALUE(cells.rowCount()), 8);

    // Cells selected afterwards replace them.
    ASSERT_OK(VALUE(second.range("A1:A3")).select());
    EXPECT_EQ(VALUE(VALUE(app().selection()).address()), "A1:A3");
    ASSERT_OK(area.select());
    EXPECT_EQ(VALUE(VALUE(app().selection()).address()), "A1:A3");

    // A shape that was deleted cannot be selected.
    ASSERT_OK(area.remove());
    EXPECT_FALSE(area.select().ok());
    ASSERT_OK(book.close(false));
}

TEST_F(EditorCalls, BringingAHeadlessOfficeToTheFrontChangesNothing) {
    Workbook book = newBook();
    ASSERT_OK(app().bringToFront());
    EXPECT_EQ(VALUE(app().workbookCount()), 1);
    ASSERT_OK(book.close(false));
}

TEST_F(EditorCalls, AnApplicationsCallTimeOutLetsACallWaitForABusyOffice) {
    // The normal limit is shortened to 1.5 s; the office stops answering for 3 s, as an office
    // does while it shows a dialog of its own and the user has not answered yet.
    auto pauseOffice = [](Application& app) {
        const int pid = app.officePidForTest();
        EXPECT_TRUE(stopProcess(pid));
        return std::thread([pid] {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            ::kill(pid, SIGCONT);
        });
    };

    Application patient = Application::create();
    patient.setCallTimeoutForTest(1500);
    patient.setCallTimeout(std::chrono::hours(24));
    Workbook book = VALUE(patient.addWorkbook());
    std::thread resume = pauseOffice(patient);
    EXPECT_EQ(VALUE(book.worksheetCount()), 1);  // answered once the office goes on
    resume.join();
    EXPECT_TRUE(patient.running());
    ASSERT_OK(patient.quit());

    // Without it the same wait ends the office.
    Application hasty = Application::create();
    hasty.setCallTimeoutForTest(1500);
    Workbook other = VALUE(hasty.addWorkbook());
    resume = pauseOffice(hasty);
    EXPECT_EQ(other.worksheetCount().status().code, ErrorCode::OfficeGone);
    resume.join();
    EXPECT_FALSE(hasty.running());
    hasty.quit();
}

}  // namespace
}  // namespace spreadsheet_test
