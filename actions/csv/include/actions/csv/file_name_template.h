// Output file names from a template: "%Y" "%M" "%D" "%h" "%m" "%s" for the date and time of the
// write (read once per expansion), "%NODE" for the triggering node and "%DEV[device]" for the text
// of a device's current value; the settings page's checks of a template and its file-name list.
#pragma once

#include "actions/common/tol_easy.h"
#include "actions/csv/csv_action_state.h"

#include <cstdint>
#include <string>
#include <vector>

namespace actions::csv {

// Results of ReadDeviceText and CheckFileNameLength beside TolEasy's codes.
inline constexpr int32_t kEmptyDesignation = 9460;
inline constexpr int32_t kNameOk = 0;
inline constexpr int32_t kNameNoBracket = 1200;
inline constexpr int32_t kNameTooLong = 1203;
inline constexpr int32_t kNameError = 1205;
// Longest template, counting each %DEV by its count.
inline constexpr size_t kMaxTemplateLength = 255;
// The first entry of the file-name list.
inline constexpr const char* kDefaultTemplate = "%Y%M%D%h%m%s";

// Expands `templ` with the state's clock, ZeroFill, NodeName, ServerHandle and LogTag. Failed
// device reads become the error mark and a log line; the expansion always goes on. A node name or
// device value that holds a control code or a character a file name cannot hold becomes the
// error mark (text 1202), so neither can add a folder level.
std::string ExpandFileName(CsvActionState& state, const std::string& templ);
// ExpandedFileName = ExpandFileName(FileNameTemplate); returns it.
std::string ExpandOutputFileName(CsvActionState& state);
// The value text of `designation` on the state's node, or the error mark with its log line.
std::string DeviceValueText(CsvActionState& state, const LocalTime& now, const std::string& designation);
// Reads the device once (one retry after a failure) and gives its value as text: 0, 9460 for an
// empty designation, or TolEasy's code.
int32_t ReadDeviceText(TolEasyApi& easy, uint32_t handle, const std::string& node,
                       const std::string& designation, std::string& result);
// True when a character of code 0 to 25, or 127, occurs.
bool HasControlCode(const std::string& text);
// True when the text holds one of \ / : * ? " < > |.
bool HasFileNameForbidden(const std::string& text);
// "(ERROR" yyyyMMddhhmmss ")".
std::string FileNameErrorMark(const LocalTime& now);
// The settings page's check: 0, 1200 (a %DEV without "]"), 1203 (too long, or a count above
// 255) or 1205 (a count below 1). `withoutDevices`, when given, receives the name with every
// %DEV[...] part removed.
int32_t CheckFileNameLength(const std::string& templ, std::string* withoutDevices = nullptr);

// The settings page's file-name box: its list and its typed text.
struct FileNameList {
    std::vector<std::string> items;
    std::string text;
};
// Entry 0 the default template, then each "*.xls" file of `folder` (case ignored) without its
// last four characters, in the listing's order. The typed text is kept.
void FillFileNameList(const std::string& folder, FileNameList& list);

// Leading number of a text as a count: blanks skipped, an optional sign, digits; 0 when none.
int64_t leadingNumber(const std::string& text);

}  // namespace actions::csv
