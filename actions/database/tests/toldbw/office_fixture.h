// The spreadsheet program of the direct engines' tests: the test's one office, handed to every
// trigger through an application object whose Quit is counted instead of carried out, and mapping
// workbooks made with it.
#pragma once

#include "db_fixture.h"

#include "spreadsheet/excel_application.h"

#include "automation/dispatch.h"
#include "automation/safe_array.h"

#include <utility>
#include <vector>

namespace actions::database::test {

using automation::DispatchPtr;
using SheetRows = std::vector<std::vector<Variant>>;

inline Variant prop(const Variant& object, const char* name, std::vector<Variant> indices = {}) {
    Variant result;
    EXPECT_EQ(automation::getProperty(object.asObject().get(), name, &result, nullptr, std::move(indices)),
              automation::S_OK)
        << name;
    return result;
}

inline Variant method(const Variant& object, const char* name, std::vector<Variant> args = {}) {
    Variant result;
    EXPECT_EQ(automation::callMethod(object.asObject().get(), name, std::move(args), &result), automation::S_OK)
        << name;
    return result;
}

// The application object handed to each trigger: the test's one office, whose Quit is counted
// instead of carried out, so the triggers do not each start an office of their own.
class SharedApplication final : public automation::CountedDispatch {
public:
    static constexpr automation::DISPID kQuitId = 0x7FFF0001;
    explicit SharedApplication(DispatchPtr inner) : m_inner(std::move(inner)) {}
    automation::DISPID GetIDOfName(std::string_view name) override {
        return automation::sameName(name, "Quit") ? kQuitId : m_inner->GetIDOfName(name);
    }
    automation::HRESULT Invoke(automation::DISPID id, uint16_t kind, automation::DispParams& params,
                               Variant* result, automation::ErrorInfo* error) override {
        if (id != kQuitId) return m_inner->Invoke(id, kind, params, result, error);
        ++quits;
        return automation::S_OK;
    }
    int quits = 0;

private:
    DispatchPtr m_inner;
};

class OfficeTest : public DbWriteTest {
protected:
    // Hands `action` the shared office, counting each trigger's take.
    void useOffice(DbActionObject& action) {
        m_office = DispatchPtr(spreadsheet::createExcelApplication());
        m_shared = new SharedApplication(m_office);
        m_sharedRef = DispatchPtr(m_shared);
        action.setSpreadsheetFactory([this] {
            ++m_offices;
            return m_sharedRef;
        });
    }

    // A workbook "map_7.ods" (the name "map%D.ods" expands to) with one sheet per entry, each with its heading row and rows.
    void workbook(const std::vector<std::pair<std::string, SheetRows>>& sheets) {
        Variant app(m_office);
        Variant book = method(prop(app, "Workbooks"), "Add");
        Variant worksheets = prop(book, "Worksheets");
        for (size_t s = 0; s < sheets.size(); ++s) {
            Variant sheet = s == 0 ? prop(book, "Worksheets", {Variant(1)})
                                   : method(worksheets, "Add", {Variant(), prop(book, "Worksheets", {Variant(static_cast<int32_t>(s))})});
            ASSERT_EQ(automation::putProperty(sheet.asObject().get(), "Name", Variant(sheets[s].first)), automation::S_OK);
            SheetRows rows = sheets[s].second;
            rows.insert(rows.begin(), {Variant("Database"), Variant("Table"), Variant("Device"), Variant("Field"), Variant("Kind")});
            automation::SafeArray block;
            automation::SafeArray::create(automation::VarType::Variant,
                                          {automation::ArrayBound{1, static_cast<uint32_t>(rows.size())},
                                           automation::ArrayBound{1, 5}},
                                          &block);
            for (size_t r = 0; r < rows.size(); ++r) {
                for (size_t c = 0; c < rows[r].size(); ++c) {
                    *block.at(static_cast<int32_t>(r + 1), static_cast<int32_t>(c + 1)) = rows[r][c];
                }
            }
            Variant range = method(sheet, "Range", {method(sheet, "Cells", {Variant(1), Variant(1)}),
                                                    method(sheet, "Cells", {Variant(static_cast<int32_t>(rows.size())), Variant(5)})});
            ASSERT_EQ(automation::putProperty(range.asObject().get(), "Value", Variant(std::move(block))), automation::S_OK);
        }
        method(book, "SaveAs", {Variant((m_dir / "map_7.ods").string())});
        method(book, "Close", {Variant(false)});
    }
    void TearDown() override {
        if (m_office) automation::callMethod(m_office.get(), "Quit", {});
        DbWriteTest::TearDown();
    }

    static std::vector<Variant> row(const char* db, const char* table, const char* device, const char* field,
                                    Variant kind) {
        return {Variant(db), Variant(table), Variant(device), Variant(field), std::move(kind)};
    }

    DispatchPtr m_office;
    SharedApplication* m_shared = nullptr;
    DispatchPtr m_sharedRef;
    int m_offices = 0;
};

}  // namespace actions::database::test
