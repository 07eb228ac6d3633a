// The view settings kept under the editor's registry key, and the launcher host: the program that
// runs the views registers its ITallyScopeLuncher here, and views reach it through the forwarding
// exports.
#pragma once

#include "tallyscope/export.h"

#include <cstdint>

namespace tallyscope {

// TallyScopeSettings: 130 signed 32-bit entries; entry 0 SettingMenu, entry 1 HeapButton, the rest
// reserved (0).
inline constexpr int kTallyScopeSettingsCount = 130;
inline constexpr int kSettingMenuEntry = 0;
inline constexpr int kHeapButtonEntry = 1;

// The host's interface, in this slot order. The library keeps one pointer, not owned.
class ITallyScopeLuncher {
public:
    virtual int BestowRightOfInputMaster(int value) = 0;
    virtual int ReleaseRightOfInputMaster() = 0;
    virtual int ForkTallyScope(int value) = 0;

protected:
    ~ITallyScopeLuncher() = default;
};

}  // namespace tallyscope

extern "C" {

// Clears the 130 entries, reads SettingMenu into entry 0 and HeapButton into entry 1 (a missing
// value is written with 1) and returns HeapButton.
CORVANE_TALLYSCOPE_EXPORT int ts_LoadRegistry(int* settings);

// Writes entry 0 as SettingMenu and entry 1 as HeapButton; true when HeapButton was written.
CORVANE_TALLYSCOPE_EXPORT bool ts_SaveRegistry(const int* settings);

// Keeps `host` for the process (null forgets it) and returns it.
CORVANE_TALLYSCOPE_EXPORT tallyscope::ITallyScopeLuncher* ts_SetTallyScopeLuncher(
    tallyscope::ITallyScopeLuncher* host);

// Operation 0, 1 or 2 of the registered host with the argument unchanged, and its result; with no
// host registered nothing is called and the result is 0. A view passes its key as `value` of the
// input-master right.
CORVANE_TALLYSCOPE_EXPORT int ts_BestowRightOfInputMaster(int value);
CORVANE_TALLYSCOPE_EXPORT int ts_ReleaseRightOfInputMaster();
CORVANE_TALLYSCOPE_EXPORT int ts_ForkTallyScope(int value);
}
