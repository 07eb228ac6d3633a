// Shapes: name, kind, geometry in points, cells under the corners, visibility, the click macro,
// text, removal.
#include "spreadsheet/shape.h"

#include "macro_runner.h"
#include "model_impl.h"
#include "shape_util.h"

#include "spreadsheet/area_carrier.h"

#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/container/XNameReplace.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/XEventsSupplier.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/text/XSimpleText.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

using namespace ::com::sun::star;
using ::com::sun::star::uno::Any;
using ::com::sun::star::uno::Reference;
using ::com::sun::star::uno::Sequence;
using ::com::sun::star::uno::UNO_QUERY;
using ::com::sun::star::uno::UNO_QUERY_THROW;

namespace spreadsheet {

using detail::fail;
using detail::guarded;
using detail::guardedStatus;

namespace {

// Gives an empty book pointer when the shape has no impl or no sheet. The null pointer is static
// because the function returns a reference, which must stay valid after the call.
const std::shared_ptr<detail::BookImpl>& bookOf(const std::shared_ptr<detail::ShapeImpl>& impl) {
    static const std::shared_ptr<detail::BookImpl> none;
    return impl && impl->sheet ? impl->sheet->book : none;
}

// A shape that cannot hold text gives an empty string instead of an error, so isCarrier() can ask
// any shape. The public text() reports an error in that case.
std::string textOf(const Reference<drawing::XShape>& shape) {
    Reference<text::XSimpleText> text(shape, UNO_QUERY);
    return text.is() ? toUtf8(text->getString()) : std::string();
}

bool isCarrier(const Reference<drawing::XShape>& shape) {
    std::string packed;
    // Any text-holding shape: the office reads a saved rectangle back as a custom shape.
    const std::string type = detail::shapeType(shape);
    // Pictures and form controls are ruled out by type before their text is looked at. For the
    // rest the text decides; its unpacked content is not needed here and is dropped.
    return type != "com.sun.star.drawing.GraphicObjectShape" &&
           type != "com.sun.star.drawing.ControlShape" &&
           detail::parseCarrierText(textOf(shape), packed);
}

Range cellRange(const std::shared_ptr<detail::SheetImpl>& sheet, const table::CellAddress& cell) {
    return detail::makeRange(
        sheet, sheet->sheet->getCellRangeByPosition(cell.Column, cell.Row, cell.Column, cell.Row));
}

// Moves or sizes the shape; a cell-anchored shape takes the cell under its new corner.
void reposition(const detail::ShapeImpl& impl, const awt::Point& position, const awt::Size& size) {
    // Read before the shape changes, so that only a shape that was anchored to a cell is anchored
    // again, and one anchored to the page stays that way.
    const bool anchored = detail::isCellAnchored(impl.shape);
    impl.shape->setSize(size);
    impl.shape->setPosition(position);
    // Without this step the shape would stay tied to the cell under its old corner.
    if (anchored) detail::anchorToCell(*impl.sheet, impl.shape);
}

const char* const kScriptPrefix = "vnd.sun.star.script:";

}  // namespace

Result<std::string> Shape::name() const {
    return guarded<std::string>(bookOf(m_impl), [&] {
        return toUtf8(Reference<container::XNamed>(m_impl->shape, UNO_QUERY_THROW)->getName());
    });
}

Status Shape::setName(const std::string& name) {
    return guardedStatus(bookOf(m_impl), [&] {
        Reference<container::XNamed>(m_impl->shape, UNO_QUERY_THROW)->setName(toOUString(name));
    });
}

Result<ShapeKind> Shape::kind() const {
    return guarded<ShapeKind>(bookOf(m_impl), [&] {
        const std::string type = detail::shapeType(m_impl->shape);
        if (type == "com.sun.star.drawing.GraphicObjectShape") return ShapeKind::Picture;
        if (type == "com.sun.star.drawing.ControlShape") return ShapeKind::FormControl;
        if (type == "com.sun.star.drawing.TextShape") return ShapeKind::TextBox;
        // Has to come before the test for drawn shapes: a carrier is itself a rectangle or a
        // custom shape and would otherwise be reported as an AutoShape.
        if (isCarrier(m_impl->shape)) return ShapeKind::OleControlObject;
        if (type == "com.sun.star.drawing.RectangleShape" ||
            type == "com.sun.star.drawing.EllipseShape" ||
            type == "com.sun.star.drawing.CustomShape" || type == "com.sun.star.drawing.LineShape")
            return ShapeKind::AutoShape;
        return ShapeKind::Other;
    });
}

Result<double> Shape::left() const {
    return guarded<double>(bookOf(m_impl),
                           [&] { return hmmToPoints(m_impl->shape->getPosition().X); });
}
Result<double> Shape::top() const {
    return guarded<double>(bookOf(m_impl),
                           [&] { return hmmToPoints(m_impl->shape->getPosition().Y); });
}
Result<double> Shape::width() const {
    return guarded<double>(bookOf(m_impl),
                           [&] { return hmmToPoints(m_impl->shape->getSize().Width); });
}
Result<double> Shape::height() const {
    return guarded<double>(bookOf(m_impl),
                           [&] { return hmmToPoints(m_impl->shape->getSize().Height); });
}

Status Shape::setLeft(double points) {
    return guardedStatus(bookOf(m_impl), [&] {
        // The office sets both coordinates at once, so the current position is read first and only
        // one of them replaced.
        awt::Point p = m_impl->shape->getPosition();
        p.X = pointsToHmm(points);
        reposition(*m_impl, p, m_impl->shape->getSize());
    });
}
Status Shape::setTop(double points) {
    return guardedStatus(bookOf(m_impl), [&] {
        awt::Point p = m_impl->shape->getPosition();
        p.Y = pointsToHmm(points);
        reposition(*m_impl, p, m_impl->shape->getSize());
    });
}
Status Shape::setWidth(double points) {
    // Zero is allowed; only sizes below zero are refused, before the office is asked anything.
    if (points < 0) return Status::error(ErrorCode::InvalidArgument, "a negative width");
    return guardedStatus(bookOf(m_impl), [&] {
        awt::Size s = m_impl->shape->getSize();
        s.Width = pointsToHmm(points);
        reposition(*m_impl, m_impl->shape->getPosition(), s);
    });
}
Status Shape::setHeight(double points) {
    if (points < 0) return Status::error(ErrorCode::InvalidArgument, "a negative height");
    return guardedStatus(bookOf(m_impl), [&] {
        awt::Size s = m_impl->shape->getSize();
        s.Height = pointsToHmm(points);
        reposition(*m_impl, m_impl->shape->getPosition(), s);
    });
}

Result<Range> Shape::topLeftCell() const {
    return guarded<Range>(bookOf(m_impl), [&] {
        const awt::Point p = m_impl->shape->getPosition();
        return cellRange(m_impl->sheet, detail::cellAtPoint(*m_impl->sheet, p.X, p.Y));
    });
}

Result<Range> Shape::bottomRightCell() const {
    return guarded<Range>(bookOf(m_impl), [&] {
        const awt::Point p = m_impl->shape->getPosition();
        const awt::Size s = m_impl->shape->getSize();
        // Just inside the corner: a shape that ends on a cell border ends in the cell before it.
        const sal_Int32 x = p.X + std::max<sal_Int32>(s.Width - 1, 0);
        const sal_Int32 y = p.Y + std::max<sal_Int32>(s.Height - 1, 0);
        return cellRange(m_impl->sheet, detail::cellAtPoint(*m_impl->sheet, x, y));
    });
}

Result<bool> Shape::visible() const {
    return guarded<bool>(bookOf(m_impl),
                         [&] { return getProperty<bool>(m_impl->shape, "Visible"); });
}

Status Shape::setVisible(bool visible) {
    return guardedStatus(bookOf(m_impl), [&] {
        const bool was = getProperty<bool>(m_impl->shape, "Visible");
        // Setting the state that the shape already has must do nothing, or showing a visible shape
        // would change its anchor.
        if (was == visible) return;
        if (!visible) {
            // A hidden shape anchored to a cell makes the .ods export loop writing without end:
            // a shape is anchored to the page while hidden and to its cell again when shown.
            const awt::Point p = m_impl->shape->getPosition();
            if (detail::isCellAnchored(m_impl->shape)) {
                // Giving the sheet as the anchor ties the shape to the page. The position noted
                // before is then set again, so the shape stays in place whatever the change of
                // anchor does to it.
                setProperty(m_impl->shape, "Anchor", m_impl->sheet->sheet);
                m_impl->shape->setPosition(p);
            }
            // Comes after the change of anchor, so at no moment is the shape both hidden and
            // anchored to a cell.
            setProperty(m_impl->shape, "Visible", false);
        } else {
            setProperty(m_impl->shape, "Visible", true);
            // The reverse order of hiding, for the same reason: the shape is visible before it
            // gets its cell anchor.
            detail::anchorToCell(*m_impl->sheet, m_impl->shape);
            // Resizing with the cell only matters for a cell anchor, so it is set after that
            // anchor exists, and for carriers only.
            if (isCarrier(m_impl->shape)) setProperty(m_impl->shape, "ResizeWithCell", true);
        }
    });
}

Result<std::string> Shape::onAction() const {
    return guarded<std::string>(bookOf(m_impl), [&] {
        Reference<document::XEventsSupplier> supplier(m_impl->shape, UNO_QUERY);
        if (!supplier.is()) return std::string();
        Reference<container::XNameReplace> events = supplier->getEvents();
        if (!events.is() || !events->hasByName("OnClick")) return std::string();
        Sequence<beans::PropertyValue> descriptor;
        // If the value is not a list of properties, the descriptor stays empty, no script is
        // found, and the result is an empty name.
        events->getByName("OnClick") >>= descriptor;
        std::string url;
        for (const auto& p : descriptor) {
            if (p.Name == "Script") url = toUtf8(p.Value.get<OUString>());
        }
        const std::string prefix = kScriptPrefix;
        // A shape without a script, or with an address of another kind, reads as having no macro;
        // that is not an error.
        if (url.compare(0, prefix.size(), prefix) != 0) return std::string();
        // Takes what lies between the prefix and the "?".
        // "vnd.sun.star.script:Standard.Module1.Go?language=Basic" gives "Standard.Module1.Go",
        // which is shortened below to "Module1.Go". Without a "?" the count is very large and
        // substr takes the rest.
        std::string name = url.substr(prefix.size(), url.find('?') - prefix.size());
        // "Library.Module.Name" reads as "Module.Name", which Run finds again.
        if (std::count(name.begin(), name.end(), '.') == 2) name = name.substr(name.find('.') + 1);
        return name;
    });
}

Status Shape::setOnAction(const std::string& macro) {
    return guardedStatus(bookOf(m_impl), [&] {
        Reference<document::XEventsSupplier> supplier(m_impl->shape, UNO_QUERY);
        if (!supplier.is()) fail(ErrorCode::InvalidArgument, "this shape takes no macro");
        Reference<container::XNameReplace> events = supplier->getEvents();
        if (macro.empty()) {
            // An empty descriptor removes the macro, so an empty name clears the click action.
            events->replaceByName("OnClick", Any(Sequence<beans::PropertyValue>()));
            return;
        }
        // The macro is looked up before the event is touched, so an unknown name leaves the
        // shape's present macro in place.
        std::string url = detail::macroScriptUrl(*m_impl->sheet->book, macro);
        if (url.empty())
            fail(ErrorCode::NotFound, "The macro '" + macro + "' cannot be found in the book");
        // onAction() reads the "Script" entry back, so the two methods must agree on its name and
        // on the form of the address.
        events->replaceByName("OnClick", Any(propertyValues({{"EventType", Any(OUString("Script"))},
                                                             {"Script", Any(toOUString(url))}})));
    });
}

Result<std::string> Shape::text() const {
    return guarded<std::string>(bookOf(m_impl), [&] {
        Reference<text::XSimpleText> text(m_impl->shape, UNO_QUERY);
        if (!text.is()) fail(ErrorCode::InvalidArgument, "this shape holds no text");
        return toUtf8(text->getString());
    });
}

Status Shape::setText(const std::string& value) {
    return guardedStatus(bookOf(m_impl), [&] {
        Reference<text::XSimpleText> text(m_impl->shape, UNO_QUERY);
        if (!text.is()) fail(ErrorCode::InvalidArgument, "this shape holds no text");
        text->setString(toOUString(value));
    });
}

Result<std::string> Shape::progId() const {
    return guarded<std::string>(bookOf(m_impl), [&] {
        if (isCarrier(m_impl->shape)) return std::string(kActionAreaProgId);
        // fail() leaves by throwing, so this path needs no return value.
        fail(ErrorCode::NotFound, "the shape holds no embedded object");
    });
}

Status Shape::select() {
    return guardedStatus(bookOf(m_impl), [&] {
        // The selected cells are noted before anything else, because selecting a shape replaces
        // the cell selection in the view. If the view has no cells selected, the application keeps
        // the selection it had.
        std::shared_ptr<detail::AppImpl> app = m_impl->sheet->book->requireApp();
        // The cells selected until now stay the application's cell selection.
        if (Range cells = detail::viewCellSelection(m_impl->sheet->book); !cells.isNull())
            app->selection = cells.impl();
        detail::activateSheet(*app, m_impl->sheet->book, m_impl->sheet->sheet);
        Reference<frame::XModel> model(m_impl->sheet->book->document, UNO_QUERY_THROW);
        Reference<view::XSelectionSupplier> selector(model->getCurrentController(), UNO_QUERY);
        // A missing view is an error here, unlike in Range::select(), since a selected shape is
        // not recorded anywhere but in the view.
        if (!selector.is()) fail(ErrorCode::Failed, "the book has no view to select in");
        if (!selector->select(Any(m_impl->shape)))
            fail(ErrorCode::Failed, "the view refused to select the shape");
    });
}

Status Shape::remove() {
    return guardedStatus(bookOf(m_impl), [&] {
        // Shapes belong to the sheet's draw page, so removal goes through that page. The impl is
        // not cleared, and this object still refers to the removed shape afterwards.
        Reference<drawing::XDrawPageSupplier> supplier(m_impl->sheet->sheet, UNO_QUERY_THROW);
        Reference<drawing::XShapes>(supplier->getDrawPage(), UNO_QUERY_THROW)
            ->remove(m_impl->shape);
    });
}

}  // namespace spreadsheet
