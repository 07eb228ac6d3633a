// Areas of value kinds (device values, node clock and name, the command's parameter) writing into
// copies of their template sheets in a real output book: records below and beside each other, a
// full area continuing in a new copy, stamps, the cut message, gaps written cell by cell, cell
// clear only on a fresh start, hexadecimal texts, an unsupported kind, the writer's node, a
// renamed output sheet, and texts that look like formulas.
#include "area_fixture.h"

namespace report_office_test {
namespace {

using Props = std::map<std::string, std::string>;

Props device(const std::string& group, int count, int kind = 2) {
    return {{"GroupName", group}, {"WriteDataType", "0"}, {"DeviceName", "D100"},
            {"DeviceNumber", std::to_string(count)}, {"DeviceType", std::to_string(kind)},
            {"NodeName", "PRESS1"}};
}

Props with(Props base, const Props& more) {
    for (const auto& [k, v] : more) base[k] = v;
    return base;
}

TEST_F(AreaOfficeTest, ValueAreasPlaceTheirRecords) {
    open({"Grid", "Stamps", "Stamps3", "Down", "Five", "Hex"},
         {
             {"Grid", "B2:D3", with(device("Grid", 3), {{"GroupInOrder", "1"}})},
             {"Stamps", "B2:E2",
              with(device("Stamps", 2),
                   {{"HeaderTimeStamp", "1"}, {"EndTimeStamp", "1"}, {"GroupInOrder", "2"}})},
             {"Stamps3", "B2:D2",
              with(device("Stamps3", 2),
                   {{"HeaderTimeStamp", "1"}, {"EndTimeStamp", "1"}, {"GroupInOrder", "3"}})},
             {"Down", "B2:B8",
              with(device("Down", 3),
                   {{"WritePattern", "1"}, {"RawSpace", "1"}, {"GroupInOrder", "4"}})},
             {"Five", "B2:D2", with(device("Five", 5), {{"GroupInOrder", "5"}})},
             {"Hex", "B2:C2", with(device("Hex", 2, 8), {{"GroupInOrder", "6"}})},
         },
         [](spreadsheet::Workbook& book) {
             // A template text in the gap between two values of the "Down" area.
             book.worksheet("Down").value().cells(3, 2).value().setValue(
                 spreadsheet::CellValue::fromText("gap text"));
         });
    ASSERT_EQ(m_selectors->Count(), 6);

    // 3 x 2 area, three values a run: row 1, row 2, then a new copy.
    m_easy.values = words({1, 2, 3});
    EXPECT_EQ(run("Grid"), 0);
    m_easy.values = words({4, 5, 6});
    EXPECT_EQ(run("Grid"), 0);
    m_easy.values = words({7, 8, 9});
    EXPECT_EQ(run("Grid"), 0);
    const DispatchPtr grid1 = sheet("Grid_1"), grid2 = sheet("Grid_2");
    for (int32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(text(grid1, 2, 2 + c), std::to_string(1 + c));
        EXPECT_EQ(text(grid1, 3, 2 + c), std::to_string(4 + c));
        EXPECT_EQ(text(grid2, 2, 2 + c), std::to_string(7 + c));
        EXPECT_EQ(text(grid2, 3, 2 + c), "");
    }
    EXPECT_EQ(text(grid1, 2, 5), "") << "nothing beyond the area";
    // The area row: number, template, updates, sheet, key, group, records, time.
    std::vector<std::string> row = areaRow(area("Grid").ARSNo());
    EXPECT_EQ(std::vector<std::string>(row.begin(), row.begin() + 7),
              (std::vector<std::string>{"1", "Grid", "3", "Grid_2", "1", "Grid", "1"}));
    EXPECT_NE(row[7], "");
    EXPECT_EQ(cutLines(), 0u);

    // Stamps around two values in four cells; in three cells the end stamp is cut (828).
    m_easy.values = words({11, 12});
    EXPECT_EQ(run("Stamps"), 0);
    const DispatchPtr stamps = sheet("Stamps_1");
    EXPECT_EQ(value(stamps, 2, 2).asDouble(), commandTime());
    EXPECT_EQ(text(stamps, 2, 3), "11");
    EXPECT_EQ(text(stamps, 2, 4), "12");
    EXPECT_EQ(value(stamps, 2, 5).asDouble(), commandTime());
    EXPECT_EQ(cutLines(), 0u);
    EXPECT_EQ(run("Stamps3"), 0) << "a cut is not an error";
    const DispatchPtr stamps3 = sheet("Stamps3_1");
    EXPECT_EQ(value(stamps3, 2, 2).asDouble(), commandTime());
    EXPECT_EQ(text(stamps3, 2, 4), "12");
    EXPECT_EQ(text(stamps3, 2, 5), "");
    EXPECT_EQ(cutLines(), 1u);
    EXPECT_EQ(logLevelsWith(report::ReportText(report::kAreaCutMessage)), std::vector<int>{32})
        << "logged as a warning";

    // Pattern 1 with row space 1: rows top, top + 2, top + 4; the gap keeps the template's text.
    m_easy.values = words({21, 22, 23});
    EXPECT_EQ(run("Down"), 0);
    const DispatchPtr down = sheet("Down_1");
    EXPECT_EQ(text(down, 2, 2), "21");
    EXPECT_EQ(text(down, 3, 2), "gap text");
    EXPECT_EQ(text(down, 4, 2), "22");
    EXPECT_EQ(text(down, 6, 2), "23");
    EXPECT_EQ(text(down, 5, 2), "");

    // Five values into three cells: three written, the rest cut.
    m_easy.values = words({31, 32, 33, 34, 35});
    EXPECT_EQ(run("Five"), 0);
    const DispatchPtr five = sheet("Five_1");
    EXPECT_EQ(text(five, 2, 4), "33");
    EXPECT_EQ(text(five, 2, 5), "");
    EXPECT_EQ(cutLines(), 2u);

    // Kind 8: upper-case hexadecimal texts in cells formatted as text.
    m_easy.values = words({0x1A2B, -2});
    EXPECT_EQ(run("Hex"), 0);
    const DispatchPtr hex = sheet("Hex_1");
    EXPECT_EQ(value(hex, 2, 2).type(), automation::VarType::Text);
    EXPECT_EQ(text(hex, 2, 2), "1A2B");
    EXPECT_EQ(text(hex, 2, 3), "FFFFFFFE");
    EXPECT_EQ(xl::get(xl::getObject(hex, "Range", {Variant("B2")}), "NumberFormat").asText(), "@");
    EXPECT_EQ(m_easy.calls.back(), "Read 7 PRESS1 D100 2 8");
}

TEST_F(AreaOfficeTest, FreshStartsNodesUnsupportedKindsAndFormulaTexts) {
    const Props clear = {{"GroupName", "Clear"}, {"WriteDataType", "3"}, {"WriteMethod", "0"},
                         {"CellClear", "1"}, {"GroupInOrder", "1"}};
    open({"Clear", "Bad", "Nodes", "Param"},
         {
             {"Clear", "B2:C3", clear},
             {"Bad", "B2:C3", {{"GroupName", "Bad"}, {"WriteDataType", "13"}, {"GroupInOrder", "2"}}},
             {"Nodes", "B2:B2", {{"GroupName", "Writer"}, {"WriteDataType", "3"}, {"GroupInOrder", "3"}}},
             {"Nodes", "D2:D2",
              {{"GroupName", "Own"}, {"WriteDataType", "3"}, {"NodeName", "PRESS9"},
               {"GroupInOrder", "4"}}},
             {"Param", "B2:C2", {{"GroupName", "Param"}, {"WriteDataType", "12"}, {"GroupInOrder", "5"}}},
         },
         [](spreadsheet::Workbook& book) {
             book.worksheet("Clear").value().cells(3, 3).value().setValue(
                 spreadsheet::CellValue::fromText("template text"));
         });

    // Write method 0 with cell clear: cleared when the area starts afresh, not on every run.
    EXPECT_EQ(run("Clear"), 0);
    const DispatchPtr clear1 = sheet("Clear_1");
    EXPECT_EQ(text(clear1, 2, 2), "WRITER");
    EXPECT_EQ(text(clear1, 3, 3), "") << "a fresh start clears the area";
    xl::put(xl::getObject(clear1, "Range", {Variant("C3")}), "Value", Variant("by hand"));
    m_book->node = "OTHER";
    EXPECT_EQ(run("Clear"), 0);
    EXPECT_EQ(text(clear1, 2, 2), "OTHER") << "every run writes record 0";
    EXPECT_EQ(text(clear1, 3, 2), "");
    EXPECT_EQ(text(clear1, 3, 3), "by hand") << "not cleared on a run that continues";
    EXPECT_EQ(areaRow(area("Clear").ARSNo())[6], "1");

    // The user renames the output sheet: the next run makes a new copy and starts there.
    xl::put(clear1, "Name", Variant("Mine"));
    EXPECT_EQ(run("Clear"), 0);
    const DispatchPtr clear2 = sheet("Clear_2");
    EXPECT_EQ(text(clear2, 2, 2), "OTHER");
    EXPECT_EQ(text(sheet("Mine"), 3, 3), "by hand") << "the renamed sheet is left alone";
    EXPECT_EQ(areaRow(area("Clear").ARSNo())[3], "Clear_2");
    EXPECT_EQ(areaRow(area("Clear").ARSNo())[2], "3");

    // Write data type 13: 9849, nothing written, the area row still written.
    EXPECT_EQ(run("Bad"), report::kDataTypeNotSupported);
    const DispatchPtr bad = sheet("Bad_1");
    EXPECT_EQ(text(bad, 2, 2), "");
    const std::vector<std::string> badRow = areaRow(area("Bad").ARSNo());
    EXPECT_EQ(badRow[1], "Bad");
    EXPECT_EQ(badRow[3], "Bad_1");
    EXPECT_EQ(badRow[6], "0");

    // An empty node name is the node that wrote the command; a set one is the area's own.
    m_book->node = "KX7";
    EXPECT_EQ(run("Writer"), 0);
    EXPECT_EQ(run("Own"), 0);
    EXPECT_EQ(text(sheet("Nodes_1"), 2, 2), "KX7");
    EXPECT_EQ(text(sheet("Nodes_1"), 2, 4), "PRESS9");

    // The command's parameter lands as a text, even when it reads as a formula.
    EXPECT_EQ(run("Param", "=1+1"), 0);
    const Variant param = value(sheet("Param_1"), 2, 2);
    EXPECT_EQ(param.type(), automation::VarType::Text);
    EXPECT_EQ(param.asText(), "=1+1");
}

}  // namespace
}  // namespace report_office_test
