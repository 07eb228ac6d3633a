// The filing download action's string table: every text it logs or shows, in English and
// Japanese.
#pragma once

#include "platform/string_table.h"

#include <cstdint>

namespace actions::filing_download {

// Settings dialog.
inline constexpr uint32_t kTextSettingParameters = 100;
inline constexpr uint32_t kTextWriteTo = 101;
inline constexpr uint32_t kTextToSram = 102;
inline constexpr uint32_t kTextToCard = 103;
inline constexpr uint32_t kTextToFlash = 104;
inline constexpr uint32_t kTextFolder = 105;
inline constexpr uint32_t kTextFileName = 106;
inline constexpr uint32_t kTextSelectFile = 108;
inline constexpr uint32_t kTextCantConvert = 109;
inline constexpr uint32_t kTextCancel = 110;
inline constexpr uint32_t kTextHelp = 111;
inline constexpr uint32_t kTextHelpFile = 112;
inline constexpr uint32_t kTextOnlineTransfer = 115;
// Shown when the user checks the online box, which only the card target enables.
inline constexpr uint32_t kTextOnlineNote = 116;
// Trigger and conversions.
inline constexpr uint32_t kTextParameterError = 136;
// CheckCsvSetFiles returns 153 to 155 as results too, 154 there meaning that no header was read,
// so renumbering on one side alone parts result and text.
inline constexpr uint32_t kTextFileMissing = 153;
inline constexpr uint32_t kTextSystemError = 154;
inline constexpr uint32_t kTextFolderNotThere = 155;
inline constexpr uint32_t kTextKindNotSupported = 156;
// CImageBuilder's header and block readers log this text before they return 1; the return value
// alone doesn't tell the cause.
inline constexpr uint32_t kTextDataError = 325;
// Folders.
inline constexpr uint32_t kTextFolderMissing = 207;
inline constexpr uint32_t kTextCreateFolder = 208;
// CardKit codes.
inline constexpr uint32_t kTextSocketOpenError = 600;
inline constexpr uint32_t kTextConnectionError = 601;
// CardKit's own code is not the text id: a card write that fails with 12 logs this text.
inline constexpr uint32_t kTextFileNumberError = 602;
inline constexpr uint32_t kTextOfflineError = 603;
inline constexpr uint32_t kTextMemoryRequest = 604;
inline constexpr uint32_t kTextUnknownError = 605;
inline constexpr uint32_t kTextFileOpenError = 606;
inline constexpr uint32_t kTextFileReadError = 607;

// A RangeSetLog is given this table's address, so the table must outlive every log that uses it.
const platform::StringTable& downloadTexts();

}  // namespace actions::filing_download
