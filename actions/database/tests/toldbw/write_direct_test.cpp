// The direct write with the spreadsheet program: a mapping workbook made by the test, the devices
// through the TolEasy double, the records into the test program's PostgreSQL cluster.
#include "actions/database/write_engines.h"

#include "db_fixture.h"

#include "spreadsheet/excel_application.h"

#include "automation/dispatch.h"
#include "automation/safe_array.h"

#include <initializer_list>

namespace actions::database::test {
namespace {

using automation::DispatchPtr;

using SheetRows = std::vector<std::vector<Variant>>;

Variant prop(const Variant& object, const char* name, std::vector<Variant> indices = {}) {
    Variant result;
    EXPECT_EQ(automation::getProperty(object.asObject().get(), name, &result, nullptr, std::move(indices)),
              automation::S_OK)
        << name;
    return result;
}

Variant method(const Variant& object, const char* name, std::vector<Variant> args = {}) {
    Variant result;
    EXPECT_EQ(automation::callMethod(object.asObject().get(), name, std::move(args), &result), automation::S_OK)
        << name;
    return result;
}

// The application object handed to each trigger: the test's one office, whose Quit is counted
// instead of carried out, so the triggers do not each start an office of their own.
class SharedApplication final : public automation::IDispatch {
public:
    static constexpr automation::DISPID kQuitId = 0x7FFF0001;
    explicit SharedApplication(DispatchPtr inner) : m_inner(std::move(inner)) {}
    uint32_t AddRef() override { return ++m_refs; }
    uint32_t Release() override {
        const uint32_t left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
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
    uint32_t m_refs = 0;
};

class DirectWrite : public DbWriteTest {
protected:
    void SetUp() override {
        DbWriteTest::SetUp();
        m_parameter.DirectAccess = -1;
        m_parameter.MappingFile = "map%D.ods";
        m_action.setClock([] { return LocalTime{2026, 3, 7, 9, 5, 4}; });
        m_office = DispatchPtr(spreadsheet::createExcelApplication());
        m_shared = new SharedApplication(m_office);
        m_sharedRef = DispatchPtr(m_shared);
        m_action.setSpreadsheetFactory([this] {
            ++m_offices;
            return m_sharedRef;
        });
        m_action.InitAction(0, "Line");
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

    int32_t write(const std::string& sheet) {
        m_parameter.TableName = sheet;
        configure(m_action);
        return m_action.WriteAction("Press1", 2, Variant(), 0);
    }

    static std::vector<Variant> row(const char* db, const char* table, const char* device, const char* field,
                                    Variant kind) {
        return {Variant(db), Variant(table), Variant(device), Variant(field), std::move(kind)};
    }

    DbWriteAction m_action{m_easy};
    DispatchPtr m_office;
    SharedApplication* m_shared = nullptr;
    DispatchPtr m_sharedRef;
    int m_offices = 0;
};

TEST_F(DirectWrite, RunsOfRowsBecomeRecords) {
    serverTable("R1", "\"A\" integer, \"B\" integer, \"C\" text, \"Node\" text, \"At\" timestamp");
    serverTable("R2", "\"A\" integer, \"Node\" text, \"At\" timestamp");
    workbook({{"Runs", {row("plant", "R1", "D1", "A", Variant(2)), row("plant", "R1", "D2", "B", Variant(3)),
                        row("plant", "R1", "D3", "C", Variant(12)), row("plant", "R2", "D4", "A", Variant(2))}},
              {"ABA", {row("plant", "R1", "D1", "A", Variant(2)), row("plant", "R2", "D2", "A", Variant(2)),
                       row("plant", "R1", "D3", "B", Variant(2))}},
              {"Blank", {row("plant", "R2", "D1", "A", Variant(2)), {}, row("plant", "R2", "D2", "A", Variant(2))}},
              {"Heading", {}},
              {"Kind13", {row("plant", "R2", "D1", "A", Variant(2)), row("plant", "R1", "D2", "A", Variant(2)),
                          row("plant", "R1", "D3", "B", Variant(13)), row("plant", "R2", "D4", "A", Variant(2))}},
              {"NoNodeField", {row("plant", "R1", "D1", "A", Variant(2))}}});
    m_parameter.WriteNodeName = 1;
    m_parameter.NodeNameField = "Node";
    m_parameter.WriteTime = 1;
    m_parameter.TimeField = "At";
    m_parameter.RetryCount = 3;

    script("D1", 1);
    script("D2", -1);
    m_easy.typedReads["D3"].push_back({0, 0, "LOT 5  "});
    script("D4", 4);
    EXPECT_EQ(write("Runs"), kResultOk);
    EXPECT_EQ(serverRows("R1", "\"A\", \"B\", \"C\", \"Node\", \"At\""),
              (Rows{{"1", "65535", "LOT 5", "Press1", "2026-03-07 09:05:04"}}));
    EXPECT_EQ(serverRows("R2", "\"A\", \"Node\""), (Rows{{"4", "Press1"}}));

    // Tables A, B, A: three records. D1 fails twice, then reads: with three retries it is written.
    serverTable("R1", "\"A\" integer, \"B\" integer, \"C\" text, \"Node\" text, \"At\" timestamp");
    serverTable("R2", "\"A\" integer, \"Node\" text, \"At\" timestamp");
    script("D1", 0, 9408);
    script("D1", 0, 9408);
    script("D1", 5);
    script("D2", 6);
    script("D3", 7);
    EXPECT_EQ(write("ABA"), kResultOk);
    EXPECT_EQ(serverRows("R1", "coalesce(\"A\"::text, '-'), coalesce(\"B\"::text, '-')"), (Rows{{"5", "-"}, {"-", "7"}}));
    EXPECT_EQ(serverRows("R2", "\"A\""), (Rows{{"6"}}));

    // A blank row ends the mapping.
    serverTable("R2", "\"A\" integer, \"Node\" text, \"At\" timestamp");
    script("D1", 8);
    script("D2", 9);
    EXPECT_EQ(write("Blank"), kResultOk);
    EXPECT_EQ(serverRows("R2", "\"A\""), (Rows{{"8"}}));
    EXPECT_EQ(m_easy.typedReads["D2"].size(), 1u);  // never read

    // Only the heading row: nothing written, no connection opened (the server is not reached).
    m_easy.log.clear();
    EXPECT_EQ(write("Heading"), kResultOk);
    EXPECT_TRUE(lines(kLogError).empty());

    // Kind 13 in the second row of a run: 213, the record cancelled, later runs not written,
    // the earlier run kept.
    serverTable("R1", "\"A\" integer, \"B\" integer, \"C\" text, \"Node\" text, \"At\" timestamp");
    serverTable("R2", "\"A\" integer, \"Node\" text, \"At\" timestamp");
    script("D1", 11);
    script("D2", 12);
    script("D4", 14);
    EXPECT_EQ(write("Kind13"), kResultParameterError);
    EXPECT_EQ(lines(kLogError).back(), "A data type is injustice");
    EXPECT_EQ(serverRows("R2", "\"A\""), (Rows{{"11"}}));
    EXPECT_TRUE(serverRows("R1", "\"A\"").empty());

    // The node-name field missing from the table: 215, 9822.
    m_parameter.NodeNameField = "Nowhere";
    script("D1", 1);
    EXPECT_EQ(write("NoNodeField"), kResultFieldNotFound);
    EXPECT_EQ(lines(kLogError).back(), "A designated field isn't found");

    // A sheet that is not there, and a file that is not there.
    EXPECT_EQ(write("Missing"), kResultParameterError);
    EXPECT_EQ(lines(kLogError).back(), "A designated seat isn't found");
    m_parameter.MappingFile = "other%D.ods";
    EXPECT_EQ(write("Runs"), kResultParameterError);
    EXPECT_EQ(lines(kLogError).back(), "A designated file isn't found");
    // Every trigger took the spreadsheet program and quit it, on every path.
    EXPECT_EQ(m_offices, 8);
    EXPECT_EQ(m_shared->quits, 8);
    // No workbook stays open.
    EXPECT_EQ(prop(prop(Variant(m_office), "Workbooks"), "Count"), Variant(int32_t{0}));
}

}  // namespace
}  // namespace actions::database::test
