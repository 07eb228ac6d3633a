// The texts of device backup and restore: results, questions, progress messages and the keys of
// a CSV backup file (the keys are read and written in the user's language).
#pragma once

#include <cstdint>

namespace quillon {

// Gives each result, question and label of device backup and restore one number, used both as a
// function's return value and as the id of the text to show. Zero means success in those
// functions, so no text here may take it.
inline constexpr uint32_t kBackupOpenFailed = 40002;
inline constexpr uint32_t kBackupCloseFailed = 40003;
inline constexpr uint32_t kBackupWriteFailed = 40004;
inline constexpr uint32_t kBackupReadFailed = 40005;
inline constexpr uint32_t kBackupWrongFileType = 40006;
// After a failed device call, failureText puts the device's own error text and a line break ahead
// of this one.
inline constexpr uint32_t kBackupDeviceReadFailed = 40007;
inline constexpr uint32_t kBackupDeviceWriteFailed = 40008;
inline constexpr uint32_t kBackupNoAddress = 40016;
inline constexpr uint32_t kBackupHeaderIncorrect = 40029;
inline constexpr uint32_t kBackupNoMemory = 40030;
inline constexpr uint32_t kBackupNoData = 40031;
// Covers cases outside the expected ones: a format code other than 0 to 3, or a symbol look-up
// that fails.
inline constexpr uint32_t kBackupUnscheduled = 40098;
// Returned when the user declines a question, for example keeps an existing file, so it marks a
// choice and not a fault.
inline constexpr uint32_t kBackupStopped = 40100;
inline constexpr uint32_t kBackupSavingMessage = 40205;
inline constexpr uint32_t kBackupRestoringMessage = 40206;
// Asked when the file ends early: with 100 values wanted and 40 held, agreeing lowers the count to
// 40. With none held, kBackupNoData is returned instead.
inline constexpr uint32_t kBackupRestoreFewer = 40207;  // "%d": the values the file holds
inline constexpr uint32_t kBackupPreparingBackup = 40210;
inline constexpr uint32_t kBackupPreparingRestore = 40211;
inline constexpr uint32_t kBackupAskWrongKey = 40212;
inline constexpr uint32_t kBackupTypeUnsigned = 40213;
inline constexpr uint32_t kBackupTypeSigned = 40214;
inline constexpr uint32_t kBackupTypeHex = 40215;
inline constexpr uint32_t kBackupDataComment = 40216;
// The keys follow the user's language, so a CSV file saved under another language can fail the key
// match and raise kBackupAskWrongKey.
inline constexpr uint32_t kBackupKeyNode = 40217;
inline constexpr uint32_t kBackupKeyDevice = 40218;
inline constexpr uint32_t kBackupKeyCount = 40219;
inline constexpr uint32_t kBackupKeyLength = 40220;
inline constexpr uint32_t kBackupKeyType = 40221;
inline constexpr uint32_t kBackupKeyDate = 40222;
inline constexpr uint32_t kBackupTypeUnsignedOld = 40224;  // an old misspelling readers still take
// CSV files of bits share format code 2 with unsigned values, so the format code alone cannot tell
// the two apart.
inline constexpr uint32_t kBackupTypeBit = 40225;

}  // namespace quillon

namespace quillon {

inline constexpr uint32_t kBackupEnterFolder = 40021;
inline constexpr uint32_t kBackupEnterFileName = 40012;
inline constexpr uint32_t kBackupBadFileName = 40026;
inline constexpr uint32_t kBackupBadFolder = 40024;
inline constexpr uint32_t kBackupAskReplace = 40201;
inline constexpr uint32_t kBackupReadOnly = 40032;

}  // namespace quillon

// The texts of the Device Backup (9000) and Device Restore (9002) dialogs.
namespace quillon {

inline constexpr uint32_t kBackupBadSaveFormat = 40009;
inline constexpr uint32_t kBackupBadSaveType = 40010;
inline constexpr uint32_t kBackupEnterNode = 40011;
inline constexpr uint32_t kBackupEnterDevice = 40013;
inline constexpr uint32_t kBackupBadDevice = 40014;
inline constexpr uint32_t kBackupBadCount = 40015;
inline constexpr uint32_t kRestoreBadCount = 40027;
inline constexpr uint32_t kBackupNoNodes = 40028;
inline constexpr uint32_t kBackupNoLsArea = 40033;
inline constexpr uint32_t kBackupNodesNotListed = 40034;
inline constexpr uint32_t kRestoreBadDevice = 40035;
inline constexpr uint32_t kBackupDeviceField = 40036;  // the "%s" of TolApi's 9364
inline constexpr uint32_t kBackupFolderTitle = 40200;
inline constexpr uint32_t kRestoreAskOtherNode = 40202;
inline constexpr uint32_t kRestoreAskOtherDevice = 40203;
// Asked before reading, when the count typed differs from the one in the file's head;
// kBackupRestoreFewer depends on the values actually found.
inline constexpr uint32_t kRestoreAskFewer = 40204;
inline constexpr uint32_t kBackupDone = 40208;
inline constexpr uint32_t kRestoreDone = 40209;
inline constexpr uint32_t kRestoreFileFilter = 40223;
inline constexpr uint32_t kBackupBitNeedsBitSymbol = 40226;
inline constexpr uint32_t kBackupBitSymbolNeedsBit = 40227;
inline constexpr uint32_t kBackupTooManyBits = 40228;
// Restore compares the symbol with the device length in the file's head (1 for bits), while the
// backup pair goes by the data type chosen in the dialog.
inline constexpr uint32_t kRestoreBitNeedsBitSymbol = 40229;
inline constexpr uint32_t kRestoreBitSymbolNeedsBit = 40230;
// TolApi's "'%s' has an illegal character.".
inline constexpr uint32_t kIllegalCharacterFormat = 9364;

}  // namespace quillon
