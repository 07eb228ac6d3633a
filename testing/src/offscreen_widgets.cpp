// Offscreen QApplication, screenshots and modal-window helpers of the widget tests.
#include "testing_qt/offscreen_widgets.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace testing_support {

QApplication& offscreenApplication() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    // Has to come before the QApplication is constructed, which picks its platform then; the 0
    // keeps a value already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QApplication keeps referring to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "widget-test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's own statics (input devices of QTest) end after a static application
    // and would crash the exit; the process ends right after the tests anyway.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

std::filesystem::path screenshotFolder() {
    const std::filesystem::path folder = CORVANE_SCREENSHOT_DIR;
    std::error_code error;
    // A failure is not reported here; saving the image then fails and saveScreenshot returns an
    // empty path.
    std::filesystem::create_directories(folder, error);
    return folder;
}

std::filesystem::path saveScreenshot(QWidget& widget, const std::string& name) {
    widget.show();
    widget.adjustSize();
    // Lets the pending show, resize and layout events take effect before the picture is taken.
    QApplication::processEvents();
    const QPixmap image = widget.grab();
    if (image.isNull()) return {};
    const std::filesystem::path file = screenshotFolder() / (name + ".png");
    if (!image.save(QString::fromStdString(file.string()), "PNG")) return {};
    return file;
}

// Returns at once, so call it before the exec() that opens the window. The application must
// already exist.
void onNextModal(std::function<void(QWidget*)> action, QWidget* besides, int timeoutMs) {
    auto* timer = new QTimer(QCoreApplication::instance());
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(10);
    // Captured by value, since the locals are gone when the timer fires.
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal != besides && modal->isVisible()) {
            // Stopped before the action runs, because an event loop inside the action would
            // otherwise fire the timer again. deleteLater is needed as the timer is still emitting
            // its signal.
            timer->stop();
            timer->deleteLater();
            action(modal);
            return;
        }
        if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal window appeared within " << timeoutMs << " ms";
            for (int i = 0; i < 16; ++i) {  // bounded: a nested modal may stay up
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (dialog == nullptr) break;
                dialog->reject();
            }
        }
    });
    timer->start();
}

}  // namespace testing_support
