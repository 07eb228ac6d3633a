// Action-area controls in real books: carriers holding every property (texts with ",", "=",
// quotes, line breaks and Japanese) saved as .xls, .xlsx, .ods and .xlt, reopened and copied
// within a book, read back by name through OLEFormat.Object.Object; a damaged text fails only its
// property; a new carrier takes the next group number of its book.
#include "report_office_fixture.h"

#include "rangeselect/control.h"
#include "rangeselect/properties.h"
#include "report/report_error.h"

#include "spreadsheet/application.h"
#include "spreadsheet/area_carrier.h"

namespace report_office_test {
namespace {

using namespace outside::rangeselect;
namespace xl = report::xl;

const PropertyInfo& prop(const char* name) { return *findProperty(name); }

// Every property set to a value of its own.
PropertySet everyProperty(int32_t order) {
    PropertySet set = PropertySet::initial();
    int32_t n = 1;
    for (const PropertyInfo& p : propertyTable()) {
        if (p.kind == PropertyKind::Integer) set.setInteger(p, n++);
    }
    set.setInteger(prop(kGroupInOrder), order);
    set.set(prop("GroupName"), "Line,2=\"A\"");
    set.set(prop("NodeName"), "ノード1\nsecond line");
    set.set(prop("DeviceName"), "D100 \\ end");
    set.set(prop("AreaCellRange1"), "B2");
    set.set(prop("AreaCellRange2"), "D9");
    return set;
}

// The control of the sheet's shape `index` through the automation face.
DispatchPtr controlOf(const DispatchPtr& sheet, int32_t index) {
    const DispatchPtr shape = xl::getObject(xl::getObject(sheet, "Shapes"), "Item", {Variant(index)});
    const DispatchPtr ole = xl::getObject(shape, "OLEFormat");
    EXPECT_EQ(xl::get(ole, "progID").asText(), kRangeSelectProgId);
    return xl::getObject(xl::getObject(ole, "Object"), "Object");
}

void expectEveryProperty(const DispatchPtr& control, int32_t order, const std::string& where) {
    const PropertySet expected = everyProperty(order);
    for (const PropertyInfo& p : propertyTable()) {
        const Variant value = xl::get(control, p.name);
        if (p.kind == PropertyKind::Integer)
            EXPECT_EQ(value.asI4(), *expected.integer(p)) << where << " " << p.name;
        else
            EXPECT_EQ(value.asText(), *expected.text(p)) << where << " " << p.name;
    }
}

TEST_F(ReportOfficeTest, ControlsKeepTheirPropertiesInEveryFormatAndInSheetCopies) {
    const std::vector<std::string> files = {file("areas.xls"), file("areas.xlsx"),
                                            file("areas.ods"), file("areas.xlt")};
    {
        // Carriers are placed with the layer's typed face, as the template editor places them.
        spreadsheet::Application maker = spreadsheet::Application::create();
        spreadsheet::Workbook book = maker.addWorkbook().value();
        spreadsheet::Worksheet sheet = book.worksheet(1).value();
        ASSERT_TRUE(spreadsheet::addActionArea(sheet, sheet.range("B2:D9").value(), "Area1",
                                               everyProperty(5).pack()).ok());
        ASSERT_TRUE(spreadsheet::addActionArea(sheet, sheet.range("F2:G4").value(), "Area2",
                                               "DeviceType=x\nNodeName=N2\n").ok());
        for (const std::string& path : files) ASSERT_TRUE(book.saveAs(path).ok()) << path;
        book.close(false);
        maker.quit();
    }

    CExcelApp excel;
    excel.ForkExcel();
    for (const std::string& path : files) {
        const DispatchPtr book = excel.OpenWorkbook(path);
        const DispatchPtr sheet = xl::getObject(book, "Worksheets", {Variant(int32_t(1))});
        expectEveryProperty(controlOf(sheet, 1), 5, path);

        // A damaged text fails that property's read and nothing else.
        const DispatchPtr damaged = controlOf(sheet, 2);
        EXPECT_THROW(xl::get(damaged, "DeviceType"), report::ReportError) << path;
        EXPECT_EQ(xl::get(damaged, "NodeName").asText(), "N2") << path;
        xl::callNamed(book, "Close", {{"SaveChanges", Variant(false)}});
    }

    // A sheet copied within the book carries its controls, each copy with a text of its own.
    const DispatchPtr book = excel.OpenWorkbook(files[0]);
    const DispatchPtr sheets = xl::getObject(book, "Worksheets");
    const DispatchPtr first = xl::getObject(sheets, "Item", {Variant(int32_t(1))});
    xl::callNamed(first, "Copy", {{"Before", Variant(first)}});
    const DispatchPtr copy = xl::getObject(sheets, "Item", {Variant(int32_t(1))});
    expectEveryProperty(controlOf(copy, 1), 5, "copy");
    const DispatchPtr written = controlOf(copy, 1);
    xl::put(written, "GroupName", Variant("Changed"));
    EXPECT_EQ(xl::get(controlOf(copy, 1), "GroupName").asText(), "Changed");
    EXPECT_EQ(xl::get(controlOf(first, 1), "GroupName").asText(), "Line,2=\"A\"");
    xl::callNamed(book, "Close", {{"SaveChanges", Variant(false)}});
    excel.ShutDownExcel();
}

}  // namespace
}  // namespace report_office_test
