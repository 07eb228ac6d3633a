// The editor itself ("Quillon.EXE" over TOLLAN.EXE, started as a user starts it) on a project of a
// panel and the PC with the provider sheets "Sheet1" to "Sheet3", for tests of what reaches its
// provider wizard object. The editor ends as the desktop ends it; killed only when it does not.
#pragma once

#include "server_fixture.h"

#include "testing/child_process.h"

#include <string>

namespace report_panel_test {

class EditorProgramTest : public quillon_test::ServerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the project into the test's folder; its path.
    std::string writeProject();
    // Starts the editor on the project and waits until its object answers for "Sheet1".
    void startEditor();
    // Whether the editor still holds the sheet: its object answers 62110 for one it does not.
    static bool editorHolds(const std::string& sheet);

    testing_support::ChildProcess m_editor;
};

}  // namespace report_panel_test
