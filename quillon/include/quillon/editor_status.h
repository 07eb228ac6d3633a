// The editor's place in the server's master image: the second status word of the header (offset 4)
// is 0 while no editor runs, 1 while one starts and 2 while one runs. Claiming it tests and sets
// the word under the master lock, so of two editors starting together exactly one goes on.
#pragma once

#include "quillon/export.h"

#include "platform/win_types.h"

#include <functional>

namespace tolapi {
class CWYRMaster;
}

namespace quillon {

inline constexpr int kEditorStatusWord = 1;  // programStatus[1], offset 4 of the header
inline constexpr platform::DWORD kEditorNone = 0;
inline constexpr platform::DWORD kEditorStarting = 1;
inline constexpr platform::DWORD kEditorRunning = 2;

// The word as it is now; kEditorNone without an open image.
CORVANE_QUILLON_EXPORT platform::DWORD EditorStatus(tolapi::CWYRMaster& master);
CORVANE_QUILLON_EXPORT void SetEditorStatus(tolapi::CWYRMaster& master, platform::DWORD status);

// Under the master lock: when the word is 0 sets it to 1 and returns true; else leaves it and
// returns false.
CORVANE_QUILLON_EXPORT bool ClaimEditorStatus(tolapi::CWYRMaster& master);

// The frame's start on the status word: claim it (else 61457 and 61457 returned), connect
// (`connect`, the client handle's Init), set 2, start TolEasy (`startEasy`). A connect or TolEasy
// failure shows its error box, puts the word back to 0 and is returned. 0 when the editor runs.
CORVANE_QUILLON_EXPORT platform::DWORD StartEditorOnStatusWord(tolapi::CWYRMaster& master,
                                                               const std::function<int()>& connect,
                                                               const std::function<int()>& startEasy);

}  // namespace quillon
