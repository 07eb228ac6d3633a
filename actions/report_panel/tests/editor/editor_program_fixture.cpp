// The editor program for the provider-sheet tests (editor_program_fixture.h).
#include "editor_program_fixture.h"

#include "report_panel/provider_wizard_driver.h"

#include "planbase/sync_schedule_tbl.h"

#include "automation/class_registry.h"

#include "platform/system_home.h"

#include <csignal>
#include <filesystem>
#include <thread>

namespace report_panel_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using report_panel::CProviderWizardDriver;

// Runs the editor as a child process on a project written for the test, and asks its automation
// object which provider sheets it holds. SetUp puts the program into the install folder,
// startEditor writes the project, launches the child and polls until the object answers, and
// TearDown ends the process. The same call serves as the readiness probe and as the later check
// for a sheet, so editorHolds gives a meaningful answer only after startEditor has succeeded.
CORVANE_TEST_CHILD(report_panel_editor) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("CORVANE_LANGUAGE", "en", 1);
    return testing_support::execProgram((platform::installDir() / "Quillon.EXE").string(), args);
}

void EditorProgramTest::SetUp() {
    ServerTest::SetUp();
    setenv("CORVANE_LANGUAGE", "en", 1);
    const fs::path target = platform::installDir() / "Quillon.EXE";
    if (!fs::exists(target)) fs::copy_file(QUILLON_PROGRAM, target);
}

void EditorProgramTest::TearDown() {
    unsetenv("CORVANE_LANGUAGE");
    // Nothing to end when the test started no editor or it has already exited; the zero wait only
    // polls.
    if (m_editor.pid() <= 0 || m_editor.wait(0ms)) return;
    ::kill(m_editor.pid(), SIGTERM);
    // SIGTERM gets 30 seconds to work before the process is killed, so a hanging editor cannot
    // block the test run.
    if (!m_editor.wait(30s)) m_editor.kill(SIGKILL);
}

std::string EditorProgramTest::writeProject() {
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
        // The consumer below must be attached to the stored record that this call returns, not to
        // the local item.
        auto* stored = sheet->AddProvidResourceData(&item);
        planbase::CConsumerDB consumer;
        consumer.SyncScheduleID = id;
        consumer.ConsumerNodeName = "PC";
        consumer.ConsumerDev = "Daily";
        stored->AddConsumerData(&consumer);
    }
    // EXPECT and not ASSERT, because ASSERT returns without a value and this method has to return
    // the path.
    EXPECT_TRUE(table.SaveDB(path.c_str()));
    return path;
}

void EditorProgramTest::startEditor() {
    m_editor = testing_support::ChildProcess::start("report_panel_editor", {writeProject(), "-N"});
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
        // An editor that has already exited ends the wait at once with its output, instead of
        // using up the 60 seconds.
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

bool EditorProgramTest::editorHolds(const std::string& sheet) {
    CProviderWizardDriver editor;
    if (automation::FAILED(editor.Create())) return false;
    // Starts at -1 so that a call which leaves the result untouched does not count as a held
    // sheet.
    int32_t result = -1;
    const automation::HRESULT hr = editor.SetCommandStyring("#Show", sheet, &result);
    return automation::SUCCEEDED(hr) && result == 0;
}

}  // namespace report_panel_test
