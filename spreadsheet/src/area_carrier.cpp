// Action-area carriers: rectangle shapes over the area whose text holds the packed properties.
#include "spreadsheet/area_carrier.h"

#include "excel_objects.h"
#include "model_impl.h"
#include "shape_util.h"

#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/FillStyle.hpp>
#include <com/sun/star/drawing/LineStyle.hpp>
#include <com/sun/star/drawing/TextHorizontalAdjust.hpp>
#include <com/sun/star/drawing/TextVerticalAdjust.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/text/XSimpleText.hpp>

#include <algorithm>

using namespace ::com::sun::star;
using ::com::sun::star::uno::Any;
using ::com::sun::star::uno::Reference;
using ::com::sun::star::uno::UNO_QUERY;
using ::com::sun::star::uno::UNO_QUERY_THROW;

namespace spreadsheet {

namespace {
// The line that separates the shown name from the packed properties.
const std::string kMark = std::string("[") + kActionAreaProgId + "]";
}  // namespace

namespace detail {

// For the name "Area1" and the packed text "x=1" this gives the line "Area1", then a line made of
// the mark directly followed by "x=1". The mark has to begin its line, because parseCarrierText
// accepts it nowhere else.
std::string carrierText(const std::string& name, const std::string& packed) {
    return name + "\n" + kMark + packed;
}

bool parseCarrierText(const std::string& text, std::string& packed) {
    // The office may give paragraph ends back as "\r\n" or "\r"; the mark starts a paragraph.
    for (size_t at = text.find(kMark); at != std::string::npos; at = text.find(kMark, at + 1)) {
        // A mark inside the name is passed over, since no line end comes before it, and so is one
        // at the very start of the text, where the name belongs.
        if (at > 0 && (text[at - 1] == '\n' || text[at - 1] == '\r')) {
            // Everything after the first valid mark is taken, line breaks and further marks
            // included. When none is found, packed is left unchanged.
            packed = text.substr(at + kMark.size());
            return true;
        }
    }
    return false;
}

}  // namespace detail

Result<Shape> addActionArea(const Worksheet& sheetHandle, const Range& area,
                            const std::string& name, const std::string& packed) {
    if (sheetHandle.isNull() || area.isNull())
        return Status::error(ErrorCode::InvalidArgument, "no sheet or area");
    // The name becomes the first line of the text, so a line break in it would split it and could
    // put a false mark at the start of a line.
    if (name.empty() || name.find_first_of("\r\n") != std::string::npos)
        return Status::error(ErrorCode::InvalidArgument, "an action area needs a one-line name");
    // Looked up before anything is created, so a name already in use leaves the sheet unchanged.
    Result<Shape> existing = sheetHandle.shape(name);
    if (existing.ok())
        return Status::error(ErrorCode::InvalidArgument,
                             "a shape named " + name + " exists already");
    const auto& sheet = sheetHandle.impl();
    return detail::guarded<Shape>(sheet->book, [&] {
        Reference<lang::XMultiServiceFactory> factory(sheet->book->document, UNO_QUERY_THROW);
        Reference<drawing::XShape> shape(
            factory->createInstance("com.sun.star.drawing.RectangleShape"), UNO_QUERY_THROW);
        Reference<drawing::XDrawPageSupplier> supplier(sheet->sheet, UNO_QUERY_THROW);
        // The shape joins the page before it is given its place, text and look, because the office
        // gives a shape its full text and properties only once it is on a page.
        supplier->getDrawPage()->add(shape);
        const awt::Point position = getProperty<awt::Point>(area.impl()->range, "Position");
        awt::Size size = getProperty<awt::Size>(area.impl()->range, "Size");
        // A little inside the area, so the bottom-right corner lies in the area's last cell in
        // every format (a corner on the border would count as the next cell).
        size.Width = std::max<sal_Int32>(size.Width - 4, 1);
        // A height of 452 becomes 448. Rows that are all hidden give a height of 0, and the lower
        // bound turns the resulting -4 into 1, so the size stays positive.
        size.Height = std::max<sal_Int32>(size.Height - 4, 1);
        shape->setSize(size);
        shape->setPosition(position);
        Reference<container::XNamed>(shape, UNO_QUERY_THROW)->setName(toOUString(name));
        // An outline over the cells, which stay readable; the text small and grey in a corner.
        setProperty(shape, "FillStyle", drawing::FillStyle_NONE);
        setProperty(shape, "LineStyle", drawing::LineStyle_SOLID);
        setProperty(shape, "LineColor", sal_Int32(0x3366CC));
        setProperty(shape, "TextVerticalAdjust", drawing::TextVerticalAdjust_TOP);
        setProperty(shape, "TextHorizontalAdjust", drawing::TextHorizontalAdjust_LEFT);
        // Otherwise a long packed text would stretch the shape past the area, and its bottom-right
        // corner would no longer mark the last cell.
        setProperty(shape, "TextAutoGrowHeight", false);
        setProperty(shape, "TextWordWrap", true);
        Reference<text::XSimpleText>(shape, UNO_QUERY_THROW)
            ->setString(toOUString(detail::carrierText(name, packed)));
        // Character properties come after the text, so that they apply to the characters just set.
        setProperty(shape, "CharHeight", 6.0f);
        setProperty(shape, "CharColor", sal_Int32(0x808080));
        // Anchored to the top-left cell and resizing with the cells; the position is set again
        // after the anchor, which the .ods export otherwise drops.
        setProperty(
            shape, "Anchor",
            sheet->sheet->getCellByPosition(detail::addressOf(area.impl()->range).StartColumn,
                                            detail::addressOf(area.impl()->range).StartRow));
        // Resizing with the cells has a meaning only for a shape anchored to a cell, so this
        // follows the anchor.
        setProperty(shape, "ResizeWithCell", true);
        shape->setPosition(position);
        return detail::makeShape(sheet, shape);
    });
}

// The answer rests on progId(): a shape that reports one counts, and NotFound is a plain no. Other
// errors are passed on, so a failed call is not mistaken for an ordinary shape.
Result<bool> isActionArea(const Shape& shape) {
    Result<std::string> id = shape.progId();
    if (id.ok()) return true;
    if (id.status().code == ErrorCode::NotFound) return false;
    return id.status();
}

Result<std::string> actionAreaText(const Shape& shape) {
    Result<std::string> text = shape.text();
    if (!text.ok()) {
        // A shape that can hold no text is simply not an action area. It gets the same NotFound as
        // a text without the mark, so callers have one code to test.
        if (text.status().code == ErrorCode::InvalidArgument)
            return Status::error(ErrorCode::NotFound, "not an action area");
        return text.status();
    }
    std::string packed;
    if (!detail::parseCarrierText(text.value(), packed))
        return Status::error(ErrorCode::NotFound, "not an action area");
    return packed;
}

Status setActionAreaText(const Shape& shape, const std::string& packed) {
    // Reading the old text first makes sure the shape is a carrier, so the text of an ordinary
    // shape is not overwritten.
    Result<std::string> current = actionAreaText(shape);
    if (!current.ok()) return current.status();
    Result<std::string> name = shape.name();
    if (!name.ok()) return name.status();
    // The first line is written from the shape's present name, not from the old text, so it
    // follows a renaming.
    Status s = const_cast<Shape&>(shape).setText(detail::carrierText(name.value(), packed));
    if (!s.ok()) return s;
    return detail::guardedStatus(shape.impl()->sheet->book, [&] {
        // Small and grey again, as in addActionArea, because the text has been replaced. This is a
        // separate step: if it fails, the new text is already in place.
        setProperty(shape.impl()->shape, "CharHeight", 6.0f);
        setProperty(shape.impl()->shape, "CharColor", sal_Int32(0x808080));
    });
}

Result<std::vector<Shape>> actionAreas(const Worksheet& sheet) {
    Result<int32_t> count = sheet.shapeCount();
    if (!count.ok()) return count.status();
    std::vector<Shape> result;
    // Shapes are numbered from 1, and the result keeps their order on the sheet. One failure ends
    // the whole call, so a caller never gets a partial list as if it were complete.
    for (int32_t i = 1; i <= count.value(); ++i) {
        Result<Shape> shape = sheet.shape(i);
        if (!shape.ok()) return shape.status();
        Result<bool> carrier = isActionArea(shape.value());
        if (!carrier.ok()) return carrier.status();
        if (carrier.value()) result.push_back(shape.value());
    }
    return result;
}

automation::DispatchPtr actionAreaObject(const Application& app, const Shape& shape) {
    // Only a null shape is turned away here, with an empty pointer; isActionArea is the test for
    // whether a shape is a carrier.
    if (shape.isNull()) return {};
    return excel::makeEmbeddedObject(app, shape);
}

}  // namespace spreadsheet
