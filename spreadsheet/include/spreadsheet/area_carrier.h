// The carrier of an action-area control on a sheet: a rectangle shape over the area's cells,
// anchored to its top-left cell and resizing with the cells, named with the control's name, whose
// text shows the name and holds the control's packed properties. A shape's name and text are what
// survive saving as .xls, .xlsx and .ods and copying sheets within a book or between books of one
// application; the control's own properties are built on this by its owner.
#pragma once

#include "spreadsheet/export.h"
#include "spreadsheet/shape.h"
#include "spreadsheet/status.h"
#include "spreadsheet/worksheet.h"

#include "automation/dispatch_ptr.h"

#include <string>
#include <vector>

namespace spreadsheet {

class Application;

// The class name the object model reports for a carrier (Shape::progId).
inline constexpr const char* kActionAreaProgId = "TolExcelOcx.RangeSelectInfo.1";

// Places a carrier named `name` over `area` holding `packed`. InvalidArgument when the name is
// empty or another shape of the sheet has it.
CORVANE_SPREADSHEET_EXPORT Result<Shape> addActionArea(const Worksheet& sheet, const Range& area,
                                                       const std::string& name,
                                                       const std::string& packed);

// True when the shape is a carrier.
CORVANE_SPREADSHEET_EXPORT Result<bool> isActionArea(const Shape& shape);

// The packed properties held by a carrier (NotFound for other shapes).
CORVANE_SPREADSHEET_EXPORT Result<std::string> actionAreaText(const Shape& shape);
CORVANE_SPREADSHEET_EXPORT Status setActionAreaText(const Shape& shape, const std::string& packed);

// The sheet's carriers in drawing order.
CORVANE_SPREADSHEET_EXPORT Result<std::vector<Shape>> actionAreas(const Worksheet& sheet);

// The embedded object of a carrier (what OLEFormat.Object answers): its `Object` is the control,
// made at its first use. Null for a null shape.
CORVANE_SPREADSHEET_EXPORT automation::DispatchPtr actionAreaObject(const Application& app,
                                                                    const Shape& shape);

namespace detail {
// The shape text of a carrier: the name on the first line, then the mark and the packed text.
CORVANE_SPREADSHEET_EXPORT std::string carrierText(const std::string& name,
                                                   const std::string& packed);
// The packed text when `text` is a carrier's text.
CORVANE_SPREADSHEET_EXPORT bool parseCarrierText(const std::string& text, std::string& packed);
}  // namespace detail

}  // namespace spreadsheet
