// Fetching a node's card files and backup data into fresh local files: the table of file kinds,
// the uniquely named temporary file every fetch writes into, and the search of a card folder's
// list for the newest file of a kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace report_panel {

// Result codes of the fetches (any other code is TolEasy's, passed through).
inline constexpr int32_t kFetchOk = 0;
inline constexpr int32_t kFetchTempFileError = 9857;  // "Unable to create or read temporary file."
inline constexpr int32_t kFetchNoCardFile = 9858;     // no usable file of the kind on the card

// Callers hand in path buffers of this size.
inline constexpr size_t kFetchPathBuffer = 270;

// Bytes of one record of a card folder's list file.
inline constexpr size_t kCardListRecordSize = 32;

// One row of the kind table: backup-data number, card file prefix (two letters or empty), card
// folder (null: none) and the local file's extension.
struct CardFileKindRow {
    int32_t backupNumber;
    char prefix[3];
    const char* folder;
    const char* extension;
};

inline constexpr int32_t kCardFileKindCount = 14;
// The kind of the screen capture a node saves on request as "VM00001.JPG".
inline constexpr int32_t kCaptureKind = 13;

// The row of `kind` (0 to 13); null for any other value.
const CardFileKindRow* CardFileKind(int32_t kind);

// Makes an empty file, owner read/write only, named "TLAct_" + a per-process part + a counter +
// `extension` in the temporary folder (TMPDIR, else /tmp), created exclusively so no existing
// file is reused. Writes its path into `path` (`size` bytes). kFetchTempFileError when no file can
// be made or its path does not fit; `path` is then untouched or holds the last name tried.
int32_t MakeUniqueTempFile(char* path, size_t size, const char* extension);

// One record of a card list that names a usable file.
struct CardListEntry {
    int32_t number = 0;
    uint16_t dosDate = 0;
    uint16_t dosTime = 0;
};

// Reads a 32-byte list record: true when its first two bytes are `prefix`, its number (bytes 2-7,
// decimal up to the first non-digit) has at least one digit, and its time (bytes 20-23) and date
// (bytes 24-27) are four hexadecimal digits each forming a valid DOS time and date.
bool ParseCardListRecord(const unsigned char* record, const char* prefix, CardListEntry& entry);

// True for a DOS date/time pair a file can carry (months 1-12, days within the month, hours 0-23,
// minutes 0-59, seconds 0-58).
bool IsValidDosDateTime(uint16_t dosDate, uint16_t dosTime);

// The card lister: TolEasy's EasyGetListInCard in the library, a stand-in in tests.
using CardLister = std::function<int32_t(const char* node, const char* folder, int32_t* count,
                                         const char* listPath)>;

// The number of the newest file of `kind` on the node's card (a tie goes to the later record).
// The list is written into a temporary file that is removed in every outcome. Returns 0, the
// lister's own code, kFetchTempFileError or kFetchNoCardFile.
int32_t FindNewestCardFile(const char* node, int32_t kind, int32_t* number,
                           const CardLister& list);

}  // namespace report_panel
