// Cell anchors and pictures on a sheet's drawing page.
#include "shape_util.h"

#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/drawing/XShapeDescriptor.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/graphic/XGraphicProvider.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/sheet/XSheetAnnotationShapeSupplier.hpp>
#include <com/sun/star/sheet/XSheetAnnotationsSupplier.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XSimpleText.hpp>

#include <algorithm>
#include <filesystem>

using namespace ::com::sun::star;
using ::com::sun::star::uno::Any;
using ::com::sun::star::uno::Reference;
using ::com::sun::star::uno::UNO_QUERY;
using ::com::sun::star::uno::UNO_QUERY_THROW;

namespace spreadsheet::detail {

// Reads and changes the shapes on a sheet's drawing page, telling pictures from note captions by
// the service name shapeType returns. insertGraphic loads a picture, adds it to the page, sizes
// and places it, then hands it to anchorToCell, which derives the cell from the shape's position;
// the position must therefore be set before anchoring. pictures and removeDuplicateNoteCaptions
// walk the page by index, one collecting shapes and the other deleting them. A shape without a
// descriptor has an empty type, so neither walk picks it.
std::string shapeType(const Reference<drawing::XShape>& shape) {
    Reference<drawing::XShapeDescriptor> descriptor(shape, UNO_QUERY);
    return descriptor.is() ? toUtf8(descriptor->getShapeType()) : std::string();
}

// The Anchor property holds an object of varying kind, so the test is whether that object offers
// XCell. A shape anchored to the sheet as a whole yields an empty reference here and gives false.
bool isCellAnchored(const Reference<drawing::XShape>& shape) {
    Reference<beans::XPropertySet> props(shape, UNO_QUERY_THROW);
    Any anchor = props->getPropertyValue("Anchor");
    Reference<table::XCell> cell(anchor, UNO_QUERY);
    return cell.is();
}

void anchorToCell(const SheetImpl& sheet, const Reference<drawing::XShape>& shape) {
    // Read before the anchor changes, because this point both selects the cell and is written back
    // at the end.
    const awt::Point position = shape->getPosition();
    const table::CellAddress cell = cellAtPoint(sheet, position.X, position.Y);
    Reference<beans::XPropertySet> props(shape, UNO_QUERY_THROW);
    // The cell is addressed by column first, then row.
    props->setPropertyValue("Anchor", Any(sheet.sheet->getCellByPosition(cell.Column, cell.Row)));
    shape->setPosition(position);
}

// Checks the file and decodes the picture before touching the document, so a missing or unreadable
// file fails with the drawing page unchanged.
Reference<drawing::XShape> insertGraphic(const SheetImpl& sheet, const std::string& path,
                                         const Reference<table::XCellRange>& at) {
    std::error_code ec;
    // With the error code passed in, a path that cannot be examined counts as no file instead of
    // throwing a filesystem exception. Folders are refused here too.
    if (!std::filesystem::is_regular_file(path, ec))
        fail(ErrorCode::NotFound, "no picture file " + path);
    OfficeSession& session = *sheet.book->session;
    Reference<graphic::XGraphicProvider> provider =
        graphic::GraphicProvider::create(session.context());
    // The provider takes the file as a URL, so the path goes through pathToUrl, which also makes
    // it absolute and escapes special characters.
    Reference<graphic::XGraphic> graphic =
        provider->queryGraphic(propertyValues({{"URL", Any(toOUString(pathToUrl(path)))}}));
    // An empty reference means no graphic came back for the file, which is reported as a bad
    // argument and not as a missing file.
    if (!graphic.is())
        fail(ErrorCode::InvalidArgument, "not a picture the office can read: " + path);
    // The document itself is the factory, so the new shape is created for this book.
    Reference<lang::XMultiServiceFactory> factory(sheet.book->document, UNO_QUERY_THROW);
    Reference<drawing::XShape> shape(
        factory->createInstance("com.sun.star.drawing.GraphicObjectShape"), UNO_QUERY_THROW);
    Reference<drawing::XDrawPageSupplier> supplier(sheet.sheet, UNO_QUERY_THROW);
    supplier->getDrawPage()->add(shape);
    setProperty(shape, "Graphic", graphic);
    // Natural size: the picture's own size, or its pixels at 96 dots per inch.
    Reference<beans::XPropertySet> graphicProps(graphic, UNO_QUERY_THROW);
    awt::Size size;
    graphicProps->getPropertyValue("Size100thMM") >>= size;
    // A picture that reports no usable size in 1/100 mm falls back to its pixel count. One bad
    // dimension is enough to replace both, which keeps width and height from the same source.
    if (size.Width <= 0 || size.Height <= 0) {
        awt::Size pixels;
        graphicProps->getPropertyValue("SizePixel") >>= pixels;
        // One inch is 2540 units of 1/100 mm. Multiplying before dividing keeps the precision: 100
        // pixels give 254000 / 96 = 2645, where 2540 / 96 taken first would be cut to 26 and give
        // 2600.
        size.Width = pixels.Width * 2540 / 96;
        size.Height = pixels.Height * 2540 / 96;
    }
    shape->setSize(size);
    // Placed at the corner of the range before anchoring, since anchorToCell looks up the cell
    // under this position.
    shape->setPosition(getProperty<awt::Point>(at, "Position"));
    anchorToCell(sheet, shape);
    return shape;
}

std::vector<Reference<drawing::XShape>> pictures(const Reference<sheet::XSpreadsheet>& sheet) {
    Reference<drawing::XDrawPageSupplier> supplier(sheet, UNO_QUERY_THROW);
    Reference<drawing::XDrawPage> page = supplier->getDrawPage();
    std::vector<Reference<drawing::XShape>> result;
    for (sal_Int32 i = 0; i < page->getCount(); ++i) {
        Reference<drawing::XShape> shape(page->getByIndex(i), UNO_QUERY_THROW);
        if (shapeType(shape) == "com.sun.star.drawing.GraphicObjectShape") result.push_back(shape);
    }
    return result;
}

// Matches captions to notes by text, after setting aside those the notes themselves own. Each note
// accounts for at most one duplicate.
void removeDuplicateNoteCaptions(const Reference<sheet::XSpreadsheet>& sheet) {
    Reference<sheet::XSheetAnnotationsSupplier> notesSupplier(sheet, UNO_QUERY);
    if (!notesSupplier.is()) return;
    Reference<container::XIndexAccess> notes(notesSupplier->getAnnotations(), UNO_QUERY_THROW);
    if (notes->getCount() == 0) return;
    // The notes' own captions, and the texts of notes whose duplicate may still be found.
    std::vector<Reference<uno::XInterface>> owned;
    std::vector<OUString> unmatched;
    for (sal_Int32 i = 0; i < notes->getCount(); ++i) {
        Reference<sheet::XSheetAnnotationShapeSupplier> note(notes->getByIndex(i), UNO_QUERY);
        // A note that cannot supply a caption shape, or has none, adds nothing to either list, so
        // its text never causes a removal.
        if (!note.is()) continue;
        Reference<drawing::XShape> caption = note->getAnnotationShape();
        if (!caption.is()) continue;
        // Kept as XInterface, the interface by which UNO decides whether two references mean the
        // same object.
        owned.emplace_back(caption, UNO_QUERY);
        // Equal texts are stored once per note: two notes reading "check" allow two duplicate
        // captions to be removed, but not a third.
        unmatched.push_back(Reference<text::XSimpleText>(note, UNO_QUERY_THROW)->getString());
    }
    Reference<drawing::XDrawPageSupplier> supplier(sheet, UNO_QUERY_THROW);
    Reference<drawing::XDrawPage> page = supplier->getDrawPage();
    Reference<drawing::XShapes> shapes(page, UNO_QUERY_THROW);
    // Runs backwards because a removal shifts the indices of the shapes after it, which have been
    // visited already. It stops as soon as no note text is left to match.
    for (sal_Int32 i = page->getCount() - 1; i >= 0 && !unmatched.empty(); --i) {
        Reference<drawing::XShape> shape(page->getByIndex(i), UNO_QUERY_THROW);
        if (shapeType(shape) != "com.sun.star.drawing.CaptionShape") continue;
        Reference<uno::XInterface> identity(shape, UNO_QUERY);
        // A note's own caption has the same text as its duplicate, so it must be ruled out by
        // identity before texts are compared.
        if (std::find(owned.begin(), owned.end(), identity) != owned.end()) continue;
        Reference<text::XSimpleText> text(shape, UNO_QUERY);
        if (!text.is()) continue;
        auto match = std::find(unmatched.begin(), unmatched.end(), text->getString());
        if (match == unmatched.end()) continue;  // a callout of the sheet's own
        // Uses up this one entry, so a further caption with the same text stays unless another
        // note has that text.
        unmatched.erase(match);
        shapes->remove(shape);
    }
}

}  // namespace spreadsheet::detail
