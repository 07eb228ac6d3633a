// The cell under a point of a sheet, searched inside the office.
#include "model_impl.h"
#include "office_basic.h"

#include <cstdlib>

using namespace ::com::sun::star;
using ::com::sun::star::uno::Any;
using ::com::sun::star::uno::Reference;

namespace spreadsheet::detail {
namespace {

constexpr const char* kLibrary = "CorvaneCells";
constexpr const char* kModule = "Search";

// Two binary searches over the cells' positions: the last column whose left edge is at or before
// x, then the last row whose top edge is at or before y. Made over the bridge this was two calls
// per probe and about 30 probes per point; in the office it is one call. Positions are in
// 1/100 mm, as the drawing layer has them.
constexpr const char* kSource = R"(Option Explicit

Function CellAtPoint(sheet As Object, x As Long, y As Long, lastColumn As Long, lastRow As Long) As String
    On Error GoTo Failed
    Dim lo As Long, hi As Long, probe As Long, found As Long
    lo = 0
    hi = lastColumn
    Do While lo < hi
        probe = Int((lo + hi + 1) / 2)
        If sheet.getCellByPosition(probe, 0).Position.X <= x Then
            lo = probe
        Else
            hi = probe - 1
        End If
    Loop
    found = lo
    lo = 0
    hi = lastRow
    Do While lo < hi
        probe = Int((lo + hi + 1) / 2)
        If sheet.getCellByPosition(0, probe).Position.Y <= y Then
            lo = probe
        Else
            hi = probe - 1
        End If
    Loop
    CellAtPoint = "ok " & CStr(found) & " " & CStr(lo)
    Exit Function
Failed:
    CellAtPoint = "error " & CStr(Err) & " " & Error$
End Function
)";

constexpr sal_Int32 kLastColumn = 1023;
constexpr sal_Int32 kLastRow = 1048575;

}  // namespace

table::CellAddress cellAtPoint(const SheetImpl& sheet, sal_Int32 x, sal_Int32 y) {
    OfficeSession& session = *sheet.book->session;
    const Reference<script::provider::XScript>& script =
        basicFunction(session, session.cellFinder, kLibrary, kModule, kSource, "CellAtPoint");
    uno::Sequence<Any> params(5);
    Any* param = params.getArray();
    param[0] <<= sheet.sheet;
    param[1] <<= x;
    param[2] <<= y;
    param[3] <<= kLastColumn;
    param[4] <<= kLastRow;
    uno::Sequence<sal_Int16> outIndex;
    uno::Sequence<Any> outValues;
    OUString answer;
    script->invoke(params, outIndex, outValues) >>= answer;
    const std::string text = toUtf8(answer);
    if (text.rfind("ok ", 0) == 0) {
        char* end = nullptr;
        const long column = std::strtol(text.c_str() + 3, &end, 10);
        if (end != nullptr && *end == ' ') {
            const char* rowText = end + 1;
            const long row = std::strtol(rowText, &end, 10);
            if (end != rowText && *end == '\0' && column >= 0 && column <= kLastColumn &&
                row >= 0 && row <= kLastRow) {
                table::CellAddress address;
                address.Sheet = 0;
                address.Column = static_cast<sal_Int32>(column);
                address.Row = static_cast<sal_Int32>(row);
                return address;
            }
        }
    }
    const std::string reason = text.rfind("error ", 0) == 0 ? text.substr(6) : text;
    fail(ErrorCode::Failed, "the cell under a point could not be found: " +
                                (reason.empty() ? "no answer from the office" : reason));
}

}  // namespace spreadsheet::detail
