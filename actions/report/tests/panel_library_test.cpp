// The panel-library loader and RunAndWait against the recording panel library and a test program.
#include "report_fixture.h"

#include "report/panel_library.h"

#include <fstream>
#include <sstream>

namespace {

using report_test::ReportTest;
using namespace report;

TEST_F(ReportTest, LoadsThePanelLibraryOnceFromTheInstallFolder) {
    installPanelLibrary();
    platform::HMODULE module = nullptr;
    ASSERT_TRUE(LoadPanelLibrary(module));
    ASSERT_NE(module, nullptr);
    PanelLibrary panel(module);
    EXPECT_EQ(panel.MakeRuntimeDialog("Daily"), 100u);
    EXPECT_EQ(panelCalls(), (std::vector<std::string>{"Make Daily -> 100"}));

    // A handle already set is kept: nothing is loaded, even with the file gone.
    removeInstalled("TolPrPnl.dll");
    platform::HMODULE same = module;
    EXPECT_TRUE(LoadPanelLibrary(same));
    EXPECT_EQ(same, module);
    EXPECT_EQ(GetLatchedError(), 0);
}

TEST_F(ReportTest, MissingPanelLibraryLatches1015AndLogs820) {
    SetCurrentActionName("Daily");
    platform::HMODULE module = nullptr;
    EXPECT_FALSE(LoadPanelLibrary(module));
    EXPECT_EQ(module, nullptr);
    EXPECT_EQ(GetLatchedError(), 1015);
    const auto lines = logWith("Excel Report:Daily:Failed to start Action Settings dialog box.");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, kLogError);
    EXPECT_EQ(GetPendingError().number, 0);
}

TEST_F(ReportTest, RunAndWaitPumpsWhileTheProgramRuns) {
    installPanelLibrary();
    const std::string out = (home() / "args.txt").string();
    platform::HMODULE module = nullptr;
    RunAndWait({REPORT_TEST_CHILD, out, "/File", "/rep/Daily Report.xlt", "日報 朝"}, module);
    // Two seconds in 100 ms slices: several passes, each pumping once (a loaded machine may
    // stretch a slice, so only "more than one" is certain).
    EXPECT_GE(panelPumps(), 2);
    std::ifstream in(out);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "/File\n/rep/Daily Report.xlt\n日報 朝\n");
    EXPECT_EQ(GetLatchedError(), 0);
}

TEST_F(ReportTest, RunAndWaitOfAMissingProgramMakesOnePassAndLatches1014) {
    installPanelLibrary();
    SetCurrentActionName("Daily");
    platform::HMODULE module = nullptr;
    RunAndWait({(home() / "no-such-program").string(), "/File"}, module);
    EXPECT_EQ(panelPumps(), 1);
    EXPECT_EQ(GetLatchedError(), 1014);
    EXPECT_EQ(logWith("Excel Report:Daily:Failed to start Template's Edit dialog box.").size(), 1u);
}

TEST_F(ReportTest, RunAndWaitWithoutThePanelLibraryStartsNothing) {
    const std::string out = (home() / "args.txt").string();
    platform::HMODULE module = nullptr;
    RunAndWait({REPORT_TEST_CHILD, out}, module);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(GetLatchedError(), 1015);
}

}  // namespace
