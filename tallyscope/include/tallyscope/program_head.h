// The installed view programs: the 144-byte program head (also the head of every view file) and
// the sorted list of heads read from the program files of the folder "TallyScope" beside the
// running program.
#pragma once

#include "tallyscope/export.h"

#include <cstddef>
#include <cstdint>

namespace tallyscope {

inline constexpr size_t kHeadTextSize = 32;  // each text field, NUL included

#pragma pack(push, 1)
// Texts are UTF-8, NUL-terminated, cut whole-character to 31 bytes. Fields whose key is absent
// from the program file stay zero; an empty ClassName selects the factory prefix "tsf_".
struct STallyScopeProgramHead {
    char DLLName[kHeadTextSize];     // 0: file name of the view program library
    int32_t MajorNo;                 // 32
    int32_t MinorNo;                 // 36
    char GroupTitle[kHeadTextSize];  // 40: in the user's language
    char Title[kHeadTextSize];       // 72: in the user's language
    char ClassName[kHeadTextSize];   // 104: prefix of the factory names
    int32_t GroupNo;                 // 136: sort key 1, compared unsigned
    int32_t SortNo;                  // 140: sort key 2, compared unsigned
};
#pragma pack(pop)
static_assert(sizeof(STallyScopeProgramHead) == 32 + 4 + 4 + 32 + 32 + 32 + 4 + 4);
static_assert(offsetof(STallyScopeProgramHead, GroupNo) == 136);

}  // namespace tallyscope

extern "C" {

// The installed programs, sorted by (GroupNo, SortNo) compared unsigned, equal keys in the order
// the files were found. The folder is read on the first call that finds programs; while none were
// found, every call reads it again. Returns 0 always; *count and *list (owned by the library,
// valid while it stays loaded, read-only) are set when the pointers are not null. A program file
// that cannot be opened is reported in a message box and left out. Host thread only.
CORVANE_TALLYSCOPE_EXPORT int tls_GetTallyScopeProgramList(
    int* count, tallyscope::STallyScopeProgramHead** list);
}
