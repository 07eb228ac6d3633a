// DraftAcc stand-in: reads a drawing-software project file (".dfw", doc/formats/draftacc-project.md)
// record by record for the editor's Q-Bundle import. Also the layout constants the project
// manager stand-in "Benchtop1.exe" and the tests use.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(DRAFTACC_BUILD)
#define DRAFTACC_API extern "C" __attribute__((visibility("default")))
#else
#define DRAFTACC_API extern "C"
#endif

namespace draftacc {

inline constexpr size_t kHeadSize = 128;
inline constexpr size_t kMagicOffset = 0;       // "DFW1"
inline constexpr size_t kPlcTypeOffset = 85;    // WORD: the controller type
inline constexpr size_t kPreparedOffset = 90;   // byte: 1 when prepared for data transfer
inline constexpr size_t kS10002DateOffset = 92; // DWORD: the date of the screen data
inline constexpr const char* kMagic = "DFW1";
// Each record: WORD kind, DWORD record id, DWORD error, DWORD size, then the data.
inline constexpr size_t kRecordHeadSize = 14;

inline constexpr int kAnalyzed = 0;
inline constexpr int kNotPrepared = -1;
inline constexpr int kUnreadable = 1;

}  // namespace draftacc

// Called once per record; returns 0 to go on (anything else stops the reading).
using KXRecordCallback = int (*)(uint16_t kind, uint32_t recordId, uint32_t error, uint32_t size, const uint8_t* data);

// 0 when the project was read (one callback per record), -1 when it is not prepared for data
// transfer, 1 when it cannot be read (missing, no project head, a record that does not fit).
DRAFTACC_API int KXAnalyz(const char* path, int flags, KXRecordCallback callback);
// The date of the project's screen data: 0 and `date`, else 1.
DRAFTACC_API int _GetS10002Date(const char* path, uint32_t* date);
