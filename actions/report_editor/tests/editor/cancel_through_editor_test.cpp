// LayoutForge's Cancel against the editor itself: the provider sheets made while the template
// editor ran (flag 4 in the settings file) are deleted through the installed command-panel
// library's TolPrPnl_DeleteProviderSheet and the editor's "Quillon.ProviderWizardServer"
// ("Quillon.EXE" over TOLLAN.EXE, started as a user starts it); the others stay, the settings
// file goes, and nothing is shown.
#include "report_editor/edit_template_model.h"

#include "editor_program_fixture.h"

#include "report/easy_functions.h"
#include "report/temporary_data.h"

#include "spreadsheet/application.h"

#include "platform/message_box_recorder.h"
#include "platform/system_home.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace report_editor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class CancelThroughEditorTest : public report_panel_test::EditorProgramTest {};

TEST_F(CancelThroughEditorTest, CancelDeletesTheSheetsMadeHereThroughTheEditor) {
    startEditor();
    // The command-panel library and TolEasy (through which the editor finds its install folder).
    for (const auto& [name, built] : {std::pair<std::string, const char*>{"TolPrPnl.dll", REPORT_EDITOR_TOLPRPNL},
                                      {report::kEasyLibraryFile, REPORT_TOLEASY_LIBRARY}}) {
        if (!fs::exists(platform::installDir() / name)) fs::create_symlink(built, platform::installDir() / name);
    }
    report::resetEasyLibraryForTest();
    const std::string book = (testFolder() / "Day.xlt").string();
    {
        spreadsheet::Application maker = spreadsheet::Application::create();
        spreadsheet::Workbook made = maker.addWorkbook().value();
        ASSERT_TRUE(made.saveAs(book).ok());
        made.close(false);
        maker.quit();
    }
    // "Sheet3" was made in this editing (flag 4), "Sheet2" by the action's settings form (8).
    const std::string temp = (testFolder() / "rad1.tmp").string();
    {
        report::c_TemporaryData record;
        record.SetDefaults();
        record.AddProviderSheet({report::kProviderFlagTemplateEditor, "Sheet3"});
        record.AddProviderSheet({report::kProviderFlagSettingsForm, "Sheet2"});
        record.SaveToFile(temp);
    }
    platform::MessageBoxRecorder boxes;
    DialogEditTemplateModel model({"/File", book, "/Action", "Daily", "/Temp", temp});
    model.Initialize();
    ASSERT_FALSE(model.Closed());

    model.Cancel();
    EXPECT_FALSE(editorHolds("Sheet3"));
    EXPECT_TRUE(editorHolds("Sheet2"));
    EXPECT_TRUE(editorHolds("Sheet1"));
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(boxes.shown().size(), 0u);
    model.Tick();
    EXPECT_TRUE(model.Closed());
    model.Terminate();
    EXPECT_FALSE(model.Context().app.running());
}

}  // namespace
}  // namespace report_editor
