// Sheet copies between books through the office's locked import: where copies land in new and
// reopened books, names, a failed copy, and cell notes that keep one caption each.
#include "office_fixture.h"

#include "spreadsheet/area_carrier.h"

namespace spreadsheet_test {
namespace {

using spreadsheet::CellValue;
using spreadsheet::ErrorCode;
using spreadsheet::Workbook;
using spreadsheet::Worksheet;

// Basic helpers put into a book: notes and a callout on a sheet, and a summary of a sheet's
// notes as "<notes> <drawing objects> <first note's text>".
constexpr const char* kNotesModule = R"(
Sub AddNotesAndCallout
    Dim s As Object, a As New com.sun.star.table.CellAddress, callout As Object
    Dim p As New com.sun.star.awt.Point, z As New com.sun.star.awt.Size
    s = ThisComponent.Sheets.getByIndex(0)
    a.Sheet = 0 : a.Column = 1 : a.Row = 1
    s.Annotations.insertNew(a, "first note")
    a.Column = 3 : a.Row = 4
    s.Annotations.insertNew(a, "second note")
    callout = ThisComponent.createInstance("com.sun.star.drawing.CaptionShape")
    p.X = 6000 : p.Y = 3000 : z.Width = 3000 : z.Height = 1000
    s.DrawPage.add(callout)
    callout.setPosition(p) : callout.setSize(z)
    callout.setString("callout")
End Sub

Function NoteSummary(sheetName As String) As String
    Dim s As Object
    s = ThisComponent.Sheets.getByName(sheetName)
    NoteSummary = s.Annotations.Count & " " & s.DrawPage.Count & " " & s.Annotations.getByIndex(0).String
End Function
)";

class SheetCopy : public OfficeTest {
protected:
    // A template whose first sheet "Data" holds values, an action area and a picture.
    std::string makeTemplate(const std::string& name) {
        Workbook book = newBook();
        Worksheet data = VALUE(book.worksheet(1));
        EXPECT_OK(data.setName("Data"));
        EXPECT_OK(VALUE(data.cells(1, 1)).setValue(CellValue::fromText("title")));
        EXPECT_OK(VALUE(data.cells(3, 2)).setValue(CellValue::fromNumber(12.5)));
        auto area = VALUE(data.range("B2:D5"));
        EXPECT_OK(spreadsheet::addActionArea(data, area, "RangeSelectInfo1", "Group=G1").status());
        const std::string jpeg = file("pic.jpg");
        writeJpeg(jpeg);
        EXPECT_OK(VALUE(data.cells(8, 2)).select());
        EXPECT_OK(data.insertPicture(jpeg).status());
        const std::string path = file(name);
        EXPECT_OK(book.saveAs(path));
        EXPECT_OK(book.close(false));
        return path;
    }

    // A book of three sheets "S1", "S2", "S3".
    Workbook threeSheets() {
        Workbook book = newBook();
        Worksheet last = VALUE(book.worksheet(1));
        EXPECT_OK(last.setName("S1"));
        for (const char* name : {"S2", "S3"}) {
            last = VALUE(book.addWorksheetAfter(last));
            EXPECT_OK(last.setName(name));
        }
        return book;
    }

    static void expectCopyOfData(const Worksheet& copy) {
        EXPECT_EQ(CELL(VALUE(VALUE(copy.cells(1, 1)).value()), 0, 0), CellValue::fromText("title"));
        EXPECT_EQ(CELL(VALUE(VALUE(copy.cells(3, 2)).value()), 0, 0), CellValue::fromNumber(12.5));
        EXPECT_EQ(VALUE(copy.shapeCount()), 2);
        EXPECT_EQ(VALUE(copy.pictureCount()), 1);
        auto areas = VALUE(spreadsheet::actionAreas(copy));
        ASSERT_EQ(areas.size(), 1u);
        EXPECT_EQ(VALUE(spreadsheet::actionAreaText(areas[0])), "Group=G1");
    }
};

struct Placement {
    const char* label;
    bool after;    // copyAfter, else copyBefore
    int anchor;    // 1-based sheet of the target
    int expected;  // 1-based place of the copy
};

TEST_F(SheetCopy, CopiesLandWhereAskedInNewAndReopenedBooks) {
    Workbook templ = VALUE(app().openWorkbook(makeTemplate("template.xls")));
    Worksheet data = VALUE(templ.worksheet("Data"));
    const Placement placements[] = {
        {"before the first", false, 1, 1},
        {"before the last", false, 3, 3},
        {"after the first", true, 1, 2},
        {"after the last", true, 3, 4},
    };
    for (bool reopened : {false, true}) {
        for (const Placement& p : placements) {
            SCOPED_TRACE(std::string(p.label) + (reopened ? ", reopened book" : ", new book"));
            Workbook target = threeSheets();
            if (reopened) {
                const std::string path = file("target.ods");
                ASSERT_OK(target.saveAs(path));
                ASSERT_OK(target.close(false));
                target = VALUE(app().openWorkbook(path));
            }
            Worksheet anchor = VALUE(target.worksheet(p.anchor));
            Worksheet copy = VALUE(p.after ? data.copyAfter(anchor) : data.copyBefore(anchor));
            EXPECT_EQ(VALUE(copy.index()), p.expected);
            EXPECT_EQ(VALUE(target.worksheetCount()), 4);
            EXPECT_EQ(VALUE(VALUE(target.worksheet(p.expected)).name()), "Data");
            EXPECT_EQ(VALUE(VALUE(app().activeSheet()).name()), "Data");
            expectCopyOfData(copy);
            // A second copy into the same book takes the next free name.
            Worksheet again = VALUE(data.copyAfter(copy));
            EXPECT_EQ(VALUE(again.name()), "Data (2)");
            EXPECT_EQ(VALUE(again.index()), p.expected + 1);
            expectCopyOfData(again);
            ASSERT_OK(target.close(false));
        }
    }
    // The template itself is untouched.
    EXPECT_EQ(VALUE(templ.worksheetCount()), 1);
    EXPECT_EQ(VALUE(data.shapeCount()), 2);
}

TEST_F(SheetCopy, AnImportThatFailsIsAnErrorAndAddsNoSheet) {
    Workbook source = newBook();
    ASSERT_OK(VALUE(source.worksheet(1)).setName("Present"));
    Workbook target = newBook();
    // The office refuses a name the source does not have; that must not read as a copy.
    auto missing = target.importSheetForTest(source, "Absent", 1, true);
    EXPECT_EQ(missing.status().code, ErrorCode::Failed);
    EXPECT_NE(missing.status().message.find("Absent"), std::string::npos)
        << missing.status().message;
    EXPECT_EQ(VALUE(target.worksheetCount()), 1);
    EXPECT_TRUE(app().running());
    // The same call with a name that exists works, at the place asked.
    EXPECT_EQ(VALUE(target.importSheetForTest(source, "Present", 2, true)), 2);
    EXPECT_EQ(VALUE(VALUE(target.worksheet(2)).name()), "Present");
    EXPECT_EQ(VALUE(target.importSheetForTest(source, "Present", 1, true)), 1);
    EXPECT_EQ(VALUE(target.worksheetCount()), 3);
}

TEST_F(SheetCopy, AHandleOfASheetDeletedThroughAnotherHandleIsGone) {
    Workbook source = newBook();
    Worksheet first = VALUE(source.worksheet(1));
    ASSERT_OK(first.setName("First"));
    ASSERT_OK(VALUE(source.addWorksheetAfter(first)).setName("Gone"));
    Worksheet stale = VALUE(source.worksheet("Gone"));
    ASSERT_OK(VALUE(source.worksheet("gone")).remove());
    // The office's object of the deleted sheet would answer for "First": the handle must not.
    EXPECT_EQ(stale.name().status().code, ErrorCode::ObjectGone);
    Workbook target = newBook();
    EXPECT_EQ(stale.copyBefore(VALUE(target.worksheet(1))).status().code, ErrorCode::ObjectGone);
    EXPECT_EQ(VALUE(target.worksheetCount()), 1);
    EXPECT_EQ(VALUE(first.name()), "First");
    EXPECT_EQ(VALUE(source.worksheetCount()), 1);
}

class CopiedNotes : public SheetCopy, public ::testing::WithParamInterface<const char*> {};

TEST_P(CopiedNotes, KeepOneCaptionPerNoteAndTheSheetsOwnCallouts) {
    Workbook book = newBook();
    ASSERT_OK(VALUE(book.worksheet(1)).setName("Noted"));
    ASSERT_OK(book.addBasicModuleForTest("Notes", kNotesModule));
    ASSERT_OK(app().run("AddNotesAndCallout").status());
    const std::string templatePath = file(std::string("notes") + GetParam());
    ASSERT_OK(book.saveAs(templatePath));
    ASSERT_OK(book.close(false));

    Workbook templ = VALUE(app().openWorkbook(templatePath));
    Worksheet noted = VALUE(templ.worksheet("Noted"));
    const int32_t templateShapes = VALUE(noted.shapeCount());
    Workbook out = newBook();
    Worksheet across = VALUE(noted.copyBefore(VALUE(out.worksheet(1))));
    Worksheet within = VALUE(across.copyAfter(across));
    ASSERT_OK(out.addBasicModuleForTest("Notes", kNotesModule));
    ASSERT_OK(out.activate());
    for (const char* name : {"Noted", "Noted (2)"}) {
        EXPECT_EQ(VALUE(app().run("NoteSummary", {CellValue::fromText(name)})),
                  CellValue::fromText("2 3 first note"))
            << name;
    }
    EXPECT_EQ(VALUE(across.shapeCount()), 3);
    EXPECT_EQ(VALUE(within.shapeCount()), 3);

    // Saved and opened again, the copies hold what the template holds when opened: the notes
    // (their captions made only when shown) and the callout, nothing left over.
    const std::string outPath = file(std::string("out") + GetParam());
    ASSERT_OK(out.saveAs(outPath));
    ASSERT_OK(out.close(false));
    Workbook again = VALUE(app().openWorkbook(outPath));
    ASSERT_OK(again.addBasicModuleForTest("Notes", kNotesModule));
    for (const char* name : {"Noted", "Noted (2)"}) {
        EXPECT_EQ(VALUE(VALUE(again.worksheet(name)).shapeCount()), templateShapes) << name;
        EXPECT_EQ(VALUE(app().run("NoteSummary", {CellValue::fromText(name)})),
                  CellValue::fromText("2 " + std::to_string(templateShapes) + " first note"))
            << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, CopiedNotes, ::testing::Values(".xls", ".xlsx", ".ods", ".ots"),
                         [](const auto& suite) { return std::string(suite.param + 1); });

}  // namespace
}  // namespace spreadsheet_test
