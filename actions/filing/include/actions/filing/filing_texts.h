// The filing upload action's string table: every text it logs or shows, in English and Japanese.
#pragma once

#include "platform/string_table.h"

#include <cstdint>

namespace actions::filing {

// Settings dialog.
inline constexpr uint32_t kTextSettingParameters = 100;
inline constexpr uint32_t kTextReadFrom = 101;
inline constexpr uint32_t kTextFromSram = 102;
inline constexpr uint32_t kTextFromCard = 103;
inline constexpr uint32_t kTextFromFlash = 104;
inline constexpr uint32_t kTextSaveFolder = 105;
// Besides labelling the name field, this id is what ok() shows when the save name is empty.
inline constexpr uint32_t kTextSaveName = 106;
inline constexpr uint32_t kTextSaveFormat = 107;
inline constexpr uint32_t kTextExcelFile = 108;
inline constexpr uint32_t kTextBinaryFile = 109;
inline constexpr uint32_t kTextReset = 110;
inline constexpr uint32_t kTextCancel = 111;
inline constexpr uint32_t kTextHelp = 112;
inline constexpr uint32_t kTextHelpFile = 113;
inline constexpr uint32_t kTextCsvFile = 114;
// Shown by ok() once the name is known not to be empty: "a:b" fails because ":" is in
// kForbiddenNameCharacters.
inline constexpr uint32_t kTextNameIncorrect = 120;
inline constexpr uint32_t kTextNoFormat = 121;
// Conversion and the header file.
inline constexpr uint32_t kTextTooManyBlocks = 141;
// Equal to kHeaderMissing, since the results of Flash and GetFlash double as message ids; changing
// either number alone breaks that match.
inline constexpr uint32_t kTextFileMissing = 153;
inline constexpr uint32_t kTextSystemError = 154;
// A text id only; the matching result code is kResultKindNotSupported, 9859.
inline constexpr uint32_t kTextKindNotSupported = 156;
// Folders.
inline constexpr uint32_t kTextDeviceNotPrepared = 205;
inline constexpr uint32_t kTextFolderMissing = 207;
inline constexpr uint32_t kTextCreateFolder = 208;
inline constexpr uint32_t kTextCannotCreateFolder = 330;
inline constexpr uint32_t kTextDriveIncorrect = 332;
inline constexpr uint32_t kTextPathIncorrect = 333;
// The box works inverted: checked stores zero-suppress word 0, which gives "12.csv", while a word
// other than 0 gives "0012.csv".
inline constexpr uint32_t kTextZeroSupress = 516;
// CardKit codes.
inline constexpr uint32_t kTextSocketOpenError = 600;
inline constexpr uint32_t kTextConnectionError = 601;
inline constexpr uint32_t kTextFileNumberError = 602;
inline constexpr uint32_t kTextOfflineError = 603;
inline constexpr uint32_t kTextMemoryRequest = 604;
inline constexpr uint32_t kTextUnknownError = 605;
// From here a fixed offset no longer links code and text. Codes 10 to 15 map to 600 to 605 (code +
// 590), but 100 and 101 map to 606 and 607, and 16 maps to 608, not 606.
inline constexpr uint32_t kTextFileOpenError = 606;
inline constexpr uint32_t kTextFileReadError = 607;
inline constexpr uint32_t kTextNoFilingData = 608;

const platform::StringTable& filingTexts();

}  // namespace actions::filing
