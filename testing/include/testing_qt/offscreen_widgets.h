// Qt widget tests without a display: one QApplication on the offscreen platform, screenshots of
// forms as PNG files under the build folder, and a hand for the modal windows a test opens.
#pragma once

#include <QString>

#include <filesystem>
#include <functional>
#include <string>

class QApplication;
class QWidget;

namespace testing_support {

// The process's QApplication, made on first use on the calling thread (the test's main thread)
// with QT_QPA_PLATFORM=offscreen unless the variable is already set (an X server under Xvfb).
QApplication& offscreenApplication();

// The folder screenshots go to: <build folder>/screenshots, made when missing.
std::filesystem::path screenshotFolder();

// Renders `widget` (shown, laid out, events processed) into <screenshotFolder>/<name>.png.
// Returns the file written, or an empty path when the image could not be made or saved.
std::filesystem::path saveScreenshot(QWidget& widget, const std::string& name);

// Runs `action` on the next modal window that becomes active (other than `besides`), from the
// running event loop, polling every 10 ms. When none appears within `timeoutMs` it records a
// test failure and rejects every open modal window so the test's exec() returns.
void onNextModal(std::function<void(QWidget*)> action, QWidget* besides = nullptr,
                 int timeoutMs = 10000);

}  // namespace testing_support
