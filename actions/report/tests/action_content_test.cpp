// ActionContent driven by member name, as the data server drives it, with recording parts and the
// recording panel library: parameters, the panel, commands, the show menu, deletion, the kinds of
// data, a missing TolEasy or panel library, and two actions on one thread.
#include "report_fixture.h"

#include "report/action_content.h"
#include "report/panel_library.h"

#include "automation/dispatch.h"

#include <algorithm>
#include <memory>

namespace {

using report_test::ReportTest;
using namespace report;
using automation::Variant;

using Journal = std::shared_ptr<std::vector<std::string>>;

// Drives ActionContent through putProperty, getProperty and callMethod and checks what reaches its
// surroundings. The recording parts append tagged lines to one journal shared through a
// shared_ptr, so the order of calls across different parts can be compared as a single list; panel
// calls and log lines are read back through panelCalls() and logWith(). Tests build an action with
// makeAction, usually set Parameter and call InitAction, and often clear the journal before the
// step under test, because initialization writes to it too.
class RecordingOutBook : public IOutBook {
public:
    RecordingOutBook(std::string tag, Journal journal) : m_tag(std::move(tag)), m_journal(journal) {}
    void Init(const std::string& folder, const std::string& pattern, const std::string& templ,
              const std::string& content) override {
        m_journal->push_back(m_tag + " Init " + folder + "|" + pattern + "|" + templ + "|" + content);
    }
    // The node follows the bar, so a command issued without a node, such as the #Show at
    // initialization, is recorded as "A Go #Show|".
    int32_t Cmd_ActionGo(const std::string& text, const std::string& node) override {
        m_journal->push_back(m_tag + " Go " + text + "|" + node);
        return result;
    }
    void DeleteObject() override { m_journal->push_back(m_tag + " Delete book"); }
    // Returned by Cmd_ActionGo. A test sets it through the pointer that makeAction hands out, to
    // see whether the value reaches the caller of WriteAction.
    int32_t result = 0;

private:
    std::string m_tag;
    Journal m_journal;
};

class RecordingExcel : public IExcelApp {
public:
    RecordingExcel(std::string tag, Journal journal) : m_tag(std::move(tag)), m_journal(journal) {}
    void ShutDownExcel() override { m_journal->push_back(m_tag + " Shut down Excel"); }

private:
    std::string m_tag;
    Journal m_journal;
};

class RecordingReader : public ICTL {
public:
    RecordingReader(std::string tag, Journal journal) : m_tag(std::move(tag)), m_journal(journal) {}
    void DeleteObject() override { m_journal->push_back(m_tag + " Delete reader"); }

private:
    std::string m_tag;
    Journal m_journal;
};

// A settings record whose defaults are a 5 x 4 panel at (10, 20), shown; a settings part of
// "columns,rows" replaces the size.
class FakeSettings : public ITemporaryData {
public:
    explicit FakeSettings(Journal journal) : m_journal(journal) {}
    // Stays true until ReadParameterFields has run; SetDefaults does not change it.
    bool GetNoSettings() override { return m_none; }
    // Only records the call, since the member initializers already hold the 5 x 4 default.
    void SetDefaults() override { m_journal->push_back("Settings defaults"); }
    // Reads from wherever the reader stands, so the fields before the size must already have been
    // taken. The record counts as present even when no size follows, which is how a four-field
    // parameter ends up with the 5 x 4 panel. Both fields must be there for the size to change; a
    // lone column count is ignored.
    void ReadParameterFields(uint32_t reader) override {
        m_none = false;
        std::string columns, rows;
        if (ReadCsvField(reader, &columns) && ReadCsvField(reader, &rows)) {
            // The numbers are passed on unchecked, "1000" and "-3" included, so that any limiting
            // seen in the panel calls comes from the action. stoi throws on text that is not a
            // number.
            m_columns = std::stoi(columns);
            m_rows = std::stoi(rows);
        }
    }
    int32_t GetPanelX() override { return 10; }
    int32_t GetPanelY() override { return 20; }
    int32_t GetColumnCount() override { return m_columns; }
    int32_t GetRowCount() override { return m_rows; }
    bool GetUsePanel() override { return true; }
    void SendButtonToPanel(PanelLibrary& panel, uint32_t handle, int32_t x, int32_t y) override {
        // The group text carries the column: the button at x = 3, y = 2 shows up in the panel
        // calls as "Data 100 3 2 B|G3|".
        panel.SetRuntimeDialogProcessData(handle, x, y, "B", "G" + std::to_string(x), "", "");
    }

private:
    Journal m_journal;
    bool m_none = true;
    int32_t m_columns = 5, m_rows = 4;
};

class ActionContentTest : public ReportTest {
protected:
    // Builds an action whose parts all write to this test's journal under the given tag. The
    // optional book pointer does not own the book: it is taken before the unique_ptr moves into
    // the parts and must not be used once the action has released them.
    automation::DispatchPtr makeAction(const std::string& tag, RecordingOutBook** book = nullptr) {
        ActionParts parts;
        auto outBook = std::make_unique<RecordingOutBook>(tag, m_journal);
        if (book) *book = outBook.get();
        parts.outBook = std::move(outBook);
        parts.excelApp = std::make_unique<RecordingExcel>(tag, m_journal);
        parts.nodeReader = std::make_unique<RecordingReader>(tag, m_journal);
        parts.settings = std::make_unique<FakeSettings>(m_journal);
        return automation::makeObject<ActionContent>(std::move(parts));
    }
    // Lets TolEasy write the CSV text, so that fields are quoted the way its own parser reads
    // them. This needs the library installed, so a test that removes it has to spell out its
    // parameter by hand.
    static std::string packed(const std::vector<std::string>& fields) {
        const uint32_t builder = easy::ToCSVStart();
        for (const auto& f : fields) easy::StrToCSV(builder, f);
        std::string text;
        easy::ToCSVEnd(builder, &text);
        return text;
    }
    // Hands the HRESULT back instead of checking it, because some tests expect the assignment to
    // fail.
    static automation::HRESULT setParameter(automation::IDispatch* action, const std::string& text,
                                            automation::ErrorInfo* error = nullptr) {
        return automation::putProperty(action, "Parameter", Variant(text), error);
    }
    // For calls that must succeed: a failing HRESULT is reported with the member name and the
    // error description, and the test goes on. Tests that expect a failure use
    // automation::callMethod directly.
    static int32_t call(automation::IDispatch* action, const char* member,
                        std::vector<Variant> args = {}) {
        Variant result;
        automation::ErrorInfo error;
        const automation::HRESULT hr = automation::callMethod(action, member, std::move(args), &result, &error);
        EXPECT_EQ(hr, automation::S_OK) << member << ": " << error.description;
        // Starting at -1 keeps a result that toI4 leaves unwritten from passing for a successful
        // 0.
        int32_t value = -1;
        result.toI4(&value);
        return value;
    }
    static int32_t init(automation::IDispatch* action, const std::string& name) {
        return call(action, "InitAction", {Variant(int32_t{0}), Variant(name)});
    }
    // The data goes by reference to the local copy, which lives until the call returns, so the
    // caller's Variant is never touched.
    static int32_t write(automation::IDispatch* action, const std::string& node, int16_t kind,
                         Variant data) {
        return call(action, "WriteAction",
                    {Variant(node), Variant(kind), Variant::byRef(data), Variant(int16_t{1})});
    }
    std::vector<std::string> journal() const { return *m_journal; }

    Journal m_journal = std::make_shared<std::vector<std::string>>();
};

TEST_F(ActionContentTest, WithoutFourFieldsNoPanelIsMadeAndShowOnlyLogs) {
    installPanelLibrary();
    for (const char* parameter : {"", "/rep/Day,/out"}) {
        SCOPED_TRACE(parameter);
        m_journal->clear();
        tolapi::OutputLogClear();
        auto action = makeAction("A");
        // The empty case leaves Parameter unassigned altogether; it does not assign an empty text.
        if (*parameter) {
            ASSERT_EQ(setParameter(action.get(), parameter), automation::S_OK);
        }
        EXPECT_EQ(init(action.get(), "Daily"), 0);
        EXPECT_TRUE(panelCalls().empty());
        EXPECT_EQ(call(action.get(), "ShowAction"), 0);
        EXPECT_TRUE(panelCalls().empty());
        EXPECT_EQ(logWith("Excel Report:Daily:Show Action Start").size(), 1u);
        EXPECT_EQ(logWith("Excel Report:Daily:Show Action End").size(), 1u);
        EXPECT_EQ(logWith("Init Action success!").size(), 1u);
        // A template path without an extension gets ".xlt": "/rep/Day" becomes "/rep/Day.xlt". The
        // file name pattern, the third field, is absent in both cases and stays empty between the
        // bars.
        const std::string templ = *parameter ? "/rep/Day.xlt" : "";
        const std::string folder = *parameter ? "/out" : "";
        const std::string content = (platform::installDir() / "Content/TolExRpt/").string();
        EXPECT_EQ(journal(), (std::vector<std::string>{
                                 "A Init " + folder + "||" + templ + "|" + content,
                                 "Settings defaults"}));
    }
}

TEST_F(ActionContentTest, FourFieldsBuildTheDefaultPanelRowByRowAndShowTheBook) {
    installPanelLibrary();
    auto action = makeAction("A");
    ASSERT_EQ(setParameter(action.get(), packed({"/rep/Day", "/out", "R_%Y.xls", "1"})),
              automation::S_OK);
    EXPECT_EQ(init(action.get(), "Daily"), 0);

    std::vector<std::string> expected = {"Make Daily -> 100", "Position 100 10 20",
                                         "Buttons 100 5 4"};
    // Rows form the outer loop, so the buttons run (0,0) to (4,0), then (0,1) and so on, 5 x 4 =
    // 20 in all. They must come after the size is set and before the panel is created and shown.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x)
            expected.push_back("Data 100 " + std::to_string(x) + " " + std::to_string(y) + " B|G" +
                               std::to_string(x) + "|");
    }
    expected.insert(expected.end(), {"Create 100", "Show 100"});
    EXPECT_EQ(panelCalls(), expected);
    const std::string content = (platform::installDir() / "Content/TolExRpt/").string();
    // The fourth field "1" adds the #Show command after Init. No "Settings defaults" line appears,
    // since with four fields the settings are read from the parameter.
    EXPECT_EQ(journal(), (std::vector<std::string>{"A Init /out|R_%Y.xls|/rep/Day.xlt|" + content,
                                                   "A Go #Show|"}));
    const auto success = logWith("Excel Report:Daily:Init Action success!");
    ASSERT_EQ(success.size(), 1u);
    EXPECT_EQ(success[0].level, kLogInfo);

    // With a panel in place ShowAction opens its menu, where without one it only logs.
    EXPECT_EQ(call(action.get(), "ShowAction"), 0);
    EXPECT_EQ(panelCalls().back(), "Menu 100");
}

TEST_F(ActionContentTest, StartHiddenDoesNotShowTheBook) {
    installPanelLibrary();
    auto action = makeAction("A");
    ASSERT_EQ(setParameter(action.get(), packed({"/rep/Day.xls", "/out", "R.xls", "0"})),
              automation::S_OK);
    EXPECT_EQ(init(action.get(), "Daily"), 0);
    // The fourth field is "0" here, so the journal ends after the book's Init.
    EXPECT_EQ(journal().size(), 1u) << "only Init, no #Show";
}

// Columns are held to 1..10 and rows to 1..7: 1000 x 1000 becomes 10 x 7, 0 x -3 becomes 1 x 1,
// and 10 x 7, the upper limit itself, passes unchanged.
TEST_F(ActionContentTest, GridSizesAreKeptWithinThePanel) {
    installPanelLibrary();
    struct Case {
        const char* columns;
        const char* rows;
        const char* expected;
    } cases[] = {
        {"1000", "1000", "Buttons 100 10 7"},
        {"0", "-3", "Buttons 101 1 1"},
        {"10", "7", "Buttons 102 10 7"},
    };
    for (const Case& c : cases) {
        auto action = makeAction("A");
        ASSERT_EQ(setParameter(action.get(),
                               packed({"/rep/Day", "/out", "R.xls", "0", c.columns, c.rows})),
                  automation::S_OK);
        EXPECT_EQ(init(action.get(), "Daily"), 0);
        // Panel calls pile up over the loop, and each new panel gets the next handle, from 100 to
        // 102. The handle in the expected line therefore ties the size to its own case.
        const auto calls = panelCalls();
        EXPECT_NE(std::find(calls.begin(), calls.end(), c.expected), calls.end()) << c.expected;
    }
    // The 1000 x 1000 panel got exactly 70 buttons.
    const auto calls = panelCalls();
    // The blank after 100 in the prefix ends the handle, so only the first panel's buttons are
    // counted: 10 x 7 = 70.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& l) { return l.rfind("Data 100 ", 0) == 0; }),
              70);
}

TEST_F(ActionContentTest, WriteActionRunsTheTextUpToItsFirstNul) {
    installPanelLibrary();
    RecordingOutBook* book = nullptr;
    auto action = makeAction("A", &book);
    init(action.get(), "Daily");
    m_journal->clear();
    book->result = 9845;
    // The explicit length 10 covers "#Show", the NUL and "junk" (5 + 1 + 4); without it the string
    // would stop at the NUL and the test would prove nothing. The book must get only "#Show", and
    // its result 9845 must come back unchanged.
    EXPECT_EQ(write(action.get(), "Node1", 12, Variant(std::string("#Show\0junk", 10))), 9845);
    EXPECT_EQ(journal(), (std::vector<std::string>{"A Go #Show|Node1"}));
    const auto start = logWith("Write Action Start");
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0].text, "Excel Report:Daily:Write Action Start : #Show");
    EXPECT_EQ(start[0].level, kLogMemberStart);
    const auto end = logWith("Write Action End");
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].level, kLogMemberEnd);
}

// Kind 2 is refused before the book is reached, so the journal stays empty, yet the start of the
// call is still logged once.
TEST_F(ActionContentTest, OtherKindsAreRefusedWith9859) {
    installPanelLibrary();
    auto action = makeAction("A");
    init(action.get(), "Daily");
    m_journal->clear();
    EXPECT_EQ(write(action.get(), "Node1", 2, Variant(int16_t{5})), kKindNotSupported);
    EXPECT_TRUE(journal().empty());
    std::string text;
    // The expected text is loaded from the same message source, so the test does not depend on its
    // wording.
    easy::LoadErrorMessage(9859, &text);
    const auto lines = logWith("Excel Report:Daily:" + text);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, kLogError);
    EXPECT_EQ(logWith("Excel Report:Daily:Write Action Start").size(), 1u);
}

// Neither member needs InitAction first. ReadAction gets its data by reference but returns 0 and
// leaves the 77 as it was, logging only its start and end.
TEST_F(ActionContentTest, ReadActionAndDefaultKind) {
    auto action = makeAction("A");
    Variant kind;
    ASSERT_EQ(automation::getProperty(action.get(), "DefaultAppKind", &kind), automation::S_OK);
    int16_t value = 0;
    // Any non-negative HRESULT is a success, so S_FALSE would pass here as well.
    ASSERT_GE(kind.toI2(&value), 0);
    EXPECT_EQ(value, 12);
    Variant data(int32_t{77});
    EXPECT_EQ(call(action.get(), "ReadAction",
                   {Variant("Node1"), Variant(int16_t{2}), Variant::byRef(data), Variant(int16_t{1})}),
              0);
    int32_t unchanged = 0;
    data.toI4(&unchanged);
    EXPECT_EQ(unchanged, 77);
    EXPECT_EQ(logWith("Read Action Start").size(), 1u);
    EXPECT_EQ(logWith("Read Action End").size(), 1u);
}

TEST_F(ActionContentTest, DeleteActionTearsDownInOrder) {
    installPanelLibrary();
    auto action = makeAction("A");
    setParameter(action.get(), packed({"/rep/Day", "/out", "R.xls", "0"}));
    init(action.get(), "Daily");
    m_journal->clear();
    Variant ignored;
    ASSERT_EQ(automation::callMethod(action.get(), "DeleteAction", {}, &ignored), automation::S_OK);
    // The book goes before Excel is shut down, and the node reader comes last.
    EXPECT_EQ(journal(), (std::vector<std::string>{"A Delete book", "A Shut down Excel",
                                                   "A Delete reader"}));
    EXPECT_EQ(panelCalls().back(), "End 100");
    EXPECT_EQ(logWith("Excel Report:Daily:Delete Action End").size(), 1u);
    // The panel is gone: a show request only logs.
    const size_t before = panelCalls().size();
    call(action.get(), "ShowAction");
    EXPECT_EQ(panelCalls().size(), before);
}

// The panel library is left uninstalled on purpose. The failure comes before the book's Init,
// hence the empty journal; the caller gets kInitFailed while the latched error keeps the cause,
// 1015.
TEST_F(ActionContentTest, WithoutThePanelLibraryInitReturns822AndDoesNothingElse) {
    auto action = makeAction("A");
    setParameter(action.get(), packed({"/rep/Day", "/out", "R.xls", "1"}));
    EXPECT_EQ(init(action.get(), "Daily"), kInitFailed);
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(GetLatchedError(), 1015);
    EXPECT_EQ(logWith("Excel Report:Daily:Failed to start Action Settings dialog box.").size(), 1u);
    EXPECT_TRUE(logWith("Init Action success!").empty());
}

TEST_F(ActionContentTest, WithoutTolEasyParameterRaisesAnAutomationError) {
    auto action = makeAction("A");
    // The action is made while the library is still there; the reset then makes the next use look
    // for the file again, rather than go on with a library already loaded.
    removeInstalled(kEasyLibraryFile);
    resetEasyLibraryForTest();
    automation::ErrorInfo error;
    EXPECT_EQ(setParameter(action.get(), "/rep/Day,/out,R.xls,1", &error), automation::DISP_E_EXCEPTION);
    // The run-time error number sits in the low word of the HRESULT: number 91, for instance,
    // would give 0x800A005B.
    EXPECT_EQ(error.code, static_cast<automation::HRESULT>(0x800A0000u | kErrFileNotFound));
    EXPECT_NE(error.description.find("TolEasy.DLL"), std::string::npos);
    EXPECT_EQ(error.source, kActionProgId);
    Variant result;
    EXPECT_EQ(automation::callMethod(action.get(), "ShowAction", {}, &result, &error),
              automation::DISP_E_EXCEPTION);
    // The error has left through the automation call, so nothing may stay pending on the thread
    // for the next caller.
    EXPECT_EQ(GetPendingError().number, 0);
}

// ThreadState holds a single action name per thread, while two actions live here side by side.
// Both are initialized before either one writes, so a name or book left over from Beta would show
// up in Alpha's lines.
TEST_F(ActionContentTest, TwoActionsOnOneThreadKeepTheirOwnBooks) {
    installPanelLibrary();
    auto a = makeAction("A");
    auto b = makeAction("B");
    setParameter(a.get(), packed({"/rep/A", "/outA", "A.xls", "0"}));
    setParameter(b.get(), packed({"/rep/B", "/outB", "B.xls", "0"}));
    init(a.get(), "Alpha");
    init(b.get(), "Beta");
    m_journal->clear();
    tolapi::OutputLogClear();

    write(a.get(), "N1", 12, Variant("GA"));
    write(b.get(), "N2", 12, Variant("GB"));
    Variant ignored;
    automation::callMethod(a.get(), "DeleteAction", {}, &ignored);
    // B writes once more after A is deleted, to show that A's teardown leaves B's book and log
    // name alone.
    write(b.get(), "N2", 12, Variant("GB2"));

    EXPECT_EQ(journal(), (std::vector<std::string>{"A Go GA|N1", "B Go GB|N2", "A Delete book",
                                                   "A Shut down Excel", "A Delete reader",
                                                   "B Go GB2|N2"}));
    std::vector<std::string> starts;
    // Filtering keeps the log's own order, so the comparison covers the sequence of the calls as
    // well as the names.
    for (const auto& e : logEntries()) {
        if (e.text.find("Write Action Start") != std::string::npos ||
            e.text.find("Delete Action End") != std::string::npos)
            starts.push_back(e.text);
    }
    EXPECT_EQ(starts, (std::vector<std::string>{"Excel Report:Alpha:Write Action Start : GA",
                                                "Excel Report:Beta:Write Action Start : GB",
                                                "Excel Report:Alpha:Delete Action End",
                                                "Excel Report:Beta:Write Action Start : GB2"}));
}

// Setting Parameter needs a part and so reports 91 to the caller, whereas InitAction returns 0
// with the same parts absent and latches no error.
TEST_F(ActionContentTest, AnActionWithoutPartsRaises91WhereItNeedsThem) {
    installPanelLibrary();
    auto action = automation::makeObject<ActionContent>(ActionParts{});
    automation::ErrorInfo error;
    EXPECT_EQ(setParameter(action.get(), packed({"/rep/Day", "/out", "R.xls", "0"}), &error),
              automation::DISP_E_EXCEPTION);
    EXPECT_EQ(error.code, static_cast<automation::HRESULT>(0x800A0000u | kErrObjectNotSet));
    // InitAction goes on past the absent parts; 91 counts as no failure in its tail.
    EXPECT_EQ(init(action.get(), "Daily"), 0);
    EXPECT_EQ(GetLatchedError(), 0);
}

}  // namespace
