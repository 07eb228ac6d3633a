// The areas of a template book.
#include "report/selectors.h"

#include "report/error_model.h"
#include "report/excel_calls.h"

#include "automation/dispatch.h"

namespace report {

using automation::FAILED;

using automation::DispatchPtr;
using automation::Variant;

namespace {

// Converts an automation answer to an integer; an answer that cannot be converted raises a type
// mismatch instead of passing as 0.
int32_t integerOf(const Variant& value) {
    int32_t number = 0;
    if (FAILED(value.toI4(&number)))
        throw ReportError(kErrTypeMismatch, RunTimeErrorText(kErrTypeMismatch));
    return number;
}

}  // namespace

// Starts from an empty list, so a second call replaces the areas of the earlier book. Sheets and
// shapes are numbered from 1, and the areas end up in sheet order, then shape order.
void CSelectors::Init(const DispatchPtr& templateBook) {
    RemoveAll();
    const DispatchPtr sheets = xl::getObject(templateBook, "Worksheets");
    const int32_t count = integerOf(xl::get(sheets, "Count"));
    for (int32_t i = 1; i <= count; ++i)
        AddSheetAreas(xl::getObject(sheets, "Item", {Variant(i)}));
}

void CSelectors::AddSheetAreas(const DispatchPtr& sheet) {
    std::string name;
    xl::get(sheet, "Name").toText(&name);
    const DispatchPtr shapes = xl::getObject(sheet, "Shapes");
    ClearPendingError();
    const int32_t count = integerOf(xl::get(shapes, "Count"));
    for (int32_t i = 1; i <= count; ++i) {
        // Errors of a single shape never stop the sheet: a picture or a button has no embedded
        // object, a damaged control still becomes an area with what it could read.
        try {
            const DispatchPtr shape = xl::getObject(shapes, "Item", {Variant(i)});
            const DispatchPtr ole = xl::getObject(shape, "OLEFormat");
            std::string id;
            if (FAILED(xl::get(ole, "progID").toText(&id)) ||
                !automation::sameName(id, kAreaControlProgId))
                continue;
            const DispatchPtr topLeft = xl::getObject(shape, "TopLeftCell");
            const DispatchPtr bottomRight = xl::getObject(shape, "BottomRightCell");
            auto area = std::make_unique<CSelector>(m_services);
            CSelector* added = area.get();
            // The area joins the list before its position is read and before Init runs, so an
            // error in either still leaves it there. The raw pointer stays valid because the
            // vector moves only the owning pointer, not the object.
            m_areas.push_back(std::move(area));
            added->Init(ole, name, integerOf(xl::get(topLeft, "Column")),
                        integerOf(xl::get(topLeft, "Row")),
                        integerOf(xl::get(bottomRight, "Column")),
                        integerOf(xl::get(bottomRight, "Row")));
        } catch (const ReportError&) {
        }
        ClearPendingError();
    }
}

// Indexes count from 1, and one outside the list gives null. The list keeps ownership of the
// returned area.
CSelector* CSelectors::Item(int32_t index) const {
    if (index < 1 || index > Count()) return nullptr;
    return m_areas[static_cast<size_t>(index - 1)].get();
}

void CSelectors::Remove(int16_t index) {
    if (index < 1 || index > Count())
        throw ReportError(kErrSubscript, "Subscript out of range");
    // The areas behind the removed one move down by one, so an index kept from before may now mean
    // another area.
    m_areas.erase(m_areas.begin() + (index - 1));
}

// Each area's DeleteObject runs while the area is still in the list, and going from the end keeps
// the remaining indexes unchanged.
void CSelectors::RemoveAll() {
    for (int32_t i = Count(); i >= 1; --i) {
        Item(i)->DeleteObject();
        m_areas.erase(m_areas.begin() + (i - 1));
    }
}

// Can be called again to walk through a group, because index is left just behind the match. If
// areas 2 and 5 match, a start at 1 returns area 2 with index 3, then area 5 with index 6, then
// null.
CSelector* CSelectors::Search(const std::string& group, int32_t& index) {
    if (index < 1) index = 1;
    for (; index <= Count(); ++index) {
        CSelector* area = Item(index);
        if (automation::sameName(area->GroupName(), group)) {
            ++index;
            return area;
        }
    }
    return nullptr;
}

// Returns the first area in list order that has this number, or null when none has it.
CSelector* CSelectors::SearchID(int32_t number) const {
    for (const auto& area : m_areas)
        if (area->GroupInOrder() == number) return area.get();
    return nullptr;
}

void CSelectors::RefrashSheetInfo(const std::string& templateSheet, const DispatchPtr& outSheet) {
    // Only areas that came from the named template sheet are pointed at the output sheet; the
    // others keep what they have.
    for (int32_t i = Count(); i >= 1; --i) {
        CSelector* area = Item(i);
        if (automation::sameName(area->OrgTemplateSheetName(), templateSheet))
            area->RefrashEreaInfo(outSheet);
    }
}

void CSelectors::ResetAll() {
    for (const auto& area : m_areas) area->Reset();
}

}  // namespace report
