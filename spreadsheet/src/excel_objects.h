// The automation face of the object model: the objects that "Excel.Application" hands out, each
// calling the typed model and answering by member name with Variants.
#pragma once

#include "spreadsheet/application.h"
#include "spreadsheet/range.h"
#include "spreadsheet/shape.h"
#include "spreadsheet/workbook.h"
#include "spreadsheet/worksheet.h"

#include "automation/dispatch_ptr.h"

namespace spreadsheet::excel {

automation::DispatchPtr makeApplication();
automation::DispatchPtr wrapWorkbook(const Application& app, const Workbook& book);
automation::DispatchPtr wrapWorksheet(const Application& app, const Worksheet& sheet);
automation::DispatchPtr wrapRange(const Application& app, const Range& range);
automation::DispatchPtr wrapShape(const Application& app, const Shape& shape);
// The embedded object of an action-area carrier (OLEFormat.Object), whose Object is the control.
automation::DispatchPtr makeEmbeddedObject(const Application& app, const Shape& shape);

}  // namespace spreadsheet::excel
