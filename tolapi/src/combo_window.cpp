// The installed finder of combo boxes by window handle, and the fill that keeps the box's text.
#include "tolapi/combo_window.h"

#include <mutex>
#include <utility>

namespace tolapi {
namespace {

// Created on first use, so it is ready even when called during static initialization elsewhere.
std::mutex& finderMutex() {
    static std::mutex mutex;
    return mutex;
}

ComboWindowFinder& installedFinder() {
    static ComboWindowFinder finder;
    return finder;
}

}  // namespace

// Returns the previous finder, so a caller can put it back later.
ComboWindowFinder setComboWindowFinder(ComboWindowFinder finder) {
    std::lock_guard<std::mutex> lock(finderMutex());
    return std::exchange(installedFinder(), std::move(finder));
}

std::unique_ptr<ComboWindow> findComboWindow(platform::HWND combo) {
    ComboWindowFinder finder;
    {
        std::lock_guard<std::mutex> lock(finderMutex());
        // Copied under the lock but called outside it, so a finder that itself installs another
        // one does not deadlock.
        finder = installedFinder();
    }
    return finder && combo != 0 ? finder(combo) : nullptr;
}

void FillComboKeepingText(ComboWindow& box, const std::vector<std::string>& items) {
    // Read before the reset, which may clear the text.
    const std::string old = box.GetWindowText();
    box.ResetContent();
    for (const std::string& item : items) box.AddString(item);
    // Text that matches no item is written back as it was.
    if (box.SelectString(old) < 0) box.SetWindowText(old);
}

}  // namespace tolapi
