// The locked sheet import: a Basic function kept in the office's application library, set up
// once per office and called through the script provider.
#include "sheet_import.h"

#include "model_impl.h"
#include "office_basic.h"

#include <com/sun/star/script/provider/XScript.hpp>
#include <com/sun/star/sheet/XSpreadsheets2.hpp>

using namespace ::com::sun::star;
using ::com::sun::star::uno::Any;
using ::com::sun::star::uno::Reference;
using ::com::sun::star::uno::UNO_QUERY_THROW;

namespace spreadsheet::detail {
namespace {

constexpr const char* kLibrary = "CorvaneSheetCopy";
constexpr const char* kModule = "Import";

// The error handler matters: without one a failed import (a missing sheet name, say) ends the
// function with its default result, which would read as the index of a copy.
constexpr const char* kSource = R"(Option Explicit

Function ImportSheet(target As Object, source As Object, sheetName As String, position As Integer) As String
    On Error GoTo Failed
    ImportSheet = "ok " & CStr(target.getSheets().importSheet(source, sheetName, position))
    Exit Function
Failed:
    ImportSheet = "error " & CStr(Err) & " " & Error$
End Function
)";

Reference<script::provider::XScript> importScript(OfficeSession& session) {
    return basicFunction(session, session.sheetImporter, kLibrary, kModule, kSource, "ImportSheet");
}

}  // namespace

sal_Int32 importSheetLocked(OfficeSession& session,
                            const Reference<sheet::XSpreadsheetDocument>& target,
                            const Reference<sheet::XSpreadsheetDocument>& source,
                            const std::string& name, sal_Int16 position) {
    Reference<script::provider::XScript> script = importScript(session);
    uno::Sequence<Any> params(4);
    Any* param = params.getArray();
    param[0] <<= target;
    param[1] <<= source;
    param[2] <<= toOUString(name);
    param[3] <<= position;
    uno::Sequence<sal_Int16> outIndex;
    uno::Sequence<Any> outValues;
    OUString answer;
    script->invoke(params, outIndex, outValues) >>= answer;
    const std::string text = toUtf8(answer);
    if (text.rfind("ok ", 0) == 0) {
        char* end = nullptr;
        const long index = std::strtol(text.c_str() + 3, &end, 10);
        if (end && *end == '\0' && index >= 0) return static_cast<sal_Int32>(index);
    }
    const std::string reason = text.rfind("error ", 0) == 0 ? text.substr(6) : text;
    fail(ErrorCode::Failed, "the sheet '" + name + "' could not be copied: " +
                                (reason.empty() ? "no answer from the office" : reason));
}

sal_Int32 importSheetUnlocked(const Reference<sheet::XSpreadsheetDocument>& target,
                              const Reference<sheet::XSpreadsheetDocument>& source,
                              const std::string& name, sal_Int16 position) {
    Reference<sheet::XSpreadsheets2> sheets(target->getSheets(), UNO_QUERY_THROW);
    return sheets->importSheet(source, toOUString(name), position);
}

}  // namespace spreadsheet::detail
