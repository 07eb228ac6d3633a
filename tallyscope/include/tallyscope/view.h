// One open view: its record STallyScope, and the exports that create, save, load, activate,
// enable, title and destroy it. A view is three objects of one view program library (framework,
// source, calculator, the bases in chartkit/tallyscope_object.h) made by the library's factories.
#pragma once

#include "tallyscope/export.h"
#include "tallyscope/program_head.h"

#include "platform/win_types.h"

#include <cstddef>

namespace chartkit {
class CTallyScopeFramework;
class CTallyScopeSource;
class CTallyScopeCalculator;
}  // namespace chartkit

namespace tallyscope {

using platform::BOOL;
using platform::BYTE;
using platform::DWORD;
using platform::HWND;

inline constexpr size_t kViewPathSize = 261;
inline constexpr size_t kStartBlockSize = 68;  // the length word included
inline constexpr size_t kTitleBufferSize = 512;

// Result codes of view creation (the archive's own codes, 9569 to 9578, pass through).
inline constexpr DWORD kErrorProgramNotLoaded = 9560;  // library missing, not installed, not plain
inline constexpr DWORD kErrorFactoryMissing = 9561;    // one of the three factories is not exported

// ts_DestroyTallyScope results.
inline constexpr int kDestroyRefused = 0;  // an object refused, or a destroy is under way
inline constexpr int kDestroyDone = 1;
inline constexpr int kDestroyBusy = 2;  // a major function runs: ask again later

// The message a view posts to its parent window to be closed; wParam is the view's key.
inline constexpr platform::UINT kMessageCloseTallyScope = 9223;

// The record of one open view; the launcher owns it. Views read the head, parent, path and start
// block; only the launcher writes it.
struct STallyScope {
    STallyScopeProgramHead head;  // the program that makes the view
    HWND parent;                  // given at start, passed to every attach call
    chartkit::CTallyScopeFramework* framework;
    chartkit::CTallyScopeSource* source;
    chartkit::CTallyScopeCalculator* calculator;
    char path[kViewPathSize];  // view file last saved or loaded; empty for a new view
    // A 32-bit length (counting itself, at most 68) and the data, e.g. the node name to preselect.
    BYTE startBlock[kStartBlockSize];
    // The view's number in this process, never reused: 32-bit messages and calls carry it.
    DWORD key;
};

// A view program's factory: fills *object and returns 0, or returns a result code.
using FrameworkFactory = DWORD (*)(chartkit::CTallyScopeFramework** object,
                                   const STallyScopeProgramHead* head);
using SourceFactory = DWORD (*)(chartkit::CTallyScopeSource** object,
                                const STallyScopeProgramHead* head);
using CalculatorFactory = DWORD (*)(chartkit::CTallyScopeCalculator** object,
                                    const STallyScopeProgramHead* head);

}  // namespace tallyscope

extern "C" {

// A new view with the program's input wizard. `startBlock` begins with its length in bytes (null:
// an empty block). 0 and *out set, or the first failing step's code with *out null and nothing of
// the view left. Host thread only, as every call below.
CORVANE_TALLYSCOPE_EXPORT platform::DWORD ts_WizardStart(
    tallyscope::STallyScope** out, const tallyscope::STallyScopeProgramHead* head,
    platform::HWND parent, const void* startBlock);

// A view from the view file at `path`; the same results.
CORVANE_TALLYSCOPE_EXPORT platform::DWORD ts_LoadStart(tallyscope::STallyScope** out,
                                                       const char* path, platform::HWND parent);

// Saves the view to `path` (save nonzero) or loads it from there; 0 or an error.
CORVANE_TALLYSCOPE_EXPORT platform::DWORD ts_Permanence(tallyscope::STallyScope* view,
                                                        const char* path, int save);

// 1 destroyed (the record is gone), 0 refused or under way or not a view, 2 busy.
CORVANE_TALLYSCOPE_EXPORT int ts_DestroyTallyScope(tallyscope::STallyScope* view);

// Restores the view's window, keeps it on top while its waiting window messages are dispatched,
// and returns 1; 0 when the quit message came (it is posted again for the caller's loop).
CORVANE_TALLYSCOPE_EXPORT int ts_ActiveTallyScope(tallyscope::STallyScope* view);

// Enables or disables the view's window when it has one.
CORVANE_TALLYSCOPE_EXPORT void ts_EnableTallyScope(tallyscope::STallyScope* view,
                                                   platform::BOOL enable);

// Copies the window title (at most 512 bytes with the NUL, never splitting a character) into
// `buffer`; 1 when a title was copied, else 0 with an empty buffer.
CORVANE_TALLYSCOPE_EXPORT int ts_GetTallyScopeTitle(tallyscope::STallyScope* view, char* buffer);

// The open view of `key`, or null when no open view has it.
CORVANE_TALLYSCOPE_EXPORT tallyscope::STallyScope* ts_GetTallyScopeFromKey(platform::DWORD key);
}
