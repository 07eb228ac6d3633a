// The settings sheet through the member table as the editor calls it, with the settings record,
// a scripted settings form, the recording panel library and a test program playing the template
// editor: a new action, Edit Template then OK, Edit Template then Cancel, an editor that removes
// the file, paths with blanks, and the old editor's member.
#include "report_fixture.h"

#include "report/action_content.h"
#include "report/temporary_data.h"

#include "automation/class_registry.h"
#include "automation/dispatch.h"

#include <deque>
#include <fstream>
#include <sstream>

namespace {

using report_test::ReportTest;
using namespace report;
using automation::Variant;

// Packs fields with TolEasy.
std::string pack(const std::vector<std::string>& fields) {
    // The number returned by ToCSVStart ties the later calls together: each field is added under
    // it, and ToCSVEnd puts the finished text into its out argument.
    const uint32_t builder = easy::ToCSVStart();
    for (const std::string& f : fields) easy::StrToCSV(builder, f);
    std::string text;
    easy::ToCSVEnd(builder, &text);
    return text;
}

// Inverse of pack: fields are read until ReadCsvField returns false, then the reader is closed.
// Tests compare fields by index, so they don't depend on how the text quotes blanks or commas.
std::vector<std::string> unpack(const std::string& text) {
    std::vector<std::string> fields;
    const uint32_t reader = easy::CSVToStart(text);
    std::string field;
    while (ReadCsvField(reader, &field)) fields.push_back(field);
    easy::CSVToEnd(reader);
    return fields;
}

// Runs the sheet without a real form. A test queues answers, calls sheet2, and then checks the
// result, the out text, what each showing held and what the editor was given.
class ParameterSheetTest : public ReportTest {
protected:
    void SetUp() override {
        ReportTest::SetUp();
        // The flag is read here, so a derived fixture has to set it in its constructor; setting it
        // after this SetUp has no effect.
        if (m_realPanelLibrary)
            installFile(REPORT_PANEL_LIBRARY, "TolPrPnl.dll");
        else
            installPanelLibrary();
        // The folder must exist before the link is made, as create_symlink doesn't create parents.
        // The link puts the test program where the action looks for the template editor.
        const auto content = platform::installDir() / "Content/TolExRpt";
        std::filesystem::create_directories(content);
        std::filesystem::create_symlink(REPORT_TEST_EDITOR, content / "LayoutForge.exe");
        // The path travels in the environment, which a child process inherits, because the
        // editor's command line is itself under test and must stay as the action builds it.
        m_args = (home() / "editor-args.txt").string();
        ::setenv("REPORT_TEST_EDITOR_ARGS", m_args.c_str(), 1);
        // The runner being replaced is kept so that TearDown can put it back. The lambda captures
        // this fixture, so it must not stay installed after the fixture is gone.
        m_previous = setSettingsFormRunner([this](FormConfigModel& form, const OutputFolderPicker&) {
            // Recorded before the scripted edit, so an entry shows what the action filled in, not
            // what the test then typed.
            shown.push_back(form.TextTemplate + "|" + form.TextFolder + "|" + form.TextOutput + "|" +
                            std::to_string(form.CheckStartVisible));
            // A fatal assertion can't be used in a lambda that returns a value. The failure is
            // recorded and the form cancelled instead, since front() on an empty queue is
            // undefined.
            EXPECT_FALSE(answers.empty()) << "the form was shown more often than scripted";
            if (answers.empty()) return kFormCancelled;
            // This copies the pair, so result and edit stay valid after pop_front.
            auto [result, edit] = answers.front();
            answers.pop_front();
            if (edit) edit(form);
            return result;
        });
    }
    void TearDown() override {
        setSettingsFormRunner(m_previous);
        ::unsetenv("REPORT_TEST_EDITOR_ARGS");
        ::unsetenv("REPORT_TEST_EDITOR_REMOVE");
        ReportTest::TearDown();
    }
    automation::DispatchPtr newAction() {
        ActionParts parts;
        parts.settings = std::make_unique<c_TemporaryData>();
        return automation::makeObject<ActionContent>(std::move(parts));
    }
    // The cast is unchecked, so it is right only for objects made by newAction.
    static ActionContent& content(const automation::DispatchPtr& object) {
        return *static_cast<ActionContent*>(object.get());
    }
    // ParameterSheet2 by name: (result, out text).
    std::pair<int32_t, std::string> sheet2(const automation::DispatchPtr& object,
                                           const std::string& in, const std::string& name) {
        // The sheet's text comes back through this by-reference argument, which is why it is read
        // with deref() below, while the form's result arrives separately in result.
        Variant out;
        Variant result;
        EXPECT_EQ(automation::callMethod(object.get(), "ParameterSheet2",
                                         {Variant(in), Variant::byRef(out), Variant(name)}, &result),
                  automation::S_OK);
        int32_t code = 0;
        result.toI4(&code);
        return {code, out.deref().asText()};
    }
    // Gives one entry per line of the file. If the editor never ran there is no file and the list
    // is empty, which the size checks in the tests catch.
    std::vector<std::string> editorArgs() const {
        std::ifstream in(m_args);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    using Edit = std::function<void(FormConfigModel&)>;
    // Used from the front, one per showing of the form. A null Edit leaves the form as the action
    // filled it.
    std::deque<std::pair<int32_t, Edit>> answers;
    // One entry per showing, as template|folder|output|start flag, for example
    // "/rep/Day.xlt|/out|Day.xls|0".
    std::vector<std::string> shown;
    std::string m_args;
    SettingsFormRunner m_previous;
    bool m_realPanelLibrary = false;
};

// The installed panel library itself, which deletes provider sheets through the editor's
// "Quillon.ProviderWizardServer" (a stand-in that records its calls in the home).
class ParameterSheetWithEditorTest : public ParameterSheetTest {
protected:
    ParameterSheetWithEditorTest() { m_realPanelLibrary = true; }
    void SetUp() override {
        ParameterSheetTest::SetUp();
        ASSERT_EQ(automation::registerLocalClass("Quillon.ProviderWizardServer",
                                                 "{5B1D2E3F-4A5C-4D6E-8F70-9A1B2C3D4E5F}",
                                                 REPORT_WIZARD_SERVER),
                  automation::S_OK);
    }
    std::vector<std::string> wizardCalls() const {
        std::ifstream in(home() / "wizard-calls.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

TEST_F(ParameterSheetTest, ANewActionWithOkGivesTheFourBookFieldsAndTheDefaults) {
    // Only the template and folder are typed in, so the output name and the "0" expected below are
    // the form's own defaults.
    answers.push_back({kFormOk, [](FormConfigModel& f) {
                           f.TextTemplate = "/rep/Day.xlt";
                           f.TextFolder = "/out";
                       }});
    const auto object = newAction();
    const auto [result, out] = sheet2(object, "", "Daily");
    EXPECT_EQ(result, kFormOk);
    EXPECT_EQ(unpack(out), (std::vector<std::string>{"/rep/Day.xlt", "/out", "Report_%Y%M%D.xls", "0"}));
    EXPECT_TRUE(content(object).temporaryFile().empty()) << "no file was made";

    // Read back as the server reads it: the default settings.
    const auto reader = newAction();
    content(reader).Parameter(out);
    EXPECT_EQ(content(reader).templateBook(), "/rep/Day.xlt");
    auto* settings = dynamic_cast<c_TemporaryData*>(content(reader).settings());
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->GetNoSettings());
    EXPECT_EQ(settings->GetCommandLineCount(), 9);
    EXPECT_EQ(settings->GetColumnCount(), 5);
}

TEST_F(ParameterSheetTest, EditTemplateThenOkCarriesTheEditorsSettings) {
    const std::string templ = "/rep dir/My Day.xlt";
    // The first answer starts the editor and brings the form back; the second closes it. That
    // makes two entries in shown.
    answers.push_back({kFormEditTemplate, nullptr});
    answers.push_back({kFormOk, nullptr});
    // The fifth field holds a different name from the one passed to sheet2, so finding "Daily
    // Sheet" in the output proves the passed name wins.
    const std::string in = pack({templ, "/out dir", "Day%n.xls", "1", "Old name"});
    const auto object = newAction();
    const auto [result, out] = sheet2(object, in, "Daily Sheet");
    EXPECT_EQ(result, kFormOk);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], templ + "|/out dir|Day%n.xls|1");
    EXPECT_EQ(shown[1], shown[0]) << "the second showing is filled from the fields";

    // The editor got its values as separate arguments, blanks intact.
    const std::vector<std::string> args = editorArgs();
    // Three switches, each followed by its value. A path split at its blank would raise the count,
    // and args[5], the temporary file, is used further down.
    ASSERT_EQ(args.size(), 6u);
    EXPECT_EQ(args[0], "/File");
    EXPECT_EQ(args[1], templ);
    EXPECT_EQ(args[2], "/Action");
    EXPECT_EQ(args[3], "Daily Sheet");
    EXPECT_EQ(args[4], "/Temp");

    const std::vector<std::string> fields = unpack(out);
    // Stops the test before the fixed indexes up to 11 and the two counted from the end could run
    // past the list.
    ASSERT_GT(fields.size(), 12u);
    EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.begin() + 5),
              (std::vector<std::string>{templ, "/out dir", "Day%n.xls", "1", "Daily Sheet"}));
    EXPECT_EQ(fields[5], "1") << "settings present";
    EXPECT_EQ(fields[11], "Edited");
    // The provider sheet made under the form keeps only the editor's flag.
    EXPECT_EQ(fields[fields.size() - 2], "4");
    EXPECT_EQ(fields.back(), "Made");
    EXPECT_FALSE(std::filesystem::exists(args[5])) << "the temporary file is removed";
    EXPECT_TRUE(content(object).temporaryFile().empty());

    // Read back by Parameter: the editor's settings.
    const auto reader = newAction();
    content(reader).Parameter(out);
    EXPECT_EQ(content(reader).outputFolder(), "/out dir");
    auto* settings = dynamic_cast<c_TemporaryData*>(content(reader).settings());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetCommandLineEntry(0).Name, "Edited");
    EXPECT_EQ(settings->GetGroupName(0), "G1");
}

TEST_F(ParameterSheetTest, EditTemplateThenCancelDeletesTheFormsProviderSheets) {
    answers.push_back({kFormEditTemplate, nullptr});
    answers.push_back({kFormCancelled, nullptr});
    const std::string in = pack({"/rep/Day.xlt", "/out", "Day.xls", "0", "Daily"});
    const auto object = newAction();
    const auto [result, out] = sheet2(object, in, "Daily");
    EXPECT_EQ(result, kFormCancelled);
    // Cancel hands back the incoming text unchanged, so the sheet "Made" by the editor would
    // belong to no saved settings; hence the deletion checked next.
    EXPECT_EQ(out, in);
    const std::vector<std::string> calls = panelCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "DeleteProviderSheet Made"), calls.end());
    const std::vector<std::string> args = editorArgs();
    ASSERT_EQ(args.size(), 6u);
    EXPECT_FALSE(std::filesystem::exists(args[5]));
}

TEST_F(ParameterSheetWithEditorTest, CancelDeletesTheFormsProviderSheetsThroughTheEditor) {
    answers.push_back({kFormEditTemplate, nullptr});
    answers.push_back({kFormCancelled, nullptr});
    const std::string in = pack({"/rep/Day.xlt", "/out", "Day.xls", "0", "Daily"});
    const auto object = newAction();
    const auto [result, out] = sheet2(object, in, "Daily");
    EXPECT_EQ(result, kFormCancelled);
    EXPECT_EQ(out, in);
    // The whole list is compared, so a second deletion or any other recorded call would fail here,
    // unlike the search in the test above.
    EXPECT_EQ(wizardCalls(), std::vector<std::string>{"DeleteProviderSheet Made"});
    EXPECT_TRUE(boxes().empty());
    const std::vector<std::string> args = editorArgs();
    ASSERT_EQ(args.size(), 6u);
    EXPECT_FALSE(std::filesystem::exists(args[5]));
}

TEST_F(ParameterSheetTest, AnEditorThatRemovesTheFileGetsTheRecordWrittenAgain) {
    ::setenv("REPORT_TEST_EDITOR_REMOVE", "1", 1);
    answers.push_back({kFormEditTemplate, nullptr});
    answers.push_back({kFormOk, nullptr});
    const auto object = newAction();
    // Only four fields go in, without a name; the fifth field checked below is therefore added
    // from the name argument.
    const auto [result, out] = sheet2(object, pack({"/rep/Day.xlt", "/out", "Day.xls", "0"}), "Daily");
    EXPECT_EQ(result, kFormOk);
    const std::vector<std::string> fields = unpack(out);
    ASSERT_GE(fields.size(), 12u);
    EXPECT_EQ(fields[4], "Daily");
    // An editor that leaves its file in place gives "Edited" here, as in the OK test above.
    EXPECT_EQ(fields[11], "New Book") << "the record in memory, written again";
    EXPECT_EQ(GetLatchedError(), 0);
}

TEST_F(ParameterSheetTest, TheOldEditorsSheetWarnsAndReturnsZero) {
    const auto object = newAction();
    // Starts with a known text so that a write to the out argument would show.
    Variant out("unchanged");
    Variant result;
    ASSERT_EQ(automation::callMethod(object.get(), "ParameterSheet",
                                     {Variant("x"), Variant::byRef(out)}, &result),
              automation::S_OK);
    // Starts at -1 so that the expected 0 can only come from the method's result, not from a
    // failed conversion.
    int32_t code = -1;
    result.toI4(&code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out.deref().asText(), "unchanged");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, GetErrorText(1016));
    EXPECT_EQ(logWith(ReportText(821)).size(), 1u);
}

}  // namespace
