// The action object's members: the settings sheet through scripted pages, init without a server
// handle, the do-nothing ReadAction, and the module created by its ProgID and called by name.
#include "actions/database/db_write_action.h"

#include "db_fixture.h"

#include "platform/dynamic_library.h"

#include "automation/class_registry.h"
#include "automation/dispatch.h"

namespace actions::database::test {
namespace {

// Pages that act as a user would: give up while loading, press OK or Cancel, change a value.
class ScriptedPages final : public DbSettingsPages {
public:
    bool giveUpWhileLoading = false;
    bool pressOk = false;
    std::string newTable;
    // Names of the page calls in the order they came, which is how the tests tell how far the
    // sheet got.
    std::vector<std::string> calls;
    // The record as the pages received it, copied before newTable is applied.
    DbActionParameter shown;

    // The flag is changed only when giving up; otherwise it keeps the value the sheet passed in,
    // which lets loading go on.
    void loadParameterForm(DbActionParameter& record, int16_t& folderDialogOK) override {
        calls.push_back("loadParameterForm");
        if (giveUpWhileLoading) folderDialogOK = 0;
        shown = record;
    }
    void loadDetailForm(DbActionParameter&) override { calls.push_back("loadDetailForm"); }
    void unloadPages() override { calls.push_back("unloadPages"); }
    // The page edits the record in place, pressed OK or not, so it is up to ParameterSheet to drop
    // the edit on a cancel. Leaving settingsAccepted alone counts as Cancel.
    void showParameterForm(DbActionParameter& record, int16_t& settingsAccepted) override {
        calls.push_back("showParameterForm");
        shown = record;
        if (!newTable.empty()) record.TableName = newTable;
        if (pressOk) settingsAccepted = -1;
    }
};

class ActionObject : public DbWriteTest {};

// With an empty text there is nothing to load: the load calls are absent, the pages are unloaded
// and the form is shown with the defaults. The accepted text also becomes the action's own.
TEST_F(ActionObject, AnEmptyTextAcceptedGivesTheDefaults) {
    DbWriteAction action(m_easy);
    ScriptedPages pages;
    pages.pressOk = true;
    std::string out;
    EXPECT_EQ(action.ParameterSheet("", out, pages), kSheetAccepted);
    EXPECT_EQ(pages.calls, (std::vector<std::string>{"unloadPages", "showParameterForm"}));
    DbActionParameter read;
    ParseParameter(m_easy, out, read);
    EXPECT_EQ(read.ServerConnectionTime, 10);
    EXPECT_EQ(read.RetryCount, 3);
    EXPECT_EQ(read.DisconnectTime, 5);
    EXPECT_EQ(action.parameterString(), out);
}

// Three runs over the same text: a change that is cancelled, a give-up during loading, and a
// change that is accepted. Only the last may alter the text.
TEST_F(ActionObject, CancellingOrGivingUpHandsTheTextBackUnchanged) {
    DbActionParameter record = m_parameter;
    const std::string in = MakeParameter(m_easy, record);
    DbWriteAction action(m_easy);
    {
        ScriptedPages pages;
        // Changes the table name without pressing OK, so an edit that leaked through would show in
        // the text.
        pages.newTable = "Changed";
        std::string out;
        EXPECT_EQ(action.ParameterSheet(in, out, pages), kSheetCancelled);
        EXPECT_EQ(out, in);
        EXPECT_EQ(pages.calls, (std::vector<std::string>{"loadParameterForm", "loadDetailForm", "showParameterForm"}));
        EXPECT_EQ(pages.shown.PassWord, cluster().password());  // the pages get the plain password
    }
    {
        ScriptedPages pages;
        pages.giveUpWhileLoading = true;
        std::string out;
        EXPECT_EQ(action.ParameterSheet(in, out, pages), kSheetCancelled);
        EXPECT_EQ(out, in);
        // Giving up in the first form stops the sequence: neither the detail form nor the
        // parameter form is reached.
        EXPECT_EQ(pages.calls, std::vector<std::string>{"loadParameterForm"});
    }
    {
        ScriptedPages pages;
        pages.newTable = "Changed";
        pages.pressOk = true;
        std::string out;
        EXPECT_EQ(action.ParameterSheet(in, out, pages), kSheetAccepted);
        DbActionParameter read;
        ParseParameter(m_easy, out, read);
        EXPECT_EQ(read.TableName, "Changed");
        // The pages saw the plain password, but the text that goes out must not hold it.
        EXPECT_EQ(out.find(cluster().password()), std::string::npos);
    }
}

// A missing server handle is reported by InitAction and in the log, but it does not block the
// write, which works through the database connection and the device reads.
TEST_F(ActionObject, WithoutAServerHandleInitAnswersOneAndWritesStillRun) {
    serverTable("Counts", "\"Count\" integer");
    // One mapping row sends device D0 to column "Count" of table "Counts" in data source "plant";
    // the scripted read of 5 below thus becomes the single row "5".
    mappingFile({{{Variant("plant"), Variant("Counts"), Variant("D0"), Variant("Count"), Variant("2")}}});
    m_easy.nextHandle = 0;  // the first handle cannot be made
    DbWriteAction action(m_easy);
    EXPECT_EQ(action.InitAction(0, "Line"), kInitNoHandle);
    EXPECT_EQ(lines(kLogError), std::vector<std::string>{"Can't create Tollan handle."});
    // Hands over the parameter text, without which the write would not know the mapping file or
    // the login.
    configure(action);
    script("D0", 5);
    EXPECT_EQ(action.WriteAction("Press1", 2, Variant(), 0), kResultOk);
    EXPECT_EQ(serverRows("Counts", "\"Count\""), (Rows{{"5"}}));
    // The unit name given to InitAction is part of the log tag, from the first entry on.
    EXPECT_EQ(m_easy.log.front().tag, "TolDbw:Line:");
    EXPECT_EQ(lines(kLogStart), std::vector<std::string>{"Write Action Start"});
    EXPECT_EQ(lines(kLogEnd), std::vector<std::string>{"Write Action End"});
    for (const auto& entry : m_easy.log) EXPECT_EQ(entry.text.find(cluster().password()), std::string::npos);

    // A value ReadAction would have no reason to produce, so finding 7 afterwards shows that the
    // argument was left alone.
    Variant out(int16_t{7});
    EXPECT_EQ(action.ReadAction("Press1", 2, out, 3), 0);
    EXPECT_EQ(out, Variant(int16_t{7}));
    EXPECT_EQ(action.DefaultAppKind(), 2);
}

// Runs the action through the built module and late binding, as an automation client does:
// arguments travel as Variants and failures come back as result codes.
TEST_F(ActionObject, TheModuleIsCreatedByItsProgIdAndCalledByName) {
    using namespace automation;
    // Registration comes first, since createObject finds the module by the ProgID recorded here.
    ASSERT_EQ(registerServerLibrary(TOLDBW_MODULE_PATH), S_OK);
    DispatchPtr object;
    // This program has the spreadsheet library (a module itself) loaded: registration must still
    // record TolDbw's own path.
    ASSERT_EQ(createObject("TolDbw.ActionContent", &object), S_OK);
    Variant kind;
    ASSERT_EQ(getProperty(object.get(), "DefaultAppKind", &kind), S_OK);
    EXPECT_EQ(kind, Variant(int16_t{2}));
    // Passed by reference, so a write by the method would reach this variable.
    Variant out(int16_t{7});
    Variant result;
    ASSERT_EQ(callMethod(object.get(), "ReadAction",
                         {Variant("N"), Variant(int16_t{2}), Variant::byRef(out), Variant(int16_t{1})}, &result),
              S_OK);
    EXPECT_EQ(result, Variant(int32_t{0}));
    EXPECT_EQ(out, Variant(int16_t{7}));
    // The settings pages are windows: a program without a window system (the data server) gets
    // the call refused, with the text untouched.
    Variant newText("untouched");
    ErrorInfo error;
    // The exception does not cross the module boundary as such: the call answers DISP_E_EXCEPTION,
    // and the code and text arrive in the ErrorInfo.
    EXPECT_EQ(callMethod(object.get(), "ParameterSheet", {Variant("abc"), Variant::byRef(newText)}, &result, &error),
              DISP_E_EXCEPTION);
    EXPECT_EQ(error.code, E_FAIL);
    EXPECT_EQ(error.description, "The settings pages need a window system.");
    EXPECT_EQ(newText, Variant("untouched"));
    ASSERT_EQ(putProperty(object.get(), "Parameter", Variant("")), S_OK);
    // InitAction was not called on this object, and DeleteAction still answers 0.
    ASSERT_EQ(callMethod(object.get(), "DeleteAction", {}, &result), S_OK);
    EXPECT_EQ(result, Variant(int32_t{0}));
}

}  // namespace
}  // namespace actions::database::test
