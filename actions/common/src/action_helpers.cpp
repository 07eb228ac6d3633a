// The helpers every action module with settings pages carries (see action_helpers.h).
#include "actions/common/action_helpers.h"

#include "platform/message_box.h"
#include "platform/registry.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace actions {

// Small helpers for folders, registry texts, help paths and file access, which keep no state
// between calls. MakeOneFolder() makes just the last level of a path, so parents must exist, and
// an existing folder counts as a failure too; it reports failures itself, so callers need no
// second message. GetHelpPath() builds on GetRegString(), which cuts its result with TrimNull().
bool MakeOneFolder(const std::string& path, const platform::StringTable& texts) {
    if (!path.empty() && ::mkdir(path.c_str(), 0777) == 0) return true;
    const int error = path.empty() ? ENOENT : errno;
    platform::MessageBox(0, "Error " + std::to_string(error) + "\r" + texts.text(kTextFolderNameIncorrect),
                         "", platform::MB_OK);
    return false;
}

int32_t Max(int32_t a, int32_t b) {
    return a >= b ? a : b;
}

int32_t Min(int32_t a, int32_t b) {
    return a < b ? a : b;
}

std::string GetHelpPath(const std::string& moduleName) {
    std::string dir;
    if (!GetRegString(kEnvironmentKey, "Dir", dir)) return "";
    // No separator is added after the registry value, so it has to end in one: "/opt/x/" and
    // "Mail" give "/opt/x/Content/Mail/Mail.hlp".
    return dir + "Content/" + moduleName + "/" + moduleName + ".hlp";
}

// `text` changes only on success, so a caller's default survives a missing key, a missing value or
// one that is not REG_SZ.
bool GetRegString(const std::string& key, const std::string& valueName, std::string& text) {
    platform::HKEY opened = 0;
    if (platform::RegOpenKeyEx(platform::HKEY_CURRENT_USER, key, &opened) != platform::ERROR_SUCCESS) {
        return false;
    }
    bool result = false;
    platform::DWORD type = platform::REG_NONE;
    platform::DWORD size = 0;
    // The first query passes no buffer and learns type and size; the second fetches the bytes.
    if (platform::RegQueryValueEx(opened, valueName, &type, nullptr, &size) ==
            platform::ERROR_SUCCESS &&
        type == platform::REG_SZ) {
        std::vector<platform::BYTE> buffer(size + 1, 0);
        if (platform::RegQueryValueEx(opened, valueName, &type, buffer.data(), &size) ==
            platform::ERROR_SUCCESS) {
            text = TrimNull(std::string(reinterpret_cast<const char*>(buffer.data()), size));
            result = true;
        }
    }
    platform::RegCloseKey(opened);
    return result;
}

std::string TrimNull(const std::string& text) {
    const auto nul = text.find('\0');
    return nul == std::string::npos ? text : text.substr(0, nul);
}

// An empty path or a failed stat() comes first, then folders, so the write check concerns what is
// left.
int16_t GetFileAttrib(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return kAttribUnreadable;
    if (S_ISDIR(info.st_mode)) return kAttribFolder;
    // A file without any write permission counts as read-only even for a user who could override
    // it, as the read-only attribute does.
    const bool anyWriteBit = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return anyWriteBit && ::access(path.c_str(), W_OK) == 0 ? kAttribWritableFile
                                                            : kAttribReadOnlyFile;
}

}  // namespace actions
