// The help window opens the action's help file from the install folder at the dialog's topic.
#include "report_panel_qt/panel_help_window.h"

#include "report_panel/panel_help.h"

#include "platform/system_home.h"

#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <gtest/gtest.h>

#include <QTextBrowser>

#include <fstream>

namespace {

// Asks for help before and after the help file exists: null at first, then a browser standing at
// an anchor in the page. The offscreen application is made in SetUp because Qt cannot build a
// widget without one.
class PanelHelpTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        testing_support::offscreenApplication();
    }
};

TEST_F(PanelHelpTest, OpensTheInstalledHelpFileAtTheDialogsContextAndNothingWithoutIt) {
    const std::filesystem::path file =
        platform::installDir() / "Content" / "TolExRpt" / "TolExRpt.hlp";
    EXPECT_EQ(report_panel::PanelHelpPath(), file.string());
    EXPECT_EQ(report_panel::qt::ShowPanelHelp(2000), nullptr);  // not installed
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the page is on disk before the
    // window reads it.
    std::ofstream(file) << "<html><body><a name=\"10192\"></a><h1>Settings</h1>"
                           "<a name=\"10194\"></a><h1>Process</h1></body></html>";
    QTextBrowser* browser = report_panel::qt::ShowPanelHelp(2002);
    ASSERT_NE(browser, nullptr);
    // 0x2000 is 8192, so topic 2000 would lead to the other anchor, 10192.
    EXPECT_EQ(browser->source().fragment(), "10194");  // 2002 + 0x2000
    EXPECT_TRUE(browser->toPlainText().contains("Process"));
    browser->close();
}

}  // namespace
