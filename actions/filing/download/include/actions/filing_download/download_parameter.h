// The settings of one filing download action: where the data goes in the node, which file on the
// PC holds it and in which form, and whether a card download goes through the server's online
// transfer; with its packed parameter text (TolEasy's packed strings).
#pragma once

#include "actions/common/tol_easy.h"

#include <cstdint>
#include <string>

namespace actions::filing_download {

// Where the data is written.
inline constexpr int16_t kTargetSram = 1;
inline constexpr int16_t kTargetCard = 2;
inline constexpr int16_t kTargetFlash = 3;
// The form of the source file.
inline constexpr int16_t kSourceUnknown = 0;
inline constexpr int16_t kSourceBinary = 1;
inline constexpr int16_t kSourceWorkbook = 2;
inline constexpr int16_t kSourceCsvSet = 3;

struct FilingDownloadParameter {
    int16_t target = kTargetSram;
    std::string drive;
    std::string folder;
    std::string fileName;
    int16_t sourceKind = kSourceUnknown;
    int16_t online = 0;  // not 0: a card download goes through the server
};

// The parameter text into `record` (an empty text leaves it as it is). The target is read as a
// number although it is written as a text.
void ParseParameter(TolEasyApi& easy, const std::string& text, FilingDownloadParameter& record);
std::string MakeParameter(TolEasyApi& easy, const FilingDownloadParameter& record);

}  // namespace actions::filing_download
