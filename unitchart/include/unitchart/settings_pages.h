// The settings sheet of one device table (template 13002, title 120): the models of its four
// pages (Line 25203, Character 25201, Display 25200, Graph 25202), each working on its own copies
// until it commits, with their checks; the Qt pages in src/forms/settings_sheet.cpp bind to them.
#pragma once

#include "unitchart/draw_setting_params.h"
#include "unitchart/export.h"

#include "platform/win_types.h"

#include <functional>
#include <string>
#include <utility>

namespace unitchart {

constexpr platform::UINT kDlgSettingsSheet = 13002;
constexpr platform::UINT kDlgDisplayPage = 25200;
constexpr platform::UINT kDlgCharacterPage = 25201;
constexpr platform::UINT kDlgGraphPage = 25202;
constexpr platform::UINT kDlgLinePage = 25203;
// Line page.
constexpr platform::UINT kCtlLineStyleFirst = 1051;  // 1051 none .. 1056 dash-dot-dot
constexpr platform::UINT kCtlLineWidth = 1084;
constexpr platform::UINT kCtlLineWidthSpin = 1050;
constexpr platform::UINT kCtlLineColorFirst = 1068;  // 1068 .. 1083
constexpr platform::UINT kCtlLineColorOther = 1067;
constexpr platform::UINT kCtlLinePreview = 1085;
// Character page.
constexpr platform::UINT kCtlSelectTitle = 23003;
constexpr platform::UINT kCtlSelectData = 23005;
constexpr platform::UINT kCtlForeColorFirst = 1048;  // 1048 .. 1063
constexpr platform::UINT kCtlForeColorOther = 1006;
constexpr platform::UINT kCtlBackColorFirst = 1025;  // 1025 .. 1040
constexpr platform::UINT kCtlBackColorOther = 1005;
constexpr platform::UINT kCtlCharacterPreview = 23023;
constexpr platform::UINT kCtlFontButton = 1080;
constexpr platform::UINT kCtlFontLabel = 1083;
constexpr platform::UINT kCtlRowSpacing = 23027;
constexpr platform::UINT kCtlRowSpacingSpin = 1064;
// Display page.
constexpr platform::UINT kCtlParameterList = 23017;
constexpr platform::UINT kCtlLinesPerPage = 23032;
constexpr platform::UINT kCtlLinesPerPageSpin = 23033;
// Graph page: normal colours 1048 .. 1063 with 1006, warning colours 1025 .. 1040 with 1005.

constexpr int kPaletteSize = 16;
struct SPaletteEntry {
    platform::UINT bitmap;
    COLORREF color;
};
CORVANE_UNITCHART_EXPORT extern const SPaletteEntry UnitChartPalette[kPaletteSize];

constexpr int kLineStyleCount = 6;
struct SLineStyleEntry {
    platform::UINT button;
    int32_t style;
    platform::UINT bitmap;  // 0 for none
};
CORVANE_UNITCHART_EXPORT extern const SLineStyleEntry UnitChartLineStyles[kLineStyleCount];

// The whole number a range test takes from an edit's text; false when the text holds none.
CORVANE_UNITCHART_EXPORT bool WholeNumber(const std::string& text, int32_t& value);

class CORVANE_UNITCHART_EXPORT CLineSettingModel {
public:
    explicit CLineSettingModel(const SDrawSettingParams& settings);
    // Any style but solid forces width 1 and disables the width edit.
    void PickStyle(int32_t style);
    // A valid width (1 to 10) is taken at once; false leaves the width.
    bool SetWidthText(const std::string& text);
    void PickColor(COLORREF color);
    // 0, or message 103.
    platform::UINT Validate() const;
    platform::UINT Commit(SDrawSettingParams& settings);

    int32_t style;
    int32_t width;
    COLORREF color;
    std::string widthText;
    bool widthEnabled;
    bool modified = false;
};

class CORVANE_UNITCHART_EXPORT CCharacterSettingModel {
public:
    // Measures "M" in the font of the given settings: (width, height).
    using Measure = std::function<std::pair<int, int>(const SDrawSettingParams&)>;

    explicit CCharacterSettingModel(const SDrawSettingParams& settings);
    // "Title" (true) or "Data": which pair the colour rows edit.
    void Select(bool title) { titleSelected = title; }
    COLORREF Foreground() const { return titleSelected ? titleText : dataText; }
    COLORREF Background() const { return titleSelected ? titleBack : dataBack; }
    void PickForeground(COLORREF color);
    void PickBackground(COLORREF color);
    // The font dialog's answer: a leading at sign is dropped from the face, the size is the point
    // size in tenths / 10, bold is weight 700. False (nothing taken) when the face is empty or
    // the size not above 0: message 102.
    bool TakeFont(const std::string& face, int pointTenths, bool italicFont, int weight);
    // "%s , %s %dpt": face, style text ("italic ", "bold " or "regular ", then ","), size.
    std::string FontLabel() const;
    // 0, or message 104.
    platform::UINT Validate() const;
    platform::UINT Commit(SDrawSettingParams& settings, const Measure& measure);

    COLORREF titleText, titleBack, dataText, dataBack;
    std::string face;
    int32_t size;
    BYTE italic, bold;
    std::string spacingText;
    bool titleSelected = true;
    bool modified = false;
};

class CORVANE_UNITCHART_EXPORT CDisplaySettingModel {
public:
    CDisplaySettingModel(const CUnitScopeData& columns, int linesPerPage);
    void SetVisible(int index, bool visible);
    // Moves the entry `from` to the place of `to`, the entries between shifting by one (a series
    // of swaps of neighbours); a drop outside every entry (to < 0) changes nothing.
    void Drop(int from, int to);
    // 0, message 106 when nothing is ticked, or 105 for lines outside 1 to 100.
    platform::UINT Validate() const;
    // Stores the lines per page in the window's count and settings field 9, and the column set.
    platform::UINT Commit(int& windowLinesPerPage, SDrawSettingParams& settings,
                          CUnitScopeData& columns);

    CUnitScopeData columns;
    std::string linesText;
    bool modified = false;
};

class CORVANE_UNITCHART_EXPORT CGraphSettingModel {
public:
    explicit CGraphSettingModel(const SDrawSettingParams& settings)
        : normal(settings.normalColor), warning(settings.alarmColor) {}
    void Commit(SDrawSettingParams& settings) const {
        settings.normalColor = normal;
        settings.alarmColor = warning;
    }
    COLORREF normal, warning;
    bool modified = false;
};

// The colour and font dialogs the pages open; tests answer them. An empty hook restores the Qt
// dialog. The colour hook gives true with the chosen colour; the font hook true with the face,
// the point size in tenths, italic and the weight.
using ColorDialogHook = std::function<bool(COLORREF& color)>;
using FontDialogHook =
    std::function<bool(std::string& face, int& pointTenths, bool& italic, int& weight)>;
CORVANE_UNITCHART_EXPORT void SetColorDialogHookForTest(ColorDialogHook hook);
CORVANE_UNITCHART_EXPORT void SetFontDialogHookForTest(FontDialogHook hook);

}  // namespace unitchart
