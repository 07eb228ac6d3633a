// Books through the office: templates, sheet copies with their shapes and action areas within and
// across books, names and errors, saving in each format and reopening.
#include "office_fixture.h"

#include "spreadsheet/area_carrier.h"

#include <filesystem>

namespace spreadsheet_test {
namespace {

using spreadsheet::CellBlock;
using spreadsheet::CellValue;
using spreadsheet::ErrorCode;
using spreadsheet::Workbook;
using spreadsheet::Worksheet;

class Books : public OfficeTest {
protected:
    // A template of two sheets: "Data%n" with an action area over B2:D5 and a value, "Plain".
    std::string makeTemplate(const std::string& name) {
        Workbook book = newBook();
        Worksheet data = VALUE(book.worksheet(1));
        EXPECT_OK(data.setName("Data%n"));
        EXPECT_OK(VALUE(data.cells(1, 1)).setValue(CellValue::fromText("title")));
        auto area = VALUE(data.range(VALUE(data.cells(2, 2)), VALUE(data.cells(5, 4))));
        EXPECT_TRUE(
            spreadsheet::addActionArea(data, area, "RangeSelectInfo1", "Group=G1;Kind=3").ok());
        Worksheet plain = VALUE(book.addWorksheet());
        EXPECT_OK(plain.setName("Plain"));
        const std::string path = file(name);
        EXPECT_OK(book.saveAs(path));
        EXPECT_OK(book.close(false));
        return path;
    }
};

TEST_F(Books, AddFromTemplateGivesAnUnsavedCopyAndLeavesTheTemplate) {
    const std::string path = makeTemplate("report.xlt");
    Workbook book = VALUE(app().addWorkbook(path));
    EXPECT_EQ(VALUE(book.worksheetCount()), 2);
    // A sheet added without a place goes before the active one.
    EXPECT_EQ(VALUE(VALUE(book.worksheet(1)).name()), "Plain");
    EXPECT_EQ(VALUE(VALUE(book.worksheet(2)).name()), "Data%n");
    EXPECT_NE(VALUE(book.fullName()), path);  // a new book, not the template itself
    EXPECT_EQ(book.save().code, ErrorCode::InvalidArgument);
    // Opened for editing, the template is the file itself.
    Workbook edited = VALUE(app().openWorkbook(path, true));
    EXPECT_EQ(VALUE(edited.fullName()), path);
    EXPECT_EQ(VALUE(app().workbookCount()), 2);
    EXPECT_EQ(VALUE(VALUE(app().activeWorkbook()).fullName()), path);
}

TEST_F(Books, SheetsAreFoundByNameWithoutCaseAndMissingNamesFail) {
    Workbook book = newBook();
    Worksheet first = VALUE(book.worksheet(1));
    ASSERT_OK(first.setName("Daily"));
    EXPECT_EQ(VALUE(VALUE(book.worksheet("DAILY")).index()), 1);
    EXPECT_EQ(book.worksheet("Weekly").status().code, ErrorCode::NotFound);
    EXPECT_EQ(book.worksheet(2).status().code, ErrorCode::NotFound);
    Worksheet second = VALUE(book.addWorksheet());
    // Names the spreadsheet program refuses: taken (in any case), too long, reserved characters.
    for (const std::string& bad :
         std::vector<std::string>{"daily", std::string(32, 'x'), "a/b", "a:b", "[x]", ""}) {
        EXPECT_EQ(second.setName(bad).code, ErrorCode::InvalidArgument) << bad;
    }
    EXPECT_OK(second.setName(std::string(31, 'x')));
    EXPECT_EQ(VALUE(VALUE(first.previous()).name()), std::string(31, 'x'));
    EXPECT_EQ(second.previous().status().code, ErrorCode::NotFound);
}

TEST_F(Books, CopiesCarryShapesAndActionAreasWithinAndAcrossBooks) {
    const std::string path = makeTemplate("report.xls");
    Workbook templ = VALUE(app().openWorkbook(path));
    Workbook out = newBook();
    Worksheet report = VALUE(out.worksheet(1));
    ASSERT_OK(report.setName("Action Report"));
    Worksheet source = VALUE(templ.worksheet("Data%n"));

    // Across books, before the last sheet: the copy is the last sheet's previous and is active.
    Worksheet copy1 = VALUE(source.copyBefore(report));
    EXPECT_EQ(VALUE(copy1.name()), "Data%n");
    EXPECT_EQ(VALUE(VALUE(report.previous()).name()), "Data%n");
    EXPECT_EQ(VALUE(VALUE(app().activeSheet()).name()), "Data%n");
    // Within the book: the copy takes a "(2)" name.
    Worksheet copy2 = VALUE(copy1.copyBefore(report));
    EXPECT_EQ(VALUE(copy2.name()), "Data%n (2)");
    ASSERT_OK(copy2.setName("Data2"));

    for (Worksheet* sheet : {&copy1, &copy2}) {
        auto areas = VALUE(spreadsheet::actionAreas(*sheet));
        ASSERT_EQ(areas.size(), 1u);
        EXPECT_EQ(VALUE(areas[0].name()), "RangeSelectInfo1");
        EXPECT_EQ(VALUE(spreadsheet::actionAreaText(areas[0])), "Group=G1;Kind=3");
        EXPECT_EQ(VALUE(areas[0].progId()), spreadsheet::kActionAreaProgId);
        EXPECT_EQ(VALUE(areas[0].kind()), spreadsheet::ShapeKind::OleControlObject);
        EXPECT_EQ(VALUE(VALUE(areas[0].topLeftCell()).address()), "B2");
        EXPECT_EQ(VALUE(VALUE(areas[0].bottomRightCell()).address()), "D5");
        EXPECT_EQ(CELL(VALUE(VALUE(sheet->cells(1, 1)).value()), 0, 0),
                  CellValue::fromText("title"));
    }
    // Removing the carrier of the template copy leaves the other copies alone.
    auto templateAreas = VALUE(spreadsheet::actionAreas(source));
    ASSERT_EQ(templateAreas.size(), 1u);
    ASSERT_OK(templateAreas[0].remove());
    EXPECT_EQ(VALUE(source.shapeCount()), 0);
    EXPECT_EQ(VALUE(spreadsheet::actionAreas(copy2)).size(), 1u);
    // Deleting a sheet.
    ASSERT_OK(copy1.remove());
    EXPECT_EQ(VALUE(out.worksheetCount()), 2);
    EXPECT_NE(copy1.name().status().code, ErrorCode::None);
}

TEST_F(Books, CopiesBetweenTwoApplicationsAreRefused) {
    Workbook mine = newBook();
    spreadsheet::Application other = spreadsheet::Application::create();
    Workbook theirs = VALUE(other.addWorkbook());
    auto status = VALUE(mine.worksheet(1)).copyBefore(VALUE(theirs.worksheet(1))).status();
    EXPECT_EQ(status.code, ErrorCode::InvalidArgument);
    EXPECT_TRUE(other.running());
    ASSERT_OK(other.quit());
}

class SaveFormats : public Books, public ::testing::WithParamInterface<const char*> {};

TEST_P(SaveFormats, EverythingSurvivesSaveAndReopen) {
    Workbook book = newBook();
    Worksheet sheet = VALUE(book.worksheet(1));
    ASSERT_OK(sheet.setName("Values"));
    CellBlock block(2, 3);
    block.at(0, 0) = CellValue::fromNumber(1.25);
    block.at(0, 1) = CellValue::fromText("text");
    block.at(0, 2) = CellValue::fromNumber(-7);
    block.at(1, 0) = CellValue::fromText("0012");
    auto range = VALUE(VALUE(sheet.cells(1, 1)).resize(2, 3));
    ASSERT_OK(VALUE(sheet.cells(2, 1)).setNumberFormat("@"));
    ASSERT_OK(range.setValue(block));
    auto area = VALUE(sheet.range(VALUE(sheet.cells(4, 2)), VALUE(sheet.cells(8, 5))));
    ASSERT_TRUE(
        spreadsheet::addActionArea(sheet, area, "RangeSelectInfo7", "p=1;q=two words").ok());
    const std::string jpeg = file("pic.jpg");
    writeJpeg(jpeg);
    ASSERT_OK(VALUE(sheet.cells(10, 2)).select());
    auto picture = VALUE(sheet.insertPicture(jpeg));
    ASSERT_OK(picture.setLeft(100));
    ASSERT_OK(picture.setTop(200));
    ASSERT_OK(picture.setWidth(40));
    ASSERT_OK(picture.setHeight(20));
    ASSERT_OK(VALUE(book.addWorksheet()).setName("Second"));

    const std::string path = file(std::string("book") + GetParam());
    ASSERT_OK(book.saveAs(path));
    EXPECT_TRUE(VALUE(book.saved()));
    EXPECT_EQ(VALUE(book.fullName()), path);
    EXPECT_EQ(VALUE(book.name()), std::filesystem::path(path).filename().string());
    ASSERT_OK(book.close(false));

    Workbook again = VALUE(app().openWorkbook(path));
    EXPECT_FALSE(VALUE(again.readOnly()));
    ASSERT_EQ(VALUE(again.worksheetCount()), 2);
    Worksheet values = VALUE(again.worksheet("Values"));
    EXPECT_EQ(VALUE(VALUE(VALUE(values.cells(1, 1)).resize(2, 3)).value()).values, block.values);
    EXPECT_EQ(VALUE(VALUE(values.cells(2, 1)).numberFormat()), "@");
    auto areas = VALUE(spreadsheet::actionAreas(values));
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(VALUE(areas[0].name()), "RangeSelectInfo7");
    EXPECT_EQ(VALUE(spreadsheet::actionAreaText(areas[0])), "p=1;q=two words");
    EXPECT_EQ(VALUE(VALUE(areas[0].topLeftCell()).address()), "B4");
    EXPECT_EQ(VALUE(VALUE(areas[0].bottomRightCell()).address()), "E8");
    ASSERT_EQ(VALUE(values.pictureCount()), 1);
    auto pic = VALUE(values.picture(1));
    EXPECT_NEAR(VALUE(pic.left()), 100, 1.0);
    EXPECT_NEAR(VALUE(pic.top()), 200, 1.0);
    EXPECT_NEAR(VALUE(pic.width()), 40, 1.0);
    EXPECT_NEAR(VALUE(pic.height()), 20, 1.0);
    // Saving again keeps the format: the file still opens and says the same.
    ASSERT_OK(VALUE(values.cells(3, 1)).setValue(CellValue::fromText("later")));
    EXPECT_FALSE(VALUE(again.saved()));
    ASSERT_OK(again.save());
    ASSERT_OK(again.close(false));
    Workbook third = VALUE(app().openWorkbook(path));
    EXPECT_EQ(CELL(VALUE(VALUE(VALUE(third.worksheet("Values")).cells(3, 1)).value()), 0, 0),
              CellValue::fromText("later"));
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveFormats, ::testing::Values(".xls", ".xlsx", ".ods"),
                         [](const auto& suite) { return std::string(suite.param + 1); });

// Hidden sheets, the first and the displayed one included, stay hidden in the book and in its
// file (saved as and saved in place), and the last visible sheet cannot be hidden.
class HiddenSheets : public Books, public ::testing::WithParamInterface<const char*> {};

TEST_P(HiddenSheets, HiddenLeadingSheetsStayHiddenInTheFile) {
    Workbook book = newBook();
    Worksheet first = VALUE(book.worksheet(1));
    ASSERT_OK(first.setName("Hidden1"));
    ASSERT_OK(VALUE(book.addWorksheetAfter(first)).setName("Hidden2"));
    Worksheet form = VALUE(book.addWorksheetAfter(VALUE(book.worksheet(2))));
    ASSERT_OK(form.setName("Form"));
    ASSERT_OK(first.activate());
    ASSERT_OK(first.setVisible(false));
    ASSERT_OK(VALUE(book.worksheet(2)).setVisible(false));
    EXPECT_FALSE(VALUE(first.visible()));
    EXPECT_FALSE(VALUE(VALUE(book.worksheet(2)).visible()));
    EXPECT_TRUE(VALUE(form.visible()));
    // The only visible sheet left stays: an error the caller sees, the sheet still shown.
    EXPECT_EQ(form.setVisible(false).code, ErrorCode::InvalidArgument);
    EXPECT_TRUE(VALUE(form.visible()));
    const std::string path = file(std::string("hidden") + GetParam());
    ASSERT_OK(book.saveAs(path));
    ASSERT_OK(book.close(false));

    for (bool fromTemplate : {false, true}) {
        Workbook again =
            fromTemplate ? VALUE(app().addWorkbook(path)) : VALUE(app().openWorkbook(path));
        ASSERT_EQ(VALUE(again.worksheetCount()), 3) << fromTemplate;
        EXPECT_FALSE(VALUE(VALUE(again.worksheet("Hidden1")).visible())) << fromTemplate;
        EXPECT_FALSE(VALUE(VALUE(again.worksheet("Hidden2")).visible())) << fromTemplate;
        EXPECT_TRUE(VALUE(VALUE(again.worksheet("Form")).visible())) << fromTemplate;
        ASSERT_OK(again.close(false));
    }
    // A book from the file trimmed to its visible sheet saves (the hidden ones deleted).
    {
        Workbook trimmed = VALUE(app().addWorkbook(path));
        ASSERT_OK(VALUE(trimmed.worksheet(1)).remove());
        ASSERT_OK(VALUE(trimmed.worksheet(1)).remove());
        const std::string out = file(std::string("trimmed") + GetParam());
        ASSERT_OK(trimmed.saveAs(out));
        ASSERT_OK(trimmed.close(false));
        Workbook again = VALUE(app().openWorkbook(out, true));
        ASSERT_EQ(VALUE(again.worksheetCount()), 1);
        EXPECT_EQ(VALUE(VALUE(again.worksheet(1)).name()), "Form");
        EXPECT_TRUE(VALUE(VALUE(again.worksheet(1)).visible()));
        ASSERT_OK(again.close(false));
    }
    // Saved in place after the displayed sheet was hidden: the sheet shown now is the one that
    // took over, and the hidden one stays hidden in the file.
    {
        Workbook again = VALUE(app().openWorkbook(path, true));  // a template as the file itself
        ASSERT_OK(VALUE(again.worksheet("Hidden1")).setVisible(true));
        ASSERT_OK(VALUE(again.worksheet("Form")).setVisible(false));
        EXPECT_EQ(VALUE(VALUE(again.activeSheet()).name()), "Hidden1");
        ASSERT_OK(again.save());
        ASSERT_OK(again.close(false));
    }
    Workbook last = VALUE(app().openWorkbook(path, true));
    EXPECT_TRUE(VALUE(VALUE(last.worksheet("Hidden1")).visible()));
    EXPECT_FALSE(VALUE(VALUE(last.worksheet("Hidden2")).visible()));
    EXPECT_FALSE(VALUE(VALUE(last.worksheet("Form")).visible()));
    ASSERT_OK(last.close(false));
}

INSTANTIATE_TEST_SUITE_P(Formats, HiddenSheets, ::testing::Values(".xls", ".xlt", ".ods"),
                         [](const auto& suite) { return std::string(suite.param + 1); });

TEST_F(Books, ABookHeldByAnotherOfficeOpensReadOnly) {
    Workbook book = newBook();
    const std::string path = file("shared.xls");
    ASSERT_OK(book.saveAs(path));
    ASSERT_OK(book.close(false));
    spreadsheet::Application holder = spreadsheet::Application::create();
    Workbook held = VALUE(holder.openWorkbook(path));
    EXPECT_FALSE(VALUE(held.readOnly()));
    Workbook mine = VALUE(app().openWorkbook(path));
    EXPECT_TRUE(VALUE(mine.readOnly()));
    EXPECT_NE(mine.save().code, ErrorCode::None);
    ASSERT_OK(holder.quit());
}

}  // namespace
}  // namespace spreadsheet_test
