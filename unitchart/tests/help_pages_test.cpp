// Every help topic the device table and its settings sheet name is installed, in English and
// Japanese.
#include "unit_chart_fixture.h"

#include "chartkit/browser_dialog.h"
#include "chartkit/browser_pane.h"
#include "chartkit/browser_sheet.h"

#include "testing_qt/offscreen_widgets.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The file the help pane opens for a URL when the program runs from the install image.
fs::path installedPage(const std::string& url) {
    return chartkit::AbsoluteHelpUrl(url, std::string(UNITCHART_INSTALL_IMAGE) + "/");
}

void expectBilingualPage(const std::string& url) {
    SCOPED_TRACE(url);
    const fs::path page = installedPage(url);
    // Only a URL relative to the program folder (".") is found wherever the program runs.
    ASSERT_TRUE(page.is_absolute()) << page;
    ASSERT_TRUE(fs::is_regular_file(page)) << page;
    std::ifstream in(page);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("<div lang=\"en\">"), std::string::npos);
    EXPECT_NE(text.str().find("<div lang=\"ja\">"), std::string::npos);
}

TEST(HelpPagesTest, TheTableAndEachPageOfItsSheetHaveAnInstalledPage) {
    testing_support::offscreenApplication();
    chartkit::RECT desktop{0, 0, 1600, 1000};
    chartkit::CBrowserDialog::SetDesktopRectForTest(&desktop);
    unitchart_test::ViewFixture v;
    v.addItems(3);
    v.attach();
    std::vector<std::string> urls = {v.display->GetHelpURL(0), v.display->GetHelpURL(1)};
    testing_support::onNextModal([&](QWidget* modal) {
        auto* sheet = dynamic_cast<chartkit::CBrowserSheet*>(modal);
        ASSERT_NE(sheet, nullptr);
        for (int i = 0; i < sheet->GetPageCount(); ++i) urls.push_back(sheet->GetPage(i)->GetHelpURL());
        modal->findChild<QPushButton*>(QString::number(chartkit::kCtlSheetCancel))->click();
    });
    v.display->OnSetteingDialog(0);
    chartkit::CBrowserDialog::SetDesktopRectForTest(nullptr);
    ASSERT_EQ(urls.size(), 6u);
    for (const std::string& url : urls) expectBilingualPage(url);
}

}  // namespace
