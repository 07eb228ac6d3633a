// Calls on the spreadsheet program's automation objects by member name, as report steps make them:
// a failing call throws ReportError with the automation error's code (negative) and description,
// and an object that is not set throws 91.
#pragma once

#include "automation/dispatch.h"
#include "automation/variant.h"
#include "report/report_error.h"

#include <string_view>
#include <vector>

namespace report::xl {

using automation::DispatchPtr;
using automation::Variant;

Variant get(const DispatchPtr& object, std::string_view name, std::vector<Variant> indices = {});
// A property or method result that must be an object (424 otherwise).
DispatchPtr getObject(const DispatchPtr& object, std::string_view name,
                      std::vector<Variant> indices = {});
void put(const DispatchPtr& object, std::string_view name, Variant value);
Variant call(const DispatchPtr& object, std::string_view name, std::vector<Variant> args = {});
// A method with named arguments (Shift:=..., SaveChanges:=...).
Variant callNamed(const DispatchPtr& object, std::string_view name,
                  std::vector<automation::NamedArg> named);
// The object a result holds; 424 when it holds none.
DispatchPtr objectOf(const Variant& value);

// The failure says the spreadsheet program went away: no later call on any of its objects can
// succeed, so a step that would otherwise go on past a failing call stops with this one.
bool officeGone(const ReportError& error);

// Closes a book without saving it.
inline void closeUnsaved(const DispatchPtr& book) {
    callNamed(book, "Close", {{"SaveChanges", Variant(false)}});
}

}  // namespace report::xl
