// The settings page's driver list (see driver_list.h).
#include "actions/database/driver_list.h"

#include "platform/profile.h"

#include <filesystem>

namespace actions::database {
namespace {

// Reads the numbered driver names from one section of the driver list file, stopping at the first
// missing number, so an entry behind a gap is not listed.
constexpr const char* kSection = "ODBC";
constexpr const char* kNoMore = "_";
constexpr size_t kBufferCharacters = 127;  // a buffer of 128 with its terminating NUL

}  // namespace

std::vector<std::string> FillDriverList(const std::string& environmentDir) {
    const std::filesystem::path file = std::filesystem::path(environmentDir) / kDriverListFile;
    std::vector<std::string> drivers;
    for (int n = 1; n <= kMaxDrivers; ++n) {
        std::string value = platform::GetPrivateProfileString(kSection, "DRIVER" + std::to_string(n), kNoMore, file);
        // A missing key yields the default "_". A stored name beginning with an underscore ends
        // the list as well, while an empty value is added as an entry.
        if (!value.empty() && value.front() == '_') break;
        if (value.size() > kBufferCharacters) value.resize(kBufferCharacters);
        drivers.push_back(value);
    }
    return drivers;
}

}  // namespace actions::database
