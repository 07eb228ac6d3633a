// The models of the device table's settings pages: copies, checks and commits.
#include "unitchart/settings_pages.h"

#include "unitchart/strings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

namespace unitchart {

// The values are 0x00BBGGRR, so 0x0000FF is red and 0xFF0000 is blue. The order is part of the
// interface: entry i belongs to the button with id first + i in a palette row.
const SPaletteEntry UnitChartPalette[kPaletteSize] = {
    {1003, 0x0000FF}, {1006, 0xFF00FF}, {1008, 0x00FFFF}, {1004, 0x00FF00},
    {1007, 0xFFFF00}, {1005, 0xFF0000}, {1009, 0xC0C0C0}, {1010, 0xFFFFFF},
    {1011, 0x000080}, {1014, 0x800080}, {1016, 0x008080}, {1012, 0x008000},
    {1015, 0x808000}, {1013, 0x800000}, {1017, 0x808080}, {1018, 0x000000},
};

// The settings sheet creates its style buttons in this order, and apart from kLineNone it uses the
// style value as an index into its pen table.
const SLineStyleEntry UnitChartLineStyles[kLineStyleCount] = {
    {1051, kLineNone, 0},      {1052, kLineSolid, 1028},   {1053, kLineDash, 1027},
    {1054, kLineDot, 1031},    {1055, kLineDashDot, 1030}, {1056, kLineDashDotDot, 1032},
};

// Accepts blanks around an optional sign and one to nine digits: " +12 " gives 12, while "", "-",
// "1.5" and "12pt" are refused. On a refusal value is left untouched.
bool WholeNumber(const std::string& text, int32_t& value) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    size_t j = i;
    if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
    const size_t digits = j;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    // Nine digits reach at most 999999999, which fits into int32_t, so the conversion below cannot
    // overflow. Leading zeros count too: "0000000012" has ten digits and is refused.
    if (j == digits || j - digits > 9) return false;
    while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j]))) ++j;
    if (j != text.size()) return false;
    value = static_cast<int32_t>(std::strtol(text.c_str() + i, nullptr, 10));
    return true;
}

namespace {

// A number outside the range has already been written to value when false is returned, so callers
// pass a scratch variable.
bool inRange(const std::string& text, int32_t low, int32_t high, int32_t& value) {
    return WholeNumber(text, value) && value >= low && value <= high;
}

}  // namespace

// ---- Line

CLineSettingModel::CLineSettingModel(const SDrawSettingParams& s)
    : style(s.lineMode), width(s.lineWidth), color(s.lineColor), widthText(std::to_string(s.lineWidth)),
      widthEnabled(s.lineMode == kLineSolid) {}

// Just a solid line can have a width. Going from solid with width 5 to dashes sets the width to 1,
// and going back to solid leaves it at 1.
void CLineSettingModel::PickStyle(int32_t picked) {
    style = picked;
    widthEnabled = picked == kLineSolid;
    if (!widthEnabled) {
        width = 1;
        widthText = "1";
    }
    modified = true;
}

// The text is kept even when it is refused, so that Validate judges what the edit shows. The width
// keeps its last valid value for the preview.
bool CLineSettingModel::SetWidthText(const std::string& text) {
    widthText = text;
    modified = true;
    int32_t v = 0;
    if (!inRange(text, kMinLineWidth, kMaxLineWidth, v)) return false;
    width = v;
    return true;
}

void CLineSettingModel::PickColor(COLORREF c) {
    color = c;
    modified = true;
}

platform::UINT CLineSettingModel::Validate() const {
    int32_t v = 0;
    return inRange(widthText, kMinLineWidth, kMaxLineWidth, v) ? 0 : kMsgLineWidthRange;
}

platform::UINT CLineSettingModel::Commit(SDrawSettingParams& s) {
    if (platform::UINT m = Validate()) return m;
    // Takes the number from the checked text once more, so that the stored width agrees with it. A
    // refusal above has returned before s was touched.
    SetWidthText(widthText);
    s.lineWidth = width;
    s.lineMode = style;
    s.lineColor = color;
    return 0;
}

// ---- Character

CCharacterSettingModel::CCharacterSettingModel(const SDrawSettingParams& s)
    : titleText(s.titleTextColor), titleBack(s.titleBackColor), dataText(s.dataTextColor),
      dataBack(s.dataBackColor), face(s.faceName), size(s.faceSize), italic(s.italic), bold(s.bold),
      spacingText(std::to_string(s.lineFeedSize)) {}

// titleSelected decides whether the title or the data colour is replaced; the other one keeps its
// value.
void CCharacterSettingModel::PickForeground(COLORREF c) {
    (titleSelected ? titleText : dataText) = c;
    modified = true;
}

void CCharacterSettingModel::PickBackground(COLORREF c) {
    (titleSelected ? titleBack : dataBack) = c;
    modified = true;
}

// All checks come before the first assignment, so a refused font changes nothing. The "@" of a
// vertical face is removed, and a lone "@" therefore counts as an empty name.
bool CCharacterSettingModel::TakeFont(const std::string& chosenFace, int pointTenths,
                                      bool italicFont, int weight) {
    const std::string plain = !chosenFace.empty() && chosenFace[0] == '@' ? chosenFace.substr(1)
                                                                          : chosenFace;
    // The division drops the fraction: 105 tenths give 10 points, and 9 tenths give 0, which is
    // refused.
    const int points = pointTenths / 10;
    if (plain.empty() || points <= 0) return false;
    face = plain;
    size = points;
    italic = italicFont ? 1 : 0;
    // Exactly 700 counts as bold; weights such as 600 or 900 are stored as not bold.
    bold = weight == 700 ? 1 : 0;
    modified = true;
    return true;
}

// With English texts a bold "Sans" of 10 points reads "Sans , Bold , 10pt". The word for regular
// appears when the font is neither italic nor bold.
std::string CCharacterSettingModel::FontLabel() const {
    const auto& t = unitchartStrings();
    std::string style;
    if (italic != 0) style += t.text(kStrItalic) + " ";
    if (bold != 0) style += t.text(kStrBold) + " ";
    if (italic == 0 && bold == 0) style += t.text(kStrRegular) + " ";
    style += ",";
    return face + " , " + style + " " + std::to_string(size) + "pt";
}

platform::UINT CCharacterSettingModel::Validate() const {
    int32_t v = 0;
    return inRange(spacingText, kMinRowSpacing, kMaxRowSpacing, v) ? 0 : kMsgRowSpacingRange;
}

platform::UINT CCharacterSettingModel::Commit(SDrawSettingParams& s, const Measure& measure) {
    if (platform::UINT m = Validate()) return m;
    int32_t spacing = 0;
    // The result needs no test, because Validate has just accepted the same text.
    WholeNumber(spacingText, spacing);
    s.titleTextColor = titleText;
    s.titleBackColor = titleBack;
    s.dataTextColor = dataText;
    s.dataBackColor = dataBack;
    s.faceName = face;
    s.faceSize = size;
    s.italic = italic;
    s.bold = bold;
    s.lineFeedSize = spacing;
    // This has to follow the assignments above, since the callback may measure with the font just
    // stored in s. Without a callback the former text sizes stay.
    if (measure) {
        const auto [w, h] = measure(s);
        s.textSizeX = w;
        // The spacing counts above and below the text: a height of 16 with a spacing of 2 gives
        // 20.
        s.textSizeY = h + 2 * spacing;
    }
    return 0;
}

// ---- Display

CDisplaySettingModel::CDisplaySettingModel(const CUnitScopeData& c, int linesPerPage)
    : columns(c), linesText(std::to_string(linesPerPage)) {}

void CDisplaySettingModel::SetVisible(int index, bool visible) {
    if (index < 0 || index >= columns.GetSize()) return;
    columns.columns[static_cast<size_t>(index)].visible = visible ? 1 : 0;
    modified = true;
}

// Moves the entry by swapping neighbours, so those in between shift by one place and keep their
// order. From A B C D, a drop from 0 to 2 gives B C A D, and from 3 to 1 gives A D B C. Rows out
// of range are ignored.
void CDisplaySettingModel::Drop(int from, int to) {
    const int n = columns.GetSize();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
    auto& c = columns.columns;
    const int step = to > from ? 1 : -1;
    for (int i = from; i != to; i += step) std::swap(c[static_cast<size_t>(i)], c[static_cast<size_t>(i + step)]);
    modified = true;
}

platform::UINT CDisplaySettingModel::Validate() const {
    const bool any = std::any_of(columns.columns.begin(), columns.columns.end(),
                                 [](const SUnitScopeColumn& c) { return c.visible != 0; });
    // An empty column list ends here too. This check comes first, so its message wins when the
    // line count is wrong as well.
    if (!any) return kMsgNoParameter;
    int32_t v = 0;
    if (!inRange(linesText, kMinLinesPerPage, kMaxLinesPerPage, v)) return kMsgLinesPerPageRange;
    return 0;
}

platform::UINT CDisplaySettingModel::Commit(int& windowLinesPerPage, SDrawSettingParams& s,
                                            CUnitScopeData& target) {
    if (platform::UINT m = Validate()) return m;
    int32_t lines = 0;
    WholeNumber(linesText, lines);
    // The caller's line count and the settings receive the same number; on a refusal neither they
    // nor the target columns are changed.
    windowLinesPerPage = lines;
    s.linePerPage = lines;
    target.columns = columns.columns;
    // The count is taken from the copied vector, so the two cannot disagree.
    target.count = static_cast<DWORD>(target.columns.size());
    return 0;
}

}  // namespace unitchart
