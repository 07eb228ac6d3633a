// A worksheet double for the modules' sheet-writer tests: an automation object with the members
// the writers call by name (Cells, Range, and on a range Value, numberFormat, NumberFormatLocal),
// which keeps the cells' values and formats and records every call, so a test sees both what
// the sheet holds and how many calls it took.
#pragma once

#include "automation/member_table.h"
#include "automation/safe_array.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace actions::testing {

// Stands in for a worksheet reached by member name, so a test can run a sheet writer and then look
// at the outcome. The sheet object answers Cells and Range with new range objects, and the ranges
// read and write one SheetContent that the sheet, its ranges and the test share through a
// shared_ptr. A writer's call goes through the member table to a handler, which first looks for a
// planned failure where the member supports one, then records the call, then touches the cells.
struct SheetContent {
    std::map<std::pair<int32_t, int32_t>, automation::Variant> values;  // (row, column)
    std::map<std::pair<int32_t, int32_t>, std::string> formats;         // numberFormat
    std::map<std::pair<int32_t, int32_t>, std::string> localFormats;    // NumberFormatLocal
    // One entry per call in call order, however many cells the call covers; a put carries "=" and
    // a read does not.
    std::vector<std::string> calls;  // "Cells", "Range", "Value=", "numberFormat=" ...
    // A member name whose next call fails with an automation error ("" none).
    std::string failOn;

    // The text of a cell ("" when empty).
    std::string text(int32_t row, int32_t column) const {
        // Looks up with find, so asking for an empty cell adds no entry to values.
        const auto found = values.find({row, column});
        std::string out;
        if (found != values.end()) found->second.toText(&out);
        return out;
    }
    // Matches the whole entry: "Value" counts reads alone, "Value=" writes alone.
    size_t count(const std::string& call) const {
        size_t n = 0;
        for (const auto& c : calls) n += c == call;
        return n;
    }
};

class RecordingRange : public automation::DispatchObject<RecordingRange> {
public:
    // Both corners are inclusive, and the loops below expect (r1, c1) to be the upper left one.
    RecordingRange(std::shared_ptr<SheetContent> sheet, int32_t r1, int32_t c1, int32_t r2, int32_t c2)
        : m_sheet(std::move(sheet)), m_r1(r1), m_c1(c1), m_r2(r2), m_c2(c2) {}

    static const automation::MemberTable<RecordingRange>& memberTable() {
        using automation::Call;
        // Built on the first call and shared by all ranges, which is why each handler gets its
        // object as self.
        static const auto table =
            automation::MemberTable<RecordingRange>("Recording.Range")
                .put("Value", [](RecordingRange& self, Call& call) { return self.putValue(call); })
                .get("Value", [](RecordingRange& self, Call& call) { return self.getValue(call); })
                .put("numberFormat",
                     [](RecordingRange& self, Call& call) {
                         // The name serves both as the key compared with failOn and as the
                         // recorded entry, "numberFormat=".
                         return self.putFormat(call, "numberFormat", self.m_sheet->formats);
                     })
                .put("NumberFormatLocal", [](RecordingRange& self, Call& call) {
                    return self.putFormat(call, "NumberFormatLocal", self.m_sheet->localFormats);
                });
        return table;
    }
    int32_t r1() const { return m_r1; }
    int32_t c1() const { return m_c1; }

private:
    // A planned failure returns before anything is recorded or stored, so a failed put leaves both
    // calls and cells as they were.
    automation::HRESULT putValue(automation::Call& call) {
        if (failing(call, "Value")) return automation::DISP_E_EXCEPTION;
        m_sheet->calls.push_back("Value=");
        const automation::Variant& value = call.putValue();
        if (value.isArray()) {
            const automation::SafeArray* array = value.asArray();
            for (int32_t r = m_r1; r <= m_r2; ++r)
                for (int32_t c = m_c1; c <= m_c2; ++c) {
                    // Offsets count from the array's own lower bounds, so arrays from 0 and from 1
                    // both fit. For a range starting at (2, 2), cell (3, 2) takes element (2, 1)
                    // of an array from (1, 1).
                    const automation::Variant* v =
                        array->at(array->lowerBound(0) + r - m_r1, array->lowerBound(1) + c - m_c1);
                    // An empty element erases the cell, so an old value doesn't survive under it.
                    if (v == nullptr || v->isEmpty()) m_sheet->values.erase({r, c});
                    else m_sheet->values[{r, c}] = *v;
                }
        } else {
            // A single value fills every cell of the area.
            for (int32_t r = m_r1; r <= m_r2; ++r)
                for (int32_t c = m_c1; c <= m_c2; ++c) m_sheet->values[{r, c}] = value;
        }
        return automation::S_OK;
    }
    // One cell gives its value; an area a two-dimensional array from (1, 1), as the sheet does.
    automation::HRESULT getValue(automation::Call& call) {
        if (failing(call, "Value")) return automation::DISP_E_EXCEPTION;
        m_sheet->calls.push_back("Value");
        const auto valueAt = [&](int32_t r, int32_t c) {
            const auto found = m_sheet->values.find({r, c});
            return found == m_sheet->values.end() ? automation::Variant() : found->second;
        };
        if (m_r1 == m_r2 && m_c1 == m_c2) {
            call.result() = valueAt(m_r1, m_c1);
            return automation::S_OK;
        }
        automation::SafeArray array;
        // Each bound is a lower bound and a length: rows 2 to 3 and columns 2 to 4 give 2 by 3
        // elements, and cell (3, 4) lands at (2, 3).
        automation::SafeArray::create(
            automation::VarType::Variant,
            {automation::ArrayBound{1, static_cast<uint32_t>(m_r2 - m_r1 + 1)},
             automation::ArrayBound{1, static_cast<uint32_t>(m_c2 - m_c1 + 1)}},
            &array);
        for (int32_t r = m_r1; r <= m_r2; ++r)
            for (int32_t c = m_c1; c <= m_c2; ++c) *array.at(r - m_r1 + 1, c - m_c1 + 1) = valueAt(r, c);
        call.result() = automation::Variant(std::move(array));
        return automation::S_OK;
    }
    // Stores the format as text for each cell of the area in the map the caller picks, which keeps
    // the two kinds of format apart.
    automation::HRESULT putFormat(automation::Call& call, const std::string& name,
                                  std::map<std::pair<int32_t, int32_t>, std::string>& into) {
        if (failing(call, name)) return automation::DISP_E_EXCEPTION;
        m_sheet->calls.push_back(name + "=");
        std::string format;
        call.putValue().toText(&format);
        for (int32_t r = m_r1; r <= m_r2; ++r)
            for (int32_t c = m_c1; c <= m_c2; ++c) into[{r, c}] = format;
        return automation::S_OK;
    }
    // Fails once: failOn is cleared before the error is raised, so a retry of the same member
    // succeeds. The caller must still return DISP_E_EXCEPTION itself.
    bool failing(automation::Call& call, const std::string& name) {
        if (m_sheet->failOn != name) return false;
        m_sheet->failOn.clear();
        call.raise("Recording.Range", name + " failed", automation::E_FAIL);
        return true;
    }

    // Shared ownership lets a range outlive the sheet object that made it.
    std::shared_ptr<SheetContent> m_sheet;
    int32_t m_r1, m_c1, m_r2, m_c2;
};

class RecordingSheet : public automation::DispatchObject<RecordingSheet> {
public:
    explicit RecordingSheet(std::shared_ptr<SheetContent> sheet) : m_sheet(std::move(sheet)) {}

    static const automation::MemberTable<RecordingSheet>& memberTable() {
        using automation::Call;
        static const auto table =
            automation::MemberTable<RecordingSheet>("Recording.Worksheet")
                .method("Cells", {"RowIndex", "ColumnIndex"},
                        [](RecordingSheet& self, Call& call) {
                            self.m_sheet->calls.push_back("Cells");
                            int32_t row = 0, column = 0;
                            call.i4(0, &row);
                            call.i4(1, &column);
                            // A cell is a range whose two corners coincide, which getValue relies
                            // on to return a plain value.
                            call.result() = automation::Variant(automation::makeObject<RecordingRange>(
                                self.m_sheet, row, column, row, column));
                            return automation::S_OK;
                        })
                .method("Range", {"Cell1", "Cell2"}, [](RecordingSheet& self, Call& call) {
                    self.m_sheet->calls.push_back("Range");
                    // Both arguments must be ranges of this double; anything else gives a null
                    // cast and a type mismatch, with the call already recorded.
                    auto* first = dynamic_cast<RecordingRange*>(call.value(0).asObject().get());
                    auto* last = dynamic_cast<RecordingRange*>(call.value(1).asObject().get());
                    if (first == nullptr || last == nullptr) return automation::DISP_E_TYPEMISMATCH;
                    // Takes the upper left corner of each argument: Cells(2, 1) and Cells(4, 3)
                    // span rows 2 to 4 and columns 1 to 3.
                    call.result() = automation::Variant(automation::makeObject<RecordingRange>(
                        self.m_sheet, first->r1(), first->c1(), last->r1(), last->c1()));
                    return automation::S_OK;
                });
        return table;
    }

private:
    std::shared_ptr<SheetContent> m_sheet;
};

// A new sheet double and what it holds.
inline std::pair<automation::DispatchPtr, std::shared_ptr<SheetContent>> makeRecordingSheet() {
    auto content = std::make_shared<SheetContent>();
    // The sheet gets its own reference to the content, so the test can still read it after
    // releasing the sheet.
    return {automation::makeObject<RecordingSheet>(content), content};
}

}  // namespace actions::testing
