// The status window and the clipboard popup on screen: texts, one status window at a time, the
// popup's placement and the position it leaves for the next one; screenshots in both languages.
#include "quillon_qt/small_windows.h"

#include "quillon/message_popup_layout.h"
#include "quillon/quillon_app.h"
#include "quillon/status_window.h"
#include "quillon/strings.h"

#include "testing_qt/offscreen_widgets.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Checks the on-screen forms against their models, with the language chosen through an environment
// variable for as long as a guard lives. The status window test follows the app's single window
// pointer from Open to the destruction of the form. In the popup test, one popup reports a packed
// position when it closes, and that value is the starting point for the next. The guard has to be
// created before the first text is looked up, and it puts the variable back when the test ends.
class LanguageGuard {
public:
    explicit LanguageGuard(const char* language) {
        // The value is copied into a string because the pointer from getenv may stop being valid
        // once setenv changes the variable.
        if (const char* old = std::getenv("CORVANE_LANGUAGE")) m_old = old;
        setenv("CORVANE_LANGUAGE", language, 1);
    }
    ~LanguageGuard() {
        // A variable that was unset is removed again, not left behind as an empty string.
        if (m_old) setenv("CORVANE_LANGUAGE", m_old->c_str(), 1);
        else unsetenv("CORVANE_LANGUAGE");
    }

private:
    // Empty means the variable did not exist before, which differs from existing with an empty
    // value.
    std::optional<std::string> m_old;
};

class SmallWindowsTest : public ::testing::TestWithParam<const char*> {
protected:
    // Qt needs an application object before the first widget is built, so this runs ahead of the
    // test body.
    void SetUp() override { testing_support::offscreenApplication(); }
    std::string suffix() const { return std::string("_") + GetParam(); }
};

TEST_P(SmallWindowsTest, StatusWindowIsOneAtATimeAndEnablesSavingWhenClosed) {
    LanguageGuard language(GetParam());
    quillon::CQuillonApp app;
    int saveEnabled = 0;
    quillon::CStatusWindow* model =
        quillon::CStatusWindow::Open(app, quillon::kStringOtherClientLoaded, [&] { ++saveEnabled; });
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(app.m_pStatusWindow, model);
    // Both callbacks raise the same counter, so the final count of 1 also shows that the refused
    // call's callback never ran.
    EXPECT_EQ(quillon::CStatusWindow::Open(app, quillon::kStringLoadingProject, [&] { ++saveEnabled; }), nullptr);
    {
        // The form lives in its own block because its destruction ends the status window; model
        // must not be used after the block.
        quillon_qt::StatusWindowForm form(*model);
        EXPECT_EQ(form.text().toStdString(), quillon::quillonStrings().text(quillon::kStringOtherClientLoaded));
        EXPECT_FALSE(testing_support::saveScreenshot(form, "quillon_status_window" + suffix()).empty());
    }
    EXPECT_EQ(app.m_pStatusWindow, nullptr);
    EXPECT_EQ(saveEnabled, 1);
    quillon::CStatusWindow* next = quillon::CStatusWindow::Open(app, quillon::kStringLoadingProject, nullptr);
    ASSERT_NE(next, nullptr);
    // No form was built on this window, so the test closes it itself.
    next->Destroy();
}

TEST_P(SmallWindowsTest, MessagePopupStacksAndStoresItsPosition) {
    LanguageGuard language(GetParam());
    const QRect desktop(0, 0, 1280, 1024);
    std::string copied;
    // Fifteen lines are joined without a trailing newline, the first being =TolRead("NODE1","D1").
    for (int i = 1; i <= 15; ++i) copied += (i > 1 ? "\n" : "") + std::string("=TolRead(\"NODE1\",\"D") + std::to_string(i) + "\")";
    uint32_t stored = 0;
    quillon_qt::MessagePopupForm first(copied, 0, desktop, 60000, [&](uint32_t value) { stored = value; });
    EXPECT_EQ(first.placedRect().left(), 0);
    // QRect::bottom() is top + height - 1, hence the + 1: the popup's lower edge is at 989 and
    // bottom() returns 988.
    EXPECT_EQ(first.placedRect().bottom() + 1, 1024 - 50 + 15);
    EXPECT_NE(first.text().indexOf(QStringLiteral("... etc.")), -1);
    // D13 can only come from the thirteenth line, whereas D1 would also match D10 to D15.
    EXPECT_EQ(first.text().indexOf(QStringLiteral("D13")), -1);
    EXPECT_FALSE(testing_support::saveScreenshot(first, "quillon_message_popup" + suffix()).empty());
    first.closeByTimer();
    EXPECT_EQ(stored & 0xFFFF, 0u);
    // The left edge is in the low 16 bits and the lower edge in the high 16, so this popup leaves
    // 989 << 16.
    EXPECT_EQ(stored >> 16, static_cast<uint32_t>(1024 - 50 + 15));

    // The first popup's bottom lies within the bottom margin, so the next one starts there again;
    // one whose stored bottom is higher up goes above it.
    quillon_qt::MessagePopupForm again("B1", stored, desktop, 60000, nullptr);
    EXPECT_EQ(again.placedRect().bottom() + 1 - 15 + 50, 1024);
    quillon_qt::MessagePopupForm above("B1", 100u | (600u << 16), desktop, 60000, nullptr);
    EXPECT_EQ(above.placedRect().left(), 100);
    // Worked through: 600 - 10 = 590, and the 15 added to the edge gives 605, so bottom() is 604.
    EXPECT_EQ(above.placedRect().bottom() + 1 - 15, 600 - 10);
}

TEST_P(SmallWindowsTest, TextWindowIsTopMostWithItsText) {
    LanguageGuard language(GetParam());
    quillon_qt::TextWindowForm form(quillon::kStringSavedProjectLoading);
    EXPECT_EQ(form.text().toStdString(), quillon::quillonStrings().text(quillon::kStringSavedProjectLoading));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(testing_support::saveScreenshot(form, "quillon_text_window" + suffix()).empty());
}

// A plain TEST gets no SetUp from the fixture above, so it creates the application itself.
TEST(SplashWindowTest, PointerLivesAsLongAsTheSplash) {
    testing_support::offscreenApplication();
    EXPECT_EQ(quillon_qt::g_pSplashWindow, nullptr);
    {
        quillon_qt::SplashWindowForm splash;
        EXPECT_EQ(quillon_qt::g_pSplashWindow, &splash);
        EXPECT_FALSE(testing_support::saveScreenshot(splash, "quillon_splash").empty());
    }
    EXPECT_EQ(quillon_qt::g_pSplashWindow, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Languages, SmallWindowsTest, ::testing::Values("en", "ja"));

}  // namespace
