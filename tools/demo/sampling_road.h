// The sampling road's pieces that the demo and its end-to-end test share: the gathering settings
// entered as a user enters them in the sampling method dialog, the samples read back from the
// database's data files on disk (documented layout, no lock taken, so a polling engine is never
// disturbed), and the CSV export of a view's fields through TolEasy.
#pragma once

#include "chartkit/gathering_property.h"
#include "chartkit/gdb_field.h"
#include "platform/message_box.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace demo {

// The road's database: sampled always, every second; its data files roll over to the next file
// when full, each at most one "mega" (the engine's OneMegaDefinition bytes, a registry setting
// the road makes small so files roll over within seconds).
inline constexpr platform::DWORD kRoadInterval = 1;
inline constexpr platform::DWORD kRoadFileSize = 1;
// Where the engine reads the size of its "mega" from (HKEY_CURRENT_USER).
inline constexpr const char* kEngineEnvironmentKey = "Software\\VANTARO\\Corvane_Net\\Environment";
inline constexpr const char* kOneMegaValue = "OneMegaDefinition";
// The road's small "mega": three records a data file. A record of three words takes 94 bytes
// (head, link block and trailer 80, the body's read id and result 8, the words 6); the engine
// starts the next file when the file, the body and 500 spare bytes no longer fit, and past the
// 2048 bytes of signature and header 2 x 94 + 14 + 500 fit in 750 bytes, 3 x 94 + 14 + 500 do not.
inline constexpr platform::DWORD kRoadOneMega = 2048 + 750;
inline constexpr int kRoadRecordsPerFile = 3;

// The sampling method dialog's OK as a user gives it, through the dialog's model: "Always" with
// `interval` seconds and no cache, the saving method "maximum size" of `fileSize` with "next
// file"; the settings are written to `path`. IDOK, or 0 when the dialog stayed (a message said
// why). Fits chartkit::SetMethodSettingHook.
int enterGatheringSettings(std::string& path, chartkit::CGatheringProperty& settings,
                           int fileChoice, platform::DWORD interval = kRoadInterval,
                           platform::DWORD fileSize = kRoadFileSize);

// One record of a data file.
struct StoredSample {
    int32_t time = 0;      // seconds since 1970, the sample's scheduled time
    uint32_t file = 0;     // the data file's number
    uint32_t index = 0;    // the record's place in its file
    uint32_t readId = 0;   // the body's first read and its result
    uint32_t readResult = 0;
    std::vector<uint16_t> words;  // that read's device words
};

// Every record of the data files "<dir>/<name>.<n>.#DT" of the settings file `settingsPath`,
// files by number, records oldest first. A body is taken as one read of 16-bit words (what a
// database of consecutive word devices holds). False with `error` for a file that does not
// hold what its header says.
bool readStoredSamples(const std::filesystem::path& settingsPath, std::vector<StoredSample>& out,
                       std::string& error);
// The data files of the database, by number.
std::vector<std::filesystem::path> dataFiles(const std::filesystem::path& settingsPath);

// The records of the time bar's database in all its files, as the engine counts them (0 when it
// cannot be asked).
uint32_t databaseRecords(uint32_t timeBar);

// Exports every record of the database to `csv` (the view's item fields of `table`, header rows
// and CR LF lines, as the Data Export dialog does): 0 or the exporter's result, with `error`.
platform::DWORD exportSamples(const chartkit::CGDBTable& table,
                              const std::filesystem::path& settingsPath,
                              const std::filesystem::path& csv, std::string& error);

}  // namespace demo
