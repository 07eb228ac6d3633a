// The device monitor's texts (captions, radio buttons, cell and status-line texts, the dialogs'
// labels) in English and Japanese under the same ids.
#pragma once

#include "watchpane/export.h"

#include "platform/string_table.h"
#include "platform/win_types.h"

#include <string>

namespace watchpane {

// Dialog ids (their captions sit under the same id).
inline constexpr platform::UINT IDD_WATCHPANE = 114;
inline constexpr platform::UINT IDD_POLLING_TIME = 135;
inline constexpr platform::UINT IDD_INPUT_DATA = 137;

// Texts of the monitor.
inline constexpr platform::UINT IDS_BIT = 102;
inline constexpr platform::UINT IDS_SIGNED = 103;
inline constexpr platform::UINT IDS_UNSIGNED = 104;
inline constexpr platform::UINT IDS_HEX = 105;
inline constexpr platform::UINT IDS_FLOAT = 106;
inline constexpr platform::UINT IDS_DOUBLE = 107;
inline constexpr platform::UINT IDS_16BIT = 108;
inline constexpr platform::UINT IDS_32BIT = 109;
inline constexpr platform::UINT IDS_STRING = 110;
inline constexpr platform::UINT IDS_BCD = 111;
inline constexpr platform::UINT IDS_ON = 112;             // "1"
inline constexpr platform::UINT IDS_OFF = 113;            // "0"
inline constexpr platform::UINT IDS_ERROR_FORMAT = 115;   // "Error : %s"
inline constexpr platform::UINT IDS_READ_ERROR = 116;     // "####"
inline constexpr platform::UINT IDS_POLLING_FORMAT = 117; // "Polling Time / %dms"
inline constexpr platform::UINT IDS_INVALID_DATA = 118;   // "Invalid Data"

// Texts of controls that have no string of their own: under the dialog id times 10000 plus the
// control id (the same control id means different things in different dialogs).
constexpr platform::UINT controlTextId(platform::UINT dialog, platform::UINT control) {
    return dialog * 10000 + control;
}
// The range refusals of the Polling Time dialog.
inline constexpr platform::UINT IDS_ENTER_RANGE = 130;     // "%d" .. "%d"
inline constexpr platform::UINT IDS_ENTER_UNSIGNED = 131;

CORVANE_WATCHPANE_EXPORT const platform::StringTable& watchpaneStrings();

// The text of `id` in the user's language; empty when the table has none.
CORVANE_WATCHPANE_EXPORT std::string watchpaneText(platform::UINT id);

}  // namespace watchpane
