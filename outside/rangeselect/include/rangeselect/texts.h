// The control's display texts in English and Japanese: the names of device types, write data
// types and write methods, and the property dialog's labels and messages.
#pragma once

#include "rangeselect/export.h"

#include "platform/string_table.h"

#include <cstdint>
#include <string>

namespace outside::rangeselect {

// Dialog texts.
enum TextId : uint32_t {
    kTextDialogTitle = 2000,
    kTextGroupName = 2001,
    kTextGroupInOrder = 2002,
    kTextNodeName = 2003,
    kTextWriteDataType = 2004,
    kTextDeviceName = 2005,
    kTextDeviceType = 2006,
    kTextDeviceNumber = 2007,
    kTextWritePattern = 2008,
    kTextWriteMethod = 2009,
    kTextRawSpace = 2010,
    kTextColumnSpace = 2011,
    kTextHeaderTimeStamp = 2012,
    kTextEndTimeStamp = 2013,
    kTextCellClear = 2014,
    kTextItemNameUse = 2015,
    kTextFileNumberApoint = 2016,
    kTextFileNumber = 2017,
    kTextJpegNumber = 2018,
    kTextColorIndex = 2019,
    kTextOk = 2020,
    kTextCancel = 2021,
    kTextGroupNameMissing = 2101,
    kTextGroupNameBadCharacter = 2102,
    kTextPatternToRight = 500,
    kTextPatternToBottom = 501,
};

// Display text of a device type (1 to 12), a write data type (0 to 12), a write method (0, 1);
// empty for any other value.
CORVANE_RANGESELECT_EXPORT std::string deviceTypeText(int32_t kind);
CORVANE_RANGESELECT_EXPORT std::string writeDataTypeText(int32_t kind);
CORVANE_RANGESELECT_EXPORT std::string writeMethodText(int32_t kind);
CORVANE_RANGESELECT_EXPORT std::string writePatternText(int32_t kind);
CORVANE_RANGESELECT_EXPORT std::string rangeSelectText(uint32_t id);

CORVANE_RANGESELECT_EXPORT const platform::StringTable& rangeSelectStringTable();

}  // namespace outside::rangeselect
