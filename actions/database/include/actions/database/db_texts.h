// The database write module's string table (English and Japanese under each id).
#pragma once

#include "platform/string_table.h"

#include <cstdint>

namespace actions::database {

// The settings pages' captions and messages.
inline constexpr uint32_t kTextPageCaption = 99;
inline constexpr uint32_t kTextDatabaseInformation = 101;
inline constexpr uint32_t kTextFileDesignation = 102;
inline constexpr uint32_t kTextLoginName = 103;
inline constexpr uint32_t kTextPassword = 104;
inline constexpr uint32_t kTextServerName = 105;
// The two access captions stand for one stored value: DirectAccess -1 takes the mapping from a
// workbook, 0 from a mapping file.
inline constexpr uint32_t kTextDirectAccess = 106;
inline constexpr uint32_t kTextIndirectAccess = 107;
inline constexpr uint32_t kTextDetailsCaption = 108;
inline constexpr uint32_t kTextAutomaticFields = 110;
inline constexpr uint32_t kTextNodeName = 111;
inline constexpr uint32_t kTextTime = 112;
inline constexpr uint32_t kTextServerSetup = 113;
inline constexpr uint32_t kTextConnectionTime = 114;
inline constexpr uint32_t kTextRetryCount = 115;
inline constexpr uint32_t kTextDriverName = 116;
inline constexpr uint32_t kTextContinuousConnection = 117;
inline constexpr uint32_t kTextDisconnectTime = 118;
// The time values differ in unit: the defaults of 10 for connecting and 5 for disconnecting mean
// 10 seconds and 5 minutes (300 seconds).
inline constexpr uint32_t kTextSeconds = 119;
inline constexpr uint32_t kTextMinutes = 120;
inline constexpr uint32_t kTextUseDisconnectTime = 121;
// The write module's missing-folder question (the read module's stand under 218 and 219).
inline constexpr uint32_t kTextFolderMissing = 219;
inline constexpr uint32_t kTextCreateFolder = 220;
// After this message or the next one the settings page stays open, and OK has to be pressed again.
inline constexpr uint32_t kTextNoTableChosen = 224;
inline constexpr uint32_t kTextNoServerName = 225;
inline constexpr uint32_t kTextParamOk = 500;
inline constexpr uint32_t kTextParamCancel = 501;
inline constexpr uint32_t kTextHelp = 502;
inline constexpr uint32_t kTextDetails = 503;
inline constexpr uint32_t kTextDetailOk = 504;
inline constexpr uint32_t kTextDetailCancel = 505;

inline constexpr uint32_t kTextFileNotFound = 207;
inline constexpr uint32_t kTextSheetNotFound = 208;
// Message ids follow no fixed offset from the result codes: 9821 goes with 209 here, but 9820 with
// 214 and 9822 with 215, so each pair has to be matched by name.
inline constexpr uint32_t kTextTableNotFound = 209;
inline constexpr uint32_t kTextParameterError = 210;
inline constexpr uint32_t kTextAuthenticationFailed = 211;
inline constexpr uint32_t kTextBadDataKind = 213;
inline constexpr uint32_t kTextDatabaseNotFound = 214;
inline constexpr uint32_t kTextFieldNotFound = 215;
inline constexpr uint32_t kTextNoServerHandle = 217;
// The read module uses 218 for its missing-folder question, so an id is only meaningful together
// with its own module's table.
inline constexpr uint32_t kTextDeviceReadError = 218;
inline constexpr uint32_t kTextConnectionTimeRange = 221;
inline constexpr uint32_t kTextRetryCountRange = 222;
// The next ids, 226 and 227, are taken by the details page's missing-field messages in
// detail_page.h.
inline constexpr uint32_t kTextDisconnectTimeRange = 223;

const platform::StringTable& dbTexts();
// The text of `id` in the current language.
std::string dbText(uint32_t id);

}  // namespace actions::database
