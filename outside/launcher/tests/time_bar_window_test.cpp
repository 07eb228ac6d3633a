// The host in the test's own process: the time bar window in both languages, and the
// input-master right refused for a key that no view has.
#include "launcher/launcher_host.h"

#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include <cstdlib>

namespace {

// Builds LauncherHost inside the test process, so that its widgets can be inspected and the ts_
// functions called directly. SetUp prepares the offscreen application before a test creates a
// host, since Qt widgets need an application object. The language is passed through an environment
// variable, which TearDown removes so that the next test does not inherit it.
class TimeBarWindowTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        testing_support::offscreenApplication();
    }
    void TearDown() override {
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
};

TEST_F(TimeBarWindowTest, ShowsItsTextsInTheUsersLanguage) {
    const struct {
        const char* language;
        const char* caption;
        const char* screenshot;
    } cases[] = {{"en", "System time bar", "launcher_time_bar_en"},
                 {"ja", "システムタイムバー", "launcher_time_bar_ja"}};
    for (const auto& c : cases) {
        // Set before the host is built, and each row gets a new host, so no text of the previous
        // language is carried over.
        setenv("CORVANE_LANGUAGE", c.language, 1);
        outside::launcher::LauncherHost host;
        host.showTimeBarWindow();
        QWidget* window = host.timeBarWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.caption));
        const QLabel* label = window->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        EXPECT_FALSE(label->text().isEmpty());
        EXPECT_FALSE(testing_support::saveScreenshot(*window, c.screenshot).empty());
    }
}

TEST_F(TimeBarWindowTest, TheRightIsRefusedForAKeyNoViewHas) {
    outside::launcher::LauncherHost host;
    // The host must be alive for the calls below: they take no host argument and reach the
    // registered one.
    EXPECT_NE(host.window(), 0u);
    EXPECT_EQ(ts_BestowRightOfInputMaster(12345), 0) << "the host is registered and refuses";
    EXPECT_EQ(ts_ReleaseRightOfInputMaster(), 0) << "nobody held it";
    EXPECT_EQ(ts_ForkTallyScope(0), 0) << "no installed program";
}

}  // namespace
