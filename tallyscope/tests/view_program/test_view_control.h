// What tests set and read of the test view program: its behaviours, the calls its objects got,
// and the commands its frame window answers.
#pragma once

#include "platform/window.h"

#include <string>
#include <vector>

namespace testview {

// The result a failing factory or step returns.
inline constexpr platform::DWORD kFailure = 7001;

struct Control {
    int failFactory = 0;  // 1 framework, 2 source, 3 calculator: that factory fails, making nothing
    platform::DWORD wizardResult = 0;
    platform::DWORD sourceAttachResult = 0;
    platform::DWORD calculatorAttachResult = 0;
    platform::DWORD frameworkAttachResult = 0;
    bool refuseCalculator = false;  // OnIsDestroyTallyScope answers false
    bool refuseSource = false;
    bool refuseFramework = false;
    bool majorFunction = false;       // IsMajorFunctionStarted of every framework
    bool frame = false;               // OnAttach2 makes a Qt frame window
    platform::DWORD savedValue = 0;   // what the framework writes in its group
    platform::DWORD loadedValue = 0;  // what it read
    std::vector<std::string> calls;   // "<prefix>:<object>.<operation>"
    int liveObjects = 0;
};

// Commands the frame window answers (wParam/lParam as said).
inline constexpr platform::UINT kCommandClose = platform::WM_USER + 1;      // posts 9223
inline constexpr platform::UINT kCommandSetBusy = platform::WM_USER + 2;    // wParam 0/1
inline constexpr platform::UINT kCommandBestow = platform::WM_USER + 3;     // result: host's
inline constexpr platform::UINT kCommandRelease = platform::WM_USER + 4;    // result: host's
inline constexpr platform::UINT kCommandIsEnabled = platform::WM_USER + 5;  // result 0/1
inline constexpr platform::UINT kCommandFork = platform::WM_USER + 6;       // wParam index
inline constexpr platform::UINT kCommandKey = platform::WM_USER + 7;        // result: view key
inline constexpr platform::UINT kCommandIsActive = platform::WM_USER + 8;  // visible, not minimised
inline constexpr platform::UINT kCommandMinimize = platform::WM_USER + 9;
inline constexpr platform::UINT kCommandNote = platform::WM_USER + 10;  // records "note"

// The frame of each view writes its window handle, view key and the node name of its start block
// as one line "<hwnd> <key> <node>" into $TESTVIEW_DIR/frames.txt when that variable is set.
inline constexpr const char* kFramesFile = "frames.txt";

}  // namespace testview

extern "C" testview::Control* testview_Control();
