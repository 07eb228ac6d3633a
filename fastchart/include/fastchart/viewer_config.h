// SnapViewerConfig, the viewer configuration of a panel-screen view: section "HTML" of
// "WebPage.INI" in the view's screen-data folder, written by the screen compiler and handed to
// the viewer control as its start values.
#pragma once

#include "fastchart/export.h"

#include "platform/win_types.h"

#include <cstdint>
#include <string>

namespace fastchart {

inline constexpr const char* kConfigFileName = "WebPage.INI";
inline constexpr const char* kConfigSection = "HTML";
// The panel type when "PLCTYPE" is missing or not a hexadecimal number.
inline constexpr int32_t kDefaultPlcType = 0x4D;

struct SnapViewerConfig {
    // Texts, passed to the viewer as they are.
    std::string encode = "Shift_JIS";           // "ENCODE"
    std::string defNode = "KX1";                // "DEFNODE"
    std::string tableNoSymbol = "null";         // "TABLENOSYMBOL"
    std::string extChar = "null";               // "EXTCHAR"
    std::string multMachine = "null";           // "MULTMACHINE"
    std::string sync = "ASYNCHRONOUS";          // "SYNC"
    std::string globalWin = "OFF";              // "GLOBALWIN"
    std::string globalWinAsync = "ON";          // "GLOBALWINASYNC"
    std::string winSetupMode = "0";             // "WINSETUPMODE"
    std::string winDispType = "0";              // "WINDISPTYPE"
    std::string screenTreeChange = "0";         // "SCREENTREECHANGE"
    std::string errorRecovery = "ON";           // "ERRORRECOVERY"
    std::string indexStrAttrib = "0";           // "INDEXSTRATTRIB"
    std::string screenDispType = "Dec";         // "SCREENDISPTYPE"
    std::string qTagMode = "OFF";               // "QTAGMODE"
    std::string trendMode = "OFF";              // "TRENDMODE"
    // Numbers.
    int32_t baseScr = 1;                        // "BASESCR"
    int32_t quality = 10;                       // "QUALITY"
    int32_t winPosX = 0;                        // "WINPOSX"
    int32_t winPosY = 0;                        // "WINPOSY"
    int32_t windowNo = 0;                       // "WINDOWNO"
    int32_t colorSetting = 64;                  // "COLORSETTING"
    int32_t scanTime = 1;                       // "SCANTIME"
    int32_t defTableNo = 1;                     // "DEFTABLENO"
    int32_t plcType = kDefaultPlcType;          // "PLCTYPE", hexadecimal text
    int32_t xSize = 0;                          // "XSIZE"
    int32_t ySize = 0;                          // "YSIZE"

    // True when the string-table group of the control panel is shown.
    bool HasStringTable() const { return tableNoSymbol != "null"; }
};

// The panel type of a "PLCTYPE" text: blanks around it dropped, an optional "0x"/"0X" prefix,
// then hexadecimal digits only; anything else (also an empty text or a value beyond 32 bits)
// gives kDefaultPlcType.
CORVANE_FASTCHART_EXPORT int32_t ParsePlcType(const std::string& text);

// Reads the 27 values of "WebPage.INI" in `folder` (a trailing separator allowed) into `config`,
// each missing one as its default. A null or empty folder, or one that is not a directory, shows
// message 25144; a folder without the file shows message 25147; both return false and leave
// `config` as it was.
CORVANE_FASTCHART_EXPORT bool ReadSnapViewerConfig(const char* folder, SnapViewerConfig& config);

}  // namespace fastchart
