// UnitChart's string table: the device table's texts and its settings sheet's, in English and
// Japanese under the same ids.
#pragma once

#include "unitchart/export.h"

#include "platform/string_table.h"
#include "platform/win_types.h"

namespace unitchart {

constexpr platform::UINT kStrGraphTitle = 101;      // "   Graph   "
constexpr platform::UINT kMsgFontIncorrect = 102;
constexpr platform::UINT kMsgLineWidthRange = 103;
constexpr platform::UINT kMsgRowSpacingRange = 104;
constexpr platform::UINT kMsgLinesPerPageRange = 105;
constexpr platform::UINT kMsgNoParameter = 106;
constexpr platform::UINT kStrDisplayParameter = 107;
constexpr platform::UINT kStrRegular = 108;
constexpr platform::UINT kStrItalic = 109;
constexpr platform::UINT kStrBold = 110;
constexpr platform::UINT kStrOption = 120;
constexpr platform::UINT kStrNotice = 121;  // the slots this display has no function for

CORVANE_UNITCHART_EXPORT const platform::StringTable& unitchartStrings();

}  // namespace unitchart
