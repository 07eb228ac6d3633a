// The embedded object of an action-area carrier and the site its control works through. The
// control itself is the registered class "TolExcelOcx.RangeSelectInfo.1" (outside/rangeselect),
// created for each embedded object and handed the site, which reads and writes the carrier.
#include "excel_objects.h"

#include "spreadsheet/area_carrier.h"

#include "automation/class_registry.h"
#include "automation/dispatch.h"
#include "automation/member_table.h"

#include <optional>
#include <string>
#include <vector>

namespace spreadsheet::excel {
namespace {

using automation::Call;
using automation::DispatchObject;
using automation::DispatchPtr;
using automation::FAILED;
using automation::HRESULT;
using automation::MemberTable;
using automation::S_OK;
using automation::Variant;

// Gives a carrier shape its automation object and connects the control to that shape. The first
// read of Object on an EmbeddedObject creates the control by its ProgID and passes it an
// ActionAreaSite through SetCarrier; later reads return the same control. The control then reaches
// the carrier's text, corner cells and size, and the texts of the book's other carriers, by
// calling the site's members. Failed Status and Result values are turned into raised automation
// errors on the way out.
constexpr const char* kSource = "Excel.OLEObject";

// Call only with a failed status, since an error is raised whatever the code. An ended office gets
// a code of its own; all other failures share one, so only the message tells them apart.
HRESULT raiseStatus(Call& call, const Status& status) {
    const HRESULT code = status.code == ErrorCode::OfficeGone ? automation::RPC_E_DISCONNECTED
                                                              : automation::makeCode(0x800A03EC);
    return call.raise(kSource, status.message, code);
}

// Serves numbers as well as text: Width and Height pass a double. On failure the result is left
// unset.
template <class T>
HRESULT answerText(Call& call, const Result<T>& result) {
    if (!result.ok()) return raiseStatus(call, result.status());
    call.result() = Variant(result.value());
    return S_OK;
}

// What the control asks of its carrier.
class ActionAreaSite : public DispatchObject<ActionAreaSite> {
public:
    // Copies of a Shape share one implementation object, so the site and the embedded object work
    // on the same carrier.
    ActionAreaSite(Application app, Shape shape) : m_app(std::move(app)), m_shape(std::move(shape)) {}

    static const MemberTable<ActionAreaSite>& memberTable() {
        // Built once and shared by all sites, which is why the handlers capture nothing and take
        // the site as an argument.
        static const auto table =
            MemberTable<ActionAreaSite>("Excel.ActionAreaSite")
                .property(
                    "Text",
                    [](ActionAreaSite& s, Call& c) { return answerText(c, actionAreaText(s.m_shape)); },
                    [](ActionAreaSite& s, Call& c) {
                        std::string text;
                        // Converted before the carrier is touched, so a value that cannot become
                        // text leaves the old properties in place.
                        if (HRESULT hr = c.putValue().toText(&text); FAILED(hr)) return hr;
                        const Status st = setActionAreaText(s.m_shape, text);
                        return st.ok() ? S_OK : raiseStatus(c, st);
                    })
                .get("Exists",
                     [](ActionAreaSite& s, Call& c) {
                         const Result<bool> is = isActionArea(s.m_shape);
                         // A failed query answers false instead of raising, so a caller can ask
                         // about a shape that is gone.
                         c.result() = Variant(is.ok() && is.value());
                         return S_OK;
                     })
                .get("TopLeftCell",
                     [](ActionAreaSite& s, Call& c) { return s.cellAddress(c, true); })
                .get("BottomRightCell",
                     [](ActionAreaSite& s, Call& c) { return s.cellAddress(c, false); })
                .get("Width", [](ActionAreaSite& s, Call& c) { return answerText(c, s.m_shape.width()); })
                .get("Height",
                     [](ActionAreaSite& s, Call& c) { return answerText(c, s.m_shape.height()); })
                .get("BookCarrierCount",
                     [](ActionAreaSite& s, Call& c) {
                         if (Status st = s.readBook(); !st.ok()) return raiseStatus(c, st);
                         c.result() = Variant(static_cast<int32_t>(s.m_bookTexts->size()));
                         return S_OK;
                     })
                .method("BookCarrierText", {"Index"}, [](ActionAreaSite& s, Call& c) {
                    int32_t index = 0;
                    if (HRESULT hr = c.i4(0, &index); FAILED(hr)) return hr;
                    if (Status st = s.readBook(); !st.ok()) return raiseStatus(c, st);
                    // Index is 1-based: with three texts, 1 to 3 are valid and 3 reads slot 2. The
                    // check must come before the cast, where 0 would wrap to a huge slot number.
                    if (index < 1 || index > static_cast<int32_t>(s.m_bookTexts->size()))
                        return c.raise(kSource, "no such carrier", automation::DISP_E_BADINDEX);
                    c.result() = Variant((*s.m_bookTexts)[static_cast<size_t>(index - 1)]);
                    return S_OK;
                });
        return table;
    }

private:
    HRESULT cellAddress(Call& call, bool topLeft) {
        Result<Range> cell = topLeft ? m_shape.topLeftCell() : m_shape.bottomRightCell();
        if (!cell.ok()) return raiseStatus(call, cell.status());
        return answerText(call, cell.value().address());
    }

    // The texts of every carrier of the book, read once.
    Status readBook() {
        // Tests whether a list is held, not whether it has entries, so an empty list is not read
        // again. The list is a snapshot: texts changed later do not show in this site.
        if (m_bookTexts) return {};
        // A Shape offers no direct way to its sheet, so the path goes from cell to sheet to book.
        Result<Range> cell = m_shape.topLeftCell();
        if (!cell.ok()) return cell.status();
        Result<Worksheet> sheet = cell.value().worksheet();
        if (!sheet.ok()) return sheet.status();
        Result<Workbook> book = sheet.value().workbook();
        if (!book.ok()) return book.status();
        Result<int32_t> count = book.value().worksheetCount();
        if (!count.ok()) return count.status();
        // Collected locally, so a failure on a later sheet leaves the member unset and the next
        // call starts over.
        std::vector<std::string> texts;
        // Sheet order, then drawing order, fixes the numbering: with two carriers on sheet 1 and
        // one on sheet 2, index 3 is the one on sheet 2.
        for (int32_t i = 1; i <= count.value(); ++i) {
            Result<Worksheet> each = book.value().worksheet(i);
            if (!each.ok()) return each.status();
            Result<std::vector<Shape>> areas = actionAreas(each.value());
            if (!areas.ok()) return areas.status();
            for (const Shape& area : areas.value()) {
                Result<std::string> text = actionAreaText(area);
                // A carrier whose text cannot be read is skipped, while a sheet that cannot be
                // read fails the whole call.
                if (text.ok()) texts.push_back(text.value());
            }
        }
        m_bookTexts = std::move(texts);
        return {};
    }

    Application m_app;
    Shape m_shape;
    std::optional<std::vector<std::string>> m_bookTexts;
};

// OLEFormat.Object: holds the control made for the carrier.
class EmbeddedObject : public DispatchObject<EmbeddedObject> {
public:
    EmbeddedObject(Application app, Shape shape) : m_app(std::move(app)), m_shape(std::move(shape)) {}

    static const MemberTable<EmbeddedObject>& memberTable() {
        static const auto table = MemberTable<EmbeddedObject>(kSource).get(
            "Object", [](EmbeddedObject& s, Call& c) {
                // One control per embedded object, so whatever state it holds lasts between reads
                // of Object.
                if (!s.m_control) {
                    DispatchPtr control;
                    automation::ErrorInfo error;
                    HRESULT hr = automation::createObject(kActionAreaProgId, &control, &error);
                    if (FAILED(hr))
                        return c.raise(kSource,
                                       "the action-area control cannot be made: " +
                                           (error.description.empty() ? automation::errorText(hr)
                                                                      : error.description),
                                       hr);
                    const DispatchPtr site = automation::makeObject<ActionAreaSite>(s.m_app, s.m_shape);
                    hr = automation::callMethod(control.get(), "SetCarrier", {Variant(site)}, nullptr,
                                                &error);
                    if (FAILED(hr)) return c.raise(kSource, error.description, hr);
                    // Kept only once SetCarrier has succeeded. After a failure the member stays
                    // null and the next read tries again with a new control.
                    s.m_control = control;
                }
                c.result() = Variant(s.m_control);
                return S_OK;
            });
        return table;
    }

private:
    Application m_app;
    Shape m_shape;
    DispatchPtr m_control;
};

}  // namespace

// Each call makes a separate object with its own control; two made for one shape have only the
// carrier in common.
DispatchPtr makeEmbeddedObject(const Application& app, const Shape& shape) {
    return automation::makeObject<EmbeddedObject>(app, shape);
}

}  // namespace spreadsheet::excel
