// Copying and making the screen-data folders.
#include "fastchart/screen_folder.h"

#include "chartkit/common_helpers.h"
#include "tolapi/mbcs.h"

#include <filesystem>
#include <system_error>

namespace fastchart {
namespace fs = std::filesystem;
namespace {

// True when `inner` is `outer` or lies below it, both taken as absolute, normalised paths with
// existing parts resolved (so links and ".." cannot hide the relation).
bool isSameOrInside(const fs::path& inner, const fs::path& outer) {
    std::error_code error;
    const fs::path a = fs::weakly_canonical(fs::absolute(inner, error), error);
    const fs::path b = fs::weakly_canonical(fs::absolute(outer, error), error);
    auto ai = a.begin();
    // Compares whole path parts, not characters: "/v/ab" is not inside "/v/a", although its text
    // begins that way.
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (bi->empty()) continue;  // a trailing separator
        // When `inner` runs out of parts first, it lies above `outer`.
        if (ai == a.end() || *ai != *bi) return false;
    }
    return true;
}

// Copies one folder level and calls itself for the folders below. The first failure stops
// everything, and what has been copied by then stays. Without `overwrite`, a file already at the
// target is such a failure.
bool copyFolder(const fs::path& source, const fs::path& destination, bool overwrite) {
    std::string folder = destination.string();
    tolapi::AddPathSeparator(folder);
    // The folder is made before the source is listed, so empty folders are copied too.
    if (!MakeFolderPath(folder)) return false;
    std::error_code error;
    fs::directory_iterator entries(source, error);
    if (error) return false;
    for (const fs::directory_entry& entry : entries) {
        chartkit::PumpWaitingMessages();
        const fs::path target = destination / entry.path().filename();
        // symlink_status looks at the link itself, so a link to a folder is not entered and cannot
        // lead the copy round in a circle.
        const fs::file_status status = entry.symlink_status(error);
        if (error) return false;
        if (fs::is_directory(status)) {
            if (!copyFolder(entry.path(), target, overwrite)) return false;
        } else if (fs::is_regular_file(status)) {
            const auto options =
                overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none;
            if (!fs::copy_file(entry.path(), target, options, error) || error) return false;
        }
        // Links, sockets and devices are no screen data: left out.
    }
    return true;
}

}  // namespace

// Cuts at the last dot, but only within the last path part: "D:/v.1/line.x" becomes "D:/v.1/line",
// while "D:/v.1/line" comes back unchanged.
std::string PathWithoutExtension(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    if (dot == (slash == std::string::npos ? 0 : slash + 1)) return path;  // ".name" has no extension
    return path.substr(0, dot);
}

bool MakeFolderPath(const std::string& path) {
    if (path.empty()) return false;
    std::error_code error;
    fs::create_directories(path, error);
    // Success is judged by the folder being there afterwards, because create_directories also
    // returns false for a folder that existed already.
    return fs::is_directory(path, error);
}

bool CopyScreenDataFolder(const std::string& source, const std::string& destination,
                          bool overwrite) {
    // Refuses empty and one-character paths such as "/" or ".".
    if (source.size() < 2 || destination.size() < 2) return false;
    std::error_code error;
    if (!fs::is_directory(source, error)) return false;
    // With "/v/a" copied to "/v/a/b", the walk would come upon its own copies and go ever deeper.
    if (isSameOrInside(destination, source)) return false;
    return copyFolder(source, destination, overwrite);
}

}  // namespace fastchart
