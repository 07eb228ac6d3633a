// The view framework without a server: its view-file groups, the attach order with a recording
// frame and display, the destroy questions, the settings loop and its default settings, and the
// database path checks.
#include "archive_test_support.h"
#include "view_test_support.h"

#include "tallyscope/view.h"

#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>

namespace chartkit_test {
namespace {

using platform::IDCANCEL;
using platform::IDNO;
using platform::IDOK;
using platform::IDYES;

// Answers message boxes from a script and records their texts.
class ScriptedBoxes {
public:
    // The presenter captures this, so the object has to stay where it was built until its
    // destructor puts the previous presenter back. Once the script is used up, further boxes are
    // answered with IDOK, but their texts are still recorded.
    ScriptedBoxes() {
        m_previous = platform::setMessageBoxPresenter([this](const platform::MessageBoxRequest& r) {
            shown.push_back(r.text);
            if (answers.empty()) return IDOK;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    ~ScriptedBoxes() { platform::setMessageBoxPresenter(m_previous); }
    std::deque<int> answers;
    std::vector<std::string> shown;

private:
    platform::MessageBoxPresenter m_previous;
};

const char* kSaveQuestion = "Current changes not yet saved. OK to save View changes?";
const char* kReplaceQuestion = "Do you want to replace View?";

// A view record with a source, a calculator and a framework whose frame and display record
// their calls; the display links its own time bar, so no server connection is made.
class FrameworkTest : public ::testing::Test {
protected:
    // Runs before each test on a new fixture object, whose member initialisers have already
    // created the framework, source and calculator. The display is handed over before OnAttach2
    // because attaching calls into it, and the factory is set here because OnAttach2 is what makes
    // the frame.
    void SetUp() override {
        std::memset(&m_view, 0, sizeof(m_view));
        std::strcpy(m_view.head.Title, "Device View");
        std::strcpy(m_view.head.DLLName, "UnitScope.so");
        m_view.framework = m_framework;
        m_view.source = m_source;
        m_view.calculator = m_calculator;
        m_display = new RecordingDisplay(m_framework, &m_log);
        m_display->linkTimeBar = true;
        m_framework->SetGraphDisplay(m_display);
        SetGraphFrameFactory([this](CChartKit& framework, platform::HWND parent) {
            EXPECT_EQ(&framework, m_framework);
            EXPECT_EQ(parent, 4711u);
            auto frame = std::make_unique<RecordingFrame>(framework, &m_log);
            // The raw pointer is kept before ownership passes to the caller, so tests can set up
            // the frame and read it later.
            m_frame = frame.get();
            return frame;
        });
    }
    // The factory captures this and is cleared first, so no later test can reach a fixture that is
    // gone. Frame and display write into m_log, which as a member still exists while the framework
    // is deleted here.
    void TearDown() override {
        SetGraphFrameFactory(nullptr);
        delete m_framework;
        delete m_source;
        delete m_calculator;
    }

    // Source and calculator are attached before the framework, the order the tests here keep. The
    // log is emptied at the end, so a test that calls this sees just the calls it causes itself. A
    // failed ASSERT leaves this helper but not the test that called it.
    void attach(bool newView = false) {
        m_source->OnAttach(&m_view, 4711);
        m_calculator->OnAttach(&m_view, 4711);
        ASSERT_EQ(m_framework->OnAttach2(&m_view, 4711, newView), 0u);
        m_log.clear();
    }

    tallyscope::STallyScope m_view;
    CChartKit* m_framework = tsf_CreateChartKit();
    TestSource* m_source = new TestSource;
    CGraphCalculator* m_calculator = tsf_CreateGraphCalculatore();
    RecordingDisplay* m_display = nullptr;
    // Null until OnAttach2 has run the factory, and dangling once the log shows "frame deleted";
    // after a destroy, ask GetFrame() instead.
    RecordingFrame* m_frame = nullptr;
    std::vector<std::string> m_log;
};

TEST_F(FrameworkTest, AttachMakesTheFrameThenAttachesAndShowsAndTitles) {
    std::strcpy(m_view.path, "/views/press.#TS");
    m_source->addItem("N", "D1", 3, 1, 3);  // status "other": dropped
    m_source->addItem("N", "D2", 3, 1, 0);
    m_source->OnAttach(&m_view, 4711);
    m_calculator->OnAttach(&m_view, 4711);
    ASSERT_EQ(m_framework->OnAttach2(&m_view, 4711, false), 0u);
    // The order matters: the display is attached before the graph is shown, and the title comes
    // last. A view with a path has it added in brackets.
    EXPECT_EQ(m_log, (std::vector<std::string>{"display OnAttach 6002", "frame ShowGraph",
                                               "display SetTimeBarHandle",
                                               "frame SetTitle Device View [/views/press.#TS]"}));
    // Two items were added, but the one with status 3 gets no field in the table.
    EXPECT_EQ(m_source->GetTable().GetFieldCount(), 1u);
    EXPECT_EQ(m_framework->GetDataSource(), m_source);
    EXPECT_EQ(m_framework->GetCalculator(), m_calculator);
    EXPECT_EQ(m_calculator->GetPointers().m_framework, m_framework);
    EXPECT_EQ(m_display->GetPointers().m_table, &m_source->GetTable());
    EXPECT_EQ(m_framework->GetTallyScopeHandle(), 25055u) << "the frame's host";
    EXPECT_EQ(m_display->mainTimeBar, nullptr);

    m_view.path[0] = '\0';
    m_framework->SetViewTitle();
    EXPECT_EQ(m_frame->title, "Device View") << "a view without a file";
}

// The display's status comes back unchanged from OnAttach2. The log stops after that call, so the
// graph is not shown and no title is set, yet the frame made earlier stays with the framework.
TEST_F(FrameworkTest, AFailingDisplayAttachEndsWithItsStatusAndKeepsTheFrame) {
    m_display->attachResult = 9582;
    m_source->OnAttach(&m_view, 4711);
    EXPECT_EQ(m_framework->OnAttach2(&m_view, 4711, false), 9582u);
    EXPECT_NE(m_framework->GetFrame(), nullptr);
    EXPECT_EQ(m_log, (std::vector<std::string>{"display OnAttach 6002"}));
}

TEST_F(FrameworkTest, DestroyTearsDownScreensDisplayAndFrameInOrder) {
    attach();
    m_framework->OnDestroyTallyScopeReady();
    m_framework->OnDestroyTallyScope();
    // The display hears of the destruction while the frame still exists; the frame is destroyed
    // and deleted after that, and GetFrame() then gives null.
    EXPECT_EQ(m_log, (std::vector<std::string>{"display OnDestroyTallyScopeReady",
                                               "display OnDestroyTallyScope", "frame Destroy",
                                               "frame deleted"}));
    EXPECT_EQ(m_framework->GetFrame(), nullptr);
}

// One row of the destroy questions.
struct DestroyCase {
    const char* name;
    bool modified;
    bool hasFile;
    std::vector<int> answers;
    // Whether the frame's save-as dialog ends with a chosen file; false stands for a cancelled
    // dialog.
    bool saveAsChosen;
    // Status of the frame's save; anything but 0 is a failed write and must keep the view open.
    DWORD saveResult;
    // The display's own answer. Rows that expect true although this is false show that the
    // display's refusal does not count on that path.
    bool displayAgrees;
    bool expected;
    std::vector<std::string> questions;
    std::vector<std::string> frameCalls;  // the frame's save calls
};

class DestroyQuestionTest : public FrameworkTest, public ::testing::WithParamInterface<DestroyCase> {};

// Each row runs on its own fixture. The answers, the texts of the boxes and the frame's save calls
// are compared together, so a right result reached through a wrong question still fails.
TEST_P(DestroyQuestionTest, Answers) {
    const DestroyCase& c = GetParam();
    if (c.hasFile) std::strcpy(m_view.path, "/views/a.#TS");
    attach();
    // Set after attach() because the frame does not exist before it.
    m_frame->saveAsChosen = c.saveAsChosen;
    m_frame->saveResult = c.saveResult;
    m_display->mayDestroy = c.displayAgrees;
    if (c.modified) m_framework->SetModify();
    ScriptedBoxes boxes;
    boxes.answers.assign(c.answers.begin(), c.answers.end());
    EXPECT_EQ(m_framework->OnIsDestroyTallyScope(), c.expected);
    EXPECT_EQ(boxes.shown, c.questions);
    std::vector<std::string> saves;
    bool displayAsked = false;
    for (const std::string& line : m_log) {
        // rfind with position 0 matches only at the start of the line, which makes it a prefix
        // test.
        if (line.rfind("frame Save", 0) == 0) saves.push_back(line);
        if (line == "display OnIsDestroyTallyScope") displayAsked = true;
    }
    EXPECT_EQ(saves, c.frameCalls);
    EXPECT_TRUE(boxes.answers.empty()) << "every scripted answer was asked for";
    (void)displayAsked;
}

const std::string kSaveTo = "frame SaveToPath /views/a.#TS";

// An unmodified view leaves the decision to the display. IDNO also goes on to the display, without
// a save. The two ways of saving differ: after a successful save-as the result is true even when
// the display would refuse (YesSavesAs, NotReplacedSavesAs), while after replacing the file the
// display still decides (ReplaceThenDisplayRefuses). A cancelled box, a cancelled dialog or a
// failed save gives false. The row names become test names, so they must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, DestroyQuestionTest,
    ::testing::Values(
        DestroyCase{"UnmodifiedDisplayDecides", false, false, {}, true, 0, false, false, {}, {}},
        DestroyCase{"UnmodifiedAgreed", false, true, {}, true, 0, true, true, {}, {}},
        DestroyCase{"CancelRefuses", true, false, {IDCANCEL}, true, 0, true, false,
                    {kSaveQuestion}, {}},
        DestroyCase{"NoGoesOnToTheDisplay", true, false, {IDNO}, true, 0, false, false,
                    {kSaveQuestion}, {}},
        DestroyCase{"YesSavesAs", true, false, {IDYES}, true, 0, false, true, {kSaveQuestion},
                    {"frame SaveViewAs"}},
        DestroyCase{"YesButDialogCancelled", true, false, {IDYES}, false, 0, true, false,
                    {kSaveQuestion}, {"frame SaveViewAs"}},
        DestroyCase{"YesButSaveAsWriteFailed", true, false, {IDYES}, true, 9571, true, false,
                    {kSaveQuestion}, {"frame SaveViewAs"}},
        DestroyCase{"ReplaceSavesAndGoesOn", true, true, {IDYES, IDYES}, true, 0, true, true,
                    {kSaveQuestion, kReplaceQuestion}, {kSaveTo}},
        DestroyCase{"ReplaceThenDisplayRefuses", true, true, {IDYES, IDYES}, true, 0, false,
                    false, {kSaveQuestion, kReplaceQuestion}, {kSaveTo}},
        DestroyCase{"ReplaceWhoseSaveFailsRefuses", true, true, {IDYES, IDYES}, true, 9571, true,
                    false, {kSaveQuestion, kReplaceQuestion}, {kSaveTo}},
        DestroyCase{"ReplaceCancelled", true, true, {IDYES, IDCANCEL}, true, 0, true, false,
                    {kSaveQuestion, kReplaceQuestion}, {}},
        DestroyCase{"NotReplacedSavesAs", true, true, {IDYES, IDNO}, true, 0, false, true,
                    {kSaveQuestion, kReplaceQuestion}, {"frame SaveViewAs"}},
        DestroyCase{"FileKeptAsItWas", true, true, {IDNO}, true, 0, true, true, {kSaveQuestion},
                    {}}),
    [](const ::testing::TestParamInfo<DestroyCase>& row) { return row.param.name; });

TEST_F(FrameworkTest, FrameworkGroupKeepsStartAndEndTimesApartInTheTextForm) {
    ASSERT_EQ(m_framework->ChangeDB(std::string(300, 'x').c_str()), 9565u)
        << "a path that does not fit is refused, not cut";
    EXPECT_STREQ(m_framework->GetDatabasePath(), "");
    // Start and end time share the key ExportStartTime and are told apart by their order alone:
    // 100 comes first and is the start, 200 second and is the end. Swapping the two reads would
    // swap the times in files already saved.
    const std::string text =
        "<Framework>\r\n"
        "\t<DataBase>/data/press.#DB</DataBase>\r\n"
        "\t<ExportStartTime>100</ExportStartTime>\r\n"
        "\t<ExportStartTime>200</ExportStartTime>\r\n"
        "</Framework>\r\n";
    m_log.clear();
    ASSERT_EQ(loadBytes(Form::Text, text,
                        [&](CPermancence* a) { return m_framework->OnPermancence(a); }),
              0u);
    EXPECT_STREQ(m_framework->GetDatabasePath(), "/data/press.#DB");
    EXPECT_EQ(m_framework->GetExportStartTime(), 100u);
    EXPECT_EQ(m_framework->GetExportEndTime(), 200u) << "the second key holds the end time";
    // The text names no device status, so this is the value a load falls back to.
    EXPECT_EQ(m_framework->GetExportDevStatus(), 4369u);
    EXPECT_EQ(m_log, (std::vector<std::string>{"display OnPermancence"}));

    // Saves what was just loaded and reads it into a new framework, in both forms, since the
    // repeated key has to work in each. The new framework has no display set, so the group must
    // load without one.
    for (Form form : {Form::Text, Form::Binary}) {
        const std::string bytes = saveBytes(form, [&](CPermancence* a) {
            return m_framework->OnPermancence(a);
        });
        CChartKit loaded;
        ASSERT_EQ(loadBytes(form, bytes, [&](CPermancence* a) { return loaded.OnPermancence(a); }),
                  0u);
        EXPECT_EQ(loaded.GetExportStartTime(), 100u) << formName(form);
        EXPECT_EQ(loaded.GetExportEndTime(), 200u) << formName(form);
        EXPECT_STREQ(loaded.GetDatabasePath(), "/data/press.#DB");
        EXPECT_EQ(loaded.GetExportFileName(), m_framework->GetExportFileName());
    }
}

TEST_F(FrameworkTest, FrameGroupsKeepLowWordsAndTheTimeBarDefaultFollowsThePath) {
    attach();
    // The edges are stored as 16-bit values: -4 becomes 65536 - 4 = 65532, and 0x12345 loses its
    // upper part and becomes 0x2345.
    m_frame->frameRect = RECT{-4, 10, 700, 0x12345};
    const std::string bytes =
        saveBytes(Form::Text, [&](CPermancence* a) { return m_framework->OnPermancence1(a); });
    CChartKit loaded;
    ASSERT_EQ(loadBytes(Form::Text, bytes, [&](CPermancence* a) { return loaded.OnPermancence1(a); }),
              0u);
    EXPECT_EQ(loaded.GetFrameRectangle().left, 65532) << "-4 comes back as its 16-bit value";
    EXPECT_EQ(loaded.GetFrameRectangle().top, 10);
    EXPECT_EQ(loaded.GetFrameRectangle().right, 700);
    EXPECT_EQ(loaded.GetFrameRectangle().bottom, 0x2345);

    // Hand-written groups without "FWithTimeBar": shown exactly when a database is named.
    const std::string frame =
        "<FrameDialog>\r\n\t<FrameTop>65532</FrameTop>\r\n</FrameDialog>\r\n"
        "<FrameDialog2>\r\n</FrameDialog2>\r\n";
    for (const char* path : {"", "/data/press.#DB"}) {
        CChartKit view;
        // Starts with the opposite of the expected value, so the check below passes only if the
        // load itself sets the flag.
        view.SetWithTimeBar(path[0] == '\0');
        const std::string framework =
            std::string("<Framework>\r\n\t<DataBase>") + path + "</DataBase>\r\n</Framework>\r\n";
        ASSERT_EQ(loadBytes(Form::Text, framework + frame,
                            [&](CPermancence* a) {
                                // The framework group has to be read first: the default of the
                                // time bar depends on the database path it brings in. If it fails,
                                // its status is returned and the frame groups are not read.
                                DWORD r = view.OnPermancence(a);
                                return r != 0 ? r : view.OnPermancence1(a);
                            }),
                  0u);
        EXPECT_EQ(view.GetWithTimeBar(), path[0] != '\0') << path;
        EXPECT_EQ(view.GetFrameRectangle().top, 65532);
    }
}

TEST_F(FrameworkTest, SettingsLoopRunsAgainOnMinusOneAndKeepsTheName) {
    attach();
    std::vector<std::string> names;
    // Each pass of the hook takes one entry from both queues, so they must be equally long. Two
    // times -1 and then IDOK make three passes.
    std::deque<int> ends{-1, -1, IDOK};
    std::deque<std::string> next{"/data/Line", "/Data/line", "/Data/line"};
    SetMethodSettingHook([&](std::string& database, CGatheringProperty&, int flag) {
        EXPECT_EQ(flag, 1);
        names.push_back(database);
        database = next.front();
        next.pop_front();
        const int end = ends.front();
        ends.pop_front();
        return end;
    });
    ASSERT_EQ(m_framework->ChangeDB(std::string(261, 'p').c_str()), 9565u);
    // Sets the path in capitals, so that the last name chosen, "/Data/line", differs from it only
    // by case.
    ASSERT_EQ(loadBytes(Form::Text, "<Framework>\r\n\t<DataBase>/DATA/LINE</DataBase>\r\n</Framework>\r\n",
                        [&](CPermancence* a) { return m_framework->OnPermancence(a); }),
              0u);
    m_framework->DBAccessOk();
    // A name equal to the database path but for the case of its letters: nothing to reopen.
    EXPECT_TRUE(m_framework->EditDBSettting("/data/line.#DB"));
    EXPECT_EQ(names, (std::vector<std::string>{"/DATA/LINE", "/data/Line", "/Data/line"}))
        << "each pass starts from the name the previous one left";
    EXPECT_TRUE(m_framework->IsModified());

    // Cancelled: not confirmed, nothing marked.
    m_framework->ClearModify();
    // The hook still writes "/other" into the name, but with IDCANCEL the call gives false and the
    // view is not marked as modified.
    ends = {IDCANCEL};
    next = {"/other"};
    EXPECT_FALSE(m_framework->EditDBSettting("/data/line.#DB"));
    EXPECT_FALSE(m_framework->IsModified());

    // A chosen name that cannot be a database path: the access message and false.
    ScriptedBoxes boxes;
    // From here the hook returns a name of 300 characters, a length ChangeDB refuses. The scripted
    // boxes catch the message that would otherwise go to the previous presenter.
    ends = {IDOK};
    const std::string longName(300, 'n');
    SetMethodSettingHook([&](std::string& database, CGatheringProperty&, int) {
        database = longName;
        return IDOK;
    });
    EXPECT_FALSE(m_framework->EditDBSettting("/data/line.#DB"));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], "Unable to access Save File (" + longName + ").");
    SetMethodSettingHook(nullptr);
}

TEST_F(FrameworkTest, DefaultSettingsComeFromTheProgramsFile) {
    attach();
    // The process id in the name keeps test runs going on at the same time from using one
    // another's file.
    const std::string stem = "ChartKitTest" + std::to_string(::getpid());
    // The defaults are found through the program's name: "<stem>.so" in the view leads to
    // "<stem>.#DB" in the TallyScope folder of the directory GetExeDirectory() gives.
    std::snprintf(m_view.head.DLLName, sizeof(m_view.head.DLLName), "%s.so", stem.c_str());
    const std::filesystem::path folder = std::filesystem::path(GetExeDirectory()) / "TallyScope";
    std::filesystem::create_directories(folder);
    const std::filesystem::path defaults = folder / (stem + ".#DB");
    // Removes the file when the test ends, also when an ASSERT leaves it early. The error_code
    // form of remove does not throw on a file system error, which matters inside a destructor.
    struct Remove {
        std::filesystem::path path;
        ~Remove() {
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
    } remove{defaults};
    CGatheringProperty written;
    written.SetGatheringMethod(kGatheringAlways);
    ASSERT_EQ(written.SavePermancenc(defaults.string().c_str()), 0u);

    CGatheringProperty settings;
    bool locked = true;
    // True means the named file could not be used and the program's defaults were taken; further
    // down the same file is named directly and the result is false. The gathering method is equal
    // in both cases, so the return value is what tells them apart.
    EXPECT_TRUE(m_framework->LoadDBSetting("/nowhere/none.#DB", settings, &locked));
    EXPECT_EQ(settings.GetGatheringMethod(), kGatheringAlways) << "the program's defaults";
    CGatheringProperty own;
    EXPECT_FALSE(m_framework->LoadDBSetting(defaults.string().c_str(), own, &locked));
    EXPECT_EQ(own.GetGatheringMethod(), kGatheringAlways);
}

TEST_F(FrameworkTest, DecisionAsksBeforeTheFileDialog) {
    attach();
    std::vector<SFileDialogRequest> requests;
    bool choose = true;
    // Writes the path even when it reports a cancelled dialog, so the caller has to go by the
    // return value.
    SetSaveFileDialogHook([&](const SFileDialogRequest& request, std::string& path) {
        requests.push_back(request);
        path = "/data/new.#DB";
        return choose;
    });
    ScriptedBoxes boxes;
    std::string path;
    boxes.answers = {IDNO};
    // IDNO ends the call with 1 before the dialog is opened, which is why no request has been
    // recorded.
    EXPECT_EQ(m_framework->DecisionDB(path, 0), 1u);
    EXPECT_TRUE(requests.empty());
    boxes.answers = {IDYES};
    EXPECT_EQ(m_framework->DecisionDB(path, 0), 0u);
    EXPECT_EQ(path, "/data/new.#DB");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].defaultExtension, "#DB");
    EXPECT_EQ(requests[0].filter, "Tollan DataBase File (*.#DB)|*.#DB|All Files(*.*)|*.*||");
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].rfind("Perform data polling settings.", 0), 0u);
    // The question is answered with yes but the dialog is cancelled: the result is 1, the same as
    // for a no.
    choose = false;
    boxes.answers = {IDYES};
    EXPECT_EQ(m_framework->DecisionDB(path, 0), 1u);
    SetSaveFileDialogHook(nullptr);
    // Without arguments the decision is left to the frame: its databaseChosen flag gives 0 when
    // set and 1 when not.
    EXPECT_EQ(m_framework->DecisionDB(), 0u) << "the frame made sure of a database";
    m_frame->databaseChosen = false;
    EXPECT_EQ(m_framework->DecisionDB(), 1u);
}

TEST(DisplayContractTest, ToolbarsAndScreenHandles) {
    CChartKit framework;
    // No log is passed, since this test looks at return values and not at the order of calls.
    RecordingDisplay display(&framework, nullptr);
    CToolBar full;
    ASSERT_EQ(display.LoadTallyScopeToolBar(full), 1);
    EXPECT_EQ(full.GetButtons(),
              (std::vector<platform::UINT>{25170, 0, 25171, 25172, 25173, 0, 32789}));
    EXPECT_EQ(full.GetButtonWidth(), 41);
    EXPECT_EQ(full.GetButtonHeight(), 15);
    CToolBar brief;
    ASSERT_EQ(display.LoadShortTallyScopeToolBar(brief), 1);
    EXPECT_EQ(brief.GetButtons(), (std::vector<platform::UINT>{25170, 0, 32789}));
    CToolBar none;
    EXPECT_FALSE(none.LoadToolBar(1));
    EXPECT_EQ(CToolBar::GetToolText(25170), "Screen reflesh");
    EXPECT_EQ(CToolBar::GetToolText(25173), "Cancelled data saving.");
    EXPECT_EQ(CToolBar::GetToolText(0), "");
    EXPECT_EQ(display.GetPointers().m_framework, &framework);
    EXPECT_EQ(framework.DisplayScreenTypeToDSHnale(1), framework.DisplayScreenTypeToDSHnale(1));
    EXPECT_NE(framework.DisplayScreenTypeToDSHnale(0), framework.DisplayScreenTypeToDSHnale(1));
    // Only type 1 has a handle of its own; other numbers, negative ones included, get the handle
    // of type 0.
    for (int other : {0, 2, -1, 99})
        EXPECT_EQ(framework.DisplayScreenTypeToDSHnale(other), framework.DisplayScreenTypeToDSHnale(0));
}

}  // namespace
}  // namespace chartkit_test
