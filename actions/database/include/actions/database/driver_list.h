// The driver list of the database settings page: section "ODBC" of "TolDB.INI" in the environment
// folder, keys "DRIVER1" to "DRIVER128", each one driver name ("DSN" for a data source name).
#pragma once

#include <string>
#include <vector>

namespace actions::database {

inline constexpr const char* kDriverListFile = "TolDB.INI";
inline constexpr int kMaxDrivers = 128;

// The driver names in key order, read from `environmentDir` + "TolDB.INI" through the platform's
// profile calls. The list ends at the first key that is missing or whose value begins with "_";
// a value is cut to the 127 characters the page's buffer holds; an empty value is an empty entry.
// No file: an empty list.
std::vector<std::string> FillDriverList(const std::string& environmentDir);

}  // namespace actions::database
