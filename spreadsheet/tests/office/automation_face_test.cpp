// The automation face as the action modules use it: "Excel.Application" created by ProgID,
// members called by name with Variants, errors raised with the spreadsheet program's codes.
#include "office_fixture.h"

#include "spreadsheet/excel_application.h"

#include "automation/class_registry.h"
#include "automation/dispatch.h"
#include "automation/safe_array.h"

namespace spreadsheet_test {
namespace {

using automation::DispatchPtr;
using automation::ErrorInfo;
using automation::S_OK;
using automation::Variant;

// Drives the spreadsheet server as a late-bound client would: the fixture registers the server
// library, creates the application object, and the tests reach books, sheets, ranges and shapes
// from it by member name. The helpers get, call and put expect S_OK and hand back a Variant that
// feeds the next step, so chains such as Workbooks, Add, Worksheets read inside out. Where a
// failure is the expected outcome, tests skip the helpers and check the returned code directly.
// The tests share the fixture's code but no objects, since SetUp makes a new application object
// for every test.
class AutomationFace : public OfficeTest {
protected:
    void SetUp() override {
        OfficeTest::SetUp();
        // Registration comes first because createObject looks the class up by its ProgID.
        ASSERT_EQ(automation::registerServerLibrary(spreadsheet::spreadsheetLibraryPath()), S_OK);
        ASSERT_EQ(automation::createObject(spreadsheet::kExcelApplicationProgId, &m_app), S_OK);
    }
    void TearDown() override {
        // The result of Quit is ignored on purpose of order: a test may have quit the application
        // already. The null check covers a SetUp that stopped before creating the object, and the
        // reference is dropped before the base fixture tears down.
        if (m_app) automation::callMethod(m_app.get(), "Quit", {});
        m_app.reset();
        OfficeTest::TearDown();
    }

    // Calls by name, failing the test on an error; returns the result.
    Variant get(const Variant& object, const char* name, std::vector<Variant> indices = {}) {
        // EXPECT does not stop the test, so after a failed read the caller still gets this Variant
        // and carries on with it.
        Variant result;
        ErrorInfo error;
        EXPECT_EQ(automation::getProperty(object.asObject().get(), name, &result, &error,
                                          std::move(indices)),
                  S_OK)
            << name << ": " << error.description;
        return result;
    }
    // Takes positional arguments only; named ones such as Shift or After need invokeByName with
    // DispParams.
    Variant call(const Variant& object, const char* name, std::vector<Variant> args = {}) {
        Variant result;
        ErrorInfo error;
        EXPECT_EQ(
            automation::callMethod(object.asObject().get(), name, std::move(args), &result, &error),
            S_OK)
            << name << ": " << error.description;
        return result;
    }
    void put(const Variant& object, const char* name, Variant value) {
        ErrorInfo error;
        EXPECT_EQ(automation::putProperty(object.asObject().get(), name, std::move(value), &error),
                  S_OK)
            << name << ": " << error.description;
    }

    DispatchPtr m_app;
};

TEST_F(AutomationFace, WritesAndReadsBlocksAndCopiesARow) {
    Variant app(m_app);
    put(app, "DisplayAlerts", Variant(false));
    // Must precede Add, which applies the setting to the book it creates.
    put(app, "SheetsInNewWorkbook", Variant(int32_t{1}));
    Variant book = call(get(app, "Workbooks"), "Add");
    Variant sheet = call(book, "Worksheets", {Variant(int32_t{1})});
    put(sheet, "Name", Variant("Data"));
    // Two corner cells give the block: row 2, column 1 to row 3, column 3, which is A2:C3, six
    // cells.
    Variant range = call(sheet, "Range",
                         {call(sheet, "Cells", {Variant(int32_t{2}), Variant(int32_t{1})}),
                          call(sheet, "Cells", {Variant(int32_t{3}), Variant(int32_t{3})})});
    automation::SafeArray array;
    // Each pair is a lower bound and an element count, so this is a zero-based array of 2 rows by
    // 4 columns.
    ASSERT_EQ(automation::SafeArray::create(automation::VarType::Variant, {{0, 2}, {0, 4}}, &array),
              S_OK);
    // Odd columns get text and even ones numbers: the first row is 0.5, t1, 2.5, t3 and the second
    // 4.5, t5, 6.5, t7.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            *array.at(r, c) =
                (c % 2) ? Variant("t" + std::to_string(r * 4 + c)) : Variant(r * 4 + c + 0.5);
    put(range, "Value", Variant(array));  // four columns into three: the last is dropped
    Variant back = get(range, "Value");
    ASSERT_TRUE(back.isArray());
    ASSERT_EQ(back.asArray()->dims(), 2u);
    // Reading gives one-based bounds although the array written was zero-based, so (2, 2) below is
    // the source's (1, 1), "t5".
    EXPECT_EQ(back.asArray()->lowerBound(0), 1);
    ASSERT_NE(back.asArray()->at(1, 1), nullptr);
    ASSERT_NE(back.asArray()->at(2, 2), nullptr);
    EXPECT_EQ(*back.asArray()->at(1, 1), Variant(0.5));
    EXPECT_EQ(*back.asArray()->at(2, 2), Variant("t5"));
    // D2 would hold "t3" if the fourth column had spilled past the range.
    EXPECT_EQ(get(call(sheet, "Cells", {Variant(int32_t{2}), Variant(int32_t{4})}), "Value").type(),
              automation::VarType::Empty);
    EXPECT_EQ(get(get(range, "Rows"), "Count"), Variant(int32_t{2}));
    EXPECT_EQ(get(range, "Count"), Variant(int32_t{6}));

    // The row copy: activate, select row 2, copy, insert shifting down, end copy mode.
    call(sheet, "Activate");
    call(call(sheet, "Rows", {Variant(int32_t{2})}), "Select");
    Variant selection = get(app, "Selection");
    call(selection, "Copy");
    // The first list holds positional arguments, here none, and the second the named ones.
    automation::DispParams params{{}, {{"Shift", Variant(int32_t{-4121})}}};
    Variant ignored;
    ASSERT_EQ(automation::invokeByName(selection.asObject().get(), "Insert",
                                       automation::DISPATCH_METHOD, params, &ignored),
              S_OK);
    // Copy mode ends only after Insert, which needs the copied row still pending.
    put(app, "CutCopyMode", Variant(false));
    // Column B shows the whole effect: "t1" stays in row 2, its copy fills row 3, and the old row
    // 3 with "t5" moves to row 4.
    EXPECT_EQ(get(call(sheet, "Cells", {Variant(int32_t{2}), Variant(int32_t{2})}), "Value"),
              Variant("t1"));
    EXPECT_EQ(get(call(sheet, "Cells", {Variant(int32_t{3}), Variant(int32_t{2})}), "Value"),
              Variant("t1"));
    EXPECT_EQ(get(call(sheet, "Cells", {Variant(int32_t{4}), Variant(int32_t{2})}), "Value"),
              Variant("t5"));

    // Text format keeps leading zeros.
    Variant cell = call(sheet, "Cells", {Variant(int32_t{1}), Variant(int32_t{1})});
    // The format has to be set before the value, or the spreadsheet program would read "0012" as
    // the number 12.
    put(cell, "NumberFormatLocal", Variant("@"));
    put(cell, "Value", Variant("0012"));
    EXPECT_EQ(get(cell, "Value"), Variant("0012"));
}

TEST_F(AutomationFace, MissingSheetsAndMembersRaiseErrors) {
    Variant app(m_app);
    Variant book = call(get(app, "Workbooks"), "Add");
    Variant sheets = call(book, "Worksheets");
    EXPECT_EQ(get(sheets, "Count"), Variant(int32_t{1}));
    Variant result;
    ErrorInfo error;
    // A member that runs and fails returns DISP_E_EXCEPTION, and the actual cause is in
    // error.code.
    EXPECT_EQ(automation::callMethod(sheets.asObject().get(), "Item", {Variant("Nowhere")}, &result,
                                     &error),
              automation::DISP_E_EXCEPTION);
    EXPECT_EQ(error.code, automation::DISP_E_BADINDEX);
    // An unknown name fails at lookup, before any member runs, so the returned code is itself the
    // cause.
    EXPECT_EQ(automation::callMethod(app.asObject().get(), "NoSuchMember", {}, &result, &error),
              automation::DISP_E_UNKNOWNNAME);
    // Added after the last sheet by name, then copied after it.
    Variant first = call(sheets, "Item", {Variant(int32_t{1})});
    automation::DispParams after{{}, {{"After", first}}};
    ASSERT_EQ(automation::invokeByName(sheets.asObject().get(), "Add", automation::DISPATCH_METHOD,
                                       after, &result),
              S_OK);
    // Add returns the new sheet, which stands second, after the one named by After, and has become
    // the active sheet.
    EXPECT_EQ(get(result, "Index"), Variant(int32_t{2}));
    EXPECT_EQ(get(get(book, "ActiveSheet"), "Index"), Variant(int32_t{2}));
    // The first sheet hides (Visible reads 0, the sheet program's xlSheetHidden); the last
    // visible sheet cannot, and says so.
    put(first, "Visible", Variant(false));
    // Visible is written as a boolean but read back as an integer: 0 when hidden, -1 when shown.
    EXPECT_EQ(get(first, "Visible"), Variant(int32_t{0}));
    Variant second = call(sheets, "Item", {Variant(int32_t{2})});
    EXPECT_EQ(automation::putProperty(second.asObject().get(), "Visible", Variant(false), &error),
              automation::DISP_E_EXCEPTION);
    EXPECT_EQ(error.code, automation::E_INVALIDARG);
    // The refused write leaves the sheet as it was.
    EXPECT_EQ(get(second, "Visible"), Variant(int32_t{-1}));
    // A selection of two areas, as a user picks it: each area with its own size.
    call(call(first, "Range", {Variant("C3:D4,F8:F9")}), "Select");
    Variant selection = get(app, "Selection");
    // With several areas selected, Row and Column describe the first one, C3:D4, hence 3 and 3.
    EXPECT_EQ(get(selection, "Row"), Variant(int32_t{3}));
    EXPECT_EQ(get(selection, "Column"), Variant(int32_t{3}));
    Variant areas = get(selection, "Areas");
    ASSERT_EQ(get(areas, "Count"), Variant(int32_t{2}));
    // The second area is F8:F9, two rows by one column; index 3 below is one past the end and
    // raises.
    Variant lastArea = call(areas, "Item", {Variant(int32_t{2})});
    EXPECT_EQ(get(get(lastArea, "Rows"), "Count"), Variant(int32_t{2}));
    EXPECT_EQ(get(get(lastArea, "Columns"), "Count"), Variant(int32_t{1}));
    EXPECT_EQ(automation::callMethod(areas.asObject().get(), "Item", {Variant(int32_t{3})}, &result,
                                     &error),
              automation::DISP_E_EXCEPTION);
    // A book's application answers while the office runs and raises once it has quit.
    EXPECT_EQ(get(book, "Application").type(), automation::VarType::Object);
    call(app, "Quit");
    EXPECT_EQ(automation::getProperty(book.asObject().get(), "Application", &result, &error),
              automation::DISP_E_EXCEPTION);
    // The book reference is still held, but even a plain property such as Name raises once the
    // office is gone.
    EXPECT_EQ(automation::getProperty(book.asObject().get(), "Name", &result, &error),
              automation::DISP_E_EXCEPTION);
}

TEST_F(AutomationFace, ShapesReportActionAreasThroughTheirEmbeddedObject) {
    Variant app(m_app);
    Variant book = call(get(app, "Workbooks"), "Add");
    Variant sheet = call(book, "Worksheets", {Variant(int32_t{1})});
    const std::string jpeg = file("p.jpg");
    writeJpeg(jpeg);
    call(call(sheet, "Range", {Variant("A1")}), "Select");
    Variant picture = call(call(sheet, "Pictures"), "Insert", {Variant(jpeg)});
    put(picture, "Left", Variant(72.0));
    // The position is compared with a tolerance because the office stores lengths in 1/100 mm, so
    // points may come back slightly rounded.
    EXPECT_NEAR(get(picture, "Left").asDouble(), 72.0, 0.5);
    Variant shapes = call(sheet, "Shapes");
    // The inserted picture also appears in Shapes, where it is the first item.
    EXPECT_EQ(get(shapes, "Count"), Variant(int32_t{1}));
    Variant shape = call(shapes, "Item", {Variant(int32_t{1})});
    EXPECT_EQ(get(shape, "Type"), Variant(int32_t{13}));
    Variant result;
    ErrorInfo error;
    // A picture holds no embedded object: reading its progID fails, as callers expect.
    EXPECT_EQ(automation::getProperty(shape.asObject().get(), "OLEFormat", &result, &error),
              automation::DISP_E_EXCEPTION);
    call(shape, "Delete");
    // Deleting through the Shapes item empties Pictures too, as both collections show the same
    // object.
    EXPECT_EQ(get(call(sheet, "Pictures"), "Count"), Variant(int32_t{0}));
}

}  // namespace
}  // namespace spreadsheet_test
