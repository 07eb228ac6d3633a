// FastChart's string table (English, Japanese) and the ids of its texts, dialogs and controls.
#pragma once

#include "fastchart/export.h"

#include "platform/string_table.h"
#include "platform/win_types.h"

namespace fastchart {

using platform::DWORD;
using platform::UINT;

// Result codes.
constexpr DWORD kErrorViewerControl = 9567;   // the viewer control cannot be used
constexpr DWORD kErrorViewerConfig = 9568;    // no screen data or configuration
constexpr DWORD kErrorFileWrite = 9571;       // "Unable to write file."

// Messages.
constexpr UINT kMessageCannotStart = 25110;    // "%d : %s cannot be started. ..."
constexpr UINT kTextAsynchronous = 25112;
constexpr UINT kTextSynchronousEach = 25113;
constexpr UINT kTextSynchronous = 25114;
constexpr UINT kTextSynchronousViewer = 25115;
constexpr UINT kMessageStartRecording = 25116;
constexpr UINT kMessageReadyRecording = 25117;
constexpr UINT kMessageNoDataFolder = 25144;
constexpr UINT kTextViewControl = 25145;
constexpr UINT kQuestionSaveBeforeRefresh = 25146;
constexpr UINT kMessageIniReadFailed = 25147;
constexpr UINT kMessageNoFunction = 25148;
constexpr UINT kMessageNoAnswer = 25154;       // the viewer gave no usable window
constexpr UINT kMessageCompilerFailed = 25155; // default compiler failure message
constexpr UINT kTextTableSynchronous = 25156;  // entry 0 of the string-table list
constexpr UINT kMessageCompilerTimedOut = 25157;  // the compiler did not end within its limit

// Dialogs.
constexpr UINT kDlgHost = 25119;
constexpr UINT kDlgControlPanel = 25141;

// Control panel controls.
constexpr UINT kCtlAsync = 25120;
constexpr UINT kCtlNext = 25121;
constexpr UINT kCtlPrevious = 25122;
constexpr UINT kCtlRecord = 25123;
constexpr UINT kCtlSet = 25124;
constexpr UINT kCtlFullSync = 25125;
constexpr UINT kCtlViewerSync = 25126;
constexpr UINT kCtlTableList = 25131;
constexpr UINT kCtlScreenEdit = 25132;
constexpr UINT kCtlScreenLabel = 25133;
constexpr UINT kCtlModeText = 25135;
constexpr UINT kCtlTableLabel = 25136;
constexpr UINT kCtlTableText = 25137;
constexpr UINT kCtlRefresh = 25138;
constexpr UINT kBoxDisplayMode = 25149;
constexpr UINT kBoxRefreshRecord = 25150;
constexpr UINT kBoxRefreshScreen = 25151;
constexpr UINT kBoxSyncMode = 25152;
constexpr UINT kBoxStringTable = 25153;

// The library's table; lives for the whole process.
CORVANE_FASTCHART_EXPORT const platform::StringTable& fastchartStrings();
// The text of `id` in the user's language; empty when missing.
CORVANE_FASTCHART_EXPORT std::string FastChartText(UINT id);

}  // namespace fastchart
