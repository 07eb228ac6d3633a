// The Settings and command line dialogs against the editor itself ("Quillon.EXE" over
// TOLLAN.EXE, started as a user starts it, on a project with two provider sheets): OK of a
// command line of a provider sheet hands the sheet its command, an unknown sheet's 62110 is
// shown and caught, the provider links of a file survive through the names the editor
// publishes, and Cancel deletes the sheets made in the dialog and keeps the others.
#include "report_panel/process_dialog_model.h"
#include "report_panel/provider_wizard_driver.h"
#include "report_panel/settings_dialog_model.h"
#include "report_panel/settings_file.h"

#include "editor_program_fixture.h"

#include "automation/class_registry.h"
#include "automation/dispatch.h"

#include "platform/message_box_recorder.h"
#include "platform/system_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace report_panel;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using automation::Variant;

class EditorFlowsTest : public report_panel_test::EditorProgramTest {
protected:
    std::string file() const { return (testFolder() / "settings.tmp").string(); }
};

TEST_F(EditorFlowsTest, TheDialogsWorkOnTheEditorsSheets) {
    startEditor();
    // A first Settings run made "Sheet3" and is cancelled: the sheet goes, the other two stay, and
    // the editor publishes the names it holds.
    std::ofstream(file(), std::ios::binary)
        << "Daily\r\n1\r\n1\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n1\r\n-1\r\n1\r\n14\r\nSheet3\r\n";
    {
        CSettingsDialogModel first;
        first.SetProcessEditTemporary(file());
        ASSERT_TRUE(first.Initialise());
        first.Cancel();
        EXPECT_EQ(first.data().providerSheets.count(), 0);
    }
    EXPECT_FALSE(editorHolds("Sheet3"));
    EXPECT_TRUE(SheetExistsThroughTolEasy("Sheet1"));
    EXPECT_FALSE(SheetExistsThroughTolEasy("Sheet3"));

    // The reader keeps a provider link only for a sheet the editor published.
    std::ofstream(file(), std::ios::binary)
        << "Daily\r\n1\r\n1\r\n0\r\n0\r\n0\r\n2\r\nA\r\n#Show\r\nSheet1\r\n\r\nB\r\n#Hide\r\nMissing\r\n\r\n"
           "0\r\n1\r\n1\r\n0\r\n2\r\n14\r\nSheet1\r\n8\r\nSheet2\r\n";
    CSettingsDialogModel settings;
    settings.SetProcessEditTemporary(file());
    ASSERT_TRUE(settings.Initialise());
    ASSERT_EQ(settings.rowCount(), 2);
    EXPECT_EQ(settings.data().commandLines.GetAt(0)->providerName, "Sheet1");
    EXPECT_EQ(settings.data().commandLines.GetAt(1)->providerName, "");

    // OK of the command line dialog hands the provider sheet its command.
    platform::MessageBoxRecorder boxes;
    {
        ProcessDialogArgs args;
        args.line = settings.data().commandLines.GetAt(0);
        args.lines = &settings.data().commandLines;
        CProcessDialogModel process(args);
        process.command = "#Copy Book,#Print Book";
        EXPECT_EQ(process.Ok(), CProcessDialogModel::OkResult::Accepted);
        EXPECT_EQ(args.line->command, "#Copy Book,#Print Book");
    }
    // A sheet the editor does not hold: its 62110 is shown, the dialog stays, the line is kept.
    {
        auto gone = std::make_shared<CCommandLineEntry>();
        gone->name = "G";
        gone->command = "#Close";
        gone->providerName = "Gone";
        ProcessDialogArgs args;
        args.line = gone;
        CProcessDialogModel process(args);
        process.command = "#Show";
        EXPECT_EQ(process.Ok(), CProcessDialogModel::OkResult::EditorFailed);
        EXPECT_EQ(gone->command, "#Close");
        // The Wizard on such a line: CreateProviderSheetDlg raises the same.
        settings.data().commandLines.Add(gone);
        settings.SelectRow(2);
        settings.Wizard();
        EXPECT_EQ(gone->providerName, "Gone");
    }
    ASSERT_EQ(boxes.shown().size(), 2u) << m_editor.output();
    for (const auto& box : boxes.shown()) {
        EXPECT_NE(box.text.find("The designated Provider Sheet is not registered."), std::string::npos)
            << box.text;
        EXPECT_EQ(box.flags & platform::MB_TOPMOST, platform::MB_TOPMOST);
    }

    // Cancel deletes the sheet made in this dialog (flag 2) and keeps the other.
    settings.Cancel();
    ASSERT_EQ(settings.data().providerSheets.count(), 1);
    EXPECT_EQ(settings.data().providerSheets.GetAt(0)->name, "Sheet2");
    EXPECT_FALSE(editorHolds("Sheet1"));
    EXPECT_TRUE(editorHolds("Sheet2"));
    // The names the editor publishes follow: a second opening drops the deleted sheet's link.
    CSettingsDialogModel again;
    again.SetProcessEditTemporary(file());
    ASSERT_TRUE(again.Initialise());
    EXPECT_EQ(again.data().commandLines.GetAt(0)->providerName, "");
    EXPECT_TRUE(SheetExistsThroughTolEasy("Sheet2"));
    EXPECT_FALSE(SheetExistsThroughTolEasy("Sheet1"));
}

}  // namespace
