// A drawing object on a worksheet: pictures, buttons, the action-area carriers and other shapes.
#pragma once

#include "spreadsheet/export.h"
#include "spreadsheet/range.h"
#include "spreadsheet/status.h"

#include <memory>
#include <string>

namespace spreadsheet {

namespace detail {
struct ShapeImpl;
}

// Shape kinds as the object model numbers them.
enum class ShapeKind : int32_t {
    AutoShape = 1,
    FormControl = 8,
    OleControlObject = 12,  // the action-area carrier
    Picture = 13,
    TextBox = 17,
    Other = -2,
};

class CORVANE_SPREADSHEET_EXPORT Shape {
public:
    Shape() = default;
    explicit Shape(std::shared_ptr<detail::ShapeImpl> impl) : m_impl(std::move(impl)) {}
    bool isNull() const { return !m_impl; }

    Result<std::string> name() const;
    Status setName(const std::string& name);
    Result<ShapeKind> kind() const;

    // Place and size in points.
    Result<double> left() const;
    Result<double> top() const;
    Result<double> width() const;
    Result<double> height() const;
    Status setLeft(double points);
    Status setTop(double points);
    Status setWidth(double points);
    Status setHeight(double points);

    // The cells under the top-left and bottom-right corners.
    Result<Range> topLeftCell() const;
    Result<Range> bottomRightCell() const;

    Result<bool> visible() const;
    // Hiding a shape anchored to a cell is refused (InvalidArgument): the office cannot save it.
    Status setVisible(bool visible);

    // The macro run on a click: the macro's name ("Module1.Start" or "Start"), empty when none.
    Result<std::string> onAction() const;
    // Takes "Start", "Module1.Start" or "Book.xls!Start" (the book part is dropped).
    Status setOnAction(const std::string& macro);

    // The shape's own text.
    Result<std::string> text() const;
    Status setText(const std::string& text);

    // The class of the embedded object: "TolExcelOcx.RangeSelectInfo.1" for an action-area
    // carrier; NotFound for shapes without one.
    Result<std::string> progId() const;

    // Makes the shape the selection of its book's view (the sheet is activated first). The
    // application's selection() keeps answering the cells selected before.
    Status select();

    Status remove();

    const std::shared_ptr<detail::ShapeImpl>& impl() const { return m_impl; }

private:
    std::shared_ptr<detail::ShapeImpl> m_impl;
};

}  // namespace spreadsheet
