// Shape work shared by sheets, shapes and action-area carriers: anchoring to cells, pictures.
#pragma once

#include "model_impl.h"

#include <string>
#include <vector>

namespace spreadsheet::detail {

// Anchors the shape to the cell under its top-left corner and sets its position again: the .ods
// export drops a cell anchor that was the last property set.
void anchorToCell(const SheetImpl& sheet, const css::uno::Reference<css::drawing::XShape>& shape);
bool isCellAnchored(const css::uno::Reference<css::drawing::XShape>& shape);

// Places a picture file at the top-left of `at` in its natural size, anchored to that cell.
css::uno::Reference<css::drawing::XShape> insertGraphic(
    const SheetImpl& sheet, const std::string& path,
    const css::uno::Reference<css::table::XCellRange>& at);

// The sheet's pictures in drawing order.
std::vector<css::uno::Reference<css::drawing::XShape>> pictures(
    const css::uno::Reference<css::sheet::XSpreadsheet>& sheet);

// Removes the caption objects of the sheet's drawing page that belong to no cell note but
// duplicate one: a copied sheet carries its notes' captions twice (the notes' own and those
// copied with the drawing page). Other shapes, callouts among them, are left alone.
void removeDuplicateNoteCaptions(const css::uno::Reference<css::sheet::XSpreadsheet>& sheet);

std::string shapeType(const css::uno::Reference<css::drawing::XShape>& shape);

}  // namespace spreadsheet::detail
