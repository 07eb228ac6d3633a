// The CSV action's string table: every text it logs or shows, in English and Japanese.
#pragma once

#include "platform/string_table.h"

#include <cstdint>

namespace actions::csv {

// Data kinds as the settings page lists them (value 3 of the parameters).
inline constexpr uint32_t kTextLoggingData = 81;
// The settings store the chosen kind as its wording, not its number, and PrepareDataFile finds it
// again by comparing with texts 81 to 88 in the current language. A reworded kind text therefore
// no longer matches parameters saved with the old wording.
inline constexpr uint32_t kTextTrendData = 82;
inline constexpr uint32_t kTextSamplingData = 83;
inline constexpr uint32_t kTextAlarmHistoryData = 84;
// Numbers 85 to 87 have no constant here, yet they belong to the kinds, so code that walks the
// list has to run over 81 to 88.
inline constexpr uint32_t kTextAlarmBlock3 = 88;
inline constexpr uint32_t kTextItemNamesUsed = 95;
inline constexpr uint32_t kTextItemNamesNotUsed = 96;
inline constexpr uint32_t kTextXlsOnly = 98;
inline constexpr uint32_t kTextSettingParameters = 99;
// Lies directly below the kinds, so a loop over them has to start at 81.
inline constexpr uint32_t kTextDataType = 80;
inline constexpr uint32_t kTextReadLocation = 90;
inline constexpr uint32_t kTextFromSram = 91;
inline constexpr uint32_t kTextFromCard = 92;
inline constexpr uint32_t kTextSaveTo = 101;
inline constexpr uint32_t kTextFileName = 102;
inline constexpr uint32_t kTextNewBook = 103;
inline constexpr uint32_t kTextAppendBook = 104;
inline constexpr uint32_t kTextNoTemplate = 106;
inline constexpr uint32_t kTextUseTemplate = 107;
inline constexpr uint32_t kTextBookIsOpen = 108;
inline constexpr uint32_t kTextDoNotSave = 109;
inline constexpr uint32_t kTextTemporaryBook = 110;
inline constexpr uint32_t kTextBookOpenSkipped = 111;
inline constexpr uint32_t kTextBookOpenTemporary = 112;
inline constexpr uint32_t kTextSelectPattern = 113;
inline constexpr uint32_t kTextUseAllCells = 114;
inline constexpr uint32_t kTextUseSheet = 115;
inline constexpr uint32_t kTextUseRange = 116;
inline constexpr uint32_t kTextPickRange = 117;
// Logged when the records need more rows or columns than the range has. With pattern 1, 10 columns
// in a range 4 wide take 3 rows per record, so 100 records need 300 rows.
inline constexpr uint32_t kTextMoreThanOneSheet = 119;
inline constexpr uint32_t kTextIllegalCharacter = 121;
inline constexpr uint32_t kTextSpecifyTemplate = 122;
inline constexpr uint32_t kTextCellError = 123;
inline constexpr uint32_t kTextChooseData = 130;
inline constexpr uint32_t kTextSaveForm = 131;
inline constexpr uint32_t kTextXlsForm = 132;
inline constexpr uint32_t kTextCsvForm = 133;
inline constexpr uint32_t kTextSpecifySaveFile = 134;
inline constexpr uint32_t kTextSaveFolderMissing = 207;
inline constexpr uint32_t kTextCreateFolder = 208;
inline constexpr uint32_t kTextTemplateFolderMissing = 209;
inline constexpr uint32_t kTextNext = 500;
inline constexpr uint32_t kTextZeroSupress = 516;
inline constexpr uint32_t kTextEnterFileName = 521;
inline constexpr uint32_t kTextShowSheet = 125;
inline constexpr uint32_t kTextHideSheet = 126;
inline constexpr uint32_t kTextStampUsed = 127;
inline constexpr uint32_t kTextStampNotUsed = 128;
inline constexpr uint32_t kTextStampTwoCells = 129;
inline constexpr uint32_t kTextHelp = 502;
inline constexpr uint32_t kTextReturn = 503;
inline constexpr uint32_t kTextParameterSet = 203;
inline constexpr uint32_t kTextNoSpreadsheet = 324;
// Not proof of an empty file: WriteCsvToSheet also logs it, with the error, for failures other
// than a file it cannot open.
inline constexpr uint32_t kTextNoData = 327;
inline constexpr uint32_t kTextNoVisibleSheet = 600;
inline constexpr uint32_t kTextNoTemplateFile = 601;
inline constexpr uint32_t kTextBookNotSaved = 1204;
inline constexpr uint32_t kTextAddressNotFound = 325;
inline constexpr uint32_t kTextCardFileNotRead = 330;
// The fetch result for a missing card file is 326, not this number, so a result code cannot be
// used as a text number.
inline constexpr uint32_t kTextNoCardFile = 331;
inline constexpr uint32_t kTextConnectionFailed = 337;
// 1200, 1203 and 1205 equal the results of CheckFileNameLength, so both sets of numbers have to
// change together.
inline constexpr uint32_t kTextNoClosingBracket = 1200;
inline constexpr uint32_t kTextDeviceDesignationError = 1201;
// Covers characters a file name cannot hold as well as control codes.
inline constexpr uint32_t kTextDeviceValueControlCode = 1202;
inline constexpr uint32_t kTextFileNameTooLongPage = 1203;
inline constexpr uint32_t kTextFileNameError = 1205;
inline constexpr uint32_t kTextFileNameTooLong = 1206;

const platform::StringTable& csvTexts();

}  // namespace actions::csv
