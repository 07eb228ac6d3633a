// SDrawSettingParams, the drawing settings of one device table (rule lines, colours, the table
// font, row spacing, lines per page, first shown row and the window's place), and CUnitScopeData,
// the table's column set. Both are kept by the display and edited in place by its table window
// and its settings sheet; both save and load themselves in the view file.
#pragma once

#include "unitchart/export.h"

#include "chartkit/permancence.h"

#include <cstdint>
#include <string>
#include <vector>

namespace unitchart {

using chartkit::BYTE;
using chartkit::DWORD;
using COLORREF = uint32_t;  // 0x00BBGGRR

// Rule-line styles (a pen style, or none).
constexpr int32_t kLineNone = -1;
constexpr int32_t kLineSolid = 0;
constexpr int32_t kLineDash = 1;
constexpr int32_t kLineDot = 2;
constexpr int32_t kLineDashDot = 3;
constexpr int32_t kLineDashDotDot = 4;

constexpr int32_t kMinLineWidth = 1;
constexpr int32_t kMaxLineWidth = 10;
constexpr int32_t kMinRowSpacing = 1;
constexpr int32_t kMaxRowSpacing = 100;
constexpr int32_t kMinLinesPerPage = 1;
constexpr int32_t kMaxLinesPerPage = 100;

// The face and size the archive falls back to, for every user.
constexpr const char* kJapaneseFace = "ＭＳ ゴシック";
constexpr int32_t kJapaneseFaceSize = 10;
// The constructor's font for a user whose language is not Japanese.
constexpr const char* kEnglishFace = "MS Sans Serif";
constexpr int32_t kEnglishFaceSize = 8;

struct CORVANE_UNITCHART_EXPORT SDrawSettingParams {
    // The defaults; the font by the user's language (chartkit::IsJapaneseUser).
    SDrawSettingParams();
    explicit SDrawSettingParams(bool japaneseUser);

    // Group `key` ("3SDrawSettingParams" or "5CompSDrawSettingParams") with its 20 keys; values
    // equal to their defaults are not written, missing ones load as the defaults. When loading,
    // `alreadyOpen` is true inside an OnLoadClass.
    DWORD OnPermancence(chartkit::CPermancence* archive, const char* key, bool alreadyOpen);

    int32_t lineMode = kLineSolid;          // "6LineMode"
    COLORREF lineColor = 0;                 // "7LineColor"
    int32_t lineWidth = 1;                  // "8LineWidth"
    COLORREF titleTextColor = 0;            // "9TitleTextColor"
    COLORREF titleBackColor = 0xFFFFFF;     // "aTitleBackColor"
    COLORREF dataTextColor = 0x800000;      // "bDataTextColor"
    COLORREF dataBackColor = 0xFFFFFF;      // "cDataBackColor"
    int32_t textSizeX = 0;                  // "dTextSizeX": width of "M" in the table font
    int32_t textSizeY = 0;                  // "eTextSizeY": height of "M" + 2 x row spacing
    int32_t linePerPage = 0;                // "fLinePerPage": 0 = computed from the page
    int32_t lineFeedSize = 3;               // "gLineFeedSize": row spacing
    COLORREF normalColor = 0xFF0000;        // "hNormalColor"
    COLORREF alarmColor = 0x0000FF;         // "iAlarmColor"
    std::string faceName = kJapaneseFace;   // "jName"
    int32_t faceSize = kJapaneseFaceSize;   // "kSize", points
    BYTE italic = 0;                        // "lItalic"
    BYTE bold = 0;                          // "mBold"
    int32_t nowDispLineNo = 0;              // "uNowDispLineNo": first data row shown
    int32_t dlgPointX = 5;                  // "vDlgPoint.x"
    int32_t dlgPointY = 5;                  // "wDlgPoint.y"
};

// One column of a device table.
struct SUnitScopeColumn {
    DWORD propertyId = 0;  // "pPropID": 0 is the bar-graph column
    int32_t start = 0;     // "qStartPos", in character widths
    int32_t width = 0;     // "rDispWidth", in character widths
    char visible = 0;      // "sIsDisp"
    std::string title;     // "tTitle"

    bool operator==(const SUnitScopeColumn&) const = default;
};

class CORVANE_UNITCHART_EXPORT CUnitScopeData : public chartkit::CPermancenceCallBack {
public:
    // Group `key` ("2CUnitScopeData" or "4CompCUnitScopeData"): "oIndex" (the count, default 1)
    // and one "nDataIndex" group per column. Loading appends the columns read.
    DWORD OnPermancence(chartkit::CPermancence* archive, const char* key, bool alreadyOpen);
    // Reads one "nDataIndex" group into a new column; 9576 for any other key.
    DWORD OnLoadClass(chartkit::CPermancence* archive, const char* key) override;

    std::vector<SUnitScopeColumn> columns;
    DWORD count = 0;  // "oIndex" as stored; the columns themselves are in `columns`

    int GetSize() const { return static_cast<int>(columns.size()); }
    void RemoveAll() {
        columns.clear();
        count = 0;
    }
};

}  // namespace unitchart
