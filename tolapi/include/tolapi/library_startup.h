// The library's start-up and end: the link objects that make TolApi's texts reachable from a
// host (made when the library loads and once per initialisation export), the end of the shared
// log when the library unloads, and CTLEasyCommonAccess, the locked view of the shared block
// "TLEasyCommonImage" that the editor and TolEasy share. Layout: doc/formats/tolapi-easy-common-image.md.
#pragma once

#include "platform/win_types.h"
#include "tolapi/export.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace tolapi {

inline constexpr const char* kTLEasyCommonImageName = "TLEasyCommonImage";
inline constexpr platform::DWORD kTLEasyCommonImageSize = 11932;
inline constexpr platform::DWORD kMaxProviderSheetNames = 350;
inline constexpr size_t kProviderSheetNameSize = 32;

#pragma pack(push, 1)
// The fields of the easy-access image that the system uses; the rest belongs to TolEasy.
struct TLEasyCommonImage {
    platform::DWORD dbId;     // database of TolEasy's current access; 0 or -1 none
    platform::DWORD dbState;  // 1, 2 or 3 while an access is active
    platform::BYTE toleasy[16];
    platform::DWORD nameCount;  // provider-sheet names that follow (at most 350)
    char names[kMaxProviderSheetNames][kProviderSheetNameSize];
};
#pragma pack(pop)
static_assert(offsetof(TLEasyCommonImage, dbState) == 4);
static_assert(offsetof(TLEasyCommonImage, nameCount) == 24);
static_assert(offsetof(TLEasyCommonImage, names) == 28);
static_assert(sizeof(TLEasyCommonImage) == 28 + 350 * 32);
static_assert(sizeof(TLEasyCommonImage) <= kTLEasyCommonImageSize);

// Make the link object of TolApi for a host not built on the class library; the first call of
// each export makes one, later calls nothing. Both return 0.
extern "C" CORVANE_TOLAPI_EXPORT platform::DWORD TolApiInitFromTolEasy();
extern "C" CORVANE_TOLAPI_EXPORT platform::DWORD TolApiInitFromOPC();

// A text of TolApi's string table found through the process's linked modules (null when no link
// exists or the id is unknown), and the number of link objects made in this process.
CORVANE_TOLAPI_EXPORT const char* FindLinkedText(platform::UINT id);
CORVANE_TOLAPI_EXPORT size_t LinkedModuleCount();

// Exclusive access to the easy-access image for the object's life. The first holder in a process
// opens the block (creating it zero-filled when missing); it stays open until the library
// unloads. `m_pData` is null when the block could not be opened, and no lock is held then. A lock
// not granted in 20000 ms ends the process (9331). Destroy it on the thread that made it.
class CORVANE_TOLAPI_EXPORT CTLEasyCommonAccess {
public:
    CTLEasyCommonAccess();
    ~CTLEasyCommonAccess();
    CTLEasyCommonAccess(const CTLEasyCommonAccess&) = delete;
    CTLEasyCommonAccess& operator=(const CTLEasyCommonAccess&) = delete;

    // True when the database word is neither 0 nor -1 and the state is 1, 2 or 3.
    bool IsDBAccess() const;

    TLEasyCommonImage* m_pData = nullptr;

private:
    bool m_locked = false;
};

}  // namespace tolapi
