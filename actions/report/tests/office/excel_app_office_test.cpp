// CExcelApp against a real office: started only when needed, shown and hidden, locked once for
// two locks, a row duplicated in place, and an office that went away noticed without starting one.
#include "report_office_fixture.h"

namespace report_office_test {
namespace {

bool appFlag(CExcelApp& excel, const char* name) {
    bool value = false;
    report::xl::get(excel.ExcelApp(), name).deref().toBool(&value);
    return value;
}

TEST_F(ReportOfficeTest, WrapperStartsOnNeedLocksCopiesRowsAndNoticesAGoneOffice) {
    CExcelApp excel;

    // Hide before any start does nothing and starts nothing.
    excel.Hide();
    EXPECT_FALSE(excel.ExcelApp());
    EXPECT_TRUE(officePids().empty());

    // Show starts it visible; a book opened later keeps it visible.
    excel.Show();
    ASSERT_TRUE(excel.ExcelApp());
    EXPECT_EQ(officePids().size(), 1u);
    EXPECT_TRUE(excel.IsVisible());
    makeTemplate(excel, file("rows.xls"), {"Data", "Other"});
    const DispatchPtr book = excel.OpenWorkbook(file("rows.xls"));
    ASSERT_TRUE(book);
    EXPECT_TRUE(appFlag(excel, "Visible"));

    // Two locks switch the three properties off; one unlock switches them on again.
    excel.LockedExcel();
    excel.LockedExcel();
    EXPECT_TRUE(excel.IsLocked());
    for (const char* name : {"ScreenUpdating", "DisplayAlerts", "Interactive"})
        EXPECT_FALSE(appFlag(excel, name)) << name;
    excel.UnlockedExcel();
    EXPECT_FALSE(excel.IsLocked());
    for (const char* name : {"ScreenUpdating", "DisplayAlerts", "Interactive"})
        EXPECT_TRUE(appFlag(excel, name)) << name;

    // Row 5 copied in place: rows 5 and 6 equal, the rest one row down, the other sheet active.
    const DispatchPtr sheets = report::xl::getObject(book, "Worksheets");
    const DispatchPtr data = report::xl::getObject(sheets, "Item", {Variant("Data")});
    const DispatchPtr other = report::xl::getObject(sheets, "Item", {Variant("Other")});
    for (int row = 4; row <= 7; ++row) setCell(data, "A" + std::to_string(row), "r" + std::to_string(row));
    setCell(data, "C5", "five");
    report::xl::call(other, "Activate");
    excel.CopyRow(data, 5);
    EXPECT_EQ(cellText(data, "A4"), "r4");
    EXPECT_EQ(cellText(data, "A5"), "r5");
    EXPECT_EQ(cellText(data, "A6"), "r5");
    EXPECT_EQ(cellText(data, "C6"), "five");
    EXPECT_EQ(cellText(data, "A7"), "r6");
    EXPECT_EQ(cellText(data, "A8"), "r7");
    EXPECT_EQ(report::xl::get(report::xl::getObject(excel.ExcelApp(), "ActiveSheet"), "Name").asText(),
              "Other");

    // The office is killed while no output book is held: LockedExcel2 neither starts nor locks.
    killOffices();
    excel.LockedExcel2();
    EXPECT_FALSE(excel.IsLocked());
    EXPECT_FALSE(excel.workbooks());
    EXPECT_TRUE(officePids().empty());

    // Killed again after a start: the next ForkExcel notices it and starts a new office.
    excel.ForkExcel();
    const std::vector<int> first = officePids();
    ASSERT_EQ(first.size(), 1u);
    killOffices();
    excel.LockedExcel();
    EXPECT_TRUE(excel.IsLocked());
    EXPECT_EQ(officePids().size(), 1u);
    EXPECT_NE(officePids(), first);
    EXPECT_NO_THROW(report::xl::get(excel.workbooks(), "Count"));
    EXPECT_FALSE(excel.IsVisible()) << "a new office starts hidden";

    excel.ShutDownExcel();
    EXPECT_FALSE(excel.ExcelApp());
}

}  // namespace
}  // namespace report_office_test
