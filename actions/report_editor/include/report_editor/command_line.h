// LayoutForge's command line: the report action passes the template book, the action's name and
// the TemporarySettingsFile as key and value pairs ("/File", path, "/Action", name, "/Temp",
// path), each value an argument of its own so that paths with "/" and names with blanks arrive
// whole.
#pragma once

#include <string>
#include <vector>

namespace report_editor {

inline constexpr const char* kKeyFile = "File";
inline constexpr const char* kKeyAction = "Action";
inline constexpr const char* kKeyTemp = "Temp";

// The value of "/" + `key` among `arguments` (the arguments after the program's name), read as
// pairs: an argument at an even place is a key, the next one its value. Keys compare exactly
// (letter case included); the first pair of a key counts; a missing key, or a key without a value
// after it, gives an empty text. A value is never taken as a key, so a name "/Temp" stays a name.
std::string GetCommandLineValue(const std::string& key, const std::vector<std::string>& arguments);

}  // namespace report_editor
