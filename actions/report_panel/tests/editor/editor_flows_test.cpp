// The Settings and command line dialogs against the editor itself ("Quillon.EXE" over
// TOLLAN.EXE, started as a user starts it, on a project with two provider sheets): OK of a
// command line of a provider sheet hands the sheet its command, an unknown sheet's 62110 is
// shown and caught, the provider links of a file survive through the names the editor
// publishes, and Cancel deletes the sheets made in the dialog and keeps the others.
#include "report_panel/process_dialog_model.h"
#include "report_panel/provider_wizard_driver.h"
#include "report_panel/settings_dialog_model.h"
#include "report_panel/settings_file.h"

#include "server_fixture.h"

#include "planbase/sync_schedule_tbl.h"

#include "automation/class_registry.h"
#include "automation/dispatch.h"

#include "platform/message_box_recorder.h"
#include "platform/system_home.h"

#include "testing/child_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace report_panel;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using automation::Variant;

CORVANE_TEST_CHILD(report_panel_editor) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("CORVANE_LANGUAGE", "en", 1);
    return testing_support::execProgram((platform::installDir() / "Quillon.EXE").string(), args);
}

class EditorFlowsTest : public quillon_test::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        setenv("CORVANE_LANGUAGE", "en", 1);
        const fs::path target = platform::installDir() / "Quillon.EXE";
        if (!fs::exists(target)) fs::copy_file(QUILLON_PROGRAM, target);
    }
    // The editor ends as the desktop ends it; killed only when it does not end.
    void TearDown() override {
        unsetenv("CORVANE_LANGUAGE");
        if (m_editor.pid() <= 0 || m_editor.wait(0ms)) return;
        ::kill(m_editor.pid(), SIGTERM);
        if (!m_editor.wait(30s)) m_editor.kill(SIGKILL);
    }

    // A project of a panel and the PC with the provider sheets "Sheet1" to "Sheet3".
    std::string writeProject() {
        const std::string path = (testFolder() / "panel.npj").string();
        quillon_test::writeProject(path, {{"PANEL1", 0x0A010001, 16}, {"PC", firstPcAddress(), 255}});
        planbase::CSyncScheduleTbl table;
        for (int id : {1, 2, 3}) {
            planbase::CPvdSheet* sheet = table.NewPvdSheet();
            planbase::CSyncScheduleDB head;
            head.SyncScheduleID = id;
            head.Validity = 1;
            head.SheetName = "Sheet" + std::to_string(id);
            head.PorivdNodeName = "PANEL1";
            head.FirstTrigger = 2;
            head.SecondTrigger = 1;
            sheet->InitDB(&head);
            planbase::CProvidResourceDB item;
            item.SyncScheduleID = id;
            item.ProvidAppKind = 2;
            item.ProvidDev = "D100";
            auto* stored = sheet->AddProvidResourceData(&item);
            planbase::CConsumerDB consumer;
            consumer.SyncScheduleID = id;
            consumer.ConsumerNodeName = "PC";
            consumer.ConsumerDev = "Daily";
            stored->AddConsumerData(&consumer);
        }
        EXPECT_TRUE(table.SaveDB(path.c_str()));
        return path;
    }

    // Starts the editor on the project and waits until its object answers for "Sheet1".
    void startEditor() {
        m_editor = testing_support::ChildProcess::start("report_panel_editor", {writeProject(), "-N"});
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < end) {
            ASSERT_FALSE(m_editor.wait(0ms).has_value()) << m_editor.output();
            CProviderWizardDriver editor;
            int32_t result = -1;
            if (automation::SUCCEEDED(editor.Create()) &&
                automation::SUCCEEDED(editor.SetCommandStyring("#Show", "Sheet1", &result)) && result == 0)
                return;
            std::this_thread::sleep_for(100ms);
        }
        FAIL() << "the editor did not answer\n" << m_editor.output();
    }

    // Whether the editor still holds the sheet: its object answers 62110 for one it does not.
    static bool editorHolds(const std::string& sheet) {
        CProviderWizardDriver editor;
        if (automation::FAILED(editor.Create())) return false;
        int32_t result = -1;
        const automation::HRESULT hr = editor.SetCommandStyring("#Show", sheet, &result);
        return automation::SUCCEEDED(hr) && result == 0;
    }

    std::string file() const { return (testFolder() / "settings.tmp").string(); }

    testing_support::ChildProcess m_editor;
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
