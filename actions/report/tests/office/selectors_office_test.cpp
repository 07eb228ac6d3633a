// The area collection over a real template: areas in sheet and shape order, group search in any
// letter case, the first of two equal keys, pictures and buttons skipped, every area of a sheet
// named in another letter case started afresh, a damaged control still an area.
#include "area_fixture.h"

#include "report/action_report_rows.h"
#include "report/out_sheets.h"

namespace report_office_test {
namespace {

TEST_F(AreaOfficeTest, CollectsTheAreasOfEverySheetInOrder) {
    const std::string picture = file("flat.jpg");
    writeBytes(picture, flatJpeg(16, 16));
    open({"A", "B", "C"},
         {
             {"A", "B2:C3", {{"GroupName", "G1"}, {"GroupInOrder", "5"}}},
             {"A", "E2:F3", {{"GroupName", "G2"}, {"GroupInOrder", "6"}}},
             {"B", "B2:C3", {{"GroupName", "G1"}, {"GroupInOrder", "5"}}},
             // A damaged text: the read of DeviceType fails, the area is still added.
             {"C", "B2:C3", {}, "DeviceType=x\nGroupName=Broken\n"},
         },
         [&](spreadsheet::Workbook& book) {
             spreadsheet::Worksheet b = book.worksheet("B").value();
             ASSERT_TRUE(b.insertPicture(picture).ok());
             // A button: a drawn shape with a macro, no embedded object.
             ASSERT_TRUE(book.addBasicModuleForTest("Module1", "Sub Start\nEnd Sub\n").ok());
             spreadsheet::Shape button =
                 spreadsheet::addActionArea(b, b.range("H2:I3").value(), "Button", "").value();
             ASSERT_TRUE(button.setText("Start").ok());
             ASSERT_TRUE(button.setOnAction("Start").ok());
         });

    ASSERT_EQ(m_selectors->Count(), 4) << "the picture and the button are no areas";
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"A", "G1"}, {"A", "G2"}, {"B", "G1"}, {"C", ""}};
    for (int32_t i = 1; i <= 4; ++i) {
        EXPECT_EQ(m_selectors->Item(i)->OrgTemplateSheetName(), expected[i - 1].first) << i;
        EXPECT_EQ(m_selectors->Item(i)->GroupName(), expected[i - 1].second) << i;
    }
    EXPECT_EQ(m_selectors->Item(1)->Left(), 2);
    EXPECT_EQ(m_selectors->Item(1)->Top(), 2);
    EXPECT_EQ(m_selectors->Item(1)->Right(), 3);
    EXPECT_EQ(m_selectors->Item(1)->Bottom(), 3);
    EXPECT_EQ(m_selectors->Item(2)->Left(), 5);

    int32_t index = 1;
    EXPECT_EQ(m_selectors->Search("g1", index), m_selectors->Item(1));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(m_selectors->Search("g1", index), m_selectors->Item(3));
    EXPECT_EQ(index, 4);
    EXPECT_EQ(m_selectors->Search("g1", index), nullptr);
    EXPECT_EQ(index, 5);
    EXPECT_EQ(m_selectors->SearchID(5), m_selectors->Item(1)) << "the first of two equal keys";
    EXPECT_EQ(m_selectors->SearchID(99), nullptr);

    for (int32_t i = 1; i <= 4; ++i) m_selectors->Item(i)->ARSLast(3);
    m_selectors->RefrashSheetInfo("a", xl::getObject(xl::getObject(m_template, "Worksheets"),
                                                     "Item", {Variant("A")}));
    EXPECT_EQ(m_selectors->Item(1)->ARSLast(), 0);
    EXPECT_EQ(m_selectors->Item(2)->ARSLast(), 0);
    EXPECT_EQ(m_selectors->Item(3)->ARSLast(), 3);

    m_selectors->Item(3)->ARSNo(2);
    m_selectors->ResetAll();
    EXPECT_EQ(m_selectors->Item(3)->ARSNo(), 0);

    // Init again starts from an empty collection.
    m_selectors->Init(m_template);
    EXPECT_EQ(m_selectors->Count(), 4);
    m_selectors->RemoveAll();
    EXPECT_EQ(m_selectors->Count(), 0);
}

TEST_F(AreaOfficeTest, AReopenedBooksAreaRowsGoBackToTheAreasOfTheirKeys) {
    open({"A"}, {
                    {"A", "B2:C3", {{"GroupName", "G1"}, {"GroupInOrder", "7"}}},
                    {"A", "E2:F3", {{"GroupName", "G1"}, {"GroupInOrder", "8"}}},
                    {"A", "H2:I3", {{"GroupName", "G2"}, {"GroupInOrder", "10"}}},
                });
    ASSERT_EQ(m_selectors->Count(), 3);
    report::CSelector* seven = m_selectors->Item(1);
    report::CSelector* eight = m_selectors->Item(2);
    report::CSelector* ten = m_selectors->Item(3);
    eight->ARSNo(9);
    eight->ARSLast(4);
    ten->ARSNo(5);

    // One template row, then area rows for keys 7, 99 (no such area) and 8 (records unreadable).
    const std::vector<std::vector<Variant>> cells = {
        {int32_t(1), "A", int32_t(1), "A1"}, {}, {}, {}, {},
        {int32_t(1), "A", int32_t(3), "A1", int32_t(7), "G1", int32_t(5)},
        {int32_t(2), "A", int32_t(1), "A1", int32_t(99), "GONE", int32_t(2)},
        {int32_t(3), "A", int32_t(1), "A1", int32_t(8), "G1", "?"},
    };
    report::COutSheets records;
    report::RestoreActionReportState(report::ReadActionReportRows(cells), records, *m_selectors);
    EXPECT_EQ(records.Count(), 1);
    EXPECT_EQ(seven->ARSNo(), 1);
    EXPECT_EQ(seven->ARSLast(), 5);
    EXPECT_EQ(eight->ARSNo(), 3);
    EXPECT_EQ(eight->ARSLast(), 4) << "an unreadable count leaves the area's own";
    EXPECT_EQ(ten->ARSNo(), 0) << "an area without a row forgets its former one";
}

}  // namespace
}  // namespace report_office_test
