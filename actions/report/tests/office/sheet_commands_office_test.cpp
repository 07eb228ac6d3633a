// The sheet commands through the executor on a real office with the installed kind of action
// report book: numbered and taken copy names, the Action Report sheet's template and area rows and
// their reading when a book is reopened, a deleted copy, a broken sheet, printing to PDF files,
// macros of an .ots template, and the book paths of new and continued books.
#include "area_book_double.h"
#include "report_office_fixture.h"

#include "automation/class_registry.h"
#include "automation/dispatch.h"

#include "report/action_report_rows.h"
#include "report/error_model.h"
#include "report/out_book_sheets.h"
#include "report/routines.h"

#include "../../src/sheet_cells.h"

#include "spreadsheet/shape.h"
#include "tolapi/system_log.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>

namespace report_office_test {
namespace {

using namespace report;
using Props = std::map<std::string, std::string>;

// An area writing the command's parameter, one value per record.
Props parameterArea(const std::string& group, int key) {
    return {{"GroupName", group}, {"WriteDataType", "12"}, {"GroupInOrder", std::to_string(key)}};
}

void putNumber(const DispatchPtr& sheet, int32_t row, int32_t column, int32_t value) {
    xl::put(xl::getObject(sheet, "Cells", {Variant(row), Variant(column)}), "Value", Variant(value));
}

// An office object seen through a stand-in that passes every call on, except the `Value` writes
// it is told to refuse (as an office refuses a write, or a call times out, while it still runs):
// the n-th write from the moment it is armed fails with 1004, and so does every `Value` read while
// reads are refused, and the next call of the method it is told to refuse. Objects it hands out
// are seen the same way; objects handed to the office go as themselves.
class RefusingObject : public automation::CountedDispatch {
public:
    struct Writes {
        int refuse = 0;  // the write to refuse, counted from 1; 0 refuses none
        int seen = 0;    // writes since armed
        int refused = 0;
        bool reads = false;  // refuse every read as well
        int refusedReads = 0;
        std::string method;  // the method whose next call is refused; empty refuses none
        int refusedCalls = 0;
        void arm(int nth) { refuse = nth, seen = 0; }
    };
    static DispatchPtr wrap(DispatchPtr inner, std::shared_ptr<Writes> writes) {
        return DispatchPtr(new RefusingObject(std::move(inner), std::move(writes)));
    }
    automation::DISPID GetIDOfName(std::string_view name) override {
        const automation::DISPID id = m_inner->GetIDOfName(name);
        if (id != automation::DISPID_UNKNOWN) m_names[id] = std::string(name);
        return id;
    }
    automation::HRESULT Invoke(automation::DISPID id, uint16_t kind, automation::DispParams& params,
                               Variant* result, automation::ErrorInfo* error) override {
        if ((kind & automation::DISPATCH_PROPERTYPUT) != 0 &&
            automation::sameName(m_names[id], "Value") && m_writes->refuse > 0 &&
            ++m_writes->seen == m_writes->refuse) {
            ++m_writes->refused;
            if (error != nullptr) *error = {"Office", "The write was refused", kRefusedCode};
            return automation::DISP_E_EXCEPTION;
        }
        if ((kind & automation::DISPATCH_METHOD) != 0 && !m_writes->method.empty() &&
            automation::sameName(m_names[id], m_writes->method)) {
            m_writes->method.clear();
            ++m_writes->refusedCalls;
            if (error != nullptr) *error = {"Office", "The call was refused", kRefusedCode};
            return automation::DISP_E_EXCEPTION;
        }
        if ((kind & automation::DISPATCH_PROPERTYGET) != 0 && m_writes->reads &&
            automation::sameName(m_names[id], "Value")) {
            ++m_writes->refusedReads;
            if (error != nullptr) *error = {"Office", "The read was refused", kRefusedCode};
            return automation::DISP_E_EXCEPTION;
        }
        for (Variant& arg : params.args) unwrap(arg);
        for (automation::NamedArg& arg : params.named) unwrap(arg.value);
        const automation::HRESULT hr = m_inner->Invoke(id, kind, params, result, error);
        if (result != nullptr && !result->isByRef() && result->type() == automation::VarType::Object &&
            result->asObject())
            *result = Variant(wrap(result->asObject(), m_writes));
        return hr;
    }
    static constexpr automation::HRESULT kRefusedCode = 1004;

private:
    RefusingObject(DispatchPtr inner, std::shared_ptr<Writes> writes)
        : m_inner(std::move(inner)), m_writes(std::move(writes)) {}
    static void unwrap(Variant& value) {
        if (value.isByRef() || value.type() != automation::VarType::Object) return;
        if (auto* seen = dynamic_cast<RefusingObject*>(value.asObject().get()))
            value = Variant(seen->m_inner);
    }
    DispatchPtr m_inner;
    std::shared_ptr<Writes> m_writes;
    std::map<automation::DISPID, std::string> m_names;
};

// One report action on the real sheet commands; the action report book comes from the build.
struct RealAction {
    CExcelApp excel;
    COutBookSheets sheets{nullptr, nullptr};
    COutBook book{excel, &sheets};
    RealAction(const std::string& folder, const std::string& pattern, const std::string& templ,
               const std::string& content, CExcelApp::Creator creator = {})
        : excel(std::move(creator)) {
        book.Init(folder, pattern, templ, content);
    }
    ~RealAction() { book.DeleteObject(); }
};

class SheetCommandsOfficeTest : public ReportOfficeTest {
protected:
    void SetUp() override {
        ReportOfficeTest::SetUp();
        std::filesystem::create_directories(dir() / "out");
        std::filesystem::create_directories(dir() / "content");
        std::filesystem::copy_file(REPORT_ACTION_REPORT_BOOK,
                                   dir() / "content" / kActionReportBookFile);
    }
    void TearDown() override {
        ::unsetenv("CORVANE_PRINT_TO_PDF");
        setPrinterListForTest({});
        ReportOfficeTest::TearDown();
    }
    std::string out(const std::string& name) const { return (dir() / "out" / name).string(); }
    std::unique_ptr<RealAction> action(const std::string& pattern, const std::string& templ,
                                       CExcelApp::Creator creator = {}) {
        return std::make_unique<RealAction>((dir() / "out").string(), pattern, templ,
                                            (dir() / "content").string(), std::move(creator));
    }
    static DispatchPtr reportSheet(RealAction& a) { return a.book.ActionReportSheet(); }
    // Columns 1 to `columns` of a row of the Action Report sheet, as texts.
    static std::vector<std::string> row(RealAction& a, int32_t y, int32_t columns) {
        std::vector<std::string> texts;
        for (int32_t c = 1; c <= columns; ++c) texts.push_back(cellText(reportSheet(a), y, c));
        return texts;
    }
    static std::string sheetCell(RealAction& a, const std::string& sheet, int32_t r, int32_t c) {
        return cellText(xl::getObject(a.book.OutSheets(), "Item", {Variant(sheet)}), r, c);
    }
    std::vector<std::string> pdfs() const {
        std::vector<std::string> names;
        if (!std::filesystem::exists(dir() / "pdf")) return names;
        for (const auto& entry : std::filesystem::directory_iterator(dir() / "pdf"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

using Strings = std::vector<std::string>;

TEST_F(SheetCommandsOfficeTest, CopiesAndAreaRowsAreRecordedAndABookReopenedContinues) {
    const std::string templ = file("Rep.xlt");
    makeAreaTemplate(templ, {"Data%n", "Daily", "Other"},
                     {{"Data%n", "B2:B3", parameterArea("G1", 1)},
                      {"Other", "C2", parameterArea("G2", 2)}});
    std::string givenDaily;
    {
        auto a = action("Out.xls", templ);
        // A group filling its area over three runs lands in Data1, then Data2.
        EXPECT_EQ(a->book.Cmd_ActionGo("G1 a,G1 b,G1 c", ""), 0);
        EXPECT_EQ(sheetNames(a->book.OutBook()), (Strings{"Data1", "Data2", "Action Report"}));
        EXPECT_EQ(sheetCell(*a, "Data1", 2, 2), "a");
        EXPECT_EQ(sheetCell(*a, "Data1", 3, 2), "b");
        EXPECT_EQ(sheetCell(*a, "Data2", 2, 2), "c");
        EXPECT_EQ(sheetCell(*a, "Data1", 1, 1), "Data%n") << "the template's own text came along";
        EXPECT_EQ(row(*a, 5, 4), (Strings{"1", "Data%n", "2", "Data2"}));
        EXPECT_EQ(row(*a, 6, 1), (Strings{""})) << "the blank model row follows";
        EXPECT_EQ(row(*a, 10, 7), (Strings{"1", "Data%n", "3", "Data2", "1", "G1", "1"}));

        // Data%n copied once more: Data3, and the area starts afresh there.
        EXPECT_EQ(a->book.Cmd_ActionGo("#Copy Sheet Data%n,G1 d", ""), 0);
        EXPECT_EQ(row(*a, 5, 4), (Strings{"1", "Data%n", "3", "Data3"}));
        EXPECT_EQ(sheetCell(*a, "Data3", 2, 2), "d");

        // Daily twice: the second copy cannot take the name and keeps the office's.
        EXPECT_EQ(a->book.Cmd_ActionGo("#Copy Sheet Daily,#Copy Sheet Daily", ""), 0);
        const Strings names = sheetNames(a->book.OutBook());
        ASSERT_EQ(names.size(), 6u);
        givenDaily = names[4];
        EXPECT_EQ(names[3], "Daily");
        EXPECT_NE(givenDaily, "Daily");
        EXPECT_EQ(row(*a, 6, 4), (Strings{"2", "Daily", "2", givenDaily}));
        EXPECT_EQ(logLevelsWith(SheetNameTakenText("Daily", givenDaily)), std::vector<int>{32});

        EXPECT_EQ(a->book.Cmd_ActionGo("#Copy Sheet Other,G2 x", ""), 0);
        EXPECT_EQ(row(*a, 7, 4), (Strings{"3", "Other", "1", "Other"}));
        // Three template rows: the area rows start at row 12.
        EXPECT_EQ(row(*a, 12, 7), (Strings{"1", "Data%n", "4", "Data3", "1", "G1", "1"}));
        EXPECT_EQ(row(*a, 13, 7), (Strings{"2", "Other", "1", "Other", "2", "G2", "1"}));

        // An unknown template sheet copies nothing.
        EXPECT_EQ(a->book.Cmd_ActionGo("#Copy Sheet Nope", ""), kTemplateSheetNotFound);
        EXPECT_EQ(sheetNames(a->book.OutBook()).size(), 7u);

        // A row of an area the template no longer has.
        putNumber(reportSheet(*a), 14, 1, 3);
        putNumber(reportSheet(*a), 14, 5, 99);
        xl::call(a->book.OutBook(), "Save");
    }
    {
        auto a = action("Out.xls", templ);
        EXPECT_EQ(a->book.Cmd_ActionGo("G1 e", ""), 0);
        EXPECT_EQ(a->book.TemplateInfoCount(), 3);
        EXPECT_EQ(a->book.EreaInfoCount(), 3) << "the unknown key's row is counted";
        EXPECT_EQ(sheetCell(*a, "Data3", 3, 2), "e") << "continues after the stored record";
        EXPECT_EQ(row(*a, 12, 7), (Strings{"1", "Data%n", "5", "Data3", "1", "G1", "2"}));

        // The user deletes the latest copy of Other: the next write copies it again, with the
        // next count, and its template row follows.
        const DispatchPtr other =
            xl::getObject(a->book.OutSheets(), "Item", {Variant("Other")});
        a->excel.LockedExcel();
        xl::call(other, "Delete");
        a->excel.UnlockedExcel();
        EXPECT_EQ(a->book.Cmd_ActionGo("G2 y", ""), 0);
        EXPECT_EQ(row(*a, 7, 4), (Strings{"3", "Other", "2", "Other"}));
        EXPECT_EQ(sheetCell(*a, "Other", 2, 3), "y");
        EXPECT_EQ(row(*a, 13, 7), (Strings{"2", "Other", "2", "Other", "2", "G2", "1"}));
        EXPECT_EQ(row(*a, 14, 5), (Strings{"3", "", "", "", "99"}));
    }
}

TEST_F(SheetCommandsOfficeTest, AnAreaAfterACopyInTheSameGroupRunWritesIntoTheNewCopy) {
    // Two areas of one group on one template sheet: the first appends and fills after two runs,
    // the second overwrites its cell. The third run's first area makes the copy Data2; the
    // second area of that run must find Data2, not the sheet it wrote before.
    const std::string templ = file("Two.xlt");
    Props overwrite = parameterArea("G3", 2);
    overwrite["WriteMethod"] = "0";
    makeAreaTemplate(templ, {"Data%n"},
                     {{"Data%n", "B2:B3", parameterArea("G3", 1)}, {"Data%n", "C2", overwrite}});
    auto a = action("Two.xls", templ);
    EXPECT_EQ(a->book.Cmd_ActionGo("G3 a,G3 b", ""), 0);
    EXPECT_EQ(sheetCell(*a, "Data1", 2, 3), "b");
    EXPECT_EQ(a->book.Cmd_ActionGo("G3 c", ""), 0);
    EXPECT_EQ(sheetNames(a->book.OutBook()), (Strings{"Data1", "Data2", "Action Report"}));
    EXPECT_EQ(sheetCell(*a, "Data2", 2, 2), "c");
    EXPECT_EQ(sheetCell(*a, "Data2", 2, 3), "c");
    EXPECT_EQ(sheetCell(*a, "Data1", 2, 3), "b") << "the earlier copy keeps its last value";
    // One template row: the area rows start at row 10.
    EXPECT_EQ(row(*a, 10, 7), (Strings{"1", "Data%n", "3", "Data2", "1", "G3", "1"}));
    EXPECT_EQ(row(*a, 11, 7), (Strings{"2", "Data%n", "3", "Data2", "2", "G3", "1"}));
    // The next run finds Data2 again for both areas.
    EXPECT_EQ(a->book.Cmd_ActionGo("G3 d", ""), 0);
    EXPECT_EQ(sheetCell(*a, "Data2", 3, 2), "d");
    EXPECT_EQ(sheetCell(*a, "Data2", 2, 3), "d");
    EXPECT_EQ(row(*a, 11, 7), (Strings{"2", "Data%n", "4", "Data2", "2", "G3", "1"}));
}

// A group run adds the rows of its new areas together when it ends (copies of the model row made
// by doubling); the rows must be those that adding them one run at a time gives: the same
// numbers, texts and cell formats, the template rows inserted meanwhile above them, the blank
// model row after them.
TEST_F(SheetCommandsOfficeTest, NewAreaRowsOfAGroupRunEqualRowsAddedOneRunAtATime) {
    constexpr int kAreas = 7;  // copies of 1, 1, 2 and 3 rows
    static_assert(kAreas == 7, "the one-by-one order below lists seven areas");
    const std::vector<std::string> sheets = {"A%n", "B"};
    auto areasIn = [&](bool oneGroup) {
        std::vector<AreaSpec> areas;
        for (int i = 1; i <= kAreas; ++i)
            areas.emplace_back(sheets[static_cast<size_t>(i % 2 == 1 ? 0 : 1)],
                               "C" + std::to_string(i + 1),
                               parameterArea(oneGroup ? "G" : "G" + std::to_string(i), i));
        return areas;
    };
    makeAreaTemplate(file("One.xlt"), sheets, areasIn(true));
    makeAreaTemplate(file("Each.xlt"), sheets, areasIn(false));

    struct Sheet {
        std::vector<Strings> texts, formats;
    };
    // The template rows, the area rows and the model row after them: texts of columns 1 to 7
    // (8 is the time) and the number formats of columns 1 to 8.
    auto readRows = [&](RealAction& a) {
        Sheet read;
        const DispatchPtr sheet = reportSheet(a);
        for (int32_t y = kFirstTemplateRow; y <= GetEreaInfoY(kAreas + 1, 2); ++y) {
            read.texts.push_back(row(a, y, kAreaRowColumns - 1));
            Strings formats;
            for (int32_t c = 1; c <= kAreaRowColumns; ++c)
                formats.push_back(xl::get(xl::getObject(sheet, "Cells", {Variant(y), Variant(c)}),
                                          "NumberFormat")
                                      .asText());
            read.formats.push_back(formats);
        }
        return read;
    };
    Sheet together, oneByOne;
    {
        auto a = action("One.xls", file("One.xlt"));
        ASSERT_EQ(a->book.Cmd_ActionGo("G x", ""), 0);
        EXPECT_EQ(a->book.EreaInfoCount(), kAreas);
        EXPECT_EQ(a->book.TemplateInfoCount(), 2);
        together = readRows(*a);
    }
    {
        auto a = action("Each.xls", file("Each.xlt"));
        // The areas in the order one group runs them: the book's sheets, then shape order.
        for (int i : {1, 3, 5, 7, 2, 4, 6})
            ASSERT_EQ(a->book.Cmd_ActionGo("G" + std::to_string(i) + " x", ""), 0) << i;
        oneByOne = readRows(*a);
    }
    ASSERT_EQ(together.texts.size(), oneByOne.texts.size());
    for (size_t r = 0; r < together.texts.size(); ++r) {
        SCOPED_TRACE("sheet row " + std::to_string(kFirstTemplateRow + static_cast<int32_t>(r)));
        Strings expected = oneByOne.texts[r];
        const int32_t areaRow = kFirstTemplateRow + static_cast<int32_t>(r) - GetEreaInfoY(1, 2) + 1;
        if (areaRow >= 1 && areaRow <= kAreas) {
            EXPECT_EQ(expected[5], "G" + expected[4]);  // the groups differ by design
            expected[5] = "G";
            EXPECT_EQ(together.texts[r][0], std::to_string(areaRow));
        }
        EXPECT_EQ(together.texts[r], expected);
        EXPECT_EQ(together.formats[r], oneByOne.formats[r]);
    }
    EXPECT_EQ(together.texts.back(), Strings(kAreaRowColumns - 1, "")) << "the model row follows";
    EXPECT_EQ(together.formats[static_cast<size_t>(GetEreaInfoY(1, 2) - kFirstTemplateRow)][1], "@");
}

// A group run whose area rows the office refuses to write while it still runs: the command fails
// with the refusal and the sheet's rows, the row count and the areas' rows are read again, as when
// the book is opened, so the next run adds its new row after the rows the sheet holds, as a copy of
// the model row, with the model row still after it, and a reopened book reads every row. The run
// that fails writes key 1's row (1) and numbers key 2's (3); which of its two writes is refused
// decides which records the sheet kept.
TEST_F(SheetCommandsOfficeTest, AreaRowsARunCouldNotWriteAreReadAgainAndTheNextRowsGoInPlace) {
    makeAreaTemplate(file("First.xlt"), {"Data"}, {{"Data", "B2:B9", parameterArea("G", 1)}});
    makeAreaTemplate(file("Rep.xlt"), {"Data"},
                     {{"Data", "B2:B9", parameterArea("G", 1)},
                      {"Data", "C2:C9", parameterArea("G", 2)},
                      {"Data", "D2:D9", parameterArea("H", 3)}});
    struct Case {
        int refuse;          // the refused write of the run: 1 row 1, 2 row 3
        int key1Records;     // key 1's records (and updates) its row kept
    };
    for (const Case& c : {Case{1, 1}, Case{2, 2}}) {
        SCOPED_TRACE("write " + std::to_string(c.refuse) + " refused");
        const std::string book = "Out" + std::to_string(c.refuse) + ".xls";
        auto y = [](int32_t areaRow) { return GetEreaInfoY(areaRow, 1); };
        {
            // Key 1's row from a template that had only that area.
            auto a = action(book, file("First.xlt"));
            ASSERT_EQ(a->book.Cmd_ActionGo("G a", ""), 0);
            xl::call(a->book.OutBook(), "Save");
        }
        auto writes = std::make_shared<RefusingObject::Writes>();
        {
            auto a = action(book, file("Rep.xlt"));
            ASSERT_EQ(a->book.Cmd_ActionGo("H x", ""), 0);
            ASSERT_EQ(a->book.EreaInfoCount(), 2);
            a->book.ActionReportSheet() = RefusingObject::wrap(a->book.ActionReportSheet(), writes);
            writes->arm(c.refuse);
            EXPECT_EQ(a->book.Cmd_ActionGo("G b", ""), RefusingObject::kRefusedCode);
            EXPECT_EQ(writes->refused, 1);
            EXPECT_EQ(a->book.EreaInfoCount(), 2) << "the count is the sheet's again";
            writes->arm(0);

            ASSERT_EQ(a->book.Cmd_ActionGo("G c", ""), 0);
            EXPECT_EQ(a->book.EreaInfoCount(), 3);
            const std::string kept = std::to_string(c.key1Records);
            EXPECT_EQ(sheetCell(*a, "Data", 2 + c.key1Records, 2), "c")
                << "key 1 goes on after the records its row kept";
            EXPECT_EQ(sheetCell(*a, "Data", 2, 3), "c") << "key 2 starts afresh";
            EXPECT_EQ(row(*a, y(1), 7),
                      (Strings{"1", "Data", std::to_string(c.key1Records + 1), "Data", "1", "G",
                               std::to_string(c.key1Records + 1)}));
            EXPECT_EQ(row(*a, y(2), 7), (Strings{"2", "Data", "1", "Data", "3", "H", "1"}));
            EXPECT_EQ(row(*a, y(3), 7), (Strings{"3", "Data", "1", "Data", "2", "G", "1"}));
            EXPECT_EQ(row(*a, y(4), 7), Strings(7, "")) << "a blank row ends the area rows";
            // The new row has the formats of a row added as a copy of the model row.
            const DispatchPtr sheet = reportSheet(*a);
            for (int32_t column = 1; column <= kAreaRowColumns; ++column) {
                auto format = [&](int32_t r) {
                    return xl::get(xl::getObject(sheet, "Cells", {Variant(r), Variant(column)}),
                                   "NumberFormat")
                        .asText();
                };
                EXPECT_EQ(format(y(3)), format(y(1))) << "column " << column;
            }
            EXPECT_EQ(xl::get(xl::getObject(sheet, "Cells", {Variant(y(3)), Variant(2)}),
                              "NumberFormat")
                          .asText(),
                      "@");
            xl::call(a->book.OutBook(), "Save");
        }
        {
            // Reopened: every row is read, key 2's included.
            auto a = action(book, file("Rep.xlt"));
            ASSERT_EQ(a->book.Cmd_ActionGo("G d", ""), 0);
            EXPECT_EQ(a->book.EreaInfoCount(), 3);
            EXPECT_EQ(sheetCell(*a, "Data", 3, 3), "d");
            EXPECT_EQ(row(*a, y(3), 7), (Strings{"3", "Data", "2", "Data", "2", "G", "2"}));
        }
    }
}

// A group run whose area rows the office refuses to write, and whose rows it then refuses to read
// again: the next group command reads the sheet's rows before it runs an area (and fails, running
// none, while they still cannot be read), so a new area's row goes right after the rows the sheet
// holds, never after the blank rows the failed run added, and a reopened book reads it.
TEST_F(SheetCommandsOfficeTest, AreaRowsThatCouldNeitherBeWrittenNorReadAgainAreReadByTheNextCommand) {
    makeAreaTemplate(file("Rep.xlt"), {"Data"},
                     {{"Data", "B2:B9", parameterArea("G", 1)},
                      {"Data", "C2:C9", parameterArea("G", 2)},
                      {"Data", "D2:D9", parameterArea("H", 3)},
                      {"Data", "E2:E9", parameterArea("J", 4)}});
    auto y = [](int32_t areaRow) { return GetEreaInfoY(areaRow, 1); };
    auto refusals = std::make_shared<RefusingObject::Writes>();
    {
        auto a = action("Out.xls", file("Rep.xlt"));
        ASSERT_EQ(a->book.Cmd_ActionGo("H x", ""), 0);
        ASSERT_EQ(a->book.EreaInfoCount(), 1);
        a->book.ActionReportSheet() = RefusingObject::wrap(a->book.ActionReportSheet(), refusals);
        // Keys 1 and 2 are numbered 2 and 3; their two new rows are added, and their one write
        // and the rows' reading again are refused.
        refusals->arm(1);
        refusals->reads = true;
        EXPECT_EQ(a->book.Cmd_ActionGo("G b", ""), RefusingObject::kRefusedCode);
        EXPECT_EQ(refusals->refused, 1);
        EXPECT_EQ(refusals->refusedReads, 1);
        refusals->arm(0);
        // While the rows cannot be read, a group command runs no area.
        EXPECT_EQ(a->book.Cmd_ActionGo("J e", ""), RefusingObject::kRefusedCode);
        EXPECT_EQ(refusals->refusedReads, 2);
        refusals->reads = false;
        EXPECT_EQ(sheetCell(*a, "Data", 2, 5), "") << "no area ran";

        ASSERT_EQ(a->book.Cmd_ActionGo("J e", ""), 0);
        EXPECT_EQ(a->book.EreaInfoCount(), 2) << "the sheet's one row, then key 4's";
        EXPECT_EQ(sheetCell(*a, "Data", 2, 5), "e");
        EXPECT_EQ(row(*a, y(1), 7), (Strings{"1", "Data", "1", "Data", "3", "H", "1"}));
        EXPECT_EQ(row(*a, y(2), 7), (Strings{"2", "Data", "1", "Data", "4", "J", "1"}));
        EXPECT_EQ(row(*a, y(3), 7), Strings(7, "")) << "a blank row ends the area rows";
        xl::call(a->book.OutBook(), "Save");
    }
    {
        // Reopened: key 4's row is read, so its area goes on after its record.
        auto a = action("Out.xls", file("Rep.xlt"));
        ASSERT_EQ(a->book.Cmd_ActionGo("J f", ""), 0);
        EXPECT_EQ(a->book.EreaInfoCount(), 2);
        EXPECT_EQ(sheetCell(*a, "Data", 2, 5), "e");
        EXPECT_EQ(sheetCell(*a, "Data", 3, 5), "f");
        EXPECT_EQ(row(*a, y(2), 7), (Strings{"2", "Data", "2", "Data", "4", "J", "2"}));
    }
}

// Rows 1 to 20 of each sheet of `book`, by the sheet's name: the texts of columns 1 to 10, then
// the number format of column 2 (the text format of the Action Report sheet's rows and model rows).
using BookCells = std::map<std::string, std::vector<Strings>>;
BookCells bookCells(const DispatchPtr& book) {
    constexpr int32_t kRows = 20;
    constexpr int32_t kColumns = 10;
    BookCells cells;
    const DispatchPtr sheets = xl::getObject(book, "Worksheets");
    for (const std::string& name : sheetNames(book)) {
        const DispatchPtr sheet = xl::getObject(sheets, "Item", {Variant(name)});
        int32_t row = 0;
        for (const std::vector<Variant>& values :
             rowsOf(xl::get(rangeOf(sheet, 1, 1, kRows, kColumns), "Value"), kRows, kColumns)) {
            Strings& texts = cells[name].emplace_back();
            for (const Variant& value : values) {
                std::string text;
                if (!value.deref().isEmpty()) value.toText(&text);
                texts.push_back(text);
            }
            texts.push_back(xl::get(cellOf(sheet, ++row, 2), "NumberFormat").asText());
        }
    }
    return cells;
}

// Sheet by sheet and row by row, so that a failure shows the rows that differ.
void expectCells(const BookCells& cells, const BookCells& expected) {
    std::vector<std::string> names, expectedNames;
    for (const auto& [name, rows] : cells) names.push_back(name);
    for (const auto& [name, rows] : expected) expectedNames.push_back(name);
    ASSERT_EQ(names, expectedNames);
    for (const auto& [name, rows] : expected)
        for (size_t r = 0; r < rows.size(); ++r)
            EXPECT_EQ(cells.at(name)[r], rows[r]) << name << " row " << r + 1;
}

// A row is added to the Action Report sheet by selecting a row there and inserting a copy of the
// office's selection. When the office refuses to activate that sheet or to select the row (a call
// refused, or timed out while the office still runs), its selection is still whatever was selected
// before: nothing may be copied or inserted then, so no sheet gets rows it should not have. The
// refusal is reported as any failure to add the row is, and the sheet that was active before is
// active again. Cases: the template row of a sheet copied for the first time, and the row of a
// group run's new area.
TEST_F(SheetCommandsOfficeTest, RowsTheOfficeCouldNotSelectAreNeitherCopiedNorInserted) {
    makeAreaTemplate(file("Rep.xlt"), {"Data", "Other"},
                     {{"Data", "B2:B9", parameterArea("H", 1)},
                      {"Data", "C2:C9", parameterArea("G", 2)}});
    struct Case {
        std::string refused;  // the sheet's activation or the rows' selection
        std::string command;
        // What the command changes besides the row it cannot add.
        std::function<void(BookCells&)> made;
        int32_t code;      // the command's result
        std::string log;   // the failure's log line, and its level
        int level;
        std::string active;  // the sheet active before the row was to be added
    };
    auto copiedOther = [](BookCells& cells) {
        // The template sheet as it is: its name in A1.
        cells["Other"] = cells["Data"];
        for (Strings& row : cells["Other"]) std::fill(row.begin(), row.end() - 1, "");
        cells["Other"][0][0] = "Other";
    };
    auto wroteB = [](BookCells& cells) { cells["Data"][1][2] = "b"; };
    // A sheet copied is kept with a warning when its template row cannot be added; a group run
    // fails with the refusal.
    const std::string refusal = "The call was refused";
    const std::string failed = "System Error Code = 3ech";
    const std::vector<Case> cases = {
        {"Activate", "#Copy Sheet Other", copiedOther, 0, refusal, kLogWarning, "Other"},
        {"Select", "#Copy Sheet Other", copiedOther, 0, refusal, kLogWarning, "Other"},
        {"Activate", "G b", wroteB, RefusingObject::kRefusedCode, failed, kLogError, "Data"},
        {"Select", "G b", wroteB, RefusingObject::kRefusedCode, failed, kLogError, "Data"}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused + " refused, " + c.command);
        // Every object of the action's office is seen through the stand-in.
        auto refusals = std::make_shared<RefusingObject::Writes>();
        auto a = action("Out" + std::to_string(++n) + ".xls", file("Rep.xlt"),
                        [refusals](DispatchPtr* app) {
                            const automation::HRESULT hr =
                                automation::createObject(kExcelProgId, app);
                            if (*app) *app = RefusingObject::wrap(*app, refusals);
                            return hr;
                        });
        // Data copied, its template row and key 1's area row added.
        ASSERT_EQ(a->book.Cmd_ActionGo("H x", ""), 0);
        BookCells expected = bookCells(a->book.OutBook());
        c.made(expected);
        refusals->method = c.refused;
        tolapi::OutputLogClear();
        EXPECT_EQ(a->book.Cmd_ActionGo(c.command, ""), c.code);
        EXPECT_EQ(refusals->refusedCalls, 1);
        EXPECT_EQ(logLevelsWith(c.log), std::vector<int>{c.level});
        expectCells(bookCells(a->book.OutBook()), expected);
        EXPECT_EQ(xl::get(xl::getObject(a->excel.ExcelApp(), "ActiveSheet"), "Name").asText(),
                  c.active);
    }
}

TEST_F(SheetCommandsOfficeTest, ABrokenActionReportSheetFailsAndTheBookIsKept) {
    const std::string templ = file("Rep.xlt");
    makeAreaTemplate(templ, {"Data%n", "Other"}, {});
    {
        auto a = action("Out.xls", templ);
        EXPECT_EQ(a->book.Cmd_ActionGo("#Copy Sheet Data%n,#Copy Sheet Other", ""), 0);
        // Template rows 1 and 3: a gap.
        putNumber(reportSheet(*a), 6, 1, 3);
        xl::call(a->book.OutBook(), "Save");
    }
    const std::string before = readFile(out("Out.xls"));
    {
        auto a = action("Out.xls", templ);
        EXPECT_EQ(a->book.Cmd_ActionGo("#Copy Sheet Other", ""), kActionReportSheetCorrupted);
    }
    EXPECT_TRUE(readFile(out("Out.xls")) == before) << "the broken book was replaced";
}

TEST_F(SheetCommandsOfficeTest, PrintingGoesToEverySheetButTheActionReportSheet) {
    const std::string templ = file("Rep.xlt");
    makeAreaTemplate(templ, {"Data%n", "Daily", "Other"}, {});
    ::setenv("CORVANE_PRINT_TO_PDF", (dir() / "pdf").c_str(), 1);
    {
        auto a = action("Rep%n", templ);
        // Book 1 from a three-sheet template holds only the Action Report sheet: nothing printed.
        EXPECT_EQ(a->book.Cmd_ActionGo("#Print Book", ""), 0);
        EXPECT_EQ(a->book.OutBookPath(), out("Rep1.xls"));
        EXPECT_EQ(sheetNames(a->book.OutBook()), Strings{"Action Report"});
        EXPECT_EQ(pdfs(), Strings{});

        // A sheet never copied is copied, recorded, then printed.
        EXPECT_EQ(a->book.Cmd_ActionGo("#Print Sheet Data%n", ""), 0);
        EXPECT_EQ(sheetNames(a->book.OutBook()), (Strings{"Data1", "Action Report"}));
        EXPECT_EQ(row(*a, 5, 4), (Strings{"1", "Data%n", "1", "Data1"}));
        EXPECT_EQ(pdfs(), Strings{"Rep1_Data1.pdf"});

        EXPECT_EQ(a->book.Cmd_ActionGo("#Copy Sheet Other,#Print Book", ""), 0);
        EXPECT_EQ(pdfs(), (Strings{"Rep1_Data1.pdf", "Rep1_Data1_2.pdf", "Rep1_Other.pdf"}));

        EXPECT_EQ(a->book.Cmd_ActionGo("#Print Sheet Nope", ""), kTemplateSheetNotFound);

        // No folder and no printer of the system.
        ::unsetenv("CORVANE_PRINT_TO_PDF");
        setPrinterListForTest([] { return Strings{}; });
        EXPECT_EQ(a->book.Cmd_ActionGo("#Print Book", ""), kPrintFailed);
        EXPECT_EQ(a->book.Cmd_ActionGo("#Print Sheet Data%n", ""), kPrintFailed);
        setPrinterListForTest([] { return Strings{"Office"}; });
        EXPECT_TRUE(SystemHasPrinter());

        // "#New Book" twice: books 2 and 3, each holding only the Action Report sheet.
        EXPECT_EQ(a->book.Cmd_ActionGo("#New Book,#New Book", ""), 0);
        EXPECT_EQ(a->book.OutBookPath(), out("Rep3.xls"));
        EXPECT_EQ(sheetNames(a->book.OutBook()), Strings{"Action Report"});
        EXPECT_TRUE(std::filesystem::exists(out("Rep2.xls")));
    }
    {
        // The remembered book 3 is continued.
        auto a = action("Rep%n", templ);
        EXPECT_EQ(a->book.Cmd_ActionGo("#Copy Sheet Daily", ""), 0);
        EXPECT_EQ(a->book.OutBookPath(), out("Rep3.xls"));
        EXPECT_EQ(sheetNames(a->book.OutBook()), (Strings{"Daily", "Action Report"}));
    }
}

TEST_F(SheetCommandsOfficeTest, CopyBookOnAFixedNameThatIsThereFailsWithTheBookKept) {
    const std::string templ = file("Rep.xlt");
    makeAreaTemplate(templ, {"Data%n", "Other"}, {{"Data%n", "B2", parameterArea("G1", 1)}});
    auto a = action("Out.xls", templ);
    EXPECT_EQ(a->book.Cmd_ActionGo("#Copy Book,G1 a", ""), 0);
    EXPECT_EQ(a->book.Cmd_ActionGo("#Copy Sheets", ""), 0);
    const Strings before = sheetNames(a->book.OutBook());
    ASSERT_EQ(before.size(), 5u);
    // The book's name is fixed and taken: the new book cannot be made, nothing is copied.
    EXPECT_EQ(a->book.Cmd_ActionGo("#Copy Book,G1 b", ""), kBookNotSaved);
    // The book the commands before made is continued.
    EXPECT_EQ(a->book.Cmd_ActionGo("#Copy Sheet Other", ""), 0);
    EXPECT_EQ(a->book.OutBookPath(), out("Out.xls"));
    Strings after = sheetNames(a->book.OutBook());
    ASSERT_EQ(after.size(), before.size() + 1);
    after.erase(after.end() - 2);
    EXPECT_EQ(after, before);

    // The office goes away under a held book: saving it fails as a save (9844, the book's path as
    // detail), never as an object that is not set, and the book is forgotten.
    killOffices();
    SetErrorDetailText({});
    try {
        a->book.Save();
        ADD_FAILURE() << "a book whose office is gone was saved";
    } catch (const ReportError& e) {
        EXPECT_EQ(e.number(), kBookNotSaved) << e.what();
    }
    EXPECT_EQ(ErrorDetailText(), out("Out.xls"));
    EXPECT_FALSE(a->book.OutBook());
    // The next text starts an office, reopens the book and fails as before.
    EXPECT_EQ(a->book.Cmd_ActionGo("#Copy Book", ""), kBookNotSaved);
    EXPECT_EQ(a->book.Cmd_ActionGo("#Copy Sheet Other", ""), 0);
    EXPECT_EQ(sheetNames(a->book.OutBook()).size(), before.size() + 2);
}

constexpr const char* kMacros = R"(
Sub Start
    ThisComponent.Sheets.getByName("Action Report").getCellByPosition(10, 0).String = "started"
End Sub

Sub Mark(p)
    ThisComponent.Sheets.getByName("Action Report").getCellByPosition(10, 1).String = p
End Sub
)";

TEST_F(SheetCommandsOfficeTest, MacrosOfAnOtsTemplateRunInTheOutputBook) {
    const std::string templ = file("Macro.ots");
    const std::string picture = file("button.jpg");
    writeBytes(picture, flatJpeg(16, 16));
    makeAreaTemplate(templ, {"Panel"}, {}, [&](spreadsheet::Workbook& book) {
        ASSERT_TRUE(book.addBasicModuleForTest("Module1", kMacros).ok());
        spreadsheet::Shape button = book.worksheet("Panel").value().insertPicture(picture).value();
        // A button whose macro names the book it was made in.
        ASSERT_TRUE(button.setOnAction("Macro.ots!Start").ok());
    });
    auto a = action("Out.ods", templ);
    EXPECT_EQ(a->book.Cmd_ActionGo("#Copy Sheet Panel,#Run Start,#Run Mark with blanks", ""), 0);
    EXPECT_EQ(cellText(reportSheet(*a), 1, 11), "started");
    EXPECT_EQ(cellText(reportSheet(*a), 2, 11), "with blanks");
    // The copy's button refers to the macro alone.
    const DispatchPtr copy = xl::getObject(a->book.OutSheets(), "Item", {Variant("Panel")});
    const DispatchPtr button = xl::getObject(xl::getObject(copy, "Shapes"), "Item", {Variant(1)});
    const std::string onAction = xl::get(button, "OnAction").asText();
    EXPECT_EQ(onAction.find('!'), std::string::npos) << onAction;
    EXPECT_NE(onAction.find("Start"), std::string::npos) << onAction;

    // A missing macro: its description is logged, then 9861.
    tolapi::OutputLogClear();
    EXPECT_EQ(a->book.Cmd_ActionGo("#Run Missing", ""), kMacroFailed);
    EXPECT_EQ(logLevelsWith("Missing").front(), 4);
    // A reference into a book elsewhere is refused.
    EXPECT_EQ(a->book.Cmd_ActionGo("#Run " + templ + "!Start", ""), kMacroFailed);

    // "#Show" and "#Hide".
    EXPECT_EQ(a->book.Cmd_ActionGo("#Show", ""), 0);
    EXPECT_TRUE(a->excel.IsVisible());
    EXPECT_EQ(a->book.Cmd_ActionGo("#Hide", ""), 0);
    EXPECT_FALSE(a->excel.IsVisible());
}

}  // namespace
}  // namespace report_office_test
