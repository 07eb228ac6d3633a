// Every help topic the device table and its settings sheet name is installed, in English and
// Japanese.
#include "unit_chart_fixture.h"

#include "chartkit/browser_dialog.h"
#include "chartkit/browser_sheet.h"

#include "testing_qt/offscreen_widgets.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The installed file of a help URL (relative to the install folder, "\" or "/" separated).
fs::path installedPage(std::string url) {
    std::replace(url.begin(), url.end(), '\\', '/');
    if (url.rfind("./", 0) == 0) url.erase(0, 2);
    return fs::path(UNITCHART_INSTALL_IMAGE) / url;
}

void expectBilingualPage(const std::string& url) {
    SCOPED_TRACE(url);
    const fs::path page = installedPage(url);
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
