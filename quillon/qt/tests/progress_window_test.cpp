// The progress window on screen: the count line and bar follow the model, Cancel and Escape set
// the flag and leave the window, and a backup sees a click made while it works; screenshots in
// both languages.
#include "quillon/device_backup_file.h"
#include "quillon/device_backup_strings.h"
#include "quillon/progress_dialog.h"

#include "device_backup_fixture.h"
#include "language_guard.h"

#include "quillon_qt/progress_window.h"
#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using quillon::CProgressDlg;
using quillon_qt::ProgressWindowForm;

class ProgressWindowTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { testing_support::offscreenApplication(); }
    std::string suffix() const { return std::string("_") + GetParam(); }
};

TEST_P(ProgressWindowTest, ShowsTheCountAndCancelOnlySetsTheFlag) {
    quillon_test::LanguageGuard language(GetParam());
    auto owned = std::make_unique<ProgressWindowForm>();
    ProgressWindowForm* form = owned.get();
    CProgressDlg progress(quillon::kBackupSavingMessage, 300, 0, std::move(owned));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->countLine()->text().toStdString(), "    0 /   300 :   0 %");
    progress.SetPos(255);
    // Shown at once, or when the window's refresh interval is over.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->bar()->value() == 255; }, 2000));
    EXPECT_EQ(form->countLine()->text().toStdString(), "  255 /   300 :  85 %");
    EXPECT_EQ(form->bar()->maximum(), 300);
    EXPECT_EQ(form->bar()->value(), 255);
    EXPECT_EQ(form->messageLine()->text().toStdString(), progress.messageText());
    EXPECT_FALSE(progress.messageText().empty());
    EXPECT_FALSE(testing_support::saveScreenshot(*form, "quillon_progress_window" + suffix()).empty());

    QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(progress.IsCancelled(), 1);
    QTest::keyClick(form, Qt::Key_Escape);
    EXPECT_EQ(progress.IsCancelled(), 1);
    EXPECT_TRUE(form->isVisible());  // the owner hides and destroys it

    progress.SetRange(0, 40000);
    progress.SetPos(40000);
    // The new range may be drawn with the old position first; the last state follows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->bar()->value() == 40000; }, 2000));
    EXPECT_EQ(form->bar()->maximum(), 40000);
    EXPECT_EQ(form->countLine()->text().toStdString(), "40000 / 40000 : 100 %");
    progress.Hide();
    EXPECT_FALSE(form->isVisible());
}

// Steps faster than the window's refresh interval are not each drawn, but the window always ends
// up showing the model's last state, also when no further step comes.
TEST(ProgressWindowRefreshTest, QuickStepsEndShowingTheLastState) {
    testing_support::offscreenApplication();
    auto owned = std::make_unique<ProgressWindowForm>();
    ProgressWindowForm* form = owned.get();
    CProgressDlg progress(quillon::kBackupSavingMessage, 1000, 0, std::move(owned));
    int shownSteps = 0;
    int lastShown = form->bar()->value();
    QElapsedTimer clock;
    clock.start();
    for (int position = 1; position <= 1000; ++position) {
        progress.SetPos(position);
        progress.IsCancelled();  // lets events through, as a backup does between its steps
        if (form->bar()->value() != lastShown) {
            ++shownSteps;
            lastShown = form->bar()->value();
        }
    }
    // At most one drawn state per 50 ms of the loop, and one more at its end.
    EXPECT_LE(shownSteps, clock.elapsed() / 50 + 2);
    EXPECT_LT(shownSteps, 1000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->bar()->value() == 1000; }, 2000));
    EXPECT_EQ(form->countLine()->text().toStdString(), " 1000 /  1000 : 100 %");
    EXPECT_EQ(form->messageLine()->text().toStdString(), progress.messageText());
}

TEST_P(ProgressWindowTest, BackupSeesACancelClickMadeWhileItWorks) {
    quillon_test::LanguageGuard language(GetParam());
    testing_support::ScopedSystemHome home;
    quillon_test::MemoryNode node;
    for (uint32_t i = 0; i < 600; ++i) node.words[i] = static_cast<uint16_t>(i);
    // The click is queued once the window shows and reaches it when the backup lets events through.
    QTimer::singleShot(0, [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<ProgressWindowForm*>(widget); form && form->isVisible())
                form->cancelButton()->click();
    });
    quillon::CDeviceBackupFile backup(node, quillon_qt::progressWindows());
    uint32_t result = backup.WriteBackupFile("P", (home.path() / "c.bin").string(), "D0", 600,
                                             quillon::kBackupFormatBin, 0, quillon::kBackupWidth16);
    EXPECT_EQ(result, quillon::kBackupStopped);
    EXPECT_LT(node.calls.size(), 3u);
    ASSERT_NE(backup.progress(), nullptr);
    EXPECT_TRUE(dynamic_cast<ProgressWindowForm*>(backup.progress()->view())->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Languages, ProgressWindowTest, ::testing::Values("en", "ja"));

}  // namespace
