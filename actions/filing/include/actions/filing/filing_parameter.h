// The settings of one filing upload action: the record behind the parameter text, its packing
// through TolEasy's packed strings, and the expansion of the save-name template.
#pragma once

#include "actions/common/tol_easy.h"

#include <cstdint>
#include <functional>
#include <string>

namespace actions::filing {

// Where the filing data are read.
inline constexpr int16_t kSourceSram = 1;
inline constexpr int16_t kSourceCard = 2;
inline constexpr int16_t kSourceFlash = 3;

// The template FileNameReSet puts back.
inline constexpr const char* kDefaultSaveName = "%Y%M%D%h%m%s";

struct FilingUploadParameter {
    int16_t source = kSourceSram;
    std::string drive = "/";
    std::string folder;
    std::string saveName = kDefaultSaveName;
    int16_t excel = 0;
    int16_t binary = 1;
    int16_t zeroSuppress = 0;  // not 0: numbers in generated names get leading zeros
    int16_t csv = 0;
};

// The parameter text into `record` (an empty text leaves it as it is).
void ParseParameter(TolEasyApi& easy, const std::string& text, FilingUploadParameter& record);
std::string MakeParameter(TolEasyApi& easy, const FilingUploadParameter& record);

// A reading of the PC clock, local time.
struct LocalTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
using Clock = std::function<LocalTime()>;
LocalTime systemLocalTime();

// The save name of `pattern`: "%Y" the year, "%M" "%D" "%h" "%m" "%s" month, day, hour, minute,
// second (two digits when `zeroSuppress` is not 0); a "_" goes before the year, month, day and
// hour unless the name is empty there; any other "%" stays. The clock is read once.
std::string ExpandFileName(const std::string& pattern, int16_t zeroSuppress, const Clock& clock);

}  // namespace actions::filing
