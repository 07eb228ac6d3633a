// Texts of the engine's windows (status window, detail window, warning box), English and
// Japanese under the same ids.
#pragma once

#include "platform/string_table.h"

#include <cstdint>
#include <string>

namespace dbengine_qt {

// Both languages use these numbers as keys, so changing one here means changing it in the string
// table too. The values have gaps, for example 25002 and 25003 between the two titles, so each
// entry spells its value out instead of counting on from the one before.
enum StatusText : uint32_t {
    kTextControllerTitle = 25001,  // "Data Sampling Status"
    kTextDetailTitle = 25004,
    kTextColumnName = 25007,
    kTextColumnAccessCount = 25008,
    kTextColumnScanTime = 25009,
    kTextColumnOverrun = 25010,
    kTextColumnStatus = 25011,
    kTextColumnDirectory = 25012,
    kTextOpenFilter = 25013,
    kTextStop = 25014,
    kTextDeleting = 25015,
    kTextPolling = 25016,
    kTextSampling = 25017,
    kTextGeneralTab = 25018,
    kTextNotSaved = 25019,
    kTextColumnHandle = 25020,
    kTextColumnWindowName = 25021,
    kTextNormal = 25022,
    kTextAbnormal = 25023,
    kTextHandleTab = 25024,
    kTextMenuOpen = 25026,
    kTextMenuExit = 25027,
    kTextMenuAlwaysTop = 25029,
    kTextPopupStart = 25030,
    kTextPopupStop = 25031,
    kTextPopupClose = 25032,
    kTextPopupDetail = 25033,
    kTextPopupProperty = 25034,
    kTextNoSchedule = 25037,
    kTextWarningTitle = 25038,
    kTextInUse = 25040,
    // CDlgDBControllerForm::closeDatabase uses this text as a printf format and passes one string,
    // the database's name. Each language may hold at most one %s, and a literal percent sign must
    // be doubled.
    kTextPollingAskDelete = 25043,
    kTextViewLocked = 25045,
    // Labels of the windows' controls.
    kTextButtonOpen = 25101,
    kTextButtonClose = 25102,
    kTextButtonStart = 25103,
    kTextButtonStop = 25104,
    kTextButtonDetail = 25105,
    kTextButtonProperty = 25106,
    kTextButtonEdit = 25107,
    kTextButtonHide = 25108,
    kTextMenuFile = 25109,
    kTextMenuOption = 25110,
    kTextFirstTime = 25111,
    kTextLastTime = 25112,
    kTextSampleCount = 25113,
    kTextScanTime = 25114,
    kTextOverrunCount = 25115,
    kTextNextSchedule = 25116,
    kTextSettingsFile = 25117,
    kTextHelpPane = 25118,
};

const platform::StringTable& statusTexts();
// Returned by value: a pointer taken with c_str() from the call itself holds only to the end of
// that full expression.
std::string statusText(uint32_t id);

}  // namespace dbengine_qt
