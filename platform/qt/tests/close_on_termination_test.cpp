// SIGTERM as a close of every window: a program whose only window is hidden behind a modal dialog
// (as the template editor hides its window around its settings dialog) still ends.
#include "platform_qt_widgets/close_on_termination.h"

#include "testing_qt/offscreen_widgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <csignal>

namespace {

constexpr int kStillRunning = 99;

TEST(CloseOnTerminationTest, ASignalWhileTheHiddenWindowWaitsForADialogEndsTheProgram) {
    testing_support::offscreenApplication();
    platform::qt::CloseOnTermination closer;
    QWidget window;
    bool dialogEnded = false;
    QTimer::singleShot(0, [&] {
        window.show();
        window.hide();  // hidden while its dialog runs
        QDialog dialog(&window);
        QTimer::singleShot(50, [] { ::raise(SIGTERM); });
        dialog.exec();
        dialogEnded = true;
        window.show();  // the dialog's caller shows its window again
    });
    // A program that went on running would end only here.
    QTimer::singleShot(20000, [] { QApplication::exit(kStillRunning); });
    const int result = QApplication::exec();
    EXPECT_TRUE(dialogEnded);
    EXPECT_NE(result, kStillRunning);
}

TEST(CloseOnTerminationTest, ASignalClosesTheVisibleWindowsAndEndsTheProgram) {
    testing_support::offscreenApplication();
    platform::qt::CloseOnTermination closer;
    QWidget window;
    window.show();
    QTimer::singleShot(50, [] { ::raise(SIGTERM); });
    QTimer::singleShot(20000, [] { QApplication::exit(kStillRunning); });
    const int result = QApplication::exec();
    EXPECT_FALSE(window.isVisible());
    EXPECT_NE(result, kStillRunning);
}

}  // namespace
