// Running a Basic macro stored in a book through the office's script provider.
#pragma once

#include "model_impl.h"

#include "spreadsheet/cell_value.h"

#include <string>
#include <vector>

namespace spreadsheet::detail {

// Finds the macro in the book's Basic libraries ("Name", "Module.Name", "Library.Module.Name", a
// leading "Book!" is dropped) and runs it with the arguments. Throws StatusError (NotFound) when
// the book holds no such macro. A Basic runtime error inside the macro is not reported by the
// office: callers that need to know check what the macro returns.
CellValue runMacro(BookImpl& book, const std::string& macro, const std::vector<CellValue>& args);

// The script URL of a macro of the book, or empty when the book holds none of that name.
std::string macroScriptUrl(BookImpl& book, const std::string& macro);

// Conversions between cell values and UNO values.
css::uno::Any toAny(const CellValue& value);
CellValue fromAny(const css::uno::Any& value);

}  // namespace spreadsheet::detail
