// Folder texts of the script: what the setup dialog shows and what "$$SETUPROOT$$" holds.
#include "setup/setup_paths.h"

#include "tolapi/mbcs.h"

#include <iterator>

namespace setup {
namespace {

// Takes apart folder, program and registry paths by their text alone, without looking at the disk
// or the registry. One half tidies a folder or cuts it back to its parent, leaving the last strip
// to tolapi::RemovePathSeparator(). The other half splits a registry path into root, key path and
// value name.
bool isSeparator(char c) { return c == '\\' || c == '/'; }
bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string normalizeFolder(const std::string& folder) {
    if (folder.empty()) return folder;
    if (folder.size() == 1 && isSeparator(folder[0])) return "";
    // Drive forms are settled before the general strip: "C:" becomes "C:.", and "C:\" below
    // becomes "C:".
    if (folder.size() == 2 && isDriveLetter(folder[0]) && folder[1] == ':') return folder + ".";
    if (folder.size() == 3 && isDriveLetter(folder[0]) && folder[1] == ':' && isSeparator(folder[2]))
        return folder.substr(0, 2);
    std::string result = folder;
    tolapi::RemovePathSeparator(result);
    return result;
}

std::string setupRoot(const std::string& folder) {
    // The drive and folder part end at the last separator; a separator byte never lies inside a
    // UTF-8 multi-byte character, so the last one found is a real one.
    const size_t last = folder.find_last_of("\\/");
    std::string root;
    // Without a separator only a drive can remain: "C:tool" gives "C:" and "tool" gives an empty
    // text.
    if (last != std::string::npos) {
        root = folder.substr(0, last + 1);
    } else if (folder.size() >= 2 && isDriveLetter(folder[0]) && folder[1] == ':') {
        root = folder.substr(0, 2);
    }
    tolapi::RemovePathSeparator(root);
    return root;
}

std::string programFolderOf(const std::string& programPath) { return setupRoot(programPath); }

SetupRegistryPath parseRegistryPath(const std::string& path) {
    struct Root {
        const char* prefix;
        std::optional<platform::HKEY> key;
    };
    // A root without a key still sets prefixFound, so a caller can tell a known but unusable root
    // from an unknown prefix.
    static const Root kRoots[] = {
        {"HKEY_CLASSES_ROOT\\", platform::HKEY_CLASSES_ROOT},
        {"HKEY_CURRENT_USER\\", platform::HKEY_CURRENT_USER},
        {"HKEY_LOCAL_MACHINE\\", platform::HKEY_LOCAL_MACHINE},
        {"HKEY_USERS\\", std::nullopt},
        {"HKEY_CURRENT_CONFIG\\", std::nullopt},
    };
    SetupRegistryPath result;
    for (const Root& root : kRoots) {
        const std::string prefix = root.prefix;
        if (path.compare(0, prefix.size(), prefix) != 0) continue;
        result.prefixFound = true;
        result.root = root.key;
        result.fullPath = path.substr(prefix.size());
        // "A\B\Name" splits into key "A\B" and value "Name"; "A\B\" gives an empty value name, and
        // a lone "Name" gives an empty key path.
        const size_t last = result.fullPath.rfind('\\');
        if (last == std::string::npos) {
            result.valueName = result.fullPath;
        } else {
            result.keyPath = result.fullPath.substr(0, last);
            result.valueName = result.fullPath.substr(last + 1);
        }
        break;
    }
    return result;
}

}  // namespace setup
