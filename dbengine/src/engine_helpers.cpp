// FileExistsNoCase and TimeToText.
#include "dbengine/engine_helpers.h"

#include <fnmatch.h>
#include <strings.h>

#include <ctime>
#include <filesystem>

namespace dbengine {

// Finds a file name regardless of case and turns times into text. The search returns the first
// directory entry, spelled as on disk, that fits both the pattern and the last part of the path,
// or an empty string; an empty directory means the current one.
std::string FileExistsNoCase(const std::string& path, const std::string& directory,
                             const std::string& pattern) {
    const std::string wanted = std::filesystem::path(path).filename().string();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(
             directory.empty() ? std::string(".") : directory, error)) {
        const std::string name = entry.path().filename().string();
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
        if (strcasecmp(name.c_str(), wanted.c_str()) == 0) return name;
    }
    return {};
}

// Negative times give an empty text; others always fill 19 characters in local time, like
// 2024/03/05 07:08:09.
std::string TimeToText(platform::LONG time) {
    if (time < 0) return {};
    const std::time_t t = time;
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof(text), "%Y/%m/%d %H:%M:%S", &local);
    return text;
}

}  // namespace dbengine
