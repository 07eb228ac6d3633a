// The launcher host: the process that runs views. Its hidden platform window is every view's
// parent; it closes views that post the close message (asking a busy one again every 500 ms),
// hands the input-master right to one view at a time by disabling the others, starts views on
// request, and ends the Qt loop when its last window is gone. Every call it gets is logged.
#pragma once

#include "launcher/launch_command.h"

#include "tallyscope/settings.h"
#include "tallyscope/view.h"

#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace outside::launcher {

class LauncherHost : public tallyscope::ITallyScopeLuncher {
public:
    static constexpr platform::UINT kRetryMs = 500;

    // Makes the host window and registers the host with the library. A QApplication must exist;
    // main thread only.
    LauncherHost();
    ~LauncherHost();
    LauncherHost(const LauncherHost&) = delete;
    LauncherHost& operator=(const LauncherHost&) = delete;

    // Runs the command; false when nothing was started (then there is no window either).
    bool run(const LaunchCommand& command);

    // Starts the installed program titled `title` for `node`; 0 or the creation's result code
    // (9560 when no installed program has the title).
    platform::DWORD startProgram(const std::string& title, const std::string& node);
    platform::DWORD startProgramAt(int index, const std::string& node);
    // Opens the view file at `path`; 0 or the creation's result code.
    platform::DWORD openViewFile(const std::string& path);
    // Shows the empty host window of the system time bar.
    void showTimeBarWindow();

    platform::HWND window() const { return m_window; }
    QWidget* timeBarWindow() const { return m_timeBarWindow.get(); }
    size_t viewCount() const { return m_views.size(); }

    // ITallyScopeLuncher. `value` of the input-master right is the view's key: 1 when the view
    // holds the right afterwards, 0 for an unknown view or one while another holds it.
    int BestowRightOfInputMaster(int value) override;
    int ReleaseRightOfInputMaster() override;
    // Starts the installed program of that list position as a new view: 1, or 0 on failure.
    int ForkTallyScope(int value) override;

private:
    platform::LRESULT windowProc(platform::UINT message, platform::WPARAM wParam);
    void added(tallyscope::STallyScope* view);
    // Asks the library to destroy the view of `key`; 2 keeps the retry timer of that key.
    void closeView(platform::DWORD key);
    void endWhenNoWindowIsLeft();

    platform::HWND m_window = 0;
    std::vector<platform::DWORD> m_views;  // keys of the open views
    platform::DWORD m_inputMaster = 0;     // key of the view holding the right, 0 for none
    std::unique_ptr<QWidget> m_timeBarWindow;
};

}  // namespace outside::launcher
