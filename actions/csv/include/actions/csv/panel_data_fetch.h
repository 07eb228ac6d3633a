// The panel data fetch's procedures: the data kind's file prefix, server kind and card code with
// the intermediate file's name, and one memory-card file read through TolNet.
#pragma once

#include "actions/csv/csv_action_state.h"
#include "actions/csv/tol_net.h"

#include <cstdint>
#include <string>

namespace actions::csv {

// Data_OutPut's results.
inline constexpr int32_t kFetchOk = 0;
inline constexpr int32_t kFetchFailed = 1;
inline constexpr int32_t kFetchNoAddress = 325;
inline constexpr int32_t kFetchNoCardFile = 326;

// What a data kind text stands for.
struct DataKind {
    std::string prefix;      // "ZL", "ZT", ...
    int32_t serverKind = 0;  // the backup-memory read's kind
    int32_t cardCode = 0;    // the prefix's two characters, the first in the low byte
};

// The file number with at least five digits ("00007", "123456").
std::string fileNumberText(int32_t number);
// Compares `kindText` with texts 81 to 88 in the module's current language: on a match fills
// `kind`, otherwise leaves it as it was. Sets TempCsvPath from the (possibly unchanged) prefix.
void PrepareDataFile(CsvActionState& state, const std::string& kindText, DataKind& kind);
// Reads card file `number` of kind `cardCode` of the node at `address` into `path`: true only when
// TolNet reported success and found the file. Failures are logged at level 4.
bool ReadCardFile(CsvActionState& state, TolNetApi& tolNet, const std::string& address,
                  int32_t cardCode, int32_t number, const std::string& path);

}  // namespace actions::csv
